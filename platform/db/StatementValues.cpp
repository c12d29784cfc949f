/*
 * Converts values between QVariant and Firebird message buffers. Parameters holds a buffer sized
 * to a statement's input message, and set writes each value at its offset together with its null
 * indicator, converting by the column's SQL type. Blob values are written into a new blob in the
 * transaction, and the blob's id is stored in the buffer. On output, columnsOf describes the
 * columns, and readRow decodes every column of a fetched buffer through readValue, reading blobs
 * whole. Integers with a negative scale are read as doubles, dates and times as UTC QDateTime, and
 * text as Latin-1.
 */
#include "StatementValues.h"

#include "Exception.h"
#include "FbInternal.h"

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace db::Statement {
namespace {
// A time-only column is read as a QDateTime on this date; on writing a TIME, only the time of day
// is stored, so this date is dropped again.
const QDate epoch(1899, 12, 30);

// Integer types with a negative scale count as Float: a NUMERIC column kept as SQL_LONG with scale
// -2 gives Float. A blob of subtype 1 counts as String, and any type not listed also falls to
// String.
FieldType fieldType(unsigned sqlType, int scale, int subType)
{
    switch (sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return scale < 0 ? FieldType::Float : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return FieldType::DateTime;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    case SQL_BLOB:
        return subType == 1 ? FieldType::String : FieldType::Blob;
    default:
        return FieldType::String;
    }
}

// Firebird time fractions are ten-thousandths of a second; dividing by 10 gives milliseconds, so
// 12345 becomes 1234 ms and the last digit is lost. The result is labelled UTC and is not
// converted.
QDateTime decodeTimestamp(ISC_DATE date, ISC_TIME time)
{
    unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;
    fb::util()->decodeDate(date, &year, &month, &day);
    fb::util()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
    return QDateTime(QDate(int(year), int(month), int(day)),
                     QTime(int(hours), int(minutes), int(seconds), int(fractions / 10)), Qt::UTC);
}

// Numbers are taken as day counts for dayCountToDateTime. Any other type goes through its text,
// which must parse as an ISO date and time or a DatabaseError is thrown.
QDateTime toDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return dayCountToDateTime(value.toDouble());
    default: {
        QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (!parsed.isValid())
            throw DatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
        return parsed;
    }
    }
}

// Returns the value times 10^-scale, rounded to the nearest integer: "3.14" at scale -2 becomes
// 314. Int and LongLong values at scale 0 skip the double, so large 64-bit values keep every
// digit. Text is trimmed first, and a bool gives 0 or 1.
qint64 toInteger(const QVariant &value, int scale, const QString &what)
{
    bool ok = true;
    double number = 0;
    if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toDouble(&ok);
    } else if (value.typeId() == QMetaType::Bool) {
        number = value.toBool() ? 1 : 0;
    } else {
        if (scale == 0 && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong))
            return value.toLongLong();
        number = value.toDouble(&ok);
    }
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' is not a valid number for %2").arg(value.toString(), what));
    return std::llround(number * std::pow(10.0, -scale));
}


// Reads in chunks of up to 32768 bytes. RESULT_SEGMENT reports a piece of a longer segment, so it
// is appended like RESULT_OK; any other result ends the loop.
QVariant readBlob(IAttachment *attachment, ITransaction *transaction, ISC_QUAD *id, bool text)
{
    fb::Status status;
    IBlob *blob = attachment->openBlob(&status, transaction, id, 0, nullptr);
    QByteArray bytes;
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(&status, sizeof chunk, chunk, &got);
        if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT)
            bytes.append(chunk, got);
        else
            break;
    }
    blob->close(&status);
    return text ? QVariant(QString::fromLatin1(bytes)) : QVariant(bytes);
}

QVariant readValue(IMessageMetadata *meta, unsigned index, const unsigned char *buffer, IAttachment *attachment,
                   ITransaction *transaction)
{
    fb::Status status;
    // A non-zero null indicator gives an invalid QVariant.
    if (*reinterpret_cast<const short *>(buffer + meta->getNullOffset(&status, index)))
        return {};
    const unsigned char *data = buffer + meta->getOffset(&status, index);
    const int scale = meta->getScale(&status, index);
    // For a negative scale the integer is divided: 314 at scale -2 gives the double 3.14. For any
    // other scale the raw integer is returned as qint64.
    auto scaled = [scale](qint64 v) -> QVariant {
        return scale < 0 ? QVariant(double(v) / std::pow(10.0, -scale)) : QVariant(v);
    };
    switch (meta->getType(&status, index)) {
    case SQL_SHORT: {
        short v;
        // memcpy reads the value from the buffer without assuming its offset is aligned for the
        // type.
        std::memcpy(&v, data, sizeof v);
        // Unscaled SHORT and LONG values become int. INT64 always goes through scaled, so an
        // unscaled INT64 comes back as qint64.
        return scale < 0 ? scaled(v) : QVariant(int(v));
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, data, sizeof v);
        return scale < 0 ? scaled(v) : QVariant(int(v));
    }
    case SQL_INT64: {
        ISC_INT64 v;
        std::memcpy(&v, data, sizeof v);
        return scaled(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_BOOLEAN:
        // A boolean takes one byte; any non-zero value reads as true.
        return bool(*data);
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        return decodeTimestamp(ts.timestamp_date, ts.timestamp_time);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, data, sizeof date);
        // A DATE value is decoded with time 0, which gives midnight UTC.
        return decodeTimestamp(date, 0);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME time;
        std::memcpy(&time, data, sizeof time);
        unsigned h, m, s, f;
        fb::util()->decodeTime(time, &h, &m, &s, &f);
        return QDateTime(epoch, QTime(int(h), int(m), int(s), int(f / 10)), Qt::UTC);
    }
    case SQL_TEXT: {
        // Fixed-width text comes padded with blanks.
        QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), meta->getLength(&status, index));
        // Every trailing blank is removed, including blanks that were part of the stored value.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    case SQL_VARYING: {
        ISC_USHORT length;
        std::memcpy(&length, data, sizeof length);
        // A 2-byte length comes first, followed by that many bytes of text.
        return QString::fromLatin1(reinterpret_cast<const char *>(data + sizeof length), length);
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        return readBlob(attachment, transaction, &id, meta->getSubType(&status, index) == 1);
    }
    default:
        return {};
    }
}

} // namespace

// resize fills the buffer with zeros, so any position never passed to set keeps a zero null
// indicator and zero data.
Parameters::Parameters(IMessageMetadata *meta, IAttachment *attachment, ITransaction *transaction)
    : m_meta(meta), m_attachment(attachment), m_transaction(transaction)
{
    fb::Status status;
    m_buffer.resize(meta->getMessageLength(&status));
}


// The index is the position in the input message. A null or invalid value only sets the indicator
// to -1 and leaves the data bytes as they were.
void Parameters::set(unsigned index, const QVariant &value, const QString &what)
{
    fb::Status status;
    unsigned char *data = m_buffer.data() + m_meta->getOffset(&status, index);
    auto *null = reinterpret_cast<short *>(m_buffer.data() + m_meta->getNullOffset(&status, index));
    if (!value.isValid() || value.isNull()) {
        *null = -1;
        return;
    }
    *null = 0;
    const unsigned length = m_meta->getLength(&status, index);
    const int scale = m_meta->getScale(&status, index);
    switch (m_meta->getType(&status, index)) {
    case SQL_SHORT: {
        const auto v = short(toInteger(value, scale, what));
        std::memcpy(data, &v, sizeof v);
        break;
    }
    case SQL_LONG: {
        const auto v = ISC_LONG(toInteger(value, scale, what));
        std::memcpy(data, &v, sizeof v);
        break;
    }
    case SQL_INT64: {
        const auto v = ISC_INT64(toInteger(value, scale, what));
        std::memcpy(data, &v, sizeof v);
        break;
    }
    case SQL_FLOAT: {
        const auto v = float(value.toDouble());
        std::memcpy(data, &v, sizeof v);
        break;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        const double v = value.toDouble();
        std::memcpy(data, &v, sizeof v);
        break;
    }
    case SQL_BOOLEAN:
        *data = value.toBool() ? 1 : 0;
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
        // All three types are encoded as a full timestamp, and only the part the column holds is
        // copied: a DATE loses the time and a TIME loses the date. Milliseconds times 10 gives the
        // client's ten-thousandths.
        const QDateTime dt = toDateTime(value);
        const QDate date = dt.date();
        const QTime time = dt.time();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = fb::util()->encodeDate(unsigned(date.year()), unsigned(date.month()),
                                                   unsigned(date.day()));
        ts.timestamp_time = fb::util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()),
                                                   unsigned(time.second()), unsigned(time.msec()) * 10);
        const unsigned type = m_meta->getType(&status, index);
        if (type == SQL_TYPE_DATE)
            std::memcpy(data, &ts.timestamp_date, sizeof ts.timestamp_date);
        else if (type == SQL_TYPE_TIME)
            std::memcpy(data, &ts.timestamp_time, sizeof ts.timestamp_time);
        else
            std::memcpy(data, &ts, sizeof ts);
        break;
    }
    case SQL_TEXT: {
        const QByteArray bytes = checkedText(value, length, what);
        // The column is filled with blanks to its full length first, which matches readValue
        // removing trailing blanks when reading.
        std::memset(data, ' ', length);
        std::memcpy(data, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case SQL_VARYING: {
        const QByteArray bytes = checkedText(value, length, what);
        // checkedText has limited the byte count to the column length, so the size fits the 2-byte
        // prefix.
        const auto size = ISC_USHORT(bytes.size());
        std::memcpy(data, &size, sizeof size);
        std::memcpy(data + sizeof size, bytes.constData(), size);
        break;
    }
    case SQL_BLOB: {
        // A QByteArray is stored as its bytes, and any other value as Latin-1 text. The bytes are
        // written in segments of 32768, and an empty value still creates an empty blob.
        const QByteArray bytes = value.typeId() == QMetaType::QByteArray
                                     ? value.toByteArray()
                                     : fb::toLatin1Checked(value.toString(), what);
        ISC_QUAD id;
        IBlob *blob = m_attachment->createBlob(&status, m_transaction, &id, 0, nullptr);
        for (qsizetype at = 0; at < bytes.size(); at += 32768)
            blob->putSegment(&status, unsigned(std::min<qsizetype>(32768, bytes.size() - at)),
                             bytes.constData() + at);
        blob->close(&status);
        std::memcpy(data, &id, sizeof id);
        break;
    }
    default:
        throw DatabaseError(QStringLiteral("%1 has a column type this program cannot write").arg(what));
    }
}

// A QDateTime is written as "yyyy-MM-dd HH:mm:ss", so its milliseconds are dropped. Length is
// counted in Latin-1 bytes, one per character: 11 characters for a column of length 10 throw "...
// is too long: 11 characters, the column holds 10."
QByteArray Parameters::checkedText(const QVariant &value, unsigned length, const QString &what)
{
    QString text;
    if (value.typeId() == QMetaType::QDateTime)
        text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else
        text = value.toString();
    QByteArray bytes = fb::toLatin1Checked(text, what);
    if (unsigned(bytes.size()) > length)
        throw DatabaseError(QStringLiteral("%1 is too long: %2 characters, the column holds %3.")
                                .arg(what)
                                .arg(bytes.size())
                                .arg(length));
    return bytes;
}


// Each column is named by its alias, the name the select gives it, and is typed through fieldType
// from its SQL type, scale and subtype.
std::vector<ColumnInfo> columnsOf(IMessageMetadata *out)
{
    fb::Status status;
    std::vector<ColumnInfo> columns;
    const unsigned count = out->getCount(&status);
    for (unsigned i = 0; i < count; ++i) {
        const int scale = out->getScale(&status, i);
        columns.push_back({QString::fromLatin1(out->getAlias(&status, i)),
                           fieldType(out->getType(&status, i), scale, out->getSubType(&status, i)),
                           int(out->getLength(&status, i)), scale});
    }
    return columns;
}

// The row has one entry per output column, in the same order as columnsOf.
Row readRow(IMessageMetadata *out, const unsigned char *buffer, IAttachment *attachment, ITransaction *transaction)
{
    fb::Status status;
    const unsigned count = out->getCount(&status);
    Row row(static_cast<qsizetype>(count));
    for (unsigned i = 0; i < count; ++i)
        row[int(i)] = readValue(out, i, buffer, attachment, transaction);
    return row;
}

} // namespace db::Statement
