/*
 * Builds the SQL of a dataset over a single table from the database's system tables when it opens.
 * beforeOpen finds the table by a case-insensitive name match, then reads the table's stored,
 * non-computed columns and its primary-key columns in a short read transaction. From these it
 * writes select, insert, refresh, modify and delete statements in dialect 3 with every name
 * quoted. Parameters are named after the columns: modify and delete find the row by OLD_
 * parameters for the old key, while refresh uses the current key.
 */
#include "Table.h"

#include "Database.h"
#include "Exception.h"
#include "SqlText.h"
#include "Statement.h"
#include "Transaction.h"

namespace db {

void Table::setTableName(const QString &name)
{
    checkInactive("change the table");
    m_table = name;
}

void Table::beforeOpen()
{
    // Only a table the database has, under its own name. The statements quote every name (dialect 3), so
    // columns named by reserved words work too.
    const QStringList tables = database()->tableNames();
    // If several table names differ only in case, the first one listed is used; the name is then
    // used exactly as the database stores it.
    const auto found = std::find_if(tables.begin(), tables.end(), [this](const QString &t) {
        return t.compare(m_table, Qt::CaseInsensitive) == 0;
    });
    if (found == tables.end())
        throw DatabaseError(QStringLiteral("Table unknown: %1").arg(m_table));
    const QString table = quoteIdentifier(*found);
    // Every parameter in the two queries below, here only :T, gets the table name as stored.
    auto byTable = [&](const QString &) { return *found; };

    // A transaction of its own, committed once both reads are done.
    Transaction reader(database());
    const auto columns = Statement::run(
        reader,
        QStringLiteral("select rf.RDB$FIELD_NAME from RDB$RELATION_FIELDS rf join RDB$FIELDS f "
                       "on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = :T "
                       "and f.RDB$COMPUTED_BLR is null order by rf.RDB$FIELD_POSITION"),
        byTable);
    const auto keys = Statement::run(
        reader,
        QStringLiteral("select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
                       "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = :T "
                       "and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by s.RDB$FIELD_POSITION"),
        byTable);
    reader.commit();

    QStringList names, assignments, values, newKey, oldKey;
    for (const auto &row : columns.rows) {
        const QString name = row.value(0).toString().trimmed();
        names << quoteIdentifier(name);
        // A column ORDER_NO gives "\"ORDER_NO\"" in the insert list, "\"ORDER_NO\" = :ORDER_NO" as
        // an assignment and ":ORDER_NO" as a value.
        assignments << QStringLiteral("%1 = :%2").arg(quoteIdentifier(name), name);
        values << QLatin1Char(':') + name;
    }
    for (const auto &row : keys.rows) {
        const QString key = row.value(0).toString().trimmed();
        newKey << QStringLiteral("%1 = :%2").arg(quoteIdentifier(key), key);
        // A key ID gives "\"ID\" = :OLD_ID", so an update that changes the key still finds the row
        // by its old value.
        oldKey << QStringLiteral("%1 = :OLD_%2").arg(quoteIdentifier(key), key);
    }
    // The quoted names in these statements need dialect 3.
    setSqlDialect(3);
    m_select = QStringLiteral("select * from %1").arg(table);
    m_insert = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QLatin1String(", ")),
                                                                    values.join(QLatin1String(", ")));
    if (oldKey.isEmpty()) {
        // Without a primary key rows cannot be told apart: new rows only.
        m_refresh = m_modify = m_delete = QString();
    } else {
        const QString where = oldKey.join(QLatin1String(" and "));
        // Refresh uses the current key, since after a change of key the row is found under its new
        // value.
        m_refresh = QStringLiteral("select * from %1 where %2").arg(table, newKey.join(QLatin1String(" and ")));
        m_modify = QStringLiteral("update %1 set %2 where %3").arg(table, assignments.join(QLatin1String(", ")), where);
        m_delete = QStringLiteral("delete from %1 where %2").arg(table, where);
    }
}

} // namespace db
