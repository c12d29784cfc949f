#include "TallyxSettings.h"

#include "TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace TallyxSettings {
namespace {

// Our own reading of the INI text, as people edit it by hand: "key = value" takes everything after the first
// "=" (commas, "=", quotes inside and ";" included) less the blanks at its ends. A value in double quotes, as
// we write one with blanks at its ends and as QSettings wrote the file before, is unquoted with its backslash
// escapes. So every value written reads back exactly.

struct Key
{
    const char *section;
    const char *name;
    const char *fallback;
};
const Key User{"database", "user", "SYSDBA"};
const Key Password{"database", "password", "masterkey"};
const Key Holder{"tournament", "holder", ""};

bool isSection(const QString &line, QString *name = nullptr)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']'))) return false;
    if (name) *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    return true;
}

// The key of a "key=value" line and where its value starts.
std::optional<std::pair<QString, qsizetype>> keyOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return std::nullopt;
    return std::make_pair(line.left(equals).trimmed(), equals + 1);
}

QString unquoted(const QString &raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.size() < 2 || !trimmed.startsWith(QLatin1Char('"')) || !trimmed.endsWith(QLatin1Char('"')))
        return trimmed;
    QString value;
    for (qsizetype i = 1; i < trimmed.size() - 1; ++i) {
        QChar c = trimmed.at(i);
        if (c == QLatin1Char('\\') && i + 1 < trimmed.size() - 1) {
            c = trimmed.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
            else if (c == QLatin1Char('t'))
                c = QLatin1Char('\t');
        }
        value += c;
    }
    return value;
}

// The value as a line holds it: as it stands unless reading would change it.
QString quotedIfNeeded(const QString &value)
{
    const bool plain = value == value.trimmed() && !value.startsWith(QLatin1Char('"')) &&
                       !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'));
    if (plain) return value;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            quoted += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            quoted += QStringLiteral("\\r");
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The file's lines as bytes, so that lines nobody edits are written back exactly, whatever their encoding.
TextLines readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return TextLines::fromBytes(file.readAll());
}

void writeLines(const QString &path, const TextLines &lines)
{
    FileReplacement(path, lines.toBytes(), QStringLiteral("the settings file"),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        .commit();
}

std::optional<QString> find(const TextLines &lines, const Key &key, qsizetype *at = nullptr)
{
    QString section;
    for (qsizetype i = 0; i < lines.lines.size(); ++i) {
        const QString line = lines.text(i);
        if (isSection(line, &section)) continue;
        if (section != QLatin1String(key.section)) continue;
        const auto entry = keyOf(line);
        if (!entry || entry->first != QLatin1String(key.name)) continue;
        if (at) *at = i;
        return unquoted(line.mid(entry->second));
    }
    return std::nullopt;
}

TextLines withValue(TextLines lines, const Key &key, const QString &value)
{
    const QByteArray line = (QLatin1String(key.name) + QLatin1Char('=') + quotedIfNeeded(value)).toUtf8();
    qsizetype at = -1;
    if (find(lines, key, &at)) {
        lines.lines[at] = line;
        return lines;
    }
    // At the end of its section, or in a new section at the end of the file.
    QString section;
    qsizetype end = -1;
    for (qsizetype i = 0; i < lines.lines.size(); ++i) {
        if (isSection(lines.text(i), &section))
            continue;
        else if (section == QLatin1String(key.section) && !lines.lines.at(i).trimmed().isEmpty())
            end = i + 1;
    }
    for (qsizetype i = 0; end < 0 && i < lines.lines.size(); ++i)
        if (isSection(lines.text(i), &section) && section == QLatin1String(key.section)) end = i + 1;
    if (end < 0) {
        if (!lines.lines.isEmpty() && !lines.lines.last().trimmed().isEmpty())
            lines.lines.append(QByteArray());
        lines.lines.append('[' + QByteArray(key.section) + ']');
        end = lines.lines.size();
    }
    lines.lines.insert(end, line);
    return lines;
}

// The file exists with the defaults and only its owner may read it.
void ensureFile()
{
    const QString path = filePath();
    if (QFileInfo::exists(path)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    TextLines lines;
    for (const Key *key : {&User, &Password, &Holder})
        lines = withValue(lines, *key, QLatin1String(key->fallback));
    writeLines(path, lines);
}

QString read(const Key &key)
{
    ensureFile();
    return find(readLines(filePath()), key).value_or(QLatin1String(key.fallback));
}

} // namespace

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tallyx/tallyx.conf");
}

QString databaseUser()
{
    return read(User);
}
QString databasePassword()
{
    return read(Password);
}
QString tournamentHolder()
{
    return read(Holder);
}

QString credentialsPlace()
{
    return QStringLiteral("the keys \"%1\" and \"%2\" of section [%3] in the settings file \"%4\"")
        .arg(QLatin1String(User.name), QLatin1String(Password.name), QLatin1String(User.section), filePath());
}

void setTournamentHolder(const QString &name)
{
    ensureFile();
    writeLines(filePath(), withValue(readLines(filePath()), Holder, name));
}

} // namespace TallyxSettings
