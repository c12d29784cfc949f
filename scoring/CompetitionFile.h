#pragma once
// The competition file (.tx1): INI text naming where a competition's data lives, section "database" with
// the keys "server", "base" and "competition". Read and written through profile functions that behave like
// the Windows ones: one key per write, an existing key replaced in place, everything else left as it was.
//
// Files are UTF-8; a line that is not valid UTF-8 is read as Latin-1 (files from older installations) and
// written back byte for byte unless it is the line being replaced.

#include <QString>

#include <memory>

class FileReplacement;

// The value of `key` in `section` (both matched without regard to case), trimmed, with one pair of enclosing
// quotes removed; `defaultValue` when the file, section or key is missing. Throws Exception when the file
// exists but cannot be read.
QString ReadProfileString(const QString &fileName, const QString &section, const QString &key,
                          const QString &defaultValue = {});

// Sets `key` in `section` to `value`: an existing key's line is replaced in place, a missing key is added at
// the end of its section, a missing section at the end of the file, a missing file is created. The file is
// replaced as a whole (a temporary file renamed over it), so a failed write leaves it as it was. Throws
// Exception when it cannot be written, or when a name or the value holds a line break.
void WriteProfileString(const QString &fileName, const QString &section, const QString &key,
                        const QString &value);

// Where a competition's data lives, as its competition file names it.
struct CompetitionLocation
{
    QString server;      // the computer whose database server holds both databases
    QString base;        // the template database's path, as that server sees it
    QString competition; // the competition database's path, as that server sees it
};

// Reads server, base and competition, in this order; empty values for whatever is missing.
CompetitionLocation ReadCompetitionFile(const QString &fileName);
// For a file that cannot name a competition (missing, empty, not a competition file), a line for the user
// saying so and which keys it lacks; empty when all three keys have values.
QString CompetitionFileProblem(const QString &fileName, const CompetitionLocation &location);
// Sets server, base and competition, in this order, keeping the file's other content. The new text is written
// beside the file when constructed (so a folder or file that cannot be written fails then) and replaces the
// file as a whole only on commit(); without commit() the file stays as it was.
class CompetitionFileWriter
{
public:
    CompetitionFileWriter(const QString &fileName, const CompetitionLocation &location);
    ~CompetitionFileWriter();
    void commit();

private:
    std::unique_ptr<FileReplacement> m_replacement;
};

// A CompetitionFileWriter committed at once.
void WriteCompetitionFile(const QString &fileName, const CompetitionLocation &location);
