#pragma once
// Reads chosen values of an INI text file line by line, the way an INI reader finds them: sections and keys
// without regard to letter case, the first of each counting, values trimmed and without one pair of enclosing
// quotes. Only the wanted values are kept, a line is never held beyond a bound and no more than a bounded
// start of the file is read, without waiting for more, so a damaged or hostile file (or a device or a pipe in
// its place) costs little time and memory whatever its size.

#include <QLatin1String>
#include <QString>

#include <optional>
#include <vector>

struct TIniKey
{
    QLatin1String section;
    QLatin1String key;
};

// One value per wanted key: empty where the file lacks the key or cannot be read, and where the value is
// longer than `maxLength` characters. Only the first `maxFileBytes` of the file count, and only what it holds
// now: a pipe ends where its writer has got to. The file is taken as Windows-1252 text unless its values read
// as UTF-8.
std::vector<std::optional<QString>> ReadIniValues(const QString &fileName, const std::vector<TIniKey> &keys,
                                                  qsizetype maxLength, qint64 maxFileBytes);
