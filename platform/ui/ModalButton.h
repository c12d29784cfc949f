#pragma once
// A dialog button with a modal result. A click first sets the result on the button's dialog, then runs the
// click handler (guarded: an error ends it and is shown), then closes the dialog with that result, also when
// the handler failed. A handler that must keep the dialog open (a refused OK) calls keepOpen().

#include "tallyxui_export.h"

#include <QPushButton>

#include <functional>

namespace ui {

class TALLYXUI_EXPORT ModalButton : public QPushButton
{
    Q_OBJECT
public:
    // No modal result: the click runs the handler only.
    static constexpr int NoResult = -1;

    explicit ModalButton(const QString &text = {}, QWidget *parent = nullptr);
    ModalButton(const QString &text, int modalResult, QWidget *parent = nullptr);

    // QDialog::Accepted, QDialog::Rejected or any other code that exec() is to return.
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    // The click handler; runs after the result is set.
    void setOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }

    // Called by the click handler: this click leaves the dialog open.
    void keepOpen() { m_closing = false; }

private:
    void handleClick();

    int m_modalResult = NoResult;
    bool m_closing = false;
    std::function<void()> m_onClick;
};

} // namespace ui
