/*
 * Builds the four single-row SQL statements of a dataset (refresh, modify, insert and delete) from
 * a RowStatements description, and defines one description per table. setRowStatements puts each
 * statement together as a list of lines from two helpers. columnLines writes comma-separated
 * column lists and keyCondition writes the key test joined with "and". Refresh and delete always
 * filter by the key, and modify does so unless modifyWithoutKey is set. Modify and delete match
 * the key against OLD_ parameters, so a row is found by the values it had when read, even after
 * its key columns were edited.
 */
#include "DataModuleStatements.h"

#include "Query.h"

namespace {

QString column(const QString &name)
{
    // Only the exact name CROSS is quoted. Parameter names after a colon never pass through here,
    // so they keep the bare name.
    return name == QLatin1String("CROSS") ? QStringLiteral("\"CROSS\"") : name;
}

// "  A = :A and", ..., "  C = :C"
QStringList keyCondition(const QStringList &key, const QString &prefix)
{
    // Example: key {ARCHERID, ARROWNO} with prefix OLD_ gives "  ARCHERID = :OLD_ARCHERID and" and
    // then "  ARROWNO = :OLD_ARROWNO". An empty key yields no lines.
    QStringList lines;
    for (int i = 0; i < key.size(); ++i)
        lines << QStringLiteral("  %1 = :%2%3%4")
                     .arg(column(key[i]), prefix, key[i], i + 1 < key.size() ? QStringLiteral(" and") : QString());
    return lines;
}

// One column per line, separated by commas; `assigned` writes "COLUMN = :COLUMN".
QStringList columnLines(const QStringList &names, bool assigned)
{
    QStringList lines;
    for (int i = 0; i < names.size(); ++i) {
        QString line = QStringLiteral("  ") + column(names[i]);
        if (assigned)
            line += QStringLiteral(" = :") + names[i];
        // The last column gets no comma, so the list can be followed directly by "from" or by the
        // end of the statement.
        lines << line + (i + 1 < names.size() ? QStringLiteral(",") : QString());
    }
    return lines;
}

} // namespace

void setRowStatements(db::UpdateSql &update, const RowStatements &rows)
{
    // Columns follow refreshOrder, which need not match writeOrder. The key parameters carry no
    // prefix because refresh reads the row by its current key.
    update.refreshSql = QStringList{QStringLiteral("Select ")} + columnLines(rows.refreshOrder, false) +
                        QStringList{QStringLiteral("from ") + rows.table, QStringLiteral("where")} +
                        keyCondition(rows.key, QString());

    update.modifySql = QStringList{QStringLiteral("update ") + rows.table, QStringLiteral("set")} +
                       columnLines(rows.writeOrder, true);
    // With modifyWithoutKey the update has no where clause and so changes every row of the table.
    // Among the descriptions below, only Competition sets it.
    if (!rows.modifyWithoutKey)
        update.modifySql += QStringList{QStringLiteral("where")} + keyCondition(rows.key, QStringLiteral("OLD_"));

    QStringList columns, parameters;
    // Columns and parameters are built in the same writeOrder, so the nth parameter fills the nth
    // column. Insert parameters are the bare names, never OLD_.
    for (const QString &name : rows.writeOrder) {
        columns << column(name);
        parameters << QLatin1Char(':') + name;
    }
    update.insertSql = QStringList{QStringLiteral("insert into ") + rows.table,
                                   QStringLiteral("  (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                   QStringLiteral("values"),
                                   QStringLiteral("  (") + parameters.join(QStringLiteral(", ")) + QLatin1Char(')')};

    update.deleteSql = QStringList{QStringLiteral("delete from ") + rows.table, QStringLiteral("where")} +
                       keyCondition(rows.key, QStringLiteral("OLD_"));
}

namespace DataModuleStatements {

namespace {
// Splits on single blanks, so the lists below keep exactly one blank between names. A doubled
// blank would produce an empty column name.
QStringList words(const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); }
} // namespace

// Each description gives table, key, refreshOrder, writeOrder and optionally modifyWithoutKey. In
// every description below the write order is alphabetical, while the refresh order is not.
const RowStatements Competition{
    QStringLiteral("competition"), words("NAME"),
    words("NAME PLACE CONTESTTYPE STARTDATE FINISHEDDATE RANGELASTLETTER RANGENUMBERLANES"),
    words("CONTESTTYPE FINISHEDDATE NAME PLACE RANGELASTLETTER RANGENUMBERLANES STARTDATE"), true};
const RowStatements BaseAgeClass{QStringLiteral("BASEAGECLASS"), words("AGECLASSNO"),
                                 words("AGECLASSNO DESCRIPTION"), words("AGECLASSNO DESCRIPTION")};
const RowStatements BaseShootingClasses{QStringLiteral("BASESHOOTINGCLASSES"), words("SHOOTINGCLASSNO"),
                                        words("SHOOTINGCLASSNO DESCRIPTION"), words("DESCRIPTION SHOOTINGCLASSNO")};
const RowStatements BaseBowTypes{QStringLiteral("BASEBOWTYPES"), words("TYPENO"), words("TYPENO DESCRIPTION"),
                                 words("DESCRIPTION TYPENO")};
const RowStatements AgeClass{QStringLiteral("AGECLASS"), words("AGECLASSNO"), words("AGECLASSNO DESCRIPTION"),
                             words("AGECLASSNO DESCRIPTION")};
const RowStatements ShootingClasses{QStringLiteral("SHOOTINGCLASSES"), words("SHOOTINGCLASSNO"),
                                    words("SHOOTINGCLASSNO DESCRIPTION"), words("DESCRIPTION SHOOTINGCLASSNO")};
const RowStatements BowTypes{QStringLiteral("BOWTYPES"), words("TYPENO"), words("TYPENO DESCRIPTION"),
                             words("DESCRIPTION TYPENO")};
const RowStatements Country{
    QStringLiteral("COUNTRY"), words("COUNTRYNUMBER"),
    words("COUNTRYNUMBER NAME CONTACT ADDRESS ADDRESS2 ADDRESS3 ZIPCODE TELEPHONE TELEPHONE2 EMAIL HOMEPAGE OTHER"),
    words("ADDRESS ADDRESS2 ADDRESS3 CONTACT COUNTRYNUMBER EMAIL HOMEPAGE NAME OTHER TELEPHONE TELEPHONE2 ZIPCODE")};
const RowStatements Archer{QStringLiteral("ARCHER"), words("ARCHERID"),
                           words("ARCHERID COUNTRYNUMBER NAME LANE SEX USERDEF1 USERDEF2 BOWTYPE AGECLASSNO "
                                 "SHOOTINGCLASS ENABLETEAM ENABLEFINALS LANENO LANELETTER"),
                           words("AGECLASSNO ARCHERID BOWTYPE COUNTRYNUMBER ENABLEFINALS ENABLETEAM LANE LANELETTER "
                                 "LANENO NAME SEX SHOOTINGCLASS USERDEF1 USERDEF2")};
// The three-column key sets the order of the and-joined conditions. CROSS, the only column that
// column() quotes, appears in both lists.
const RowStatements Points{QStringLiteral("POINTS"), words("ARCHERID ARROWNO ROUNDNO"),
                           words("ARCHERID ROUNDNO ARROWNO POINT CROSS EMPTYSCORE"),
                           words("ARCHERID ARROWNO CROSS EMPTYSCORE POINT ROUNDNO")};
const RowStatements ResultLists{QStringLiteral("RESULTLISTS"), words("LISTNAME"),
                                words("LISTNAME LISTFILTER APPLYTO"), words("APPLYTO LISTFILTER LISTNAME")};

} // namespace DataModuleStatements
