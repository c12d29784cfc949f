/*
 * Converts between the text of a criterion field and its list of values, and builds a result
 * list's SQL condition from six such fields. JoinValues writes values so that ValueList reads them
 * back. BuildListFilter splits each field with ValueList and turns every value into an SQL literal
 * through a key function. That function is either a fixed one or one the caller supplies, such as
 * a wrapper around ClassKey.
 */
#include "ListFilter.h"

#include "Query.h"
#include "SqlText.h"

namespace {

bool isBlank(QChar character)
{
    // Code 32 and below: the space and every control character; wider Unicode spaces count as
    // text.
    return character.unicode() <= 32;
}

QString trimmed(const QString &piece)
{
    qsizetype from = 0, to = piece.size();
    while (from < to && isBlank(piece[from]))
        ++from;
    while (to > from && isBlank(piece[to - 1]))
        --to;
    return piece.mid(from, to - from);
}

// "(COLUMN = v1 OR COLUMN = v2)" of the field's values, appended with " AND " when the filter has a group.
void addGroup(QString &filter, const QString &column, const QString &field, const KeyFunction &key)
{
    if (field.isEmpty()) return;
    QStringList values;
    for (const QString &value : ValueList(field))
        values << key(value);
    if (!filter.isEmpty()) filter += QStringLiteral(" AND ");
    filter += QStringLiteral("(%1 = ").arg(column) + values.join(QStringLiteral(" OR %1 = ").arg(column)) +
              QLatin1Char(')');
}

} // namespace

QStringList ValueList(const QString &text)
{
    QStringList values;
    if (text.isEmpty()) return values;
    // Example: a,"x""y", reads a, then the quoted x"y with its doubled quote made one, then an
    // empty value after the final comma: three values.
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (true) {
        while (i < size && isBlank(text[i]) && text[i] != QLatin1Char(','))
            ++i;
        QString value;
        if (i < size && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < size) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < size && text[i + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Anything between the closing quote and the next comma is dropped.
            while (i < size && text[i] != QLatin1Char(','))
                ++i;
        } else {
            const qsizetype comma = text.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? size : comma;
            value = trimmed(text.mid(i, end - i));
            i = end;
        }
        values << value;
        if (i >= size) break;
        ++i; // the comma; a comma at the end gives one more, empty value
        if (i >= size) {
            values << QString();
            break;
        }
    }
    return values;
}

QString JoinValues(const QStringList &values)
{
    QStringList pieces;
    for (const QString &value : values) {
        const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                           (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())));
        pieces << (quote ? QLatin1Char('"') +
                               QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                               QLatin1Char('"')
                         : value);
    }
    return pieces.join(QLatin1Char(','));
}

QString SexKey(const QString &value)
{
    const QString upper = value.toUpper();
    if (upper == QLatin1String("MALE")) return QStringLiteral("'M'");
    if (upper == QLatin1String("FEMALE")) return QStringLiteral("'F'");
    // The field is filled by the picker alone; anything else selects nobody.
    return QStringLiteral("''");
}

QString ClassKey(db::Query &classes, const QString &numberColumn, const QString &value)
{
    // The query is not opened here: an inactive query gives '-1', as when nothing is found.
    if (classes.active() && classes.locate(QStringLiteral("DESCRIPTION"), value))
        return QStringLiteral("'%1'").arg(classes.fieldByName(numberColumn).asInteger());
    return QStringLiteral("'-1'");
}

QString BuildListFilter(const ResultListFields &fields, const KeyFunction &bowTypeKey,
                        const KeyFunction &ageClassKey, const KeyFunction &shootingClassKey)
{
    // User-defined fields are matched as typed, not looked up.
    const KeyFunction userValue = [](const QString &value) { return db::quoteString(value); };
    QString filter;
    // Groups appear in this fixed order, joined by AND.
    addGroup(filter, QStringLiteral("SEX"), fields.sex, SexKey);
    addGroup(filter, QStringLiteral("BOWTYPE"), fields.bowType, bowTypeKey);
    addGroup(filter, QStringLiteral("AGECLASSNO"), fields.ageClass, ageClassKey);
    addGroup(filter, QStringLiteral("SHOOTINGCLASS"), fields.shootingClass, shootingClassKey);
    addGroup(filter, QStringLiteral("USERDEF1"), fields.userDefined1, userValue);
    addGroup(filter, QStringLiteral("USERDEF2"), fields.userDefined2, userValue);
    return filter;
}
