/*
 * Writes three HTML printouts that list archers without scores: the range layout, one table per
 * country, and one table per named result list. Each reads the data module's shared queries,
 * moving their current rows. Each writes its rows through writeArcherRow, whose cells follow the
 * columns writeHeader lays down.
 */
#include "OtherLists.h"

#include "IndividualResult.h"
#include "PrintoutHtml.h"
#include "Query.h"
#include "uTallyxData.h"

#include <QHash>

namespace {

// Both read the named column of the data set's current row.
QString text(db::DataSet &rows, const char *column)
{
    return rows.fieldByName(QLatin1String(column)).asString();
}

qint32 number(db::DataSet &rows, const char *column)
{
    return rows.fieldByName(QLatin1String(column)).asInteger();
}

// The archer cells of the current row: lane, name, the country when asked for, bow, age and shooting class.
void writeArcherRow(HtmlOutput &out, TdmTallyx &dm, db::DataSet &rows, bool withCountry)
{
    out.line(QStringLiteral("<tr>"));
    out.line("<td>%s</td>", text(rows, "LANE"));
    out.line("<td>%s</td>", text(rows, "NAME"));
    // Numbers are shown as text through the data module's lookups for country, bow type and
    // classes.
    if (withCountry) out.line("<td>%s</td>", dm.CountryText(number(rows, "COUNTRYNUMBER")));
    out.line("<td>%s</td>", dm.BowTypeText(number(rows, "BOWTYPE")));
    out.line("<td>%s</td>", dm.AgeClassText(number(rows, "AGECLASSNO")));
    out.line("<td>%s</td>", dm.ShootingClassText(number(rows, "SHOOTINGCLASS")));
    out.line(QStringLiteral("</tr>"));
}

void writeHeader(HtmlOutput &out, bool withCountry)
{
    // Six columns, or five without the country, matching writeArcherRow cell for cell.
    QList<HeaderCell> cells{{7, QStringLiteral("Lane")}, {41, QStringLiteral("Name")}};
    if (withCountry) cells.append({25, QStringLiteral("Country")});
    cells += {{9, QStringLiteral("Bow")}, {9, QStringLiteral("Age")}, {9, QStringLiteral("Class")}};
    WriteTableHead(out, cells);
}

QChar firstChar(const QString &value)
{
    return value.isEmpty() ? QChar() : value[0];
}

} // namespace

void WriteRangeLayoutHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head)
{
    WritePageHead(out, QStringLiteral("Range Layout"), head, false);
    writeHeader(out, true);
    // Sorted by lane number, then letter, so the first archer met on a position is the first in
    // that order.
    dm.SortArchers(QStringLiteral("LANENO, LANELETTER"));

    if (!dm.IBQryCompetition.active()) dm.IBQryCompetition.open();
    dm.IBQryCompetition.first();
    const qint32 lanes = number(dm.IBQryCompetition, "RANGENUMBERLANES");
    const QChar lastLetter = firstChar(text(dm.IBQryCompetition, "RANGELASTLETTER"));

    // The first archer in the query's order on each position.
    db::Query &archers = dm.IBQryArcher;
    // Maps (lane number, letter) to a row index. A second archer on the same position is left out,
    // and archers without a lane or letter are skipped.
    QHash<QPair<qint32, char16_t>, int> onPosition;
    for (archers.first(); !archers.eof(); archers.next()) {
        if (text(archers, "LANE").isEmpty()) continue;
        const QChar letter = firstChar(text(archers, "LANELETTER"));
        if (letter.isNull()) continue;
        const QPair<qint32, char16_t> position{number(archers, "LANENO"), letter.unicode()};
        if (!onPosition.contains(position)) onPosition.insert(position, archers.currentRow());
    }

    // Needs at least one lane and a last letter from A up (codes above 64). Example: 2 lanes, last
    // letter C: positions 1A, 1B, 1C, 2A, 2B, 2C, each with its archer or just its name.
    if (lanes > 0 && lastLetter.unicode() > 64) {
        for (qint32 lane = 1; lane <= lanes; ++lane) {
            for (char16_t letter = u'A'; letter <= lastLetter.unicode(); ++letter) {
                const auto found = onPosition.constFind({lane, letter});
                if (found != onPosition.constEnd()) {
                    // The stored row index still points at the same archer because the query is
                    // not reselected between the scan and here.
                    archers.moveTo(*found);
                    writeArcherRow(out, dm, archers, true);
                } else {
                    out.line(QStringLiteral("<tr>"));
                    out.line(
                        QStringLiteral("<td>%1%2</td>").arg(lane).arg(EscapeHtml(QString(QChar(letter)))));
                    out.line(QStringLiteral("</tr>"));
                }
            }
        }
    }
    out.line(QStringLiteral("</Table>"));
    out.line(QStringLiteral("<br><br><br><br>"));
    WritePageFoot(out);
}

void WriteCountryListHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head)
{
    WritePageHead(out, QStringLiteral("Country List"), head, false);
    db::Query &countries = dm.IBQryCountry;
    if (!countries.active()) countries.open();
    for (countries.first(); !countries.eof(); countries.next()) {
        // The country's name is written before its archers are looked up, so a country without
        // archers still gets its heading, but no table.
        out.line("<br><BIG><BIG>%s</BIG></BIG><br>", text(countries, "NAME"));
        // Reselects the shared result-list query for this country's number.
        dm.SelectResultListArchers(
            QStringLiteral("COUNTRYNUMBER = '%1'").arg(number(countries, "COUNTRYNUMBER")));
        db::Query &archers = dm.IBQryArcherForResultLists;
        if (archers.isEmpty()) continue;
        writeHeader(out, false);
        for (archers.first(); !archers.eof(); archers.next())
            writeArcherRow(out, dm, archers, false);
        out.line(QStringLiteral("</table>"));
    }
    WritePageFoot(out);
}

void WriteClassListsHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head, const QStringList &listNames)
{
    WritePageHead(out, QStringLiteral("Class List"), head, true);
    for (const QString &listName : listNames) {
        const std::optional<QString> filter = ResultListFilter(dm.IBQryResultListsIndividual, listName);
        // An unknown list name, or a filter that selects nobody, writes nothing for that list.
        if (!filter) continue;
        dm.SelectResultListArchers(*filter);
        db::Query &archers = dm.IBQryArcherForResultLists;
        if (archers.isEmpty()) continue;
        out.line("<BIG><BIG>%s</BIG></BIG><br><br>", listName);
        writeHeader(out, true);
        for (archers.first(); !archers.eof(); archers.next())
            writeArcherRow(out, dm, archers, true);
        out.line(QStringLiteral("</table>"));
        out.line(QStringLiteral("<br><br><br>"));
    }
    WritePageFoot(out);
}
