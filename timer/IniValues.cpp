#include "IniValues.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Windows-1252 differs from ISO 8859-1 only in 0x80 to 0x9F; its five unassigned bytes keep their code
// points.
const char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar byte = uchar(bytes[i]);
        text[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes); // the decoding happens here, in the conversion
    return !utf8.hasError();
}

// A value as an INI reader gives it: trimmed, and without one pair of enclosing quotes.
QString iniValue(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

QByteArray lookupKey(const QByteArray &section, const QByteArray &key)
{
    return section.trimmed().toLower() + '\n' + key.trimmed().toLower();
}

class IniScan
{
public:
    IniScan(const std::vector<TIniKey> &keys, qsizetype maxLineBytes)
        : raw(keys.size()), seen(keys.size()), tooLong(keys.size()), maxLineBytes(maxLineBytes)
    {
        for (size_t i = 0; i < keys.size(); ++i)
            wanted.insert(lookupKey(QByteArray(keys[i].section.data(), keys[i].section.size()),
                                    QByteArray(keys[i].key.data(), keys[i].key.size())),
                          i);
    }

    // Takes the next bytes of the file; a line beyond the bound keeps only its start.
    void add(const char *bytes, qsizetype size)
    {
        const char *end = bytes + size;
        while (bytes < end) {
            const char *stop = std::find_if(bytes, end, [](char c) { return c == '\n' || c == '\r'; });
            const qsizetype room = maxLineBytes - line.size();
            if (stop - bytes > room) {
                line.append(bytes, room);
                cut = true;
            } else {
                line.append(bytes, stop - bytes);
            }
            if (stop == end) return;
            endLine();
            bytes = stop + 1;
        }
    }

    void endLine()
    {
        takeLine(line.trimmed());
        line.clear();
        cut = false;
    }

    std::vector<QByteArray> raw; // the wanted values as they stand in the file
    std::vector<bool> seen, tooLong;

private:
    void takeLine(const QByteArray &text)
    {
        if (text.isEmpty() || text.startsWith(';')) return;
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            section = close < 0 ? text.mid(1) : text.mid(1, close - 1);
            return;
        }
        const qsizetype equals = text.indexOf('=');
        if (equals <= 0) return;
        const auto found = wanted.constFind(lookupKey(section, text.left(equals)));
        if (found == wanted.cend() || seen[*found]) return;
        seen[*found] = true;
        if (cut)
            tooLong[*found] = true;
        else
            raw[*found] = text.mid(equals + 1);
    }

    const qsizetype maxLineBytes;
    QHash<QByteArray, size_t> wanted;
    QByteArray section, line;
    bool cut = false;
};

struct FileHandle
{
    int fd;
    ~FileHandle()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::vector<std::optional<QString>> ReadIniValues(const QString &fileName, const std::vector<TIniKey> &keys,
                                                  qsizetype maxLength, qint64 maxFileBytes)
{
    std::vector<std::optional<QString>> values(keys.size());
    // Not waiting on the file: opening a pipe would wait for a writer, reading it for the writer's next
    // bytes.
    const FileHandle file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return values;
    // Room for the longest value in UTF-8, its key, blanks and quotes; a longer line holds a longer value.
    IniScan scan(keys, 4 * maxLength + 1024);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    bool byteOrderMark = false;
    qint64 read = 0;
    for (bool first = true; read < maxFileBytes; first = false) {
        const size_t wanted = size_t(std::min<qint64>(buffer.size(), maxFileBytes - read));
        ssize_t got;
        do
            got = ::read(file.fd, buffer.data(), wanted);
        while (got < 0 && errno == EINTR);
        if (got <= 0) break; // the end, nothing more for now, or a fault: what was read counts
        read += got;
        qsizetype skip = 0;
        if (first && got >= 3 && buffer.startsWith("\xEF\xBB\xBF")) {
            byteOrderMark = true;
            skip = 3;
        }
        scan.add(buffer.constData() + skip, qsizetype(got) - skip);
    }
    // A line cut off by the bound would give a value cut short.
    if (read < maxFileBytes) scan.endLine();

    // Windows-1252 text with letters beyond ASCII is practically never valid UTF-8, so the test cannot
    // mistake it; one file is one encoding.
    const bool utf8 = byteOrderMark || std::all_of(scan.raw.begin(), scan.raw.end(),
                                                   [](const QByteArray &v) { return isUtf8(v); });
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!scan.seen[i] || scan.tooLong[i]) continue;
        const QString value =
            iniValue(utf8 ? QString::fromUtf8(scan.raw[i]) : decodeWindows1252(scan.raw[i]));
        if (value.size() <= maxLength) values[i] = value;
    }
    return values;
}
