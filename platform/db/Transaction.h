#pragma once
// A transaction on one database. It starts when its first dataset opens or its first statement runs.
// Commit and rollback close its datasets; the retaining forms keep them open. A commit or rollback that fails
// still ends the transaction (what the server has not committed is rolled back). A transaction still running
// when it is destroyed is rolled back: only an explicit commit (or a disconnect, Database.h) stores its work.
//
// A journaling transaction also keeps what it changed until it ends, so that a lost connection or a failed
// commit loses none of it: the next start makes those changes again first, and commit() of the transaction
// that is no longer running starts it so. Whether a commit whose answer was lost had landed is read, not
// guessed: just before it commits (also retaining), a journaling transaction with changes writes a mark of
// that commit in the same transaction (Database::prepareCommitMarks()), and the next start reads it, waiting
// up to the lock time-out for a commit the server is still ending. Landed: the changes are done; nothing is
// made again and nothing is said. Not landed (so too when the connection was lost before the commit was
// sent): each change of a dataset's row is made again on its own against the row as the server holds it then.
// A changed column that still holds its value from before the change is written; one that holds the value
// written here is left so; one that holds a third value was changed by another user meanwhile and keeps that
// value. A new row whose key is taken is left out, with the later changes of it, unless that row holds the
// values written here. A deleted row that is gone stays gone; one that another user changed meanwhile stays.
// Other statements, and the rows of a dataset without a key, run again as they ran. A change the server
// refuses for good is left out too. The next commit (also retaining) then raises one error naming each change
// left out (the row by its key and its describing fields as typed here, DataSet::setDescribingFields(), the
// column, the value kept and the value written here) instead of committing: the rest is made, the transaction
// runs, and committing again stores it. Rolling back, or switching the journal off, forgets the changes and
// what was left out. A database without the table of marks commits without them; a lost commit is then made
// again change by change as above, a column that holds a value written here counting as landed. A journaling
// snapshot whose change met another transaction's change of the same row is begun anew in the same way,
// change by change, before it tries again (restartIfConflicted()).
//
// A commit whose connection went after it was sent (its answer lost) raises the lost connection's error with
// DatabaseError::commitUndecided() set: what it stores may have landed (but for a journal that held nothing,
// which stores nothing either way). So does every error of a start, or of its datasets' reading, that cannot
// yet read whether the journal of such a commit landed; the first start that reads it ends that. A
// connection lost before the commit was sent (the mark's statement included) leaves it unset: not stored.

#include "tallyxdb_export.h"

#include <QObject>
#include <functional>
#include <memory>

namespace db {

class Database;
class DataSet;

class TALLYXDB_EXPORT Transaction : public QObject
{
    Q_OBJECT
public:
    explicit Transaction(Database *database = nullptr, QObject *parent = nullptr);
    ~Transaction() override;

    Database *database() const;
    void setDatabase(Database *database);

    bool active() const;
    void start();
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();

    // Starts the transaction unless it runs.
    void ensureStarted();

    // Keeps every statement that changes data (all but selects), with its values, until the transaction ends.
    void setJournaling(bool on);
    bool journaling() const;
    // Changes lost with the connection, a failed commit or a restart, which the next start makes again.
    bool hasLostChanges() const;
    // A commit's answer was lost and its changes are still undecided: they may be stored already, and the
    // next start reads whether they are.
    bool commitUndecided() const;
    // Such a commit was read to have landed, and the transaction has not ended since: what it stored stays.
    bool unansweredCommitLanded() const;
    // A snapshot can never change a row that another transaction changed and committed after it began. Once a
    // change of a running journaling snapshot met another transaction's change (committed, or held until the
    // lock time-out), this begins it anew; every statement run in it (but a dataset's select) and every
    // dataset post or delete calls it first. The transaction is rolled back and starts again making its
    // journal on the rows as committed then; its datasets stay open with their rows and a row in edit as
    // typed, and are read again where they stood at their next use (as after a lost connection), so that the
    // row is posted over the other change. Does nothing otherwise: other transactions keep their snapshot, as
    // nothing would make their changes again.
    void restartIfConflicted();

    // For tests: runs after the server has committed (also retaining), before the commit counts as done
    // here. A hook that cuts the connection and raises the error of that stands for a commit whose answer was
    // lost. An empty hook removes it.
    using CommitHook = std::function<void(Transaction &)>;
    static void setAfterServerCommit(CommitHook hook);
    // For tests: runs after the commit's mark was written, before the server is asked to commit. A hook that
    // cuts the connection stands for a connection lost between the two.
    static void setBeforeServerCommit(CommitHook hook);

    // How long a statement waits for a row another transaction holds: negative waits for ever (the default),
    // 0 not at all, n > 0 that many seconds; then a LockConflictError. Takes effect at the next start.
    void setLockTimeout(int seconds);
    int lockTimeout() const;

    // What a transaction reads of rows other transactions change. Snapshot (the default): the rows as they
    // stood when it started. LatestCommitted: the rows as last committed, and a row another transaction holds
    // uncommitted cannot be read at all (a LockConflictError once the lock time-out has passed), which tells
    // a row being changed now from one changed and committed. Takes effect at the next start.
    enum class Isolation
    {
        Snapshot,
        LatestCommitted
    };
    void setIsolation(Isolation isolation);
    Isolation isolation() const;

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    friend class DataSet;
    void addDataSet(DataSet *dataSet);
    void removeDataSet(DataSet *dataSet);
    void closeDataSets();
    void abandonAfterFailure();
    void redoLostChanges();
    // Names what the last making again left out, once: the transaction runs on.
    void raiseLeftOut();
    void startIfLost();
    // start() once the transaction may start: connects, decides a lost commit, begins, makes changes again.
    void startOnServer();
    // The server's commit (or retaining commit), after the commit's mark (CommitMark.cpp).
    void commitOnServer(bool retaining);
    // Writes the mark of the commit about to be made; its number, or 0 where none is written.
    int writeMark();
    // Whether the commit whose mark is pending landed; raises where that cannot be read yet.
    bool lostCommitLanded();

    std::unique_ptr<Impl> d;
};

} // namespace db
