/*
 * Builds and shows the connection-error dialog. The constructor lays out fixed lines with name
 * labels beside them, a read-only message box and an OK button. ShowNetworkError creates
 * frmNetError if it is null and sets each name as plain text with a matching tooltip. It then
 * appends the error type and message, runs the dialog modally and deletes it on return, so a later
 * call builds a new one.
 */
#include "uNetWorkError.h"

#include "PlainText.h"
#include "WindowStyle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// ShowNetworkError sets this before filling the dialog and nulls it again on every exit, including
// when exec throws.
TfrmNetError *frmNetError = nullptr;

namespace {

// The parent owns the label. An object name is set only when given, so the fixed texts stay
// unnamed and are found by their text.
QLabel *label(const QString &text, QWidget *parent, const char *name = nullptr)
{
    auto *result = new QLabel(text, parent);
    if (name)
        result->setObjectName(QLatin1String(name));
    return result;
}

// A label that names something, with its text as its hint too; both shown as they stand.
void setNamed(QLabel *label, const QString &text)
{
    ui::setPlainText(label, text);
    // The tooltip also shows markup-like names such as <b>Cup</b> literally.
    label->setToolTip(ui::plainToolTip(text));
}

// A line of the box: a fixed text followed on the same line by a name.
QHBoxLayout *line(const QString &text, QWidget *parent, QLabel *name)
{
    auto *row = new QHBoxLayout;
    // The small gap puts the name about a blank's width after its text; the stretch keeps both at
    // the left.
    row->setSpacing(4);
    row->addWidget(label(text, parent));
    row->addWidget(name);
    row->addStretch(1);
    return row;
}

} // namespace

TfrmNetError::TfrmNetError(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNetError"));
    setWindowTitle(QStringLiteral("Error finding.."));
    // The windows' colour and font; the message box inside has the window's colour too.
    ui::applyWindowStyle(this);
    QPalette background = palette();
    background.setColor(QPalette::Base, ui::WindowColor);
    setPalette(background);

    gbError = new QGroupBox(QStringLiteral(" ERROR "), this);
    gbError->setObjectName(QStringLiteral("gbError"));
    lblServerName = label(QString(), gbError, "lblServerName");
    lblServername2 = label(QString(), gbError, "lblServername2");
    lblFileName = label(QString(), gbError, "lblFileName");
    // These labels show names as typed, never as markup.
    for (QLabel *name : {lblServerName, lblServername2, lblFileName})
        name->setTextFormat(Qt::PlainText);
    auto *lines = new QVBoxLayout(gbError);
    lines->addLayout(line(QStringLiteral("There was an error in finding:"), gbError, lblServerName));
    lines->addWidget(label(QStringLiteral("on the network. Check the following:"), gbError));
    lines->addWidget(label(QStringLiteral("1. The network is working correctly."), gbError));
    lines->addLayout(line(QStringLiteral("2. The Firebird server is running on "), gbError, lblServername2));
    lines->addWidget(label(QStringLiteral("3. The datafile is located at (on the server):"), gbError));
    auto *file = new QHBoxLayout;
    // Indents the file path under its heading and lets it take the rest of the width.
    file->addSpacing(24);
    file->addWidget(lblFileName, 1);
    lines->addLayout(file);

    gbErrorMessage = new QGroupBox(QStringLiteral(" Error Message "), this);
    gbErrorMessage->setObjectName(QStringLiteral("gbErrorMessage"));
    mmoErrorText = new QPlainTextEdit(gbErrorMessage);
    mmoErrorText->setObjectName(QStringLiteral("mmoErrorText"));
    mmoErrorText->setReadOnly(true);
    (new QVBoxLayout(gbErrorMessage))->addWidget(mmoErrorText);

    dxButton1 = new QPushButton(QStringLiteral("OK"), this);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    dxButton1->setDefault(true);
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dxButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbError);
    // Only the message box grows when the dialog is resized.
    layout->addWidget(gbErrorMessage, 1);
    layout->addLayout(buttons);

    resize(462, 389);
    // Centres the dialog on the usable screen area, and only when it has a screen.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowNetworkError(const QString &ServerName, const QString &DatabaseFile, const QString &ErrorClassName,
                      const QString &ErrorMessage)
{
    if (!frmNetError)
        frmNetError = new TfrmNetError;
    // The destructor runs on normal return and on exceptions alike, so the dialog never outlives
    // one call.
    struct Release
    {
        ~Release()
        {
            delete frmNetError;
            frmNetError = nullptr;
        }
    } release;
    frmNetError->setWindowTitle(QStringLiteral("Error finding %1").arg(ServerName));
    setNamed(frmNetError->lblServerName, ServerName);
    setNamed(frmNetError->lblServername2, ServerName);
    setNamed(frmNetError->lblFileName, DatabaseFile);
    // Three paragraphs: the type line, a blank line, then the message.
    frmNetError->mmoErrorText->appendPlainText(QStringLiteral("Error of type: %1 occurred").arg(ErrorClassName));
    frmNetError->mmoErrorText->appendPlainText(QString());
    frmNetError->mmoErrorText->appendPlainText(ErrorMessage);
    // Blocks until OK accepts the dialog or it is closed; a zero-delay timer set before the call
    // fires inside this loop.
    frmNetError->exec();
}
