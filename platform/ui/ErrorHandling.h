#pragma once
// Errors that a handler does not catch end the handler and are shown in an error box with their message.
// Qt does not carry exceptions through its own frames reliably, so window code wraps its slots:
//
//     connect(acOpen, &QAction::triggered, this, ui::guarded(this, &TfrmMainTallyx::acOpenExecute));
//     connect(button, &QPushButton::clicked, this, ui::guarded([this] { saveRow(); }));
//
// ui::Application catches whatever escapes anyway, as a last resort.

#include "tallyxui_export.h"

#include <QApplication>

#include <concepts>
#include <exception>
#include <functional>

namespace ui {

// The silent error: it ends the running handler like any other but shows nothing.
class TALLYXUI_EXPORT Abort : public std::exception
{
public:
    const char *what() const noexcept override;
};

// Runs a handler; an error it raises ends it and its message is shown. True when it ran to its end.
TALLYXUI_EXPORT bool runGuarded(const std::function<void()> &handler);

// Shows the error being handled, as runGuarded does; call it only inside a catch block.
TALLYXUI_EXPORT void showCurrentError();
// The text showCurrentError() shows (empty for the silent error); call it only inside a catch block.
TALLYXUI_EXPORT QString currentErrorText();

// A slot for connect() that runs `handler` with the signal's arguments it takes, guarded as above.
template <typename F>
auto guarded(F handler)
{
    return [handler = std::move(handler)](auto &&...args) mutable -> void
        requires std::invocable<F &, decltype(args)...>
    {
        runGuarded([&] { std::invoke(handler, std::forward<decltype(args)>(args)...); });
    };
}

// A slot for connect() that runs the member function `method` of `object`, guarded as above.
template <typename Object, typename Class, typename... Args>
auto guarded(Object *object, void (Class::*method)(Args...))
{
    return [object, method](Args... args) { runGuarded([&] { (object->*method)(args...); }); };
}

// The application object of our programs: shows an error that escaped a handler instead of ending the run.
class TALLYXUI_EXPORT Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ui
