// The point-entry window's moves between archers: storing the archer shown, loading the next, the range tree,
// and the show and close steps.

#include "PointEntryForm.h"

#include "ErrorHandling.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "uStandardGUIClasses.h"
#include "uTallyxData.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

// An arrow as a message names it.
QString ShownPoint(const TArcheryPoint &arrow)
{
    const QString text = PointText(arrow);
    return text.isEmpty() ? QStringLiteral("empty") : text;
}

// Which arrows, what the other user had stored and what replaced it, a line each; the first few are named.
QString ReplacedLines(const std::vector<TSavePointsReport::Replacement> &replaced)
{
    constexpr size_t named = 5;
    QStringList lines;
    for (size_t i = 0; i < replaced.size() && i < named; ++i)
        lines << QStringLiteral("round %1, arrow %2: %3 replaced by %4")
                     .arg(replaced[i].Written.RoundNo)
                     .arg(replaced[i].Written.ArrowNo)
                     .arg(ShownPoint(replaced[i].Stored), ShownPoint(replaced[i].Written));
    if (replaced.size() > named) lines << QStringLiteral("and %1 more").arg(replaced.size() - named);
    return lines.join(QLatin1Char('\r'));
}

// Why arrows may be stored though their store failed.
const QString UndecidedNote =
    QStringLiteral("The connection went after the database was asked to store them, before any answer came: "
                   "they may be stored already.");

quint64 arrowKey(qint32 round, qint32 arrow)
{
    return (quint64(quint32(round)) << 32) | quint32(arrow);
}

} // namespace

QString TPointEntryForm::ArcherTitle() const
{
    if (FArcher->Lane.isEmpty()) return QStringLiteral("%1 (ID %2)").arg(FArcher->Name).arg(FArcher->ID);
    return QStringLiteral("%1 (lane %2, ID %3)").arg(FArcher->Name, FArcher->Lane).arg(FArcher->ID);
}

void TPointEntryForm::CollectPoints()
{
    // Matched by round and arrow number: stored arrows without an edit stay as they are.
    QHash<quint64, TArcheryPoint *> results;
    for (TArcheryPoint *arrow : FArcher->Results)
        results.insert(arrowKey(arrow->RoundNo, arrow->ArrowNo), arrow);
    bool appended = false;
    for (TPointEdit *edit : std::as_const(FPointEdits)) {
        const QString text = edit->text();
        const int point = PointValue(text);
        TArcheryPoint *arrow = results.value(arrowKey(edit->RoundNo, edit->ArrowNo));
        if (!arrow) {
            auto added = std::make_unique<TArcheryPoint>();
            added->RoundNo = edit->RoundNo;
            added->ArrowNo = edit->ArrowNo;
            arrow = FArcher->Results.add(std::move(added));
            results.insert(arrowKey(edit->RoundNo, edit->ArrowNo), arrow);
            appended = true;
        }
        arrow->Point = point;
        arrow->Cross = text.toUpper() == QLatin1String("X");
        arrow->EmptyScore = text.isEmpty();
    }
    if (appended) FArcher->Results.sort(CompareArrowOrder);
}

void TPointEntryForm::RefuseStore(const QString &cause, const QString &again)
{
    const QString notStored =
        m_storeUndecided ? QStringLiteral("The arrows of %1 may not have been stored: %2\r%3")
                               .arg(ArcherTitle(), cause, UndecidedNote)
                         : QStringLiteral("The arrows of %1 were not stored: %2").arg(ArcherTitle(), cause);
    if (m_closingTallyx)
        m_storeFailure = notStored;
    else
        ui::showMessage(notStored + QLatin1Char('\r') + again, ui::MessageKind::Warning);
    throw ui::Abort();
}

bool TPointEntryForm::StoreStep(const QString &again)
{
    m_storeFailure.clear();
    CollectPoints();
    // Nothing is stored for an archer not read completely; moves go on from his row.
    if (!m_loaded) return true;
    TSavePointsReport report;
    // As Tallyx closes there is no next move: a store that met a lost connection is tried once more at once,
    // finding the archer again included.
    for (int attempt = m_closingTallyx ? 2 : 1;; --attempt) {
        bool located = false;
        try {
            // Another window may have re-read or re-ordered the archer query since he was shown.
            if (!m_dm->IBQryArcher.locate(QStringLiteral("ARCHERID"), FArcher->ID)) {
                ui::showMessage(FChanged ? QStringLiteral("%1 is no longer in the list of archers.\r"
                                                          "The arrows typed for this archer were not stored.")
                                               .arg(ArcherTitle())
                                         : QStringLiteral("%1 is no longer in the list of archers.")
                                               .arg(ArcherTitle()));
                return false;
            }
            located = true;
            if (!FChanged) return true;
            report = FArcher->savePoints(&m_loadedArrows);
            m_storeUndecided = false;
            break;
        } catch (const EOtherUserError &error) {
            // Another user or program holds the rows changed, or another scorer stored them meanwhile.
            RefuseStore(dynamic_cast<const EPointsInUseError *>(&error)
                            ? QStringLiteral("another user or program is changing this archer's arrows.")
                            : QStringLiteral("another scorer stored arrows of this archer at the same moment."),
                        again);
        } catch (const db::ConnectionError &error) {
            // A store whose answer was lost may have stored the arrows: so said until a store ends.
            if (error.commitUndecided()) m_storeUndecided = true;
            if (attempt > 1) continue;
            if (m_closingTallyx) {
                if (!FChanged) throw;
                const QString server = db::serverOfDatabaseName(m_dm->IBDBCompetition.databaseName());
                RefuseStore(QStringLiteral("the connection to the database server \"%1\" was lost and could "
                                           "not be made again.\r%2")
                                .arg(server, error.serverText()),
                            again);
            }
            if (!located) throw;
            // The lost connection's own text says which server and that the next action connects again.
            ui::showMessage(
                m_storeUndecided
                    ? QStringLiteral(
                          "The arrows of %1 may not have been stored. %2 The values shown stay; the "
                          "next move or close finds out what reached the database and stores only "
                          "what is missing, nothing twice.\r%3")
                          .arg(ArcherTitle(), UndecidedNote, error.message())
                    : QStringLiteral("The arrows of %1 were not stored; the values shown stay and are stored "
                                     "by the next move or close.\r%2")
                          .arg(ArcherTitle(), error.message()),
                ui::MessageKind::Error);
            throw ui::Abort();
        }
    }
    // Refused rows have been told once; the archer stays, so the next move stores him again.
    if (report.Dropped > 0) {
        if (m_closingTallyx)
            RefuseStore(QStringLiteral("the database server refused %1 of them.").arg(report.Dropped), again);
        throw ui::Abort();
    }
    if (!report.Replaced.empty())
        ui::showMessage(
            QStringLiteral(
                "Another user or program had changed %1 of the arrows of %2 that were changed here "
                "too:\r%3\rThe values typed here were stored.")
                .arg(report.Replaced.size())
                .arg(ArcherTitle(), ReplacedLines(report.Replaced)),
            ui::MessageKind::Information);
    return true;
}

void TPointEntryForm::LoadStep()
{
    beginBulk();
    const auto recalculate = qScopeGuard([this] { endBulk(); });
    m_editsArcherID = -1;
    FArcher->Clear();
    // Not loaded until read completely. The edits are disabled only when the load ends without the archer,
    // so that a move does not switch every edit off and on again.
    m_loaded = false;
    const auto disableUnlessLoaded = qScopeGuard([this] { if (!m_loaded) setLoaded(false); });
    try {
        FArcher->ReadArcherInDatabase(-1, true, m_dm);
    } catch (...) {
        // Nothing of the archer before stays in the edits.
        ClearPointEdits();
        throw;
    }
    // Each edit is set once: emptied here unless a stored arrow of this archer fills it below.
    ClearUncoveredEdits();
    FChanged = false;
    m_storeUndecided = false;
    ShowLoadedArcher();
}

void TPointEntryForm::ShowLoadedArcher()
{
    m_loadedArrows.clear();
    for (const TArcheryPoint *arrow : FArcher->Results)
        m_loadedArrows.push_back(*arrow);
    m_editsArcherID = FArcher->ID;
    setLoaded(true);
    ShowArcher(FArcher.get());
}

void TPointEntryForm::ClearUncoveredEdits()
{
    QSet<quint64> covered;
    for (const TArcheryPoint *arrow : FArcher->Results)
        covered.insert(arrowKey(arrow->RoundNo, arrow->ArrowNo));
    for (TPointEdit *edit : std::as_const(FPointEdits)) {
        if (!covered.contains(arrowKey(edit->RoundNo, edit->ArrowNo))) edit->clear();
    }
}

void TPointEntryForm::Move(bool forward)
{
    ui::WaitCursor wait;
    db::Query &archers = m_dm->IBQryArcher;
    if (!StoreStep(QStringLiteral("Move on again to store the values shown."))) {
        // The archer shown is gone: start again from the first.
        archers.first();
    } else if (forward) {
        archers.next();
        if (archers.eof()) archers.first();
    } else {
        archers.prior();
        if (archers.bof()) archers.last();
    }
    LoadStep();
}

void TPointEntryForm::dxBtnNextClick()
{
    Move(true);
}

void TPointEntryForm::dxBtnPriorClick()
{
    Move(false);
}

void TPointEntryForm::FormKeyDown(int key)
{
    if (key == Qt::Key_PageUp)
        dxBtnPrior->click();
    else if (key == Qt::Key_PageDown)
        dxBtnNext->click();
}

bool TPointEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || !isVisible()) return false;
    // Taken here, once: the focused control (the tree above all) must not move as well.
    FormKeyDown(key);
    return true;
}

void TPointEntryForm::fctvRangeChange(QTreeWidgetItem *node)
{
    ui::WaitCursor wait;
    StoreStep(QStringLiteral("Choose the archer again to store the values shown."));
    if (!node) return;
    qint32 id = 0;
    if (TryStrToInt(node->data(0, Qt::UserRole).toString(), id) &&
        m_dm->IBQryArcher.locate(QStringLiteral("ARCHERID"), id))
        LoadStep();
}

void TPointEntryForm::fctvRangeClick()
{
    QTreeWidgetItem *node = fctvRange->currentItem();
    if (!node) return;
    qint32 id = 0;
    if (TryStrToInt(node->data(0, Qt::UserRole).toString(), id) && id != FArcher->ID) fctvRangeChange(node);
}

void TPointEntryForm::FillRangeTree()
{
    const QSignalBlocker quiet(fctvRange);
    fctvRange->clear();
    db::Query &archers = m_dm->IBQryArcher;
    db::Query &countries = m_dm->IBQryCountry;
    struct BackToFirst
    {
        db::Query &query;
        ~BackToFirst()
        {
            try {
                if (query.active()) query.first();
            } catch (const std::exception &) {
                // The error that ended the fill is the one reported.
            }
        }
    } backToFirst{archers};
    archers.first();
    auto laneNode = [this](qint32 lane) {
        auto *node = new QTreeWidgetItem(fctvRange, {QString::number(lane)});
        node->setIcon(0, ilArchers.icon(0));
        node->setToolTip(0, node->text(0));
        node->setData(0, Qt::UserRole, QString());
        return node;
    };
    QTreeWidgetItem *lane = laneNode(1);
    qint32 current = 1;
    for (; !archers.eof(); archers.next()) {
        const qint32 number = archers.fieldByName(QStringLiteral("LANENO")).asInteger();
        if (number != current) {
            current = number;
            lane = laneNode(number);
        }
        QString text = archers.fieldByName(QStringLiteral("LANE")).asString() + QStringLiteral(" - ") +
                       archers.fieldByName(QStringLiteral("NAME")).asString();
        if (countries.active() &&
            countries.locate(QStringLiteral("COUNTRYNUMBER"),
                             archers.fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger()))
            text += QStringLiteral(" - ") + countries.fieldByName(QStringLiteral("NAME")).asString();
        auto *node = new QTreeWidgetItem(lane, {text});
        node->setIcon(0, ilArchers.icon(1));
        node->setToolTip(0, text);
        node->setData(0, Qt::UserRole,
                      QString::number(archers.fieldByName(QStringLiteral("ARCHERID")).asInteger()));
    }
}

void TPointEntryForm::FormShow()
{
    ui::WaitCursor wait;
    m_dm->SortArchers(QStringLiteral("LANENO, LANELETTER"));
    m_dm->IBQryArcher.first();
    m_loaded = false;
    const auto disableUnlessLoaded = qScopeGuard([this] { if (!m_loaded) setLoaded(false); });
    FArcher->ReadArcherInDatabase(FArcher->ID, true, m_dm);
    // The edits show what is stored now, never what they held before (perhaps another archer's values).
    beginBulk();
    const auto recalculate = qScopeGuard([this] { endBulk(); });
    ClearUncoveredEdits();
    if (FArcher->ID != m_editsArcherID) FChanged = m_storeUndecided = false;
    ShowLoadedArcher();
    FillRangeTree();
}

void TPointEntryForm::FormClose()
{
    // Nothing typed: nothing to store, and nothing to ask the server (its connection may be gone).
    if (!FChanged) {
        m_storeFailure.clear();
        return;
    }
    StoreStep(QStringLiteral("Close the window again to store the values shown."));
}

QString TPointEntryForm::StoreAsTallyxEnds(bool close)
{
    const bool closing = m_closingTallyx;
    m_closingTallyx = true;
    m_storeFailure.clear();
    const bool stored = close ? QWidget::close() : ui::runGuarded([this] { FormClose(); });
    m_closingTallyx = closing;
    if (stored) return {};
    if (!m_storeFailure.isEmpty()) return m_storeFailure;
    // An error that was told (a value that is no number, a database error): the typed arrows stay unstored.
    const QString notStored = NotStored();
    return !notStored.isEmpty()
               ? notStored
               : QStringLiteral("The arrows typed in the window \"%1\" were not stored.").arg(windowTitle());
}

void TPointEntryForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (!m_centred) {
        m_centred = true;
        if (const QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    ui::runGuarded([this] { FormShow(); });
}

void TPointEntryForm::closeEvent(QCloseEvent *event)
{
    if (ui::runGuarded([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}
