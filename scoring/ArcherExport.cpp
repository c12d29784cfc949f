/*
 * Produces the semicolon-separated archer export in three steps that callers chain: ExportLines
 * builds text lines, ExportBytes turns them into single-byte CR LF bytes, and WriteExportFile
 * stores them. ExportLines walks the range lane by lane and position by position. For each
 * position it looks up the archer whose lane label matches and passes every field through
 * ExportField for quoting.
 */
#include "ArcherExport.h"

#include "Exception.h"
#include "uTallyxClasses.h"

#include <QHash>
#include <QSaveFile>

const QString ExportHeader = QStringLiteral(
    "LaneNo; laneLetter; Lane; Name; Country; Shootingclass; Ageclass; Bowtype; Sex; UserDef1; UserDef2");

QString ExportField(const QString &value)
{
    static const QString special = QStringLiteral(";\"\r\n");
    // Example: Smith; J becomes "Smith; J" and a"b becomes "a""b"; text without special characters
    // is returned as it is.
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); })) return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QStringList ExportLines(const TArcherList &archers, const RangeSize &range)
{
    QStringList lines{ExportHeader};
    if (!range.valid()) return lines;
    QHash<QString, const TArcher *> byLane;
    for (const TArcher *archer : archers) {
        // The contains check keeps the first archer of a lane, because QHash::insert alone would
        // replace it with a later duplicate.
        if (!byLane.contains(archer->Lane)) byLane.insert(archer->Lane, archer);
    }
    const int positions = range.positions();
    for (int lane = 1; lane <= range.lanes; ++lane) {
        for (int p = 0; p < positions; ++p) {
            const QString number = QString::number(lane);
            // Letters count up from A: in lane 3, p = 2 gives the label "3C".
            const QString letter(QChar(u'A' + p));
            const TArcher *archer = byLane.value(number + letter);
            if (!archer) {
                // An empty position carries only "3;C", without the nine further fields.
                lines << number + QLatin1Char(';') + letter;
                continue;
            }
            QStringList fields{number,
                               letter,
                               archer->Lane,
                               archer->Name,
                               archer->Country,
                               archer->ShootingClass,
                               archer->AgeClass,
                               archer->BowType,
                               archer->sex,
                               archer->UserDefined1,
                               archer->UserDefined2};
            for (QString &field : fields)
                field = ExportField(field);
            lines << fields.join(QLatin1Char(';'));
        }
    }
    return lines;
}

QByteArray ExportBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

void WriteExportFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    // The short-circuit order commits only after a full write; an uncommitted QSaveFile discards
    // its temporary, so the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(
            QStringLiteral("The file \"%1\" could not be written: %2").arg(fileName, file.errorString()));
}
