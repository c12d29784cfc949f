#pragma once
// One column of a dataset's current row, read and written by kind. Nulls read as 0, empty, false or the zero
// date; flags are texts whose first letter T, t, Y or y means true and which are written as "T" or "F".

#include "DateTime.h"
#include "tallyxdb_export.h"

#include <QString>
#include <QVariant>

namespace db {

class DataSet;

enum class FieldType { Integer, Float, String, DateTime, Boolean, Blob };

struct ColumnInfo
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters of a text column
    int scale = 0; // negative for NUMERIC columns with decimals
};

class TALLYXDB_EXPORT Field
{
public:
    Field(DataSet *dataSet, int index) : m_dataSet(dataSet), m_index(index) {}

    QString name() const;
    FieldType type() const;
    int size() const;
    int index() const { return m_index; }

    QVariant value() const;
    bool isNull() const;
    qint32 asInteger() const;
    double asFloat() const;
    QString asString() const;
    bool asBoolean() const;
    TDateTime asDateTime() const;

    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }
    void setAsInteger(qint32 value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsString(const QString &value) { setValue(value); }
    void setAsBoolean(bool value);
    void setAsDateTime(TDateTime value) { setValue(dayCountToDateTime(value)); }

private:
    DataSet *m_dataSet;
    int m_index;
};

// The flag rule: true when the text starts with T, t, Y or y.
TALLYXDB_EXPORT bool flagValue(const QString &text);

} // namespace db
