#pragma once
// A connection to one Firebird database: "server:path", SQL dialect 1, character set ISO8859_1.

#include "tallyxdb_export.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace db {

class Transaction;
class DataSet;
class ConnectionError;

class TALLYXDB_EXPORT Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    QString databaseName() const;
    // Refused while connected: disconnect first.
    void setDatabaseName(const QString &name);
    QString userName() const;
    void setUserName(const QString &name);
    void setPassword(const QString &password);

    Transaction *defaultTransaction() const;
    void setDefaultTransaction(Transaction *transaction);

    // Connecting an open connection does nothing; a connection that cannot be made raises a ConnectionError
    // naming the server with its port (namedConnectionError). Disconnecting closes every dataset and commits
    // every running transaction of this database, but one in which a statement failed since it began or last
    // ended its work retaining (perhaps the half of a store): that one is rolled back. A connection that turns
    // out to be lost is dropped without an error. Destroying a database rolls every running transaction back.
    void connect();
    void disconnect();
    bool connected() const;

    // The names of the user tables, sorted; the table of commit marks is the dataset layer's own and left
    // out.
    QStringList tableNames();

    // Commit marks (Transaction.h) need their table in the database: makes it where it is missing, and
    // removes the marks written more than a day ago (those a program left that ended, or that waited longer
    // than that for its server). Connects first. Where the table cannot be made (a user without the right
    // to), nothing is said: commits go without marks there.
    void prepareCommitMarks();

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

// The server part of a database name, with its port: "scorer" of "scorer:/data/c.fdb", "scorer/3051" of
// "scorer/3051:/data/c.fdb", "scorer:3051" of "inet://scorer:3051//data/c.fdb"; empty for a plain path.
TALLYXDB_EXPORT QString serverOfDatabaseName(const QString &name);

// A connection to `database` that could not be made (the client's text names the host only), told as
// ConnectionError::notMade with the database's server and port; an error that names its server already, or
// one of a plain path, is given back as it is.
TALLYXDB_EXPORT ConnectionError namedConnectionError(const Database &database, const ConnectionError &error);

} // namespace db
