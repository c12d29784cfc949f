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

// Runs a handler; an error it raises ends it and its message is shown, as the window of `where` says it
// (see showCurrentError). True when it ran to its end.
TALLYXUI_EXPORT bool runGuarded(const std::function<void()> &handler, const QWidget *where = nullptr);

// Shows the error being handled, as runGuarded does; call it only inside a catch block. A lost connection is
// told as the window of `where` (the active modal window, else the active window, when null) says it: the
// server with its port, what that window keeps (setConnectionLossNote), then what the next action does:
// `next`, or the error's own words. While another box that tells of a lost connection is due or open
// (connectionLossPending), nothing is shown.
TALLYXUI_EXPORT void showCurrentError(const QWidget *where = nullptr, const QString &next = {});
// The text showCurrentError() shows (empty for the silent error); call it only inside a catch block.
TALLYXUI_EXPORT QString currentErrorText(const QWidget *where = nullptr, const QString &next = {});
// The same, once the event being handled is done: for code that runs inside Qt's own frames (a paint, a
// model's fetch). A box that tells of a lost connection is due from now on.
TALLYXUI_EXPORT void showCurrentErrorLater(const QWidget *where = nullptr);
// Shows `text`, a lost connection's message, unless a box that tells of one is due or open.
TALLYXUI_EXPORT void showConnectionLoss(const QString &text);
// True while a box that tells of a lost connection is due or open: whatever would connect again waits for
// it, so that keys pressed before it opened do not bring a second box.
TALLYXUI_EXPORT bool connectionLossPending();
// What `window` keeps when its connection is lost ("The browser keeps its rows."), said in its loss boxes.
TALLYXUI_EXPORT void setConnectionLossNote(QWidget *window, const QString &keeps);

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
