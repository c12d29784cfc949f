/*
 * Reads the host name, and reads values from a version block kept as text in a program file's ELF
 * section, as lines of "path=value" up to the first zero byte. GetVersionInfoString finds the
 * first translation in that block, turns it into a string-table name and looks the key up under
 * that table.
 */
#include "ZintString.h"

#include <QFile>
#include <QStringList>

#include <climits>
#include <cstring>
#include <elf.h>
#include <unistd.h>

QString LocalComputerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer, so the zeroed last byte always ends the name even when it is
    // cut.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

namespace {

// The bytes of the ELF section ".verinfo", or nothing.
QByteArray versionSection(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Elf64_Ehdr header;
    // Only 64-bit files whose section entries have the expected size and whose name-table index
    // lies within the table are read.
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.seek(qint64(header.e_shoff)))
        return {};
    const qint64 tableSize = qint64(sections.size() * sizeof(Elf64_Shdr));
    if (file.read(reinterpret_cast<char *>(sections.data()), tableSize) != tableSize)
        return {};
    const Elf64_Shdr &names = sections[header.e_shstrndx];
    if (!file.seek(qint64(names.sh_offset)))
        return {};
    const QByteArray nameTable = file.read(qint64(names.sh_size));
    for (const Elf64_Shdr &section : sections) {
        // Names starting past the name table are skipped, as are sections that have no bytes in
        // the file.
        if (section.sh_name >= unsigned(nameTable.size()) || section.sh_type == SHT_NOBITS)
            continue;
        if (std::strcmp(nameTable.constData() + section.sh_name, ".verinfo") != 0)
            continue;
        if (!file.seek(qint64(section.sh_offset)))
            return {};
        return file.read(qint64(section.sh_size));
    }
    return {};
}

// The value of one path of the block ("\VarFileInfo\Translation"), or a null text.
QString queryValue(const QByteArray &block, const QString &path)
{
    // Only text before the first zero byte is read, and the first line whose part before its first
    // '=' equals the path gives the rest of that line, so a value may itself contain '='.
    const QStringList lines = QString::fromUtf8(block.left(block.indexOf('\0'))).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals) == path)
            return line.mid(equals + 1);
    }
    return {};
}

} // namespace

QString GetVersionInfoString(const QString &FileName, const QString &Key)
{
    const QByteArray block = versionSection(FileName);
    if (block.isEmpty())
        return {};
    // The first translation names the string table: language then code page, four hex digits each.
    const QStringList translation =
        queryValue(block, QStringLiteral("\\VarFileInfo\\Translation")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (translation.size() < 2)
        return {};
    bool languageOk = false, codePageOk = false;
    const uint language = translation[0].toUInt(&languageOk, 16);
    const uint codePage = translation[1].toUInt(&codePageOk, 16);
    if (!languageOk || !codePageOk)
        return {};
    // Two numbers, "7" and "1b", become "0007001B".
    const QString table =
        QStringLiteral("%1%2").arg(language, 4, 16, QLatin1Char('0')).arg(codePage, 4, 16, QLatin1Char('0')).toUpper();
    return queryValue(block, QStringLiteral("\\StringFileInfo\\%1\\%2").arg(table, Key));
}
