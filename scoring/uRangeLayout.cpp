/*
 * Builds and edits the range layout. The highest lane number and last letter typed in the top
 * panel define a grid of positions, one row per lane and letter. Archers are dragged between the
 * grid of archers without a position and that range grid. ShowRangeLayout opens the dialog in a
 * competition transaction and calls SetupRangeLayout, which builds any stored range, before
 * FillRangeGrids, which places each archer by his stored lane. m_built holds the size the range
 * grid was last built with, and LaneRow, the OK check and ReplaceArchers all read it; DragCol and
 * DragRow, recorded on mouse down in either grid, tell the drop and end-drag handlers which source
 * cells to copy and clear.
 */
#include "uRangeLayout.h"
#include "CompetitionDialog.h"

#include "ArcherSorting.h"
#include "ErrorHandling.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "RangeLayoutStore.h"
#include "StringGrid.h"
#include "WindowStyle.h"
#include "uTallyxData.h"
#include "WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QValidator>
#include <QtMath>

TfrmRangeLayout *frmRangeLayout = nullptr;

namespace {

constexpr QColor EvenLaneColor{173, 231, 248};
// Titles and Widths follow the order archerValues returns; the archer grid uses them from column
// 0, the range grid from column 1, after its lane column.
const char *const Titles[] = {"Name",     "Country", "Age class",     "Shooting class",
                              "Bow type", "Sex",     "UserDefined 1", "UserDefined 2"};
const int Widths[] = {200, 200, 80, 80, 80, 30, 80, 80};
// Wider only where a range's labels need it.
constexpr int LaneColumnWidth = 30;
// Where sgRangeDrawCell puts an even lane's text within its cell.
constexpr QPoint EvenLaneTextOffset{2, 2};
// Pixels kept free after the widest lane label, so that none touches the cell's border.
constexpr int LaneLabelSpare = 2;

// The width of one line of text as the grid and QPainter lay it out, the last glyph's overhang included.
qreal laidOutWidth(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A line width far beyond any label keeps the text on one line, so naturalTextWidth is the
    // full width, as a fractional value the caller rounds up.
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.naturalTextWidth();
}

// The eight values every archer row shows.
QStringList archerValues(const TArcher *archer)
{
    // The order must match Titles, since both grids fill their columns from this list by index.
    return {archer->Name,    archer->Country, archer->AgeClass,     archer->ShootingClass,
            archer->BowType, archer->sex,     archer->UserDefined1, archer->UserDefined2};
}

// Runs a key filter of the data layer on typed characters; keys without a character pass untouched.
class KeyFilter : public QObject
{
public:
    KeyFilter(QObject *parent, std::function<void(QChar &)> filter)
        : QObject(parent), m_filter(std::move(filter))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys that type no single character or come with Ctrl or Alt, such as shortcuts, reach
        // the edit unchanged.
        if (key->text().size() != 1 || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        QChar typed = key->text().front();
        if (typed == QChar(0x7f) || (typed.unicode() < 32 && typed.unicode() != 8))
            return false; // Delete, Enter, Tab and the like keep working
        // The filter may change the character, or set it to null to reject it.
        m_filter(typed);
        // A rejected key is swallowed, so the edit never sees it.
        if (typed.isNull()) return true;
        // A changed character is sent to the edit as a new key press with the same key code and
        // modifiers, and the original is swallowed: if the filter turns 'a' into 'A', the edit
        // receives 'A'.
        if (typed != key->text().front()) {
            QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString(typed));
            QCoreApplication::sendEvent(watched, &changed);
            return true;
        }
        return false;
    }

private:
    std::function<void(QChar &)> m_filter;
};

// The letter edit holds one letter from A to Z, also when text is pasted (small letters become capitals).
class LetterValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Capitals are written back into the input, so 'q' is accepted as 'Q', while pasting 'ab'
        // gives 'AB', which is two characters and rejected.
        input = input.toUpper();
        // An empty edit is allowed, so the letter can be deleted and retyped.
        if (input.isEmpty()) return Intermediate;
        return input.size() == 1 && input.front() >= QLatin1Char('A') && input.front() <= QLatin1Char('Z')
                   ? Acceptable
                   : Invalid;
    }
};

QWidget *panel(QWidget *parent, const char *name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *caption(const char *text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(QLatin1String(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

ui::ModalButton *button(const char *text, const char *name, int result, QWidget *parent)
{
    auto *b = new ui::ModalButton(QLatin1String(text), result, parent);
    b->setObjectName(QLatin1String(name));
    // Enter in an edit or a grid must not press a button.
    b->setAutoDefault(false);
    // All buttons share one size; Create Range widens itself afterwards.
    b->setFixedSize(75, 25);
    return b;
}

} // namespace

TfrmRangeLayout::TfrmRangeLayout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRangeLayout"));
    setWindowTitle(QStringLiteral("Range Layout"));
    ui::applyWindowStyle(this);
    setGeometry(143, 146, 772, 593);
    setSizeGripEnabled(true);

    Panel1 = panel(this, "Panel1");
    Panel1->setFixedHeight(41);
    lblRangeNoLetter = caption("Enter highest lane number and letter", "lblRangeNoLetter", Panel1);
    edNoRange = new QLineEdit(Panel1);
    edNoRange->setObjectName(QStringLiteral("edNoRange"));
    edNoRange->setFixedWidth(41);
    edNoRange->setMaxLength(3);
    edNoRange->setToolTip(QStringLiteral("Enter the highest lane number here."));
    // Up to three digits, so at most 999 lanes can be typed; the key filter below sees each key
    // before the edit does.
    edNoRange->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edNoRange));
    edNoRange->installEventFilter(
        new KeyFilter(edNoRange, [](QChar &key) { FilterNumberKey(nullptr, key, true); }));
    edRangeLetter = new QLineEdit(Panel1);
    edRangeLetter->setObjectName(QStringLiteral("edRangeLetter"));
    edRangeLetter->setFixedWidth(25);
    edRangeLetter->setMaxLength(1);
    edRangeLetter->setValidator(new LetterValidator(edRangeLetter));
    edRangeLetter->installEventFilter(
        new KeyFilter(edRangeLetter, [](QChar &key) { FilterLetterKey(nullptr, key); }));
    dxBtnCreateRange = button("Create Range", "dxBtnCreateRange", ui::ModalButton::NoResult, Panel1);
    dxBtnCreateRange->setFixedWidth(90);
    // From the button, so the checks for archers who would lose their position are made.
    dxBtnCreateRange->setOnClick([this] { dxBtnCreateRangeClick(true); });
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 8, 8, 8);
    top->addWidget(lblRangeNoLetter);
    top->addWidget(edNoRange);
    top->addWidget(edRangeLetter);
    top->addSpacing(8);
    top->addWidget(dxBtnCreateRange);
    top->addStretch(1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);

    Panel2 = panel(Splitter1, "Panel2");
    lblArchers = caption("Archers ", "lblArchers", Panel2);
    dxBtnReSort = button("Sort", "dxBtnReSort", ui::ModalButton::NoResult, Panel2);
    dxBtnReSort->setFixedHeight(22);
    dxBtnReSort->setToolTip(QStringLiteral("Sort the archers not on range by country"));
    dxBtnReSort->setOnClick([this] { dxBtnReSortClick(); });
    sgArchers = new TStringGrid(8, Panel2);
    sgArchers->setObjectName(QStringLiteral("sgArchers"));
    auto *archersStrip = new QHBoxLayout;
    archersStrip->setContentsMargins(4, 1, 4, 1);
    archersStrip->addWidget(lblArchers);
    archersStrip->addWidget(dxBtnReSort);
    archersStrip->addStretch(1);
    auto *archersBox = new QVBoxLayout(Panel2);
    archersBox->setContentsMargins(0, 0, 0, 0);
    archersBox->setSpacing(0);
    archersBox->addLayout(archersStrip);
    archersBox->addWidget(sgArchers, 1);

    Panel3 = panel(Splitter1, "Panel3");
    lblRangeLayout = caption("Range Layout", "lblRangeLayout", Panel3);
    lblRangeLayout->setFixedHeight(24);
    lblRangeLayout->setContentsMargins(4, 0, 0, 0);
    sgRange = new TStringGrid(9, Panel3);
    sgRange->setObjectName(QStringLiteral("sgRange"));
    Panel4 = panel(Panel3, "Panel4");
    Panel4->setFixedHeight(41);
    // OK carries Accepted and Cancel Rejected; dxBtnOKClick calls keepOpen to hold the dialog open
    // when the edits or the store fail.
    dxBtnOK = button("OK", "dxBtnOK", QDialog::Accepted, Panel4);
    dxBtnOK->setOnClick([this] { dxBtnOKClick(); });
    dxBtnCancel = button("Cancel", "dxBtnCancel", QDialog::Rejected, Panel4);
    dxBtnCancel->setOnClick([this] { dxBtnCancelClick(); });
    auto *buttons = new QHBoxLayout(Panel4);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(dxBtnOK);
    buttons->addWidget(dxBtnCancel);
    auto *rangeBox = new QVBoxLayout(Panel3);
    rangeBox->setContentsMargins(0, 0, 0, 0);
    rangeBox->setSpacing(0);
    rangeBox->addWidget(lblRangeLayout);
    rangeBox->addWidget(sgRange, 1);
    rangeBox->addWidget(Panel4);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel3);
    // The archers pane gets 192 pixels and the range pane the rest of the 593-pixel window after
    // the 41-pixel top panel, 360.
    Splitter1->setSizes({192, 593 - 41 - 192});

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Panel1);
    window->addWidget(Splitter1, 1);

    // Both grids start with two rows: the header and one empty data row to drop onto.
    setUpGrid(sgArchers, false);
    setUpGrid(sgRange, true);
    setTabOrder(edNoRange, edRangeLetter);
    edNoRange->setFocus();
}

void TfrmRangeLayout::setUpGrid(TStringGrid *grid, bool range)
{
    grid->setRows(2);
    // Each grid asks canBeginDrag with its own flag, so a drag starts only from the column that
    // holds the archer object in that grid.
    grid->canBeginDrag = [this, range] { return canBeginDrag(range); };
    if (range) {
        grid->onMouseDown = [this](Qt::MouseButton b, int c, int r) { sgRangeMouseDown(b, c, r); };
        grid->onDragOver = [this](QObject *s, int c, int r) { return sgRangeDragOver(s, c, r); };
        grid->onDragDrop = [this](QObject *s, int c, int r) { sgRangeDragDrop(s, c, r); };
        grid->onEndDrag = [this](QObject *t) { sgRangeEndDrag(t); };
        // Only the range grid draws its own cells, to shade even lanes.
        grid->onDrawCell = [this](QPainter &p, int c, int r, const QRect &rect) {
            sgRangeDrawCell(p, c, r, rect);
        };
    } else {
        grid->onMouseDown = [this](Qt::MouseButton b, int c, int r) { sgArchersMouseDown(b, c, r); };
        grid->onDragOver = [this](QObject *s, int c, int r) { return sgArchersDragOver(s, c, r); };
        grid->onDragDrop = [this](QObject *s, int c, int r) { sgArchersDragDrop(s, c, r); };
        grid->onEndDrag = [this](QObject *t) { sgArchersEndDrag(t); };
    }
}

void TfrmRangeLayout::SetupRangeLayout()
{
    sgRange->setCell(0, 0, QStringLiteral("Lane"));
    sgRange->setColumnWidth(0, LaneColumnWidth);
    // The archer grid has the eight archer columns from 0; the range grid has the lane label in
    // column 0 and the same eight columns shifted by one, with the archer object held on column 1.
    for (int c = 0; c < 8; ++c) {
        sgArchers->setCell(c, 0, QLatin1String(Titles[c]));
        sgArchers->setColumnWidth(c, Widths[c]);
        sgRange->setCell(c + 1, 0, QLatin1String(Titles[c]));
        sgRange->setColumnWidth(c + 1, Widths[c]);
    }
    // A valid stored size is put into the edits and built at once with fromButton false, so no
    // question is asked, as no archer is on the range yet.
    const RangeSize stored = StoredRange(dmTallyx->IBQryCompetition);
    RangeDefined = stored.valid();
    if (RangeDefined) {
        edRangeLetter->setText(QString(stored.lastLetter));
        edNoRange->setText(QString::number(stored.lanes));
        dxBtnCreateRangeClick(false);
    } else {
        // Without a stored range only the header row remains, so nothing can be dropped on the
        // range until Create Range is used.
        sgRange->setRows(1);
    }
}

int TfrmRangeLayout::LaneRow(const QString &lane) const
{
    // Converts a position text to its grid row by the size last built, not by the edits.
    return ::LaneRow(lane, m_built);
}

bool TfrmRangeLayout::placeOnRange(TArcher *archer, const QString &lane)
{
    const int row = LaneRow(lane);
    // Fails when LaneRow gives a row below 1 or past the built grid, or when column 1 of that row
    // already holds an archer, so two archers never share a position.
    if (row < 1 || row >= sgRange->rows() || sgRange->object(1, row)) return false;
    putOnRange(row, archer);
    return true;
}

void TfrmRangeLayout::FillRangeGrids()
{
    dmTallyx->SortArchers(QStringLiteral("COUNTRYNUMBER"));
    db::Query &query = dmTallyx->IBQryArcher;
    // At least two rows, so an empty archer list still leaves one data row for drops from the
    // range.
    sgArchers->setRows(std::max(query.recordCount() + 1, 2));
    int next = 1;
    for (query.first(); !query.eof(); query.next()) {
        TArcher *archer =
            dmTallyx->ArcherList->FindByID(query.fieldByName(QStringLiteral("ARCHERID")).asInteger());
        if (!archer) continue;
        // oldLane keeps the lane held when the dialog opened, before any change made here.
        archer->oldLane = archer->Lane;
        const QString lane = query.fieldByName(QStringLiteral("LANE")).asString();
        if (RangeDefined && !lane.isEmpty()) {
            if (placeOnRange(archer, lane)) continue;
            // Outside the range, on a taken position or not a position at all: off the range, at once.
            putOnArchers(next++, archer);
            archer->Lane.clear();
            // The query row is edited and posted here, at opening, not at OK.
            query.edit();
            query.fieldByName(QStringLiteral("LANE")).setAsString(QString());
            query.post();
        } else {
            putOnArchers(next++, archer);
        }
    }
    // The archer grid is then rebuilt from ArcherList in country order, with only the archers
    // whose Lane is empty.
    dxBtnReSortClick();
}

// Scans from row 0, whose header text is normally not empty; gives -1 when column 0 of every row
// holds text.
int TfrmRangeLayout::FirstFreeArcherRow(const TStringGrid &grid) const
{
    for (int row = 0; row < grid.rows(); ++row) {
        if (grid.cellEmpty(0, row)) return row;
    }
    return -1;
}

void TfrmRangeLayout::putOnRange(int row, TArcher *archer)
{
    sgRange->setObject(1, row, archer);
    const QStringList values = archerValues(archer);
    for (int c = 0; c < 8; ++c)
        sgRange->setCell(c + 1, row, values[c]);
}

void TfrmRangeLayout::putOnArchers(int row, TArcher *archer)
{
    // Row 0 is the header and -1 means no row was found, so both are ignored; a row past the end
    // grows the grid.
    if (row < 1) return;
    if (row >= sgArchers->rows()) sgArchers->setRows(row + 1);
    sgArchers->setObject(0, row, archer);
    const QStringList values = archerValues(archer);
    for (int c = 0; c < 8; ++c)
        sgArchers->setCell(c, row, values[c]);
}

void TfrmRangeLayout::clearRangeRow(int row)
{
    sgRange->setObject(1, row, nullptr);
    for (int c = 1; c <= 8; ++c)
        sgRange->setCell(c, row, QString());
}

void TfrmRangeLayout::clearArchersRow(int row)
{
    sgArchers->setObject(0, row, nullptr);
    for (int c = 0; c < 8; ++c)
        sgArchers->setCell(c, row, QString());
}

void TfrmRangeLayout::MoveToArchers(int row)
{
    TArcher *archer = sgRange->object(1, row);
    int target = FirstFreeArcherRow(*sgArchers);
    // With no empty row, the archer is appended as a new last row.
    if (target < 1) target = sgArchers->rows();
    // The archer leaves the range, so his Lane is cleared; range columns 1 to 8 are copied into
    // archer columns 0 to 7.
    if (archer) archer->Lane.clear();
    sgArchers->setRows(std::max(sgArchers->rows(), target + 1));
    sgArchers->setObject(0, target, archer);
    for (int c = 0; c < 8; ++c)
        sgArchers->setCell(c, target, sgRange->cell(c + 1, row));
    clearRangeRow(row);
}

void TfrmRangeLayout::ReplaceArchers()
{
    // Every position is emptied first, then archers are put back by their own Lane, so a lane that
    // no longer fits the new m_built sends its archer to the archer grid with the lane cleared.
    for (int row = 1; row < sgRange->rows(); ++row)
        clearRangeRow(row);
    for (TArcher *archer : *dmTallyx->ArcherList) {
        if (archer->Lane.isEmpty() || placeOnRange(archer, archer->Lane)) continue;
        putOnArchers(FirstFreeArcherRow(*sgArchers), archer);
        archer->Lane.clear();
    }
}

bool TfrmRangeLayout::editsUsable(RangeSize &range)
{
    QString problem;
    // RangeFromEdits reports a non-empty problem for edits it cannot use; the warning is shown and
    // the caller stops.
    range = RangeFromEdits(edNoRange->text(), edRangeLetter->text(), problem);
    if (!problem.isEmpty()) ui::showMessage(problem, ui::MessageKind::Warning);
    return problem.isEmpty();
}

void TfrmRangeLayout::dxBtnCreateRangeClick(bool fromButton)
{
    RangeSize range;
    if (!editsUsable(range)) return;
    bool replace = false;
    const int last = sgRange->rows() - 1;
    // The last row's label tells whether a range is built: with only the header row it is empty
    // and no checks are made.
    const QString lastLabel = last >= 1 ? sgRange->cell(0, last) : QString();
    if (fromButton && !lastLabel.isEmpty()) {
        // The lane letter is the label's last character; a new last letter changes every label, so
        // after building, ReplaceArchers puts archers back by their Lane where it still fits.
        if (lastLabel.right(1) != edRangeLetter->text()) {
            if (!ui::askYesNo(QStringLiteral("Changing the lane letters could remove some archers from the "
                                             "range\rDo you want to continue?")))
                return;
            replace = true;
        } else {
            bool asked = false;
            for (int row = last; row >= 1; --row) {
                // Same letter: chopped(1) takes the lane number from the label, so '10D' gives 10,
                // and with a new size of 8 lanes the archers on lanes 9 and 10 are moved off,
                // after one question for all of them.
                if (!sgRange->object(1, row) || sgRange->cell(0, row).chopped(1).toInt() <= range.lanes)
                    continue;
                if (!asked) {
                    asked = true;
                    if (!ui::askYesNo(
                            QStringLiteral("There are archers that are outside the new rangeside, do "
                                           "you want to continue?\rThe archers will be removed from "
                                           "the range")))
                        return;
                }
                MoveToArchers(row);
            }
        }
    }
    const int positions = range.positions();
    // One row per position and lane plus the header: 4 positions and 10 lanes give 41 rows.
    sgRange->setRows(positions * range.lanes + 1);
    for (int row = 1; row < sgRange->rows(); ++row)
        sgRange->setCell(0, row, PositionLabel(row, positions));
    fitLaneColumn();
    // m_built must be set before ReplaceArchers, whose placeOnRange reads it through LaneRow.
    m_built = range;
    if (replace) ReplaceArchers();
    sgRange->viewport()->update();
}

void TfrmRangeLayout::fitLaneColumn()
{
    // Measured as each row is drawn: odd lanes by the grid, which keeps the style's text margin on both sides
    // and elides a label whose laid-out width (fractional) passes the room between them; even lanes by
    // sgRangeDrawCell, EvenLaneTextOffset in and clipped at the cell's edge. The cell leaves out the grid
    // line.
    const QFont font = sgRange->font();
    // The text margin the grid keeps on each side of a cell's text.
    const int textMargin = sgRange->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sgRange) + 1;
    int needed = 0;
    for (int row = 1; row < sgRange->rows(); ++row) {
        const QString label = sgRange->cell(0, row);
        const int text = qCeil(laidOutWidth(label, font));
        needed =
            std::max(needed, IsEvenLaneLabel(label) ? EvenLaneTextOffset.x() + text : text + 2 * textMargin);
    }
    sgRange->setColumnWidth(0, std::max(LaneColumnWidth, needed + LaneLabelSpare + int(sgRange->showGrid())));
}

void TfrmRangeLayout::dxBtnReSortClick()
{
    // The stable sort keeps the current order among archers of one country.
    StableSort(*dmTallyx->ArcherList, CompareArcherCountry);
    // Rows are cleared, not removed, so the grid keeps its row count for drops.
    for (int row = 1; row < sgArchers->rows(); ++row)
        clearArchersRow(row);
    int row = 1;
    for (TArcher *archer : *dmTallyx->ArcherList) {
        if (archer->Lane.isEmpty()) putOnArchers(row++, archer);
    }
}

void TfrmRangeLayout::dxBtnOKClick()
{
    RangeSize range;
    if (!editsUsable(range)) {
        // keepOpen stops the Accepted result from closing the dialog.
        dxBtnOK->keepOpen();
        return;
    }
    // The edits are compared with m_built, so a new size typed without Create Range is not stored.
    if (range != m_built) {
        // Stored without being built, the new size would clear the lanes of archers placed on the range
        // shown at the next opening.
        dxBtnOK->keepOpen();
        ui::showMessage(
            m_built.valid()
                ? QStringLiteral("The lane number and letter differ from the range shown (%1 %2).\r"
                                 "Click \"Create Range\" to build the new range first.")
                      .arg(m_built.lanes)
                      .arg(m_built.lastLetter)
                : QStringLiteral("Click \"Create Range\" to build the range first."),
            ui::MessageKind::Warning);
        return;
    }
    // Every archer on the range takes his position's own text: a lane typed "05B" is stored as "5B".
    for (int row = 1; row < sgRange->rows(); ++row) {
        if (TArcher *archer = sgRange->object(1, row)) archer->Lane = sgRange->cell(0, row);
    }
    QString failure;
    {
        // The store may wait for a row another program holds.
        ui::WaitCursor wait;
        // An empty text means the layout was stored and the dialog closes.
        failure = StoreRangeLayout(range, *sgArchers, *sgRange);
    }
    if (failure.isEmpty()) return;
    // Nothing was stored: the dialog stays with the layout as the user left it, for another OK.
    dxBtnOK->keepOpen();
    ui::showMessage(failure, ui::MessageKind::Error);
}

void TfrmRangeLayout::dxBtnCancelClick()
{
    dmTallyx->ArcherList->CancelRangeChanges();
}

bool TfrmRangeLayout::canBeginDrag(bool fromRange) const
{
    // Only a row that holds an archer can be dragged.
    if (DragRow < 1) return false;
    // DragCol must be the archer-object column of its grid: 1 on the range, 0 among the archers.
    if (fromRange) return DragCol == 1 && sgRange->object(1, DragRow);
    return DragCol == 0 && sgArchers->object(0, DragRow);
}

void TfrmRangeLayout::sgArchersMouseDown(Qt::MouseButton button, int column, int row)
{
    if (button != Qt::LeftButton) return;
    DragCol = column;
    DragRow = row;
}

void TfrmRangeLayout::sgRangeMouseDown(Qt::MouseButton button, int column, int row)
{
    // Both grids record into the same DragCol and DragRow, which the drop handlers read as the
    // source's cell.
    sgArchersMouseDown(button, column, row);
}

bool TfrmRangeLayout::sgRangeDragOver(QObject *source, int column, int row) const
{
    // A drop on the range is taken from either grid onto column 1 of a data row with no name, so
    // occupied positions and the header refuse it.
    return (source == sgArchers || source == sgRange) && column == 1 && row > 0 && row < sgRange->rows() &&
           sgRange->cellEmpty(1, row);
}

bool TfrmRangeLayout::sgArchersDragOver(QObject *source, int column, int row) const
{
    // The archer grid accepts only drags coming back from the range.
    return source == sgRange && column == 0 && row >= 1 && row < sgArchers->rows() &&
           sgArchers->cellEmpty(0, row);
}

void TfrmRangeLayout::sgRangeDragDrop(QObject *source, int column, int row)
{
    auto *from = qobject_cast<TStringGrid *>(source);
    if (!from || column != 1) return;
    // DragCol is the source's first archer column, 0 or 1, so DragCol + c reads the same field
    // from either grid: from the archer grid, column 3 goes to range column 4.
    TArcher *archer = from->object(DragCol, DragRow);
    sgRange->setCell(1, row, from->cell(DragCol, DragRow));
    sgRange->setObject(1, row, archer);
    // Lane is set only when the archer's ID is found in IBQryArcher.
    if (archer && dmTallyx->IBQryArcher.locate(QStringLiteral("ARCHERID"), archer->ID))
        archer->Lane = sgRange->cell(0, row);
    for (int c = 1; c <= 7; ++c)
        sgRange->setCell(c + 1, row, from->cell(DragCol + c, DragRow));
}

void TfrmRangeLayout::sgArchersDragDrop(QObject *source, int column, int row)
{
    if (source != sgRange || column != 0) return;
    TArcher *archer = sgRange->object(1, DragRow);
    sgArchers->setCell(0, row, sgRange->cell(1, DragRow));
    sgArchers->setObject(0, row, archer);
    if (archer) archer->Lane.clear();
    for (int c = 2; c <= 8; ++c)
        sgArchers->setCell(c - 1, row, sgRange->cell(c, DragRow));
}

void TfrmRangeLayout::sgRangeEndDrag(QObject *target)
{
    // Any grid as target clears the old range row, also on a move within the range, so the
    // target's onDragDrop must have copied it first; a drop outside any grid leaves the row in
    // place.
    if (qobject_cast<TStringGrid *>(target)) clearRangeRow(DragRow);
}

void TfrmRangeLayout::sgArchersEndDrag(QObject *target)
{
    // Only a drop on the range empties the archer row.
    if (target == sgRange) clearArchersRow(DragRow);
}

void TfrmRangeLayout::sgRangeDrawCell(QPainter &painter, int column, int row, const QRect &rect) const
{
    const QString label = sgRange->cell(0, row);
    // The label is read from column 0, so every column of an even-lane row is shaded and lanes
    // alternate in colour.
    if (!IsEvenLaneLabel(label)) return;
    painter.setClipRect(rect);
    painter.fillRect(rect, EvenLaneColor);
    painter.setPen(Qt::black);
    // The font fitLaneColumn measures with.
    painter.setFont(sgRange->font());
    painter.drawText(rect.adjusted(EvenLaneTextOffset.x(), EvenLaneTextOffset.y(), 0, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, sgRange->cell(column, row));
}

void ShowRangeLayout()
{
    // Cancel too commits: the lanes cleared at opening stay cleared.
    ShowInCompetitionTransaction<TfrmRangeLayout>(
        frmRangeLayout,
        [](TfrmRangeLayout &dialog) {
            // Setup must come first: it builds the stored range and sets RangeDefined and m_built,
            // which FillRangeGrids uses to place archers.
            dialog.SetupRangeLayout();
            dialog.FillRangeGrids();
        },
        [](int) { return true; });
}
