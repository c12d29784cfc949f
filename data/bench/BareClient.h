#pragma once
// The lower bound of the benchmark: the Firebird client library alone, no dataset layer.

#include <QString>
#include <QStringList>

#include <memory>

namespace bare {

class Cursor;
class Transaction;

// Connects as the configured user and keeps the connection until destroyed.
class Connection
{
public:
    explicit Connection(const QString &name);
    ~Connection();
    // Runs each select and fetches all its rows (dialect 3); returns the number of rows.
    long long fetchAll(const QStringList &selects);
    // Runs one statement that selects nothing, committed (dialect 3).
    void execute(const QString &sql);
    long long value(const QString &select);

private:
    friend class Cursor;
    friend class Transaction;
    struct Impl;
    Impl *d;
};

// A transaction started as the data module starts its own: concurrency, write, waiting at most its lock
// time-out. Committed when destroyed.
class Transaction
{
public:
    Transaction(Connection &connection, int lockTimeoutSeconds);
    ~Transaction();

private:
    friend class Cursor;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A select prepared and opened as a dataset opens one, its rows fetched one at a time into the message buffer
// and only read where asked; at its end it is closed and its statement freed, as a dataset does.
class Cursor
{
public:
    Cursor(Connection &connection, Transaction &transaction, const QString &sql, int dialect);
    ~Cursor();
    // One more row; false at the end.
    bool next();
    // A column's index, and an integer column's value in the current row (0 when null).
    int column(const QString &name) const;
    long long integer(int column) const;
    // The rows fetched so far.
    int fetched() const { return m_fetched; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_fetched = 0;
};

} // namespace bare
