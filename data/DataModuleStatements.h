#pragma once
// The update statements of the data module's datasets: refresh, modify, insert and delete of single rows.

#include <QStringList>

namespace db {
class UpdateSql;
}

struct RowStatements
{
    QString table;           // as the statements spell it
    QStringList key;         // key columns, in the order of the key condition
    QStringList refreshOrder;
    QStringList writeOrder;  // modify and insert
    bool modifyWithoutKey = false;
};

// Fills the four statements: ":NAME" is a column's new value, ":OLD_NAME" its value as read. A column named
// CROSS is written in double quotes (its dataset then runs in dialect 3).
void setRowStatements(db::UpdateSql &update, const RowStatements &rows);

namespace DataModuleStatements {
extern const RowStatements Competition, BaseAgeClass, BaseShootingClasses, BaseBowTypes, AgeClass, ShootingClasses,
    BowTypes, Country, Archer, Points, ResultLists;
}
