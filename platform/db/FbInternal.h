#pragma once
// Inside the dataset layer only: the Firebird OO API and the private parts of connections and transactions.

#include "Database.h"
#include "ProcessEnd.h"
#include "Statement.h"
#include "Transaction.h"

#include <firebird/Interface.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <list>
#include <map>
#include <vector>

namespace db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

// A status that throws Firebird::FbException on error and is disposed with its scope.
class Status
{
public:
    Status() : m_wrapper(master()->getStatus()) {}
    ~Status() { m_wrapper.dispose(); }
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Turns the client's error into ours: lock conflicts and lost connections get their own classes. A lost
// connection of `database` is dropped first, so that its next use connects again.
bool isConnectionLoss(const Firebird::FbException &error);
// Another transaction holds or changed the same rows (a LockConflictError when raised).
bool isLockConflict(const Firebird::FbException &error);
[[noreturn]] void raise(const Firebird::FbException &error, const QString &statement = {},
                        Database *database = nullptr);

// Handles of a lost connection, released in this order on a thread of their own: the client may wait for ever
// for the answer to the detach it sends, and the window thread must not wait with it. The thread never takes
// the end signals, and the end of the process does not wait for it (ProcessEnd.h).
using Handles = std::vector<Firebird::IReferenceCounted *>;
void releaseLater(Handles handles);

// The end of the process (ProcessEnd.h): watched from the first connection on, over the databases that live.
void watchProcessEnd();
void addDatabase(Database *database);
void removeDatabase(Database *database);

// Latin-1 bytes of a text, refusing what ISO 8859-1 cannot hold; `what` names the text in the error.
QByteArray toLatin1Checked(const QString &text, const QString &what);

} // namespace db::fb

namespace db {

// The table of commit marks (CommitMark.cpp), which no user lists among the database's tables.
bool isCommitMarkTable(const QString &name);

struct Database::Impl
{
    Database *owner = nullptr;
    QString name;
    QString user;
    QString password;
    Firebird::IAttachment *attachment = nullptr;
    // The connection ended by being lost (the server or the network), not by disconnect().
    bool lost = false;
    // The database has no table of commit marks (found at the first mark of a connection).
    bool commitMarksMissing = false;
    QPointer<Transaction> defaultTransaction;
    QList<Transaction *> transactions;
    QList<DataSet *> dataSets;
    // Prepared statements by dialect and text, the most recently used first; beyond the limit the least
    // recently used is freed on the server. All are freed at disconnect.
    using StatementKey = std::pair<int, QString>;
    static constexpr size_t statementLimit = 64;
    std::list<std::pair<StatementKey, Firebird::IStatement *>> statementOrder;
    std::map<StatementKey, decltype(statementOrder)::iterator> statements;

    Firebird::IStatement *prepare(Firebird::ITransaction *transaction, const QString &text, const QString &original,
                                  int dialect);
    void releaseStatements();
    // After the server or the network dropped the connection: forgets the attachment, its transactions and
    // statements without asking the server; the datasets stay open, to be read again at their next use.
    void dropLostConnection();
    // Hands over the open cursors of the datasets, without asking the server (the process ends).
    void abandonCursors(fb::Handles &handles);
};

struct Transaction::Impl
{
    QPointer<Database> database;
    Transaction::Isolation isolation = Transaction::Isolation::Snapshot;
    Firebird::ITransaction *transaction = nullptr;
    QList<DataSet *> dataSets;
    int lockTimeout = -1;

    // A statement that changed data, as it ran.
    struct Change
    {
        QString sql;
        QHash<QString, QVariant> values;
        int dialect;
        Statement::Redo redo;
    };
    // A statement of it failed since its work was last ended (a start or a retaining end): that work may be
    // half done, and disconnecting rolls it back.
    bool failed = false;
    bool journaling = false;
    // The changes since the transaction last ended; while it is not running, the ones it lost.
    std::vector<Change> journal;
    // A change of this journaling snapshot met another transaction's change: it begins anew before the next.
    bool conflicted = false;
    // It was begun anew after such a change since its journal was last made again.
    bool restarted = false;
    // What making the journal again left out, for the next commit to name; and whether that followed a
    // restart rather than a lost connection.
    QStringList leftOut;
    bool leftOutAfterRestart = false;
    // Commit marks: this object's own slot (made at its first mark), the number of its last mark, and the
    // mark of a commit whose answer was lost (0: none), which the next start reads to know whether the
    // journal landed.
    QByteArray markSlot;
    int markCount = 0;
    int pendingMark = 0;
    // A commit was sent and its answer lost; no start has read since whether it landed.
    bool undecided = false;
    // Such a commit was read to have landed; the transaction has not ended since.
    bool unansweredLanded = false;
    void noteConflict()
    {
        conflicted = transaction && journaling && isolation == Transaction::Isolation::Snapshot;
    }
};

} // namespace db
