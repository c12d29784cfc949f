/*
 * Reads and edits INI-style profile text held as TextLines. readExisting loads the lines, and
 * findSection and findKey locate them with case-insensitive names. setEntry edits the line list in
 * memory, after which the whole text is rewritten through FileReplacement. Only the first section
 * with a given name is ever seen, and within it only the first matching key.
 */
#include "CompetitionFile.h"

#include "Exception.h"
#include "TextLines.h"

#include <QFile>
#include <QStringList>

namespace {

const QString Section = QStringLiteral("database");
const QString ServerKey = QStringLiteral("server");
const QString BaseKey = QStringLiteral("base");
const QString CompetitionKey = QStringLiteral("competition");

// The name of a section header line ("[name]"), or a null text for any other line.
QString sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (!trimmed.startsWith(QLatin1Char('[')) || close < 0)
        return {};
    // Example: "[ database ] ; x" gives "database", because the name ends at the first ']' and is
    // trimmed.
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, or a null text for any other line.
QString keyName(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // A line starting with ';' is a comment even when it holds '='.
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
    // -1 means the section was not found; end is exclusive.
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionRange findSection(const TextLines &text, const QString &section)
{
    SectionRange range;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const QString name = sectionName(text.text(i));
        if (name.isNull())
            continue;
        // Once the section is found, the next header of any name ends it, so a later section with
        // the same name is never read or edited.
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

qsizetype findKey(const TextLines &text, const SectionRange &range, const QString &key)
{
    for (qsizetype i = range.header + 1; i < range.end; ++i)
        if (sameName(keyName(text.text(i)), key)) return i;
    return -1;
}

QString unquoted(const QString &value)
{
    // Only matching quotes are removed: "a b" and 'a b' lose them, a mismatched pair or a lone
    // quote is left as it is.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// The file's lines; none when it does not exist.
TextLines readExisting(const QString &fileName)
{
    QFile file(fileName);
    // A missing file, or no file name at all, yields empty text, so a write then creates the
    // content from scratch.
    if (fileName.isEmpty() || !file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the competition file \"%1\": %2")
                            .arg(fileName, file.errorString()));
    return TextLines::fromBytes(file.readAll());
}

void refuseLineBreaks(const QString &text)
{
    // A line break would split the entry into further lines and could add a stray key or section.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("A competition file cannot hold a line break: \"%1\"").arg(text));
}

// An existing key's line is replaced in place, a missing key is added at the end of its section, a missing
// section at the end.
void setEntry(TextLines &text, const QString &section, const QString &key, const QString &value)
{
    // All three parts are checked before any edit, so a refused value leaves the text untouched.
    for (const QString &part : {section, key, value})
        refuseLineBreaks(part);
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
        // Trace: with [database] at 0, server=a at 1, a blank at 2 and [other] at 3, end is 3 and
        // at steps back to 2. The new key lands at 2 and the blank moves to 3.
        while (at - 1 > range.header && text.lines[at - 1].trimmed().isEmpty())
            --at;
        text.lines.insert(at, entry);
    }
}

const QString FileWhat = QStringLiteral("the competition file");

TextLines withLocation(const QString &fileName, const CompetitionLocation &location)
{
    TextLines text = readExisting(fileName);
    setEntry(text, Section, ServerKey, location.server);
    setEntry(text, Section, BaseKey, location.base);
    // Keys missing from the file are appended in this order: server, base, competition.
    setEntry(text, Section, CompetitionKey, location.competition);
    return text;
}

} // namespace

QString ReadProfileString(const QString &fileName, const QString &section, const QString &key,
                          const QString &defaultValue)
{
    const TextLines text = readExisting(fileName);
    const SectionRange range = findSection(text, section);
    if (range.header < 0)
        return defaultValue;
    const qsizetype line = findKey(text, range, key);
    if (line < 0)
        return defaultValue;
    const QString decoded = text.text(line);
    // The value is everything after the first '=', so "base = 'a=b'" gives a=b.
    return unquoted(decoded.mid(decoded.indexOf(QLatin1Char('=')) + 1).trimmed());
}

void WriteProfileString(const QString &fileName, const QString &section, const QString &key,
                        const QString &value)
{
    TextLines text = readExisting(fileName);
    setEntry(text, section, key, value);
    // Each call reads and rewrites the whole file, keeping all other lines.
    FileReplacement(fileName, text.toBytes(), FileWhat).commit();
}

CompetitionLocation ReadCompetitionFile(const QString &fileName)
{
    CompetitionLocation location;
    // Each of the three reads opens and parses the file anew.
    location.server = ReadProfileString(fileName, Section, ServerKey);
    location.base = ReadProfileString(fileName, Section, BaseKey);
    location.competition = ReadProfileString(fileName, Section, CompetitionKey);
    return location;
}

QString CompetitionFileProblem(const QString &fileName, const CompetitionLocation &location)
{
    QStringList missing;
    for (const auto &[key, value] : {std::pair{ServerKey, location.server}, std::pair{BaseKey, location.base},
                                     std::pair{CompetitionKey, location.competition}})
        if (value.isEmpty()) missing << key;
    if (missing.isEmpty()) return {};
    // A missing file is reported in place of the list of missing keys.
    if (!QFile::exists(fileName))
        return QStringLiteral("The competition file \"%1\" does not exist.").arg(fileName);
    // Example: missing base and competition gives "the keys base and competition"; all three give
    // "the keys server, base and competition".
    const QString keys = missing.size() == 1
                             ? QStringLiteral("the key ") + missing.first()
                             : QStringLiteral("the keys ") +
                                   QStringList(missing.mid(0, missing.size() - 1)).join(", ") +
                                   QStringLiteral(" and ") + missing.last();
    return QStringLiteral(
               "\"%1\" is not a competition file: it lacks %2 of section [%3], which say where the "
               "competition's databases are.")
        .arg(fileName, keys, Section);
}

CompetitionFileWriter::CompetitionFileWriter(const QString &fileName, const CompetitionLocation &location)
    : m_replacement(
          std::make_unique<FileReplacement>(fileName, withLocation(fileName, location).toBytes(), FileWhat))
{
}

CompetitionFileWriter::~CompetitionFileWriter() = default;

void CompetitionFileWriter::commit()
{
    m_replacement->commit();
}

void WriteCompetitionFile(const QString &fileName, const CompetitionLocation &location)
{
    // The temporary writer commits and is then destroyed within the same statement.
    CompetitionFileWriter(fileName, location).commit();
}
