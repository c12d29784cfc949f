/*
 * Shows a message through a replaceable function-local handler. When no handler is set, it shows a
 * modal box parented to the active window. Without a QApplication instance the text goes to the
 * warning log instead.
 */
#include "ShowMessage.h"

#include <QApplication>
#include <QMessageBox>

namespace {

ShowMessageHandler &handler()
{
    static ShowMessageHandler current;
    return current;
}

void messageBox(const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace

void ShowMessage(const QString &text)
{
    if (handler())
        handler()(text);
    else
        messageBox(text);
}

ShowMessageHandler SetShowMessageHandler(ShowMessageHandler replacement)
{
    ShowMessageHandler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}
