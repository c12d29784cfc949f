#pragma once
// A transaction on one database. It starts when its first dataset opens or its first statement runs.
// Commit and rollback close its datasets; the retaining forms keep them open. A commit or rollback that fails
// still ends the transaction (what the server has not committed is rolled back). A transaction still running
// when it is destroyed ends with a commit.

#include "tallyxdb_export.h"

#include <QObject>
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

    std::unique_ptr<Impl> d;
};

} // namespace db
