/*
 * Every message goes through one replaceable handler; with none set it becomes a modal QMessageBox
 * over the active modal or active window, and the answer comes back as an Answer. Titles come from
 * the message kind or from the application title, which falls back to the application's name.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

namespace ui {

namespace {

// Only a Yes/No box reports which button was pressed; an Ok box answers Ok however it was closed.
Answer showOnScreen(const Message &message)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (message.kind) {
    case MessageKind::Plain: break;
    case MessageKind::Information: icon = QMessageBox::Information; break;
    case MessageKind::Warning: icon = QMessageBox::Warning; break;
    case MessageKind::Error: icon = QMessageBox::Critical; break;
    }
    const bool yesNo = message.buttons == MessageButtons::YesNo;
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(icon, message.title, displayText(message.text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    if (yesNo) box.setDefaultButton(message.defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    // Over an hourglass of the handler that shows the box, the box has the plain pointer.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const int pressed = box.exec();
    if (busy) QApplication::restoreOverrideCursor();
    if (!yesNo)
        return Answer::Ok;
    // Anything but Yes, closing the box included, counts as No.
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// Never destroyed: boxes are still told while the process ends.
MessageHandler &handler()
{
    static auto *current = new MessageHandler;
    return *current;
}

Answer show(Message message)
{
    const MessageHandler &current = handler();
    // A default-constructed handler is empty, so messages go to the screen until one is set.
    return current ? current(message) : showOnScreen(message);
}

QString &title()
{
    static auto *current = new QString;
    return *current;
}

// Plain messages carry the application title.
QString titleOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QStringLiteral("Information");
    case MessageKind::Warning: return QStringLiteral("Warning");
    case MessageKind::Error: return QStringLiteral("Error");
    case MessageKind::Plain: break;
    }
    return applicationTitle();
}

} // namespace

void showMessage(const QString &text, MessageKind kind)
{
    show({kind, MessageButtons::Ok, titleOf(kind), text});
}

bool askYesNo(const QString &text, MessageKind kind, Answer defaultAnswer)
{
    return show({kind, MessageButtons::YesNo, titleOf(kind), text, defaultAnswer}) == Answer::Yes;
}

// Titled with the application title, not "Error" as showMessage with the Error kind would give.
void showError(const QString &text)
{
    show({MessageKind::Error, MessageButtons::Ok, applicationTitle(), text});
}

void setApplicationTitle(const QString &text)
{
    title() = text;
}

QString applicationTitle()
{
    return title().isEmpty() ? QCoreApplication::applicationName() : title();
}

MessageHandler setMessageHandler(MessageHandler replacement)
{
    // The previous handler is returned so that a caller can put it back.
    MessageHandler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

// "\r\n" is replaced first so it becomes one line break: "a\r\nb" gives "a\nb", not "a\n\nb".
QString displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace ui
