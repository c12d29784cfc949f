#pragma once
// A dataset over a select statement given as lines, written back through an UpdateSql's statements
// (":NAME" is a column's new value, ":OLD_NAME" its value as read).

#include "DataSet.h"

namespace db {

class TALLYXDB_EXPORT UpdateSql : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QStringList refreshSql, modifySql, insertSql, deleteSql;
};

class TALLYXDB_EXPORT Query : public DataSet
{
    Q_OBJECT
public:
    using DataSet::DataSet;

    QStringList sql() const { return m_sql; }
    // Replacing the statement closes the query.
    void setSql(const QStringList &lines);
    UpdateSql *updateObject() const { return m_update; }
    void setUpdateObject(UpdateSql *update) { m_update = update; }

protected:
    QString selectSql() const override { return m_sql.join(QLatin1Char('\n')); }
    QString refreshSql() const override { return m_update ? m_update->refreshSql.join(QLatin1Char('\n')) : QString(); }
    QString modifySql() const override { return m_update ? m_update->modifySql.join(QLatin1Char('\n')) : QString(); }
    QString insertSql() const override { return m_update ? m_update->insertSql.join(QLatin1Char('\n')) : QString(); }
    QString deleteSql() const override { return m_update ? m_update->deleteSql.join(QLatin1Char('\n')) : QString(); }

private:
    QStringList m_sql;
    QPointer<UpdateSql> m_update;
};

} // namespace db
