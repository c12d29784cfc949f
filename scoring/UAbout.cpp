/*
 * Builds the about box by hand at fixed pixel positions and shows it modally. ShowAbout fills in
 * the version each time it shows the box, then deletes the box, so the next call builds a fresh
 * one.
 */
#include "UAbout.h"

#include "ModalButton.h"
#include "TallyxImages.h"
#include "WindowStyle.h"
#include "ZintString.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>

TAboutBox *AboutBox = nullptr;

namespace {

// Makes a label sized to its text and puts its top-left corner at left, top within parent. The
// font size is set before adjustSize so the size fits the larger font. A pixelSize of 0 or less
// keeps the inherited font.
QLabel *label(const QString &text, QWidget *parent, int left, int top, int pixelSize = 0)
{
    auto *result = new QLabel(text, parent);
    if (pixelSize > 0) {
        QFont large = result->font();
        large.setPixelSize(pixelSize);
        result->setFont(large);
    }
    result->adjustSize();
    result->move(left, top);
    return result;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui::applyWindowStyle(this);
    setFixedSize(314, 317);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(7, 9, 298, 192);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 113, 105);
    ProgramIcon->setAlignment(Qt::AlignCenter);
    // The picture is requested at the label's size, so the geometry must be set before this line.
    ProgramIcon->setPixmap(AboutPicture(ProgramIcon->size()));

    lblMaker = label(QStringLiteral("Varnholt"), Panel1, 130, 24, 32);
    lblProduct = label(QStringLiteral("Tallyx"), Panel1, 133, 64, 32);
    lblVersionCaption = label(QStringLiteral("Version:"), Panel1, 133, 136);
    lblVersion = label(QString(), Panel1, 176, 136);
    // Plain text, so any markup characters in the version string are shown as typed.
    lblVersion->setTextFormat(Qt::PlainText); // read from the program file
    // The text is still empty when adjustSize runs, so this width leaves room for the version set
    // later by ShowAbout.
    lblVersion->setMinimumWidth(110);

    GroupBox1 = new QGroupBox(QStringLiteral(" Varnholt "), this);
    GroupBox1->setGeometry(8, 216, 209, 86);
    lblEMail = label(QStringLiteral("info@example.org"), GroupBox1, 8, 24);
    lblWeb = label(QStringLiteral("https://www.example.org"), GroupBox1, 8, 48);
    for (QLabel *address : {lblEMail, lblWeb})
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);

    OKButton = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, this);
    OKButton->setGeometry(228, 284, 77, 26);
    OKButton->setDefault(true);
    OKButton->setFocus();
}

void ShowAbout()
{
    if (!AboutBox)
        AboutBox = new TAboutBox;
    // Because the guard deletes the box even after exec returns, only the first call can reuse the
    // box made at program start.
    const auto release = qScopeGuard([] {
        delete AboutBox;
        AboutBox = nullptr;
    });
    // The version is read from the running executable on every showing; it is not kept in the box.
    AboutBox->lblVersion->setText(
        GetVersionInfoString(QCoreApplication::applicationFilePath(), QStringLiteral("FileVersion")));
    AboutBox->exec();
}
