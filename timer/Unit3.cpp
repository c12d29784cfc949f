/*
 * Builds the about box as a fixed-size dialog with absolutely placed children: a raised panel
 * holding a logo drawn from the embedded SVG, two large captions and a version label, an OK button
 * that accepts, and a group with a mail label and a web link label. `ShowAboutBox` builds a new
 * box on each call, fills the version from the program file's version info, runs it modally and
 * then releases it. The global `AboutBox` points at the box only while it is being filled or
 * shown.
 */
#include "Unit3.h"

#include "CLabels.h"
#include "EMailLabel.h"
#include "ProgramFolder.h"
#include "ZintString.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>

TAboutBox *AboutBox = nullptr;

namespace {

const char makerMail[] = "horlan@example.org";
const char makerWeb[] = "https://www.example.org/horlan";

// The maker's logo: a target face with an arrow in the gold.
const char logoSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<circle cx="50" cy="50" r="48" fill="#ffffff" stroke="#000000" stroke-width="1"/>
<circle cx="50" cy="50" r="38.4" fill="#000000"/>
<circle cx="50" cy="50" r="28.8" fill="#00a2e8"/>
<circle cx="50" cy="50" r="19.2" fill="#ed1c24"/>
<circle cx="50" cy="50" r="9.6" fill="#ffd700"/>
<line x1="52" y1="48" x2="92" y2="8" stroke="#5a3a1a" stroke-width="3"/>
<path d="M84 6 L96 4 L94 16 Z" fill="#2e7d32"/>
</svg>)";

// Renders the SVG into a transparent pixmap that fits inside `box` and keeps its aspect ratio; the
// square viewBox gives a square default size, so for the 113 x 105 image label it becomes 105 x
// 105, which the label's centre alignment then centres.
QPixmap logo(const QSize &box)
{
    // The size minus one leaves out the literal's terminating null; `fromRawData` does not copy,
    // and the array's static lifetime keeps the bytes valid for as long as the renderer reads
    // them.
    QSvgRenderer renderer(QByteArray::fromRawData(logoSvg, sizeof logoSvg - 1));
    const QSize fitted = renderer.defaultSize().scaled(box, Qt::KeepAspectRatio);
    QPixmap pixmap(fitted);
    // A new pixmap's contents are undefined, so without this fill the area around the circles
    // would show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// The family list gives a second family to fall back on where the first is not installed; sizes
// are in pixels, so they do not depend on the screen's dpi.
QFont sansSerif(int pixels)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    setFont(sansSerif(11));
    // Every child below is placed inside these bounds, for example the OK button ends at 228 + 77
    // = 305 by 284 + 26 = 310.
    setFixedSize(314, 317);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(7, 9, 298, 192);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(8, 8, 113, 105);
    Image1->setAlignment(Qt::AlignCenter);
    // The label's size is read after `setGeometry`, so the logo is scaled to 113 x 105.
    Image1->setPixmap(logo(Image1->size()));
    Label1 = new QLabel(QStringLiteral("Varnholt"), Panel1);
    Label1->setFont(sansSerif(32));
    Label1->move(130, 24);
    Label2 = new QLabel(QStringLiteral("Horlan"), Panel1);
    Label2->setFont(sansSerif(32));
    Label2->move(133, 64);
    Label3 = new QLabel(QStringLiteral("Version:"), Panel1);
    Label3->move(133, 136);
    lblVersion = new QLabel(QStringLiteral("-"), Panel1);
    lblVersion->setGeometry(176, 136, 110, 16);
    lblVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // These labels were only moved, so `adjustSize` gives them their size hint for the big fonts;
    // `lblVersion` keeps its fixed geometry.
    for (QLabel *label : {Label1, Label2, Label3})
        label->adjustSize();

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKButton->setGeometry(228, 284, 77, 26);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    GroupBox1 = new QGroupBox(QStringLiteral(" Varnholt "), this);
    GroupBox1->setGeometry(8, 216, 209, 86);
    EMailLabel1 = new TEMailLabel(QLatin1String(makerMail), GroupBox1);
    EMailLabel1->move(8, 16);
    EMailLabel1->adjustSize();
    OHUrlLabel1 = new TOHUrlLabel(GroupBox1);
    OHUrlLabel1->setText(QLatin1String(makerWeb));
    // The caption shows the same address that a click opens.
    OHUrlLabel1->setURL(QLatin1String(makerWeb));
    OHUrlLabel1->setFont([&] {
        QFont font = sansSerif(11);
        font.setUnderline(true);
        return font;
    }());
    OHUrlLabel1->move(8, 40);
    OHUrlLabel1->adjustSize();

    // Centres on the primary screen's free area; with a 1920 x 1040 area the centre (959, 519)
    // minus the box's centre (156, 158) puts it at (803, 361). Without a screen the position is
    // left as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    OKButton->setFocus();
}

void ShowAboutBox()
{
    AboutBox = new TAboutBox;
    // Released also when showing fails: a fresh box each time.
    struct Release
    {
        ~Release()
        {
            // `deleteLater` defers the delete to the event loop, while the global is cleared at
            // once.
            AboutBox->deleteLater();
            AboutBox = nullptr;
        }
    } release;
    // Replaces the "-" placeholder before the modal loop starts.
    AboutBox->lblVersion->setText(GetVersionInfoString(ProgramFile(), QStringLiteral("FileVersion")));
    AboutBox->exec();
}
