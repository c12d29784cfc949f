/*
 * The clock's setup dialog: it builds captions, number fields, two check boxes and a picture list
 * at fixed places, and its OK checks the number fields and stores them with the tournament name
 * before accepting. Ticking the picture box shows the list and its buttons and switches the dialog
 * between two fixed heights, moving OK along. Files come in through OpenDialog, a replaceable
 * function that runs a file dialog from openDialogFolder, set to the program folder at creation.
 * Delete and the up button act on every selected row of the list.
 */
#include "Unit2.h"

#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "uHorlanStrings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <variant>

TForm2 *Form2 = nullptr;

namespace {

// With a width the caption is right-aligned in a box of that width, 17 pixels high; without one it
// keeps its default size and is only placed, so its caller sizes it afterwards. Either way it sits
// 2 pixels above the given top.
QLabel *label(QWidget *parent, int left, int top, int width = 0)
{
    auto *text = new QLabel(parent);
    text->setTextFormat(Qt::PlainText); // the language file's texts
    if (width > 0) {
        // Right-aligned to the given right edge, as the captions' lengths vary with the language.
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setGeometry(left, top - 2, width, 17);
    } else {
        text->move(left, top - 2);
    }
    return text;
}

// A right-aligned caption keeps its right edge and grows to the left when its text needs more room, so that
// every language's captions show whole.
void growToTheLeft(QLabel *caption)
{
    const QRect box = caption->geometry();
    const QSize needed = caption->sizeHint();
    const int right = box.x() + box.width();
    // The width is capped at the right edge's distance from the dialog's left side, so a caption
    // never starts left of it. For a box at 38 that is 98 wide (right edge 136), a text needing
    // 120 gets x 16 and width 120; one needing 200 gets x 0 and width 136.
    const int width = std::min(right, std::max(box.width(), needed.width()));
    caption->setGeometry(right - width, box.y(), width, std::max(box.height(), needed.height()));
}

QLineEdit *edit(QWidget *parent, int left, int top, int width, const QString &text)
{
    auto *line = new QLineEdit(text, parent);
    line->setGeometry(left, top, width, 24);
    return line;
}

// A field's number, a whole number from 0 to 255 (optionally signed decimal digits, blanks around them
// allowed), or the message that says what is wrong with it.
std::variant<uint8_t, QString> byteNumber(const QString &text)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!wholeNumber.match(text).hasMatch()) return uHorlanStrings::WholeNumbers;
    // The pattern has already ruled out letters and inner blanks. toLongLong takes the sign
    // itself, so "+5" gives 5 and "-0" gives 0.
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // Too many digits for any number is outside the range too.
    if (!ok || value < 0 || value > 255) return uHorlanStrings::NumberOutOfRange;
    return uint8_t(value);
}

} // namespace

QStringList PictureFileFilters()
{
    // The first filter is the one the file dialog starts with.
    return {
        QStringLiteral("(*.BMP)"),        QStringLiteral("(*.JPG *.JPEG)"),
        QStringLiteral("(*.WMF)"),        QStringLiteral("(*.BMP *.JPG *.JPEG *.WMF)"),
        QStringLiteral("Alle filer (*)"),
    };
}

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral(" Varnholt Horlan Setup"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(13);
    setFont(font);

    // OK first in the tab order.
    Btn_ok = new QPushButton(this);
    Btn_ok->setGeometry(464, 200, 71, 25);
    Btn_ok->setAutoDefault(false);

    lblTournamentName = label(this, 38, 14, 98);
    Staevnenavn = edit(this, 147, 10, 168, QString());
    lblNumberOfWaves = label(this, 38, 47, 98);
    // The defaults match the clock's own start-up values: 2 waves, 120 seconds in all, 30 yellow,
    // 20 red.
    AntalHold = edit(this, 147, 41, 23, QStringLiteral("2"));
    lblTotalShootingTime = label(this, 38, 75, 98);
    Skydetid = edit(this, 147, 71, 38, QStringLiteral("120"));
    lblSeconds = label(this, 188, 75);
    lblMax = label(this, 264, 75);
    lblYellowShootingTime = label(this, 38, 105, 98);
    gul_tid = edit(this, 147, 101, 38, QStringLiteral("30"));
    lblSecondsYellow = label(this, 189, 105);
    lblRedWaitingTime = label(this, 38, 136, 98);
    edRedWatingTime = edit(this, 147, 132, 38, QStringLiteral("20"));
    lblSecondsRed = label(this, 189, 136);
    lblCDPlayer = label(this, 38, 161, 98);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->move(147, 161);
    lblAdds = label(this, 38, 184, 98);
    CheckBox_visReklamer = new QCheckBox(this);
    CheckBox_visReklamer->move(147, 184);

    Lbl_reklamer = label(this, 8, 216);
    ListBox_reklamer = new QListWidget(this);
    ListBox_reklamer->setGeometry(8, 232, 465, 81);
    // Several rows can be selected at once, because Delete and the up button go through every
    // selected row.
    ListBox_reklamer->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont listFont = font;
    listFont.setPixelSize(11);
    ListBox_reklamer->setFont(listFont);
    Btn_op = new QToolButton(this);
    Btn_op->setGeometry(488, 232, 25, 25);
    Btn_op->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    Btn_slet = new QPushButton(this);
    Btn_slet->setGeometry(304, 320, 71, 25);
    Btn_slet->setToolTip(QStringLiteral("Fjern reklamer"));
    Btn_slet->setAutoDefault(false);
    Btn_vaelgFiler = new QPushButton(this);
    Btn_vaelgFiler->setGeometry(384, 320, 71, 25);
    Btn_vaelgFiler->setToolTip(QStringLiteral("Tilføj reklamer"));
    Btn_vaelgFiler->setAutoDefault(false);
    // The picture parts stay hidden until the picture box is ticked. The toggled signal also fires
    // when the box is checked from code, so the layout follows a restored box too.
    for (QWidget *picturePart : {static_cast<QWidget *>(Lbl_reklamer),
                                 static_cast<QWidget *>(ListBox_reklamer), static_cast<QWidget *>(Btn_op),
                                 static_cast<QWidget *>(Btn_slet), static_cast<QWidget *>(Btn_vaelgFiler)})
        picturePart->hide();

    connect(CheckBox_visReklamer, &QCheckBox::toggled, this, &TForm2::CheckBox_visReklamerClick);
    connect(Btn_vaelgFiler, &QPushButton::clicked, this, &TForm2::Btn_vaelgFilerClick);
    connect(Btn_slet, &QPushButton::clicked, this, &TForm2::Btn_sletClick);
    connect(Btn_op, &QToolButton::clicked, this, &TForm2::Btn_opClick);
    connect(Btn_ok, &QPushButton::clicked, this, &TForm2::Btn_okClick);

    // A cancelled dialog gives an empty list, which adds nothing to the list box.
    OpenDialog = [this](QWidget *owner) {
        QFileDialog dialog(owner, QStringLiteral("Vælg grafik til reklamer"), openDialogFolder);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::ReadOnly);
        dialog.setNameFilters(PictureFileFilters());
        dialog.selectNameFilter(PictureFileFilters().front());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };

    FormCreate();
}

void TForm2::FormCreate()
{
    ApplyLanguage();
    // 260 is the height without the picture list, with OK at 200, matching the unticked layout of
    // CheckBox_visReklamerClick.
    setFixedSize(551, 260);
    Btn_ok->move(Btn_ok->x(), 200);
    openDialogFolder = ProgramFolder();
}

void TForm2::ApplyLanguage()
{
    using namespace uHorlanStrings;
    lblTournamentName->setText(uHorlanStrings::TournamentName);
    lblNumberOfWaves->setText(uHorlanStrings::NoOfWaves);
    lblTotalShootingTime->setText(uHorlanStrings::TotalTime);
    lblSeconds->setText(Seconds);
    lblMax->setText(Max);
    lblYellowShootingTime->setText(uHorlanStrings::YellowShootingTime);
    lblSecondsYellow->setText(Seconds);
    lblRedWaitingTime->setText(uHorlanStrings::RedWaitingTime);
    lblSecondsRed->setText(Seconds);
    lblCDPlayer->setText(CDPlayer);
    lblAdds->setText(ShowAdds);
    Lbl_reklamer->setText(Adds);
    Btn_slet->setText(DeleteAddsButton);
    Btn_vaelgFiler->setText(AddsButton);
    Btn_ok->setText(OKButton);
    // Plain labels are shrunk to their new text; captions keep their right edge and grow to the
    // left.
    for (QLabel *text : {lblSeconds, lblMax, lblSecondsYellow, lblSecondsRed, Lbl_reklamer})
        text->adjustSize();
    for (QLabel *caption : {lblTournamentName, lblNumberOfWaves, lblTotalShootingTime, lblYellowShootingTime,
                            lblRedWaitingTime, lblCDPlayer, lblAdds})
        growToTheLeft(caption);
}

void TForm2::CheckBox_visReklamerClick()
{
    const bool shown = CheckBox_visReklamer->isChecked();
    Btn_vaelgFiler->setVisible(shown);
    Lbl_reklamer->setVisible(shown);
    ListBox_reklamer->setVisible(shown);
    Btn_slet->setVisible(shown);
    Btn_op->setVisible(shown);
    // Delete is only switched off here. It is switched back on when files are added to a list that
    // is not empty.
    if (ListBox_reklamer->count() == 0) Btn_slet->setEnabled(false);
    // With the picture list the dialog is 384 high and OK moves down to 320, below the list and
    // its buttons.
    setFixedSize(width(), shown ? 384 : 260);
    Btn_ok->move(Btn_ok->x(), shown ? 320 : 200);
}

void TForm2::Btn_vaelgFilerClick()
{
    const QStringList files = OpenDialog(this);
    ListBox_reklamer->addItems(files);
    if (ListBox_reklamer->count() > 0) Btn_slet->setEnabled(true);
}

void TForm2::Btn_sletClick()
{
    // With nothing selected the operator is told, and the loop below then removes nothing.
    if (ListBox_reklamer->selectedItems().isEmpty())
        ShowMessageBox(this, TMessageKind::Information, uHorlanStrings::ChoosePicture);
    // Rows are removed from the bottom up, so taking one out never moves a row that is still to be
    // checked.
    for (int row = ListBox_reklamer->count() - 1; row >= 0; --row)
        if (ListBox_reklamer->item(row)->isSelected()) delete ListBox_reklamer->takeItem(row);
    if (ListBox_reklamer->count() == 0) Btn_slet->setEnabled(false);
}

void TForm2::Btn_opClick()
{
    // Row 0 cannot go higher, so the loop starts at 1. For selected rows 2 and 3, row 2 moves to 1
    // and then row 3 moves to 2, keeping their order.
    for (int row = 1; row < ListBox_reklamer->count(); ++row) {
        if (!ListBox_reklamer->item(row)->isSelected()) continue;
        QListWidgetItem *item = ListBox_reklamer->takeItem(row);
        ListBox_reklamer->insertItem(row - 1, item);
        // The moved entry is selected again, so another press lifts it one more row.
        item->setSelected(true);
    }
}

void TForm2::Btn_okClick()
{
    // Read in this order; the first field that is wrong says what to mend.
    uint8_t numbers[4];
    // This order must match the structured binding below: total, yellow, red, waves.
    const QLineEdit *fields[] = {Skydetid, gul_tid, edRedWatingTime, AntalHold};
    for (size_t i = 0; i < std::size(fields); ++i) {
        const std::variant<uint8_t, QString> number = byteNumber(fields[i]->text());
        if (const QString *fault = std::get_if<QString>(&number)) {
            ShowMessageBox(this, TMessageKind::Error, *fault);
            return;
        }
        numbers[i] = std::get<uint8_t>(number);
    }
    const auto [total, yellow, red, waves] = numbers;
    // Both conditions share one message, whichever fails. For example, total 120, yellow 30 and
    // red 20 pass, while red 4 fails; 0 waves passes.
    if (total < yellow || red < 5) {
        ShowMessageBox(this, TMessageKind::Error,
                       uHorlanStrings::TotalLessThanYellow + QLatin1Char('\r') +
                           uHorlanStrings::RedLessThanFive);
        return;
    }
    // Nothing is stored until every check has passed, so a rejected OK leaves the values in force.
    // accept() then ends the dialog as Accepted, which the clock window takes as the signal to
    // take the setup over.
    TournamentName = Staevnenavn->text();
    TotalTime = total;
    YellowShootingTime = yellow;
    RedWaitingTime = red;
    NoOfWaves = waves;
    accept();
}
