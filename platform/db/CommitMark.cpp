// Commit marks: a row a journaling transaction writes just before its commit, so that after a commit whose
// answer was lost the next start can read whether it landed (Transaction.h).

#include "Exception.h"
#include "FbInternal.h"
#include "StatementValues.h"

#include <QUuid>

using namespace Firebird;

namespace db {

namespace {

const QString markTable = QStringLiteral("COMMITMARK");

// One row per transaction object (SLOT), holding the number of its last marked commit (TOKEN). Writing the
// next mark removes the ones before it, whose commits have been decided by then.
const QString writeMarkSql =
    QStringLiteral("execute block (S char(32) = ?, T integer = ?) as begin "
                   "delete from COMMITMARK where SLOT = :S; "
                   "insert into COMMITMARK (SLOT, TOKEN, WRITTEN) values (:S, :T, current_timestamp); end");

// A program that ended leaves the mark of its last commit behind; one still waiting for its server after
// a lost commit needs it. A day is longer than any such wait worth keeping a journal for.
const QString removeOldMarksSql =
    QStringLiteral("delete from COMMITMARK where WRITTEN < current_timestamp - 1");

} // namespace

bool isCommitMarkTable(const QString &name)
{
    return name.compare(markTable, Qt::CaseInsensitive) == 0;
}

int Transaction::writeMark()
{
    Database::Impl &database = *d->database->impl();
    if (!d->journaling || d->journal.empty() || database.commitMarksMissing) return 0;
    IStatement *statement = nullptr;
    try {
        statement = database.prepare(d->transaction, writeMarkSql, writeMarkSql, 1);
    } catch (const ConnectionError &) {
        throw;
    } catch (const DatabaseError &) {
        // No table of marks here: a lost commit is decided change by change, as without marks.
        database.commitMarksMissing = true;
        return 0;
    }
    if (d->markSlot.isEmpty()) d->markSlot = QUuid::createUuid().toByteArray(QUuid::Id128);
    const int token = ++d->markCount;
    fb::Status status;
    IMessageMetadata *in = nullptr;
    try {
        in = statement->getInputMetadata(&status);
        Statement::Parameters values(in, database.attachment, d->transaction);
        values.set(0, d->markSlot, QStringLiteral("SLOT"));
        values.set(1, token, QStringLiteral("TOKEN"));
        statement->execute(&status, d->transaction, in, values.data(), nullptr, nullptr);
        in->release();
    } catch (const FbException &error) {
        if (in) in->release();
        if (fb::isConnectionLoss(error)) fb::raise(error, writeMarkSql, d->database);
        // Refused (another program removing an old mark of this slot): this commit goes without one.
        return 0;
    }
    return token;
}

bool Transaction::lostCommitLanded()
{
    // Read as last committed in a transaction of its own: a lost commit that the server is still ending (or
    // a connection it has not noticed is gone) holds its mark unread, and is waited for up to the lock
    // time-out rather than taken for one that did not land.
    Transaction reader(d->database);
    reader.setIsolation(Isolation::LatestCommitted);
    reader.setLockTimeout(d->lockTimeout);
    const QString slot = d->markSlot;
    const int token = d->pendingMark;
    try {
        const Statement::Result found = Statement::run(
            reader, QStringLiteral("select 1 from COMMITMARK where SLOT = :SLOT and TOKEN = :TOKEN"),
            [&](const QString &name) { return name == QLatin1String("SLOT") ? QVariant(slot) : QVariant(token); });
        reader.commit();
        return !found.rows.empty();
    } catch (const LockConflictError &) {
        throw;
    } catch (const ConnectionError &) {
        throw;
    } catch (const DatabaseError &) {
        // The marks are gone (the table dropped): decided change by change.
        return false;
    }
}

void Database::prepareCommitMarks()
{
    connect();
    Transaction marks(this);
    marks.setLockTimeout(0);
    try {
        const bool present =
            !Statement::run(marks, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :T"),
                            [](const QString &) { return markTable; })
                 .rows.empty();
        Statement::run(marks, present ? removeOldMarksSql
                                      : QStringLiteral("create table COMMITMARK (SLOT char(32) not null, TOKEN "
                                                       "integer not null, WRITTEN timestamp not null, primary "
                                                       "key (SLOT, TOKEN))"));
        marks.commit();
    } catch (const ConnectionError &) {
        throw;
    } catch (const DatabaseError &) {
        // Another program makes or cleans the table at this moment, or this user may not make it: where it
        // is missing, commits go without marks.
    }
    d->commitMarksMissing = false;
}

} // namespace db
