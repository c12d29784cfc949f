#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
TMessageSink &messageSink()
{
    static TMessageSink sink;
    return sink;
}

// Boxes open on the window thread only; a box's event loop may open another.
int openBoxes = 0;

struct OpenBox
{
    OpenBox() { ++openBoxes; }
    ~OpenBox() { --openBoxes; }
    OpenBox(const OpenBox &) = delete;
    OpenBox &operator=(const OpenBox &) = delete;
};
} // namespace

bool MessageBoxOpen()
{
    return openBoxes > 0;
}

void ShowMessageBox(QWidget *parent, TMessageKind kind, const QString &text)
{
    const OpenBox open;
    if (messageSink()) {
        messageSink()(kind, text);
        return;
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == TMessageKind::Warning)
        icon = QMessageBox::Warning;
    else if (kind == TMessageKind::Error)
        icon = QMessageBox::Critical;
    // The texts break their lines with a carriage return; the box breaks lines at a line feed.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon, QCoreApplication::applicationName(), shown, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // language-file texts and file names
    box.exec();
}

void SetMessageSink(TMessageSink sink)
{
    messageSink() = std::move(sink);
}
