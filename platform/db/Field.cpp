/*
 * Reads and writes one column of the dataset's current row by going back to the dataset with the
 * column's index each time, so a Field holds no value of its own and follows the row as the
 * dataset moves. Name, type and size come from the dataset's column list. Each reader fetches the
 * raw QVariant and converts it by its stored kind: a null or invalid value gives 0, an empty text,
 * false or day 0, and a date-time becomes a day count through dateTimeToDayCount. Every writer
 * ends in the dataset's setCurrentValue.
 */
#include "Field.h"

#include "DataSet.h"
#include "Exception.h"

namespace db {

// An empty text is false; otherwise only the first character counts, so "Yes" and "true" are true
// while "No" and "1" are false.
bool flagValue(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == QLatin1Char('T') || c == QLatin1Char('t') || c == QLatin1Char('Y') || c == QLatin1Char('y');
}

QString Field::name() const { return m_dataSet->columns().at(size_t(m_index)).name; }
FieldType Field::type() const { return m_dataSet->columns().at(size_t(m_index)).type; }
int Field::size() const { return m_dataSet->columns().at(size_t(m_index)).size; }

QVariant Field::value() const { return m_dataSet->currentValue(m_index); }

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

qint32 Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    // A text is trimmed before parsing, so " 42 " gives 42, while "4.5" or "abc" fail toInt and
    // throw.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint32 number = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return number;
    }
    if (v.typeId() == QMetaType::QDateTime)
        return qint32(dateTimeToDayCount(v.toDateTime()));
    // Numbers and bools go through toLongLong and are narrowed to 32 bits.
    return qint32(v.toLongLong());
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QDateTime)
        return dateTimeToDayCount(v.toDateTime());
    bool ok = false;
    // A text converts only when it parses as a number, so "abc" throws.
    const double number = v.toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return number;
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // A value at exactly midnight prints as its date alone; any other time adds hours, minutes
        // and seconds, and milliseconds are dropped.
        return dt.time().msecsSinceStartOfDay() == 0 ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                                     : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    // A text flag follows the flag rule rather than QVariant's own bool conversion.
    if (v.typeId() == QMetaType::QString)
        return flagValue(v.toString());
    return v.toBool();
}

TDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QDateTime)
        return dateTimeToDayCount(v.toDateTime());
    // Any other kind is taken as a day count already.
    return v.toDouble();
}

void Field::setValue(const QVariant &value) { m_dataSet->setCurrentValue(m_index, value); }

void Field::setAsBoolean(bool value)
{
    // A text column stores "T" or "F", which flagValue reads back as the same flag.
    if (type() == FieldType::String)
        setValue(value ? QStringLiteral("T") : QStringLiteral("F"));
    else
        setValue(value);
}

} // namespace db
