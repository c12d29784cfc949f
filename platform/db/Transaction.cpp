#include "Transaction.h"

#include "DataSet.h"
#include "Exception.h"
#include "FbInternal.h"
#include "SqlText.h"
#include "Statement.h"

using namespace Firebird;

namespace db {

namespace {
Transaction::CommitHook afterServerCommit;
Transaction::CommitHook beforeServerCommit;
}

void Transaction::setAfterServerCommit(CommitHook hook)
{
    afterServerCommit = std::move(hook);
}

void Transaction::setBeforeServerCommit(CommitHook hook)
{
    beforeServerCommit = std::move(hook);
}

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
    d->pendingMark = 0; // a mark is read in the database it was written to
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
    try {
        startOnServer();
    } catch (DatabaseError &error) {
        // The journal of a commit whose answer was lost is still undecided: it may be stored already.
        if (d->undecided && !d->journal.empty()) error.setCommitUndecided();
        throw;
    }
    d->undecided = false;
}

void Transaction::startOnServer()
{
    d->database->connect();
    // A lost commit that landed is done; one that did not is made again below. Where that cannot be read
    // yet, nothing starts and the journal waits for the next try.
    if (d->pendingMark) {
        if (lostCommitLanded()) {
            d->journal.clear();
            d->unansweredLanded = d->undecided;
        }
        d->pendingMark = 0;
        d->undecided = false;
    }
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
    if (!d->journal.empty())
        redoLostChanges();
    else
        d->restarted = false; // nothing to make again
}

void Transaction::setJournaling(bool on)
{
    d->journaling = on;
    if (on) return;
    d->journal.clear();
    d->leftOut.clear();
    d->pendingMark = 0;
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

bool Transaction::commitUndecided() const
{
    return d->undecided && hasLostChanges();
}

bool Transaction::unansweredCommitLanded() const
{
    return d->unansweredLanded;
}

void Transaction::restartIfConflicted()
{
    if (!active() || !d->conflicted) return;
    d->restarted = true;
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
    raiseLeftOut();
    // The cursors go before the commit, the rows only once it is done: a commit that fails leaves the
    // datasets showing them, to be read again at their next use.
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->readAgainLater();
    commitOnServer(false);
    closeDataSets();
}

void Transaction::commitOnServer(bool retaining)
{
    // Should the answer be lost, the mark tells the next start whether the journal landed.
    d->pendingMark = writeMark();
    if (beforeServerCommit) beforeServerCommit(*this);
    fb::Status status;
    try {
        try {
            if (retaining) {
                d->transaction->commitRetaining(&status);
            } else {
                d->transaction->commit(&status); // releases the interface on success
                d->transaction = nullptr;
            }
            if (afterServerCommit) afterServerCommit(*this);
        } catch (const FbException &error) {
            // A lost connection's handles go with the connection when raise() drops it, unasked; a retaining
            // commit that failed otherwise still runs.
            if (!retaining && (!fb::isConnectionLoss(error) || !d->database)) abandonAfterFailure();
            fb::raise(error, {}, d->database);
        }
    } catch (ConnectionError &error) {
        // The commit was sent and no answer came: it may have landed, unless a journal says it held nothing.
        if (!d->journaling || !d->journal.empty()) {
            d->undecided = true;
            error.setCommitUndecided();
        }
        throw;
    }
    d->undecided = false;
    d->unansweredLanded = false;
    d->pendingMark = 0;
    d->journal.clear();
    if (retaining) d->failed = false; // what a failed statement left is ended with the rest
}

void Transaction::rollback()
{
    d->unansweredLanded = false;
    d->leftOut.clear();
    d->pendingMark = 0; // a landed commit stays; its mark goes with the next one
    if (hasLostChanges()) {
        d->journal.clear(); // the server has none of them
        closeDataSets();    // nor the rows they show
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
    raiseLeftOut();
    commitOnServer(true);
}

void Transaction::rollbackRetaining()
{
    d->unansweredLanded = false;
    d->leftOut.clear();
    d->pendingMark = 0;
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
