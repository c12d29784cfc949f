#pragma once
// The lower bound of the benchmark: the Firebird client library alone, no dataset layer.

#include <QString>
#include <QStringList>

namespace bare {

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
    struct Impl;
    Impl *d;
};

} // namespace bare
