#pragma once
// The semicolon-separated export of the archers by range position: a header line, then one line per position
// of the range, lane by lane and letter by letter. A position with an archer carries his eleven fields, an
// empty one only the lane number and letter. Single-byte text (ISO 8859-1), every line ended by CR LF.

#include "RangeLanes.h"

#include <QByteArray>
#include <QStringList>

class TArcherList;

extern const QString ExportHeader;

// A value as the file holds it: unchanged, or in double quotes with inner quotes doubled when it contains a
// semicolon, a double quote, a carriage return or a line feed (it would otherwise break the line apart).
QString ExportField(const QString &value);

// The lines for `archers` sorted by lane. A position carries the first archer whose lane equals its label
// exactly; a range that is not usable gives the header line alone.
QStringList ExportLines(const TArcherList &archers, const RangeSize &range);

// The lines as the file's bytes.
QByteArray ExportBytes(const QStringList &lines);

// Writes the file whole or not at all; a failure raises an error with the file's name and the reason.
void WriteExportFile(const QString &fileName, const QByteArray &bytes);
