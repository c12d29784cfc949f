#include "ModalButton.h"

#include "ErrorHandling.h"

#include <QDialog>
#include <QPointer>

namespace ui {

ModalButton::ModalButton(const QString &text, QWidget *parent) : ModalButton(text, NoResult, parent) {}

ModalButton::ModalButton(const QString &text, int modalResult, QWidget *parent)
    : QPushButton(text, parent), m_modalResult(modalResult)
{
    // Connected first, so it runs before any other receiver of clicked().
    connect(this, &QPushButton::clicked, this, &ModalButton::handleClick);
}

void ModalButton::handleClick()
{
    QPointer<QDialog> dialog = qobject_cast<QDialog *>(window());
    const int previousResult = dialog ? dialog->result() : 0;
    m_closing = m_modalResult != NoResult && dialog;
    if (m_closing)
        dialog->setResult(m_modalResult);
    // The handler may delete the button or replace itself.
    QPointer<ModalButton> self = this;
    const std::function<void()> handler = m_onClick;
    if (handler)
        runGuarded(handler);
    if (!self || !dialog || m_modalResult == NoResult)
        return;
    if (m_closing)
        dialog->done(m_modalResult);
    else
        dialog->setResult(previousResult);
}

} // namespace ui
