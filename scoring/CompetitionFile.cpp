#include "CompetitionFile.h"

#include "Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QString Section = QStringLiteral("database");
const QString ServerKey = QStringLiteral("server");
const QString BaseKey = QStringLiteral("base");
const QString CompetitionKey = QStringLiteral("competition");

// The file's lines without their line ends, kept as bytes so untouched lines are written back unchanged.
struct ProfileText
{
    QList<QByteArray> lines;
    QByteArray lineEnd = "\n";
};

ProfileText split(const QByteArray &bytes)
{
    ProfileText text;
    if (bytes.contains("\r\n"))
        text.lineEnd = "\r\n";
    text.lines = bytes.split('\n');
    if (bytes.endsWith('\n') || bytes.isEmpty())
        text.lines.removeLast();
    for (QByteArray &line : text.lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return text;
}

QString decode(QByteArrayView line)
{
    if (line.startsWith("\xEF\xBB\xBF"))
        line = line.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(line);
    return utf8.hasError() ? QString::fromLatin1(line) : text;
}

// The name of a section header line ("[name]"), or a null text for any other line.
QString sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (!trimmed.startsWith(QLatin1Char('[')) || close < 0)
        return {};
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, or a null text for any other line.
QString keyName(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || line.trimmed().startsWith(QLatin1Char(';')))
        return {};
    return line.left(equals).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section's lines are: its header line, and the line after its last one.
struct SectionRange
{
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionRange findSection(const ProfileText &text, const QString &section)
{
    SectionRange range;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const QString name = sectionName(decode(text.lines[i]));
        if (name.isNull())
            continue;
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (sameName(name, section))
            range.header = i;
    }
    if (range.header >= 0)
        range.end = text.lines.size();
    return range;
}

qsizetype findKey(const ProfileText &text, const SectionRange &range, const QString &key)
{
    for (qsizetype i = range.header + 1; i < range.end; ++i)
        if (sameName(keyName(decode(text.lines[i])), key))
            return i;
    return -1;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// The file's bytes; empty when it does not exist.
QByteArray readExisting(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the competition file \"%1\": %2")
                            .arg(fileName, file.errorString()));
    return file.readAll();
}

void refuseLineBreaks(const QString &text)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("A competition file cannot hold a line break: \"%1\"").arg(text));
}

} // namespace

QString ReadProfileString(const QString &fileName, const QString &section, const QString &key,
                          const QString &defaultValue)
{
    const ProfileText text = split(readExisting(fileName));
    const SectionRange range = findSection(text, section);
    if (range.header < 0)
        return defaultValue;
    const qsizetype line = findKey(text, range, key);
    if (line < 0)
        return defaultValue;
    const QString decoded = decode(text.lines[line]);
    return unquoted(decoded.mid(decoded.indexOf(QLatin1Char('=')) + 1).trimmed());
}

void WriteProfileString(const QString &fileName, const QString &section, const QString &key,
                        const QString &value)
{
    for (const QString &text : {section, key, value})
        refuseLineBreaks(text);
    ProfileText text = split(readExisting(fileName));
    const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();
    const SectionRange range = findSection(text, section);
    if (range.header < 0) {
        text.lines.append('[' + section.toUtf8() + ']');
        text.lines.append(entry);
    } else if (const qsizetype line = findKey(text, range, key); line >= 0) {
        text.lines[line] = entry;
    } else {
        // After the section's last non-blank line, so blank lines between sections stay between them.
        qsizetype at = range.end;
        while (at - 1 > range.header && text.lines[at - 1].trimmed().isEmpty())
            --at;
        text.lines.insert(at, entry);
    }

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the competition file \"%1\": %2")
                            .arg(fileName, file.errorString()));
    for (const QByteArray &line : std::as_const(text.lines))
        file.write(line + text.lineEnd);
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write the competition file \"%1\": %2")
                            .arg(fileName, file.errorString()));
}

CompetitionLocation ReadCompetitionFile(const QString &fileName)
{
    CompetitionLocation location;
    location.server = ReadProfileString(fileName, Section, ServerKey);
    location.base = ReadProfileString(fileName, Section, BaseKey);
    location.competition = ReadProfileString(fileName, Section, CompetitionKey);
    return location;
}

void WriteCompetitionFile(const QString &fileName, const CompetitionLocation &location)
{
    WriteProfileString(fileName, Section, ServerKey, location.server);
    WriteProfileString(fileName, Section, BaseKey, location.base);
    WriteProfileString(fileName, Section, CompetitionKey, location.competition);
}
