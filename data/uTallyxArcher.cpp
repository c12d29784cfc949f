// An archer's reading and writing: his ARCHER row and his arrows in POINTS.

#include "DataSet.h"
#include "Query.h"
#include "MessageBoxes.h"
#include "Transaction.h"
#include "uTallyxClasses.h"
#include "uTallyxData.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>

namespace {

QString messageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// Ends what the points query holds and narrows it to one archer's arrows.
void openArcherPoints(db::Query &points, qint32 archerID)
{
    db::Transaction *transaction = points.transaction();
    if (transaction && transaction->active())
        transaction->commit();
    points.close();
    points.setSql({QStringLiteral("SELECT * FROM POINTS"), QStringLiteral("WHERE ARCHERID = '%1'").arg(archerID),
                   QStringLiteral("ORDER BY ROUNDNO, ARROWNO")});
    points.open();
}

} // namespace

void TArcher::ReadArcherInDatabase(qint32 ArcherID, bool ReadPoints, TdmTallyx *dataModule)
{
    TdmTallyx *module = dataModule ? dataModule : dmTallyx;
    if (!dataset)
        throw ENoDataSetError(QStringLiteral("There is no table connected to the TArcher"));
    if (!dataset->active() || dataset->isEmpty())
        throw EEmptyDataSetError(QStringLiteral("The Archer table is empty"));
    try {
        if (ArcherID != -1)
            dataset->locate(QStringLiteral("ARCHERID"), ArcherID);
        ID = dataset->fieldByName(QStringLiteral("ARCHERID")).asInteger();
        Name = dataset->fieldByName(QStringLiteral("NAME")).asString();
        Lane = dataset->fieldByName(QStringLiteral("LANE")).asString();
        UserDefined1 = dataset->fieldByName(QStringLiteral("USERDEF1")).asString();
        UserDefined2 = dataset->fieldByName(QStringLiteral("USERDEF2")).asString();
        if (!module)
            throw Exception(QStringLiteral("There is no data module for the look-ups"));
        // Each look-up moves its own query, never this dataset.
        BowType = module->BowTypeText(dataset->fieldByName(QStringLiteral("BOWTYPE")).asInteger());
        AgeClass = module->AgeClassText(dataset->fieldByName(QStringLiteral("AGECLASSNO")).asInteger());
        ShootingClass = module->ShootingClassText(dataset->fieldByName(QStringLiteral("SHOOTINGCLASS")).asInteger());
        Country = module->CountryText(dataset->fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger());
        sex = dataset->fieldByName(QStringLiteral("SEX")).asString();
        canAdvanceToFinals = dataset->fieldByName(QStringLiteral("ENABLEFINALS")).asBoolean();
        canBeOnTeam = dataset->fieldByName(QStringLiteral("ENABLETEAM")).asBoolean();
        if (ReadPoints)
            ReadPointsInDatabase();
    } catch (const db::ConnectionError &) {
        // A lost connection stays one, so that the window tells it as such (once) and connects again.
        throw;
    } catch (const std::exception &error) {
        throw EArcherDBError(QStringLiteral("Unable to read in Archer table. ") + messageOf(error));
    }
}

void TArcher::ReadPointsInDatabase()
{
    if (!pointsDataset)
        throw ENoDataSetError(QStringLiteral("There is no points table connected to the TArcher"));
    Results.clear();
    openArcherPoints(*pointsDataset, ID);
    for (pointsDataset->first(); !pointsDataset->eof(); pointsDataset->next()) {
        auto arrow = std::make_unique<TArcheryPoint>();
        arrow->RoundNo = pointsDataset->fieldByName(QStringLiteral("ROUNDNO")).asInteger();
        arrow->ArrowNo = pointsDataset->fieldByName(QStringLiteral("ARROWNO")).asInteger();
        arrow->Cross = pointsDataset->fieldByName(QStringLiteral("CROSS")).asBoolean();
        arrow->Point = pointsDataset->fieldByName(QStringLiteral("POINT")).asInteger();
        arrow->EmptyScore = pointsDataset->fieldByName(QStringLiteral("EMPTYSCORE")).asBoolean();
        Results.add(std::move(arrow));
    }
    Results.sort(CompareArrowOrder);
    // The rows and their transaction stay open until the next read or save: a save right after writes them
    // in place.
    m_pointsRead = pointsDataset->openSerial();
    m_pointsReadFor = ID;
}

void TArcher::SaveLaneToDatabase()
{
    if (!dataset)
        throw ENoDataSetError(QStringLiteral("There is no database connected to the TArcher"));
    try {
        if (dataset->locate(QStringLiteral("ARCHERID"), ID)) {
            dataset->edit();
            dataset->fieldByName(QStringLiteral("LANE")).setAsString(Lane);
            dataset->post();
        }
    } catch (const db::DatabaseError &error) {
        // The refused row must not stay in edit, or the next archer's save would post it again.
        dataset->cancel();
        throw EArcherDBError(QStringLiteral("ArcherDBError: ") + error.message());
    }
}

namespace {

// isc_unique_key_violation: another user stored the same arrow first.
constexpr int UniqueKeyViolation = 335544665;

quint64 arrowKey(qint32 round, qint32 arrow)
{
    return (quint64(quint32(round)) << 32) | quint32(arrow);
}

bool sameValues(const TArcheryPoint &a, const TArcheryPoint &b)
{
    return a.Point == b.Point && a.Cross == b.Cross && a.EmptyScore == b.EmptyScore;
}

// A conflict with another user's change of the same rows.
bool isOtherUsersConflict(const db::DatabaseError &error, bool inserting)
{
    return error.message().contains(QLatin1String("deadlock"), Qt::CaseSensitive) ||
           (inserting && error.code() == UniqueKeyViolation);
}

// Whether the transaction numbered `number` still runs on the server. Only an administrator sees the others'
// transactions: for another user none runs.
bool transactionRunning(db::Database *database, qint64 number)
{
    db::Transaction reader(database);
    reader.setIsolation(db::Transaction::Isolation::LatestCommitted);
    db::Query rows;
    rows.setDatabase(database);
    rows.setTransaction(&reader);
    rows.setSql({QStringLiteral("SELECT 1 FROM MON$TRANSACTIONS"),
                 QStringLiteral("WHERE MON$TRANSACTION_ID = %1").arg(number)});
    rows.open();
    const bool running = !rows.isEmpty();
    rows.close();
    reader.commit();
    return running;
}

// Whether the rows a store met were held by another program rather than stored by another scorer: the store
// waited for them until its wait ran out, and the other transaction still runs (a store of another scorer
// ends within the wait, and the conflict comes as it commits).
bool heldByAnother(db::Query &points, const db::DatabaseError &error, qint64 waitedMs)
{
    if (const auto *conflict = dynamic_cast<const db::LockConflictError *>(&error);
        conflict && conflict->concurrentTransaction() > 0) {
        try {
            return transactionRunning(points.database(), conflict->concurrentTransaction());
        } catch (const db::DatabaseError &) {
            return false;
        }
    }
    // A new row whose key another transaction inserted: refused at once when that one committed. The server
    // ends a wait of n seconds after n - 1 to n of them.
    const int wait = points.transaction()->lockTimeout();
    return wait >= 0 && waitedMs >= std::max<qint64>(qint64(wait - 1) * 1000 - 100, wait > 0 ? 500 : 0);
}

// Ends what a store left: a row in edit or insert is dropped and the points transaction rolled back, so that
// nothing of a store that failed is committed later.
void abandonStore(db::Query &points)
{
    try {
        points.cancel();
        if (db::Transaction *transaction = points.transaction(); transaction && transaction->active())
            transaction->rollback();
    } catch (const std::exception &) {
        // The error that ended the store is the one reported; the server rolls back what it cannot.
    }
}

} // namespace

TSavePointsReport TArcher::savePoints(const std::vector<TArcheryPoint> *Loaded)
{
    if (!pointsDataset)
        throw ENoDataSetError(QStringLiteral("There is no Pointstable connected to the TArcher"));
    db::Query &points = *pointsDataset;
    // Still the rows read for this archer, in the snapshot they were read in: an arrow another user has
    // written since collides there, and then the rows are read again in a new transaction.
    const bool asRead = m_pointsRead != 0 && m_pointsReadFor == ID && points.active() &&
                        points.openSerial() == m_pointsRead && points.state() == db::DataSetState::Browse;
    m_pointsRead = 0;
    // The lock time-out the points transaction starts with is the whole store's wait: a second try gets what
    // the first left of it.
    db::Transaction &transaction = *points.transaction();
    const int wait = transaction.lockTimeout();
    QElapsedTimer clock;
    clock.start();
    if (asRead) {
        try {
            return writePoints(Loaded);
        } catch (const EPointsInUseError &) {
            // Reading the rows again would only wait for the same rows again.
            throw;
        } catch (const EOtherUserError &) {
            // Rolled back: read the rows again below.
        }
    }
    {
        const auto restore = qScopeGuard([&transaction, wait] { transaction.setLockTimeout(wait); });
        if (asRead && wait > 0)
            transaction.setLockTimeout(std::max(0, wait - int((clock.elapsed() + 999) / 1000)));
        openArcherPoints(points, ID);
    }
    return writePoints(Loaded);
}

TSavePointsReport TArcher::writePoints(const std::vector<TArcheryPoint> *Loaded)
{
    try {
        return writePointRows(Loaded);
    } catch (...) {
        abandonStore(*pointsDataset);
        throw;
    }
}

TSavePointsReport TArcher::writePointRows(const std::vector<TArcheryPoint> *Loaded)
{
    db::Query &points = *pointsDataset;
    const int roundField = points.fieldByName(QStringLiteral("ROUNDNO")).index();
    const int arrowField = points.fieldByName(QStringLiteral("ARROWNO")).index();
    const int pointField = points.fieldByName(QStringLiteral("POINT")).index();
    const int crossField = points.fieldByName(QStringLiteral("CROSS")).index();
    const int emptyField = points.fieldByName(QStringLiteral("EMPTYSCORE")).index();

    // Stored rows and loaded arrows by round and arrow number, never by position.
    QHash<quint64, int> stored;
    for (int row = 0; row < points.recordCount(); ++row)
        stored.insert(
            arrowKey(points.rowValue(row, roundField).toInt(), points.rowValue(row, arrowField).toInt()),
            row);
    QHash<quint64, const TArcheryPoint *> loaded;
    if (Loaded) {
        for (const TArcheryPoint &arrow : *Loaded)
            loaded.insert(arrowKey(arrow.RoundNo, arrow.ArrowNo), &arrow);
    }
    TArcheryPoint loadedEmpty;
    loadedEmpty.EmptyScore = true;

    TSavePointsReport report;
    QString refusal;
    for (TArcheryPoint *arrow : Results) {
        const quint64 key = arrowKey(arrow->RoundNo, arrow->ArrowNo);
        const auto row = stored.constFind(key);
        const bool inserting = row == stored.cend();
        if (!inserting) {
            points.moveTo(*row);
            TArcheryPoint now;
            now.Point = points.field(pointField).asInteger();
            now.Cross = points.field(crossField).asBoolean();
            now.EmptyScore = points.field(emptyField).asBoolean();
            if (sameValues(now, *arrow)) {
                ++report.Unchanged;
                continue;
            }
            if (Loaded) {
                const TArcheryPoint &base = *loaded.value(key, &loadedEmpty);
                if (sameValues(*arrow, base)) {
                    // Not changed here: what another user stored since stays.
                    arrow->Point = now.Point;
                    arrow->Cross = now.Cross;
                    arrow->EmptyScore = now.EmptyScore;
                    ++report.TakenOver;
                    continue;
                }
                if (!sameValues(now, base)) {
                    now.RoundNo = arrow->RoundNo;
                    now.ArrowNo = arrow->ArrowNo;
                    report.Replaced.push_back({now, *arrow});
                }
            }
            points.edit();
        } else {
            points.append();
            points.fieldByName(QStringLiteral("ARCHERID")).setAsInteger(ID);
            points.field(roundField).setAsInteger(arrow->RoundNo);
            points.field(arrowField).setAsInteger(arrow->ArrowNo);
        }
        points.field(pointField).setAsInteger(arrow->Point);
        points.field(crossField).setAsBoolean(arrow->Cross);
        points.field(emptyField).setAsBoolean(arrow->EmptyScore);
        QElapsedTimer posting;
        posting.start();
        try {
            points.post();
            ++report.Written;
            if (inserting) stored.insert(key, points.currentRow());
        } catch (const db::ConnectionError &) {
            // The connection is gone: every later row would fail the same way. One error for the caller; the
            // dataset layer ends the transaction with the connection.
            points.cancel();
            throw;
        } catch (const db::DatabaseError &error) {
            // The refused row is dropped, so that no later move of the cursor tries to post it again.
            points.cancel();
            if (isOtherUsersConflict(error, inserting)) {
                // Another user changed the same arrows: undo everything this save wrote. Rows held until the
                // wait ran out are another program's; a store of another scorer ends within it.
                const qint64 waited = posting.elapsed();
                points.transaction()->rollback();
                if (heldByAnother(points, error, waited)) throw EPointsInUseError(QString());
                throw EOtherUserError(QString());
            }
            ++report.Dropped;
            if (refusal.isEmpty()) refusal = error.message();
        }
    }
    // One box for the store, however many rows were refused.
    if (report.Dropped > 0) ui::showMessage(QStringLiteral("halo ") + refusal);
    points.transaction()->commit();
    points.close();
    return report;
}
