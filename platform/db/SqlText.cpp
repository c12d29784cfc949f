/*
 * SQL text helpers: quoting literals and names, checking plain identifiers, and three scanners
 * that walk a statement character by character. Each scanner asks skipQuotedOrComment first, so
 * quoted texts, quoted names and comments are passed over whole and never read as parameters,
 * keywords or punctuation. parseParameters turns each :NAME into a ? and lists the names in order;
 * keepAssignments drops SET assignments of parameters not kept; targetTable finds the table an
 * update, insert or delete writes.
 */
#include "SqlText.h"

#include <QRegularExpression>

#include <algorithm>

namespace db {

QString quoteString(const QString &value)
{
    QString result = value;
    // Each quote is doubled, so O'Neil becomes 'O''Neil'.
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

QString quoteIdentifier(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + result + QLatin1Char('"');
}

bool isPlainIdentifier(const QString &name)
{
    // A letter followed by at most 62 letters, digits, _ or $, so 63 characters at most; non-ASCII
    // letters fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return pattern.match(name).hasMatch();
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Where a quoted text or name ('...', "...", a doubled quote staying inside) or a comment (-- to the line's
// end, /* */) that starts at `i` ends; `i` itself where none starts.
int skipQuotedOrComment(const QString &sql, int i)
{
    const int n = sql.size();
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        int j = i + 1;
        while (j < n) {
            if (sql[j] == c) {
                if (j + 1 < n && sql[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        // An unclosed quote runs to the end of the text.
        return std::min(j + 1, n);
    }
    if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
        const int j = sql.indexOf(QLatin1Char('\n'), i);
        // The newline itself is not skipped, so the caller copies it as ordinary text.
        return j < 0 ? n : j;
    }
    if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
        const int j = sql.indexOf(QLatin1String("*/"), i + 2);
        // An unclosed block comment runs to the end of the text.
        return j < 0 ? n : j + 2;
    }
    return i;
}

} // namespace

ParsedSql parseParameters(const QString &sql)
{
    ParsedSql result;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // Quoted parts and comments are copied unchanged, so ':X' inside a literal stays text.
        if (const int end = skipQuotedOrComment(sql, i); end != i) {
            result.text += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            result.parameters << sql.mid(i + 1, j - i - 1);
            result.text += QLatin1Char('?');
            i = j;
        } else {
            result.text += c;
            ++i;
        }
    }
    return result;
}

QString keepAssignments(const QString &sql, const QStringList &keep)
{
    // Where "set" ends and "where" begins, and the commas between, outside texts, comments and brackets.
    const int n = sql.size();
    int setEnd = -1, whereAt = -1, depth = 0;
    QList<int> commas;
    // The scan stops at the first "where" found after "set" at bracket depth 0.
    for (int i = 0; i < n && whereAt < 0;) {
        const QChar c = sql[i];
        if (const int end = skipQuotedOrComment(sql, i); end != i) {
            i = end;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            depth += c == QLatin1Char('(') ? 1 : -1;
            ++i;
        } else if (c == QLatin1Char(',') && depth == 0 && setEnd >= 0) {
            commas << i++;
        } else if (isNameChar(c) && (i == 0 || !isNameChar(sql[i - 1]))) {
            int j = i;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // A word right after a colon is a parameter name, so :SET or :WHERE is not taken as a
            // keyword.
            const bool parameter = i > 0 && sql[i - 1] == QLatin1Char(':');
            const QString word = sql.mid(i, j - i);
            // Words inside brackets are ignored, so a sub-select's "where" does not end the list.
            if (depth == 0 && !parameter) {
                if (setEnd < 0 && word.compare(QLatin1String("set"), Qt::CaseInsensitive) == 0)
                    setEnd = j;
                else if (setEnd >= 0 && word.compare(QLatin1String("where"), Qt::CaseInsensitive) == 0)
                    whereAt = i;
            }
            i = j;
        } else {
            ++i;
        }
    }
    // A statement without a top-level "set", such as an insert, comes back unchanged.
    if (setEnd < 0) return sql;
    const int listEnd = whereAt < 0 ? n : whereAt;
    // The name of a value that is a lone parameter, empty for any other value.
    auto parameterOf = [](const QString &value) {
        if (value.size() < 2 || value[0] != QLatin1Char(':')) return QString();
        for (qsizetype i = 1; i < value.size(); ++i) {
            if (!isNameChar(value[i])) return QString();
        }
        return value.mid(1);
    };
    QStringList kept;
    int from = setEnd;
    // The list's end serves as the last boundary, so the final assignment is cut like the others.
    commas << listEnd;
    for (const int to : std::as_const(commas)) {
        const QString assignment = sql.mid(from, to - from).trimmed();
        from = to + 1;
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        const QString parameter = parameterOf(equals < 0 ? QString() : assignment.mid(equals + 1).trimmed());
        // An assignment is kept when its value is not a lone parameter ("A = A + 1") or when its
        // parameter is in `keep`, matched case-insensitively. With keep [a], "update T set A = :A,
        // B = :B where ID = :OLD_ID" gives "update T set\nA = :A\nwhere ID = :OLD_ID".
        if (parameter.isEmpty() || keep.contains(parameter, Qt::CaseInsensitive)) kept << assignment;
    }
    // With no assignment left, an empty text comes back instead of an update that sets nothing.
    if (kept.isEmpty()) return {};
    QString result = sql.left(setEnd) + QLatin1Char('\n') + kept.join(QStringLiteral(",\n"));
    if (whereAt >= 0) result += QLatin1Char('\n') + sql.mid(whereAt);
    return result;
}

QString targetTable(const QString &sql)
{
    // The first three words outside texts and comments, a quoted name marked by its opening quote.
    const int n = sql.size();
    QStringList words;
    for (int i = 0; i < n && words.size() < 3;) {
        const QChar c = sql[i];
        if (const int end = skipQuotedOrComment(sql, i); end != i) {
            // A quoted name is stored behind its opening quote with doubled quotes undone; a text
            // literal becomes an empty word.
            if (c == QLatin1Char('"'))
                words << QLatin1Char('"') +
                             sql.mid(i + 1, end - i - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            else if (c == QLatin1Char('\''))
                words << QString();
            i = end;
        } else if (isNameChar(c)) {
            int j = i;
            while (j < n && isNameChar(sql[j]))
                ++j;
            words << sql.mid(i, j - i);
            i = j;
        } else {
            ++i;
        }
    }
    auto is = [&words](int at, const char *word) {
        return words.size() > at && words[at].compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    // "update T" names its table in the second word, "insert into T" and "delete from T" in the
    // third; any other statement has none.
    const int at = is(0, "update")                                                            ? 1
                   : (is(0, "insert") && is(1, "into")) || (is(0, "delete") && is(1, "from")) ? 2
                                                                                              : -1;
    // No table name comes back when the word is missing or is a text literal.
    if (at < 0 || words.size() <= at || words[at].isEmpty()) return {};
    const QString &name = words[at];
    // An unquoted name is upper-cased as the server stores it, so "mix" gives MIX, while "Mix" in
    // double quotes stays Mix.
    return name.startsWith(QLatin1Char('"')) ? name.mid(1) : name.toUpper();
}

} // namespace db
