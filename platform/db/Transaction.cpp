#include "Transaction.h"

#include "DataSet.h"
#include "Exception.h"
#include "FbInternal.h"
#include "SqlText.h"
#include "Statement.h"

#include <algorithm>

using namespace Firebird;

namespace db {

Transaction::Transaction(Database *database, QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    setDatabase(database);
}

Transaction::~Transaction()
{
    // Work that nobody committed is rolled back, also while an error unwinds past the transaction's owner.
    try {
        if (active()) rollback();
    } catch (...) {
        // Nothing may leave a destructor; the server rolls back a transaction it lost.
        if (d->transaction)
            d->transaction->release();
        d->transaction = nullptr;
    }
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->m_registered = nullptr;
    if (d->database)
        d->database->impl()->transactions.removeAll(this);
}

Database *Transaction::database() const { return d->database; }

void Transaction::setDatabase(Database *database)
{
    if (d->database == database)
        return;
    if (active())
        throw DatabaseError(QStringLiteral("Cannot move a running transaction to another database."));
    if (d->database)
        d->database->impl()->transactions.removeAll(this);
    d->database = database;
    if (database)
        database->impl()->transactions.append(this);
}

bool Transaction::active() const { return d->transaction != nullptr; }

void Transaction::start()
{
    if (active())
        throw DatabaseError(QStringLiteral("The transaction is already active."));
    if (!d->database)
        throw DatabaseError(QStringLiteral("The transaction has no database."));
    d->database->connect();
    d->conflicted = false;
    d->failed = false;
    fb::Status status;
    IXpbBuilder *tpb = nullptr;
    try {
        // The server's default (concurrency, read-write), or read committed without record versions, with
        // the chosen way of waiting for locks.
        tpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        if (d->isolation == Isolation::LatestCommitted) {
            tpb->insertTag(&status, isc_tpb_read_committed);
            tpb->insertTag(&status, isc_tpb_no_rec_version);
        } else {
            tpb->insertTag(&status, isc_tpb_concurrency);
        }
        tpb->insertTag(&status, isc_tpb_write);
        if (d->lockTimeout == 0) {
            tpb->insertTag(&status, isc_tpb_nowait);
        } else {
            tpb->insertTag(&status, isc_tpb_wait);
            if (d->lockTimeout > 0)
                tpb->insertInt(&status, isc_tpb_lock_timeout, d->lockTimeout);
        }
        d->transaction = d->database->impl()->attachment->startTransaction(&status, tpb->getBufferLength(&status),
                                                                           tpb->getBuffer(&status));
        tpb->dispose();
    } catch (const FbException &error) {
        if (tpb)
            tpb->dispose();
        fb::raise(error, {}, d->database);
    }
    if (!d->journal.empty()) redoLostChanges();
}

// The changes the transaction lost, made again in the new one in their order. A transaction ends as a whole:
// when the first new row of the journal is in the database already, the lost transaction was committed
// before its answer was lost, and nothing is made again. Otherwise each change runs again, a changed row
// writing only the columns the window changed, so that what other users stored since stays. Should the
// connection be lost again meanwhile, or another transaction hold a row, the new transaction is dropped and
// the changes stay for the next start. A change the server refuses for good (a key, a rule) is left out: the
// rest are made, the transaction runs, and the error names what was left out, so that a journal can never
// keep the transaction from starting.
void Transaction::redoLostChanges()
{
    std::vector<Impl::Change> lost = std::move(d->journal);
    d->journal.clear(); // each change goes back into the journal as it runs again
    auto valuesOf = [](const Impl::Change &change) {
        return [&change](const QString &name) { return change.values.value(name); };
    };
    QStringList refused;
    try {
        const auto firstInsert = std::find_if(lost.begin(), lost.end(), [](const Impl::Change &change) {
            return change.redo.kind == Statement::Redo::Kind::Insert;
        });
        if (firstInsert != lost.end() && !firstInsert->redo.existsSql.isEmpty() &&
            !Statement::run(*this, firstInsert->redo.existsSql, valuesOf(*firstInsert), firstInsert->dialect)
                 .rows.empty())
            return;
        for (const Impl::Change &change : lost) {
            const QString sql = change.redo.kind == Statement::Redo::Kind::Modify
                                    ? keepAssignments(change.sql, change.redo.changed)
                                    : change.sql;
            if (sql.isEmpty()) continue;
            try {
                Statement::run(*this, sql, valuesOf(change), change.dialect, change.redo);
            } catch (const ConnectionError &) {
                throw;
            } catch (const LockConflictError &) {
                // Another transaction holds the row: the next start tries again.
                throw;
            } catch (const DatabaseError &error) {
                // A statement that fails leaves the transaction's other changes as they were.
                if (!active()) throw;
                refused << error.message();
            }
        }
    } catch (...) {
        abandonAfterFailure();
        d->journal = std::move(lost);
        throw;
    }
    if (!refused.isEmpty())
        throw DatabaseError(
            QStringLiteral("%1 of the changes made before the connection was lost could not be "
                           "made again and were not stored:\r%2")
                .arg(refused.size())
                .arg(refused.first()));
}

void Transaction::setJournaling(bool on)
{
    d->journaling = on;
    if (on) return;
    d->journal.clear();
    d->conflicted = false; // nothing would make its changes again
}

bool Transaction::journaling() const
{
    return d->journaling;
}

bool Transaction::hasLostChanges() const
{
    return !active() && !d->journal.empty();
}

void Transaction::restartIfConflicted()
{
    if (!active() || !d->conflicted) return;
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->readAgainLater();
    abandonAfterFailure(); // the journal stays, to be made again by the next start
}

void Transaction::startIfLost()
{
    if (hasLostChanges()) start();
}

void Transaction::setLockTimeout(int seconds) { d->lockTimeout = seconds < 0 ? -1 : seconds; }

int Transaction::lockTimeout() const { return d->lockTimeout; }

void Transaction::setIsolation(Isolation isolation)
{
    d->isolation = isolation;
}

Transaction::Isolation Transaction::isolation() const
{
    return d->isolation;
}

void Transaction::ensureStarted()
{
    if (!active())
        start();
}

void Transaction::closeDataSets()
{
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->close();
}

// A transaction whose end failed is ended here all the same: rolled back where the server still can, and
// its handle dropped in any case, so that the next start works. The error goes on.
void Transaction::abandonAfterFailure()
{
    ITransaction *transaction = d->transaction;
    d->transaction = nullptr;
    d->conflicted = false;
    if (!transaction)
        return;
    fb::Status status;
    try {
        transaction->rollback(&status); // releases the interface on success
    } catch (const FbException &) {
        transaction->release();
    }
}

void Transaction::commit()
{
    startIfLost();
    if (!active())
        throw DatabaseError(QStringLiteral("The transaction is not active."));
    closeDataSets();
    fb::Status status;
    try {
        d->transaction->commit(&status); // releases the interface on success
        d->transaction = nullptr;
        d->journal.clear();
    } catch (const FbException &error) {
        // A lost connection's handles go with the connection when raise() drops it, unasked.
        if (!fb::isConnectionLoss(error) || !d->database)
            abandonAfterFailure();
        fb::raise(error, {}, d->database);
    }
}

void Transaction::rollback()
{
    if (hasLostChanges()) {
        d->journal.clear(); // the server has none of them
        return;
    }
    if (!active())
        throw DatabaseError(QStringLiteral("The transaction is not active."));
    d->journal.clear();
    closeDataSets();
    fb::Status status;
    try {
        d->transaction->rollback(&status); // releases the interface on success
        d->transaction = nullptr;
    } catch (const FbException &error) {
        // A lost connection's handles go with the connection when raise() drops it.
        if (!fb::isConnectionLoss(error) || !d->database) {
            d->transaction->release();
            d->transaction = nullptr;
        }
        fb::raise(error, {}, d->database);
    }
}

void Transaction::commitRetaining()
{
    startIfLost();
    if (!active())
        throw DatabaseError(QStringLiteral("The transaction is not active."));
    fb::Status status;
    try {
        d->transaction->commitRetaining(&status);
        d->journal.clear();
        d->failed = false; // what a failed statement left is ended with the rest
    } catch (const FbException &error) {
        fb::raise(error, {}, d->database);
    }
}

void Transaction::rollbackRetaining()
{
    if (hasLostChanges()) {
        d->journal.clear();
        return;
    }
    if (!active())
        throw DatabaseError(QStringLiteral("The transaction is not active."));
    d->journal.clear();
    fb::Status status;
    try {
        d->transaction->rollbackRetaining(&status);
        d->failed = false;
    } catch (const FbException &error) {
        fb::raise(error, {}, d->database);
    }
}

void Transaction::addDataSet(DataSet *dataSet)
{
    if (!d->dataSets.contains(dataSet))
        d->dataSets.append(dataSet);
}

void Transaction::removeDataSet(DataSet *dataSet) { d->dataSets.removeAll(dataSet); }

} // namespace db
