/*
 * Builds the point-entry window from a TPointEntryLayout: a top panel of the archer's values, the
 * range tree, one panel per round of arrow and sum edits, and a bottom panel with Next and Prior.
 * The constructor builds the panels, chains the arrow edits for Tab by round and arrow, disables
 * the round panels, and runs FormCreate, which links every sum to its addends, sorts the archers
 * by lane and shows the first. Each arrow edit points at its end sum, each end sum at a pair sum,
 * each pair at the round total and, when the layout asks, each round total at seTotal. A text
 * change walks that chain through pe1Change, or is queued while m_bulk is set and recalculated by
 * endBulk; FChanged records typing, which NotStored reports.
 */
#include "PointEntryForm.h"

#include "ErrorHandling.h"
#include "ModalButton.h"
#include "PlainText.h"
#include "WindowStyle.h"
#include "uStandardGUIClasses.h"
#include "uTallyxData.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A 16 by 16 icon: blue above row 9, green below, with a white vertical line down the middle of
// the green part.
QIcon lanePicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 16, 9, QColor(90, 160, 240));
    painter.fillRect(0, 9, 16, 7, QColor(40, 150, 40));
    painter.setPen(Qt::white);
    painter.drawLine(8, 9, 8, 15);
    return QIcon(picture);
}

// A 16 by 16 icon of a round head over a rounded body, drawn antialiased on a transparent ground.
QIcon archerPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 120));
    painter.drawEllipse(QRectF(5, 1, 6, 6));
    painter.drawRoundedRect(QRectF(2, 8, 12, 8), 4, 4);
    return QIcon(picture);
}

// A plain-text label at the given place, sized to its text by adjustSize; its height then sets the
// height of the top panel's values, and plain text shows markup characters in a name as typed.
QLabel *label(QWidget *parent, const QString &text, int left, int top, bool bold)
{
    auto *result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->move(left, top);
    if (bold) {
        QFont font = result->font();
        font.setBold(true);
        result->setFont(font);
    }
    result->adjustSize();
    return result;
}

// Room left between a value of the top panel and what follows it.
constexpr int ValueGap = 6;

// setGeometry under a shorter name, used for every fixed placement.
void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
}

} // namespace

TPointEntryForm::TPointEntryForm(const TPointEntryLayout &layout, TdmTallyx *dataModule)
    : QWidget(nullptr), m_layout(layout), m_dm(dataModule)
{
    setObjectName(QLatin1String(layout.ObjectName));
    setWindowTitle(QLatin1String(layout.Caption));
    ui::applyWindowStyle(this);
    setAutoFillBackground(true);
    // Offered to the desktop as the client area it was laid out with.
    resize(layout.Width, layout.Height);
    setMinimumSize(688, 446);
    // Index 0 is the lane picture, 1 the archer picture.
    ilArchers = ui::ImageList({lanePicture(), archerPicture()});

    buildTopPanel();
    buildRangeTree();
    for (int round = 1; round <= layout.Rounds; ++round)
        buildRoundPanel(round);
    buildBottomPanel();
    // Enter and Tab run through the arrows of a round, then the next round, then Next and Prior.
    QWidget *previous = nullptr;
    // Each call puts the widget after the one of the call before; the first call only remembers
    // it.
    auto chain = [&previous, this](QWidget *next) {
        if (previous) setTabOrder(previous, next);
        previous = next;
    };
    const QList<TPointEdit *> edits = findChildren<TPointEdit *>();
    QList<TPointEdit *> ordered = edits;
    // The same round-then-arrow order as FPointEdits, so Tab passes arrows 1, 2, 3 of round 1
    // before any arrow of round 2.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TPointEdit *a, const TPointEdit *b) { return ComparePointEdits(a, b) < 0; });
    for (TPointEdit *edit : std::as_const(ordered))
        chain(edit);
    chain(dxBtnNext);
    chain(dxBtnPrior);
    // Page Up and Page Down are seen before any control of the window gets them.
    qApp->installEventFilter(this);
    // Round panels start disabled; nothing can be typed until setLoaded(true).
    setLoaded(false);
    // FormCreate runs last, once every edit and sum exists for it to link.
    ui::runGuarded([this] { FormCreate(); });
}

TPointEntryForm::~TPointEntryForm()
{
    // qApp is null once the application object is gone, and then there is no filter to remove.
    if (qApp) qApp->removeEventFilter(this);
}

void TPointEntryForm::SetHostDataModule(TdmTallyx *dataModule)
{
    // The same module changes nothing.
    if (dataModule == m_dm) return;
    m_dm = dataModule;
    m_editsArcherID = -1;
    // The shown archer, when there is one, reads from the new module's archer and point queries
    // from now on.
    if (FArcher) {
        FArcher->dataset = &m_dm->IBQryArcher;
        FArcher->pointsDataset = &m_dm->IBQryPoints;
    }
}

QString TPointEntryForm::NotStored() const
{
    // Empty while no archer is loaded or nothing was typed since the flag was last cleared.
    if (!m_loaded || !FChanged) return {};
    // m_storeUndecided picks the wording for a store whose answer was lost.
    return m_storeUndecided
               ? QStringLiteral(
                     "The arrows typed for %1 may not have been stored: the connection went after the "
                     "database was asked to store them, before any answer came.")
                     .arg(ArcherTitle())
               : QStringLiteral("The arrows typed for %1 were not stored.").arg(ArcherTitle());
}

void TPointEntryForm::buildTopPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Each value ends before the next caption of its row (0: before the panel's right edge); a longer text is
    // cut there with "…", the whole of it in the tool tip.
    struct Item
    {
        const char *caption;
        int left, top;
        QLabel **value;
        const char *name;
        // valueRight is the left of the next caption in the same row; 0 stands for the panel's
        // right edge, which resizeEvent keeps up with.
        int valueLeft, valueRight;
    };
    const Item items[] = {
        {"ID", 8, 8, &lblIDVal, "lblIDVal", 48, 89},
        {"Lane", 8, 24, &lblLaneVal, "lblLaneVal", 48, 89},
        {"Name", 89, 8, &lblNameVal, "lblNameVal", 147, 264},
        {"Bow Type", 89, 24, &lblBowTypeVal, "lblBowTypeVal", 147, 264},
        {"Country", 264, 8, &lblCountryVal, "lblCountryVal", 312, 448},
        {"Sex", 264, 24, &lblSexVal, "lblSexVal", 312, 448},
        {"Age Class", 448, 8, &lblAgeClassVal, "lblAgeClassVal", 509, 0},
        {"Shooting Class", 448, 24, &lblShootingClassVal, "lblShootingClassVal", 534, 0},
    };
    for (const Item &item : items) {
        const QLabel *caption = label(Panel1, QLatin1String(item.caption), item.left, item.top, true);
        auto *value = new ui::ElidedLabel(Panel1);
        value->setObjectName(QLatin1String(item.name));
        // E.g. Name: its value starts at 147 and ends 6 short of 264, 111 pixels wide, as tall as
        // its caption.
        const int right = item.valueRight > 0 ? item.valueRight : m_layout.Width;
        value->setGeometry(item.valueLeft, item.top, right - ValueGap - item.valueLeft, caption->height());
        *item.value = value;
    }
}

void TPointEntryForm::buildBottomPanel()
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    dxBtnNext = new ui::ModalButton(QStringLiteral("Next"), Panel2);
    dxBtnNext->setObjectName(QStringLiteral("dxBtnNext"));
    dxBtnNext->setToolTip(QStringLiteral("Page Down"));
    dxBtnNext->setOnClick([this] { dxBtnNextClick(); });
    dxBtnPrior = new ui::ModalButton(QStringLiteral("Prior"), Panel2);
    dxBtnPrior->setObjectName(QStringLiteral("dxBtnPrior"));
    dxBtnPrior->setToolTip(QStringLiteral("Page Up"));
    dxBtnPrior->setOnClick([this] { dxBtnPriorClick(); });
    for (QPushButton *button : {dxBtnNext, dxBtnPrior}) {
        // Not auto-default, so focusing a button does not make it the default one that Enter would
        // press.
        button->setAutoDefault(false);
        // Only the size is fixed here; resizeEvent places the buttons.
        button->resize(75, 25);
    }
}

void TPointEntryForm::buildRangeTree()
{
    fctvRange = new QTreeWidget(this);
    fctvRange->setObjectName(QStringLiteral("fctvRange"));
    // RangeTop and RangeHeight are shared with the round panels, so tree and rounds stand side by
    // side at one height.
    place(fctvRange, 8, RangeTop, m_layout.TreeWidth, RangeHeight);
    fctvRange->setHeaderHidden(true);
    fctvRange->setIndentation(19);
    fctvRange->setIconSize(QSize(16, 16));
    fctvRange->setRootIsDecorated(true);
    // Click focus only, so Tab never stops on the tree.
    fctvRange->setFocusPolicy(Qt::ClickFocus);
    fctvRange->setExpandsOnDoubleClick(true);
    // The selection is hidden while the tree has no focus.
    QPalette colours = fctvRange->palette();
    colours.setColor(QPalette::Base, ui::WindowColor);
    colours.setColor(QPalette::Inactive, QPalette::Highlight, ui::WindowColor);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Text));
    fctvRange->setPalette(colours);
    connect(fctvRange, &QTreeWidget::currentItemChanged, this,
            ui::guarded([this](QTreeWidgetItem *node) { fctvRangeChange(node); }));
    connect(fctvRange, &QTreeWidget::itemClicked, this, ui::guarded([this] { fctvRangeClick(); }));
}

void TPointEntryForm::buildRoundPanel(int round)
{
    auto *panel = new TRoundPanel(this);
    panel->setObjectName(QStringLiteral("RoundPanel%1").arg(round));
    panel->RoundNo = round;
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // RoundLefts is indexed from 0 for round 1.
    place(panel, m_layout.RoundLefts[round - 1], RangeTop, m_layout.RoundWidth, RangeHeight);
    label(panel, QStringLiteral("Round %1").arg(round), 8, 8, false);
    RoundPanels.append(panel);

    // Makes a sum edit whose changes also go to pe1Change, so a sum passes its change on to the
    // sum above it.
    auto sum = [panel, this](int left, int top) {
        auto *edit = new TSumEdit(panel);
        place(edit, left, top, 30, 21);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { pe1Change(edit); });
        return edit;
    };
    // The round total sits below the arrows, at 136, 312.
    TSumEdit *total = sum(136, 312);
    total->setObjectName(QStringLiteral("seRound%1").arg(round));
    TSumEdit *pair = nullptr;
    // Rows of three arrows; every row has an end sum at x 104, and rows 0 and 1, 2 and 3 and so on
    // share one pair sum at x 136, set level with the second of the two rows: row 0 creates it at
    // y 48, row 1's height.
    for (int row = 0; row < ArrowsPerRound / 3; ++row) {
        if (row % 2 == 0) {
            pair = sum(136, 24 + 24 * (row + 1));
            pair->sumEdit = total;
        }
        // The end sum is level with its row and feeds the current pair.
        TSumEdit *end = sum(104, 24 + 24 * row);
        end->sumEdit = pair;
        for (int column = 0; column < 3; ++column) {
            auto *edit = new TPointEdit(panel);
            place(edit, 8 + 32 * column, 24 + 24 * row, 30, 21);
            edit->RoundNo = round;
            // Arrow numbers run from 1 through the rows; e.g. row 1, column 2 is arrow 6.
            edit->ArrowNo = 3 * row + column + 1;
            edit->sumEdit = end;
            edit->OnKeyPress = [this](TPointEdit *sender, QChar &key) {
                AllowOnlyArcheryValues(sender, key);
            };
            // Every text change, typed or set by ShowArcher, recalculates the sums above the edit.
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { pe1Change(edit); });
            // Deleting, cutting and pasting type no character, yet change the arrow.
            connect(edit, &QLineEdit::textEdited, this, [this, edit] {
                edit->ChangedByUser = true;
                FChanged = true;
            });
        }
    }
    // Only the last round's panel carries the grand total, placed under its round total.
    if (m_layout.GrandTotal && round == m_layout.Rounds) {
        seTotal = new TSumEdit(panel);
        seTotal->setObjectName(QStringLiteral("seTotal"));
        place(seTotal, 136, 336, 30, 21);
    }
    // Earlier rounds were built before seTotal existed, so once it does, each round total found by
    // name is pointed at it.
    if (seTotal) {
        for (TRoundPanel *each : std::as_const(RoundPanels)) {
            if (auto *roundTotal =
                    each->findChild<TSumEdit *>(QStringLiteral("seRound%1").arg(each->RoundNo)))
                roundTotal->sumEdit = seTotal;
        }
    }
}

void TPointEntryForm::wireSums()
{
    // Every sum's addend list is rebuilt from scratch: the arrow and sum edits whose sumEdit is
    // that sum.
    const QList<TSumEdit *> sums = findChildren<TSumEdit *>();
    const QList<QLineEdit *> edits = findChildren<QLineEdit *>();
    for (TSumEdit *sum : sums) {
        sum->sumOfList.clear();
        for (QLineEdit *edit : edits) {
            auto *point = qobject_cast<TPointEdit *>(edit);
            auto *other = qobject_cast<TSumEdit *>(edit);
            if ((point && point->sumEdit == sum) || (other && other->sumEdit == sum))
                sum->sumOfList.append(edit);
        }
    }
}

void TPointEntryForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both panels span the full width, one at the top and one at the bottom.
    place(Panel1, 0, 0, width(), PanelHeight);
    // The last values of their rows reach to the panel's right edge.
    for (QLabel *value : {lblAgeClassVal, lblShootingClassVal})
        value->resize(std::max(0, width() - ValueGap - value->x()), value->height());
    place(Panel2, 0, height() - PanelHeight, width(), PanelHeight);
    // The buttons keep their distance from the right edge.
    dxBtnPrior->move(width() - (m_layout.Width - m_layout.PriorLeft), 8);
    dxBtnNext->move(width() - (m_layout.Width - m_layout.NextLeft), 8);
}

int TPointEntryForm::ComparePointEdits(const TPointEdit *a, const TPointEdit *b)
{
    // Round first, then arrow; e.g. round 1 arrow 12 comes before round 2 arrow 1, because the
    // round difference -1 decides.
    const int rounds = a->RoundNo - b->RoundNo;
    return rounds != 0 ? rounds : a->ArrowNo - b->ArrowNo;
}

void TPointEntryForm::FormCreate()
{
    FPointEdits.clear();
    FChanged = false;
    // Runs once all panels exist, so every sum's addends are found.
    wireSums();
    FPointEdits = findChildren<TPointEdit *>();
    std::stable_sort(FPointEdits.begin(), FPointEdits.end(),
                     [](const TPointEdit *a, const TPointEdit *b) { return ComparePointEdits(a, b) < 0; });
    FArcher = std::make_unique<TArcher>();
    FArcher->dataset = &m_dm->IBQryArcher;
    FArcher->pointsDataset = &m_dm->IBQryPoints;
    // Lane order puts the archer of the lowest lane first; the window starts on that archer.
    m_dm->SortArchers(QStringLiteral("LANENO, LANELETTER"));
    m_dm->IBQryArcher.first();
    FArcher->ReadArcherInDatabase(-1, false, m_dm);
    ShowArcher(FArcher.get());
}

void TPointEntryForm::ShowArcher(TArcher *archer)
{
    // Only FArcher may be shown; any other archer raises an Exception.
    if (archer != FArcher.get())
        throw Exception(QStringLiteral("The point-entry window shows its own archer only."));
    lblIDVal->setText(QString::number(archer->ID));
    lblLaneVal->setText(archer->Lane);
    lblNameVal->setText(archer->Name);
    lblBowTypeVal->setText(archer->BowType);
    lblCountryVal->setText(archer->Country);
    lblSexVal->setText(archer->sex);
    lblAgeClassVal->setText(archer->AgeClass);
    lblShootingClassVal->setText(archer->ShootingClass);

    // Stored arrows go to the edit of their round and arrow number; one without an edit is not shown.
    QHash<quint64, TPointEdit *> edits;
    for (TPointEdit *edit : std::as_const(FPointEdits))
        edits.insert((quint64(quint32(edit->RoundNo)) << 32) | quint32(edit->ArrowNo), edit);
    TPointEdit *firstEmpty = nullptr;
    for (const TArcheryPoint *arrow : archer->Results) {
        TPointEdit *edit = edits.value((quint64(quint32(arrow->RoundNo)) << 32) | quint32(arrow->ArrowNo));
        if (!edit) continue;
        edit->setText(PointText(*arrow));
        // The first stored arrow with an empty score and no cross takes the focus.
        if (arrow->EmptyScore && !arrow->Cross && !firstEmpty) firstEmpty = edit;
    }
    // With no such arrow, focus goes to the first edit only when the archer has no stored arrows;
    // otherwise it stays where it was.
    if (firstEmpty)
        firstEmpty->setFocus();
    else if (archer->Results.isEmpty() && !FPointEdits.isEmpty())
        FPointEdits.first()->setFocus();
}

void TPointEntryForm::AllowOnlyArcheryValues(QObject *sender, QChar &key)
{
    auto *edit = qobject_cast<TPointEdit *>(sender);
    if (!edit) return;
    // Enter is swallowed and moves the focus to the next edit of the tab chain.
    if (key == QLatin1Char('\r')) {
        key = QChar();
        focusNextChild();
        return;
    }
    edit->ChangedByUser = true;
    FChanged = true;
    // A null key drops the character; AcceptPointKey decides from the current text and whether a
    // selection will be replaced.
    if (!AcceptPointKey(edit->text(), edit->hasSelectedText(), key)) key = QChar();
}

void TPointEntryForm::pe1Change(QObject *sender)
{
    // An arrow edit reports to its end sum, a sum edit to the sum above it; a sender with no
    // sumEdit stops here.
    TSumEdit *sum = nullptr;
    if (auto *point = qobject_cast<TPointEdit *>(sender))
        sum = point->sumEdit;
    else if (auto *other = qobject_cast<TSumEdit *>(sender))
        sum = other->sumEdit;
    if (!sum) return;
    // During a bulk change each affected sum is queued once, for endBulk to recalculate.
    if (m_bulk) {
        if (!m_dirty.contains(sum)) m_dirty.append(sum);
        return;
    }
    ui::runGuarded([sum] { Recalculate(sum); });
}

void TPointEntryForm::endBulk()
{
    // Sums farther from the end of their chain first, so each is recalculated after all its addends.
    auto depth = [](const TSumEdit *sum) {
        // hops counts the links up to the top of the chain: an end sum under pair, round total and
        // seTotal has 3.
        int hops = 0;
        for (; sum->sumEdit; sum = sum->sumEdit)
            ++hops;
        return hops;
    };
    // m_bulk stays set until the queue is empty, so a sum whose recalculation changes its text
    // queues the sum above it rather than recalculating it at once.
    while (!m_dirty.isEmpty()) {
        // max_element takes the first of equal depths, so sums of one depth go in queue order.
        auto deepest = std::max_element(m_dirty.begin(), m_dirty.end(),
                                        [&depth](TSumEdit *a, TSumEdit *b) { return depth(a) < depth(b); });
        TSumEdit *sum = *deepest;
        m_dirty.erase(deepest);
        ui::runGuarded([sum] { Recalculate(sum); });
    }
    m_bulk = false;
}

void TPointEntryForm::ClearPointEdits()
{
    // clear changes the text, so each edit's sums recalculate (or are queued in bulk), while
    // textEdited does not fire and ChangedByUser stays as it was.
    for (TPointEdit *edit : std::as_const(FPointEdits))
        edit->clear();
}

void TPointEntryForm::setLoaded(bool loaded)
{
    m_loaded = loaded;
    // Nothing can be typed for an archer who was not read completely.
    for (TRoundPanel *panel : std::as_const(RoundPanels))
        panel->setEnabled(loaded);
}
