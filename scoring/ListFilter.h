#pragma once
// The filter language of the result lists: a condition over ARCHER built from the values of up to six
// criteria, values of one criterion joined by OR, criteria by AND.

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Query;
}

// The texts of the values dialog's six criterion fields.
struct ResultListFields
{
    QString sex;
    QString bowType;
    QString ageClass;
    QString shootingClass;
    QString userDefined1;
    QString userDefined2;
};

// A field's text as a list of values: cut at commas, blanks (and control characters) at either end of a
// piece dropped; a piece in double quotes keeps commas and blanks ("" inside stands for one quote). A text
// that is not empty gives at least one value.
QStringList ValueList(const QString &text);
// Values as the picker writes them: joined by ",", a value that would not come back whole (a comma, a double
// quote, blanks at either end) in double quotes.
QString JoinValues(const QStringList &values);

// "'M'" for Male, "'F'" for Female (letter case ignored).
QString SexKey(const QString &value);
// The class's number in apostrophes, found by its description (exact match) in `classes`; "'-1'" when no
// row has it. Leaves the query on the row found.
QString ClassKey(db::Query &classes, const QString &numberColumn, const QString &value);

// Turns one class description into its key.
using KeyFunction = std::function<QString(const QString &)>;

// The filter of the fields; empty when every field is. User-defined values are quoted with their
// apostrophes doubled.
QString BuildListFilter(const ResultListFields &fields, const KeyFunction &bowTypeKey,
                        const KeyFunction &ageClassKey, const KeyFunction &shootingClassKey);
