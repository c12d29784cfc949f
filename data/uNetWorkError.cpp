#include "uNetWorkError.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmNetError *frmNetError = nullptr;

namespace {

QLabel *label(const QString &text, QWidget *parent, const char *name = nullptr)
{
    auto *result = new QLabel(text, parent);
    if (name)
        result->setObjectName(QLatin1String(name));
    return result;
}

// A label that names something, with its text as its hint too.
void setNamed(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setToolTip(text);
}

} // namespace

TfrmNetError::TfrmNetError(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNetError"));
    setWindowTitle(QStringLiteral("Error finding.."));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(126, 167, 228));
    background.setColor(QPalette::Base, QColor(126, 167, 228));
    setPalette(background);
    setAutoFillBackground(true);

    gbError = new QGroupBox(QStringLiteral(" ERROR "), this);
    gbError->setObjectName(QStringLiteral("gbError"));
    lblServerName = label(QString(), gbError, "lblServerName");
    lblServername2 = label(QString(), gbError, "lblServername2");
    lblFileName = label(QString(), gbError, "lblFileName");
    auto *lines = new QGridLayout(gbError);
    lines->addWidget(label(QStringLiteral("There was an error in finding:"), gbError), 0, 0);
    lines->addWidget(lblServerName, 0, 1);
    lines->addWidget(label(QStringLiteral("on the network. Check the following:"), gbError), 1, 0, 1, 2);
    lines->addWidget(label(QStringLiteral("1. The network is working correctly."), gbError), 2, 0, 1, 2);
    lines->addWidget(label(QStringLiteral("2. The Firebird server is running on "), gbError), 3, 0);
    lines->addWidget(lblServername2, 3, 1);
    lines->addWidget(label(QStringLiteral("3. The datafile is located at (on the server):"), gbError), 4, 0, 1, 2);
    auto *file = new QHBoxLayout;
    file->addSpacing(24);
    file->addWidget(lblFileName, 1);
    lines->addLayout(file, 5, 0, 1, 2);
    lines->setColumnStretch(1, 1);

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
    layout->addWidget(gbErrorMessage, 1);
    layout->addLayout(buttons);

    resize(462, 389);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowNetworkError(const QString &ServerName, const QString &DatabaseFile, const QString &ErrorClassName,
                      const QString &ErrorMessage)
{
    if (!frmNetError)
        frmNetError = new TfrmNetError;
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
    frmNetError->mmoErrorText->appendPlainText(QStringLiteral("Error of type: %1 occurred").arg(ErrorClassName));
    frmNetError->mmoErrorText->appendPlainText(QString());
    frmNetError->mmoErrorText->appendPlainText(ErrorMessage);
    frmNetError->exec();
}
