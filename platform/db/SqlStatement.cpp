/*
 * Runs the joined statement lines through Statement::run, in the transaction set here or, when
 * none is, the database's default one.
 */
#include "SqlStatement.h"

#include "Database.h"
#include "Exception.h"
#include "Statement.h"
#include "Transaction.h"

namespace db {

Database *SqlStatement::database() const { return m_database; }
void SqlStatement::setDatabase(Database *database) { m_database = database; }
void SqlStatement::setTransaction(Transaction *transaction) { m_transaction = transaction; }

Transaction *SqlStatement::transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->defaultTransaction() : nullptr;
}

void SqlStatement::execQuery()
{
    Transaction *t = transaction();
    if (!t)
        throw DatabaseError(QStringLiteral("%1: no transaction is assigned").arg(objectName()));
    // A transaction without a database borrows this statement's; with neither set, the run gets no
    // database.
    if (!t->database())
        t->setDatabase(m_database);
    Statement::run(*t, m_sql.join(QLatin1Char('\n')));
}

} // namespace db
