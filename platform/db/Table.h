#pragma once
// A dataset over one whole table of the database, written back by its primary key.

#include "DataSet.h"

namespace db {

class TALLYXDB_EXPORT Table : public DataSet
{
    Q_OBJECT
public:
    using DataSet::DataSet;

    QString tableName() const { return m_table; }
    void setTableName(const QString &name);

protected:
    void beforeOpen() override;
    QString selectSql() const override { return m_select; }
    QString refreshSql() const override { return m_refresh; }
    QString modifySql() const override { return m_modify; }
    QString insertSql() const override { return m_insert; }
    QString deleteSql() const override { return m_delete; }

private:
    QString m_table;
    QString m_select, m_refresh, m_modify, m_insert, m_delete;
};

} // namespace db
