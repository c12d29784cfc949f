#pragma once
// Helpers for SQL text: quoting values, checking identifiers, named parameters.

#include "tallyxdb_export.h"

#include <QString>
#include <QStringList>

namespace db {

// A text as an SQL string literal: between apostrophes, each apostrophe doubled.
TALLYXDB_EXPORT QString quoteString(const QString &value);

// A name in double quotes, for statements prepared in dialect 3.
TALLYXDB_EXPORT QString quoteIdentifier(const QString &name);

// True for a plain identifier (letter, then letters, digits, "_" or "$"); dialect 1 cannot quote others.
TALLYXDB_EXPORT bool isPlainIdentifier(const QString &name);

// A statement with ":NAME" parameters turned into "?", and the names in order of appearance.
// Colons inside string literals, quoted names and comments are left alone.
struct ParsedSql
{
    QString text;
    QStringList parameters;
};
TALLYXDB_EXPORT ParsedSql parseParameters(const QString &sql);

// An update statement with only those assignments of its "set" list whose value is one of the parameters
// `keep` names (an assignment of anything but a lone parameter stays); empty when none is left. A statement
// without a "set" list comes back as it is.
TALLYXDB_EXPORT QString keepAssignments(const QString &sql, const QStringList &keep);

// The table an insert, update or delete statement writes ("insert into T", "update T", "delete from T"):
// a quoted name as it is, a plain one in capitals as the database keeps it; empty for other statements.
TALLYXDB_EXPORT QString targetTable(const QString &sql);

} // namespace db
