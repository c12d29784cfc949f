#pragma once
// One statement that selects nothing, run in a transaction (by default its database's).

#include "tallyxdb_export.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace db {

class Database;
class Transaction;

class TALLYXDB_EXPORT SqlStatement : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Database *database() const;
    void setDatabase(Database *database);
    Transaction *transaction() const;
    void setTransaction(Transaction *transaction);

    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines) { m_sql = lines; }

    void execQuery();

private:
    QPointer<Database> m_database;
    QPointer<Transaction> m_transaction;
    QStringList m_sql;
};

} // namespace db
