#pragma once
// Hand-editable text files (the settings file, competition files) read and written line by line. Lines are
// kept as bytes, so a line that is not edited is written back exactly as it was, whatever its encoding.

#include "tallyxdata_export.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

struct TALLYXDATA_EXPORT TextLines
{
    QList<QByteArray> lines; // without their line ends
    QByteArray lineEnd = "\n";

    // A file's bytes; a file that uses CR LF keeps it.
    static TextLines fromBytes(const QByteArray &bytes);
    // Every line followed by the line end.
    QByteArray toBytes() const;
    // The line as text: UTF-8, or Latin-1 when it is not valid UTF-8 (written by an editor set to Latin-1 or
    // by older installations); a byte order mark at its start dropped.
    QString text(qsizetype line) const;
};

// New bytes for a file, written beside it under a temporary name at once, so that everything but the final
// rename fails before commit() and the file is replaced as a whole or not at all. `what` names the file in
// errors ("the settings file"); `permissions`, when given, are the new file's, else an existing file's stay.
class TALLYXDATA_EXPORT FileReplacement
{
public:
    FileReplacement(const QString &fileName, const QByteArray &bytes, const QString &what,
                    std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Puts the new bytes in the file's place; throws Exception naming the file when it cannot.
    void commit();

private:
    [[noreturn]] void fail() const;

    QString m_fileName;
    QString m_what;
    std::unique_ptr<QSaveFile> m_file;
};
