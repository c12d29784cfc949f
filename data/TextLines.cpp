/*
 * Splits file bytes into lines and joins them back, decodes a line as text, and writes new file
 * bytes through QSaveFile, which keeps the old file in place until commit.
 */
#include "TextLines.h"

#include "Exception.h"

#include <QSaveFile>
#include <QStringDecoder>

TextLines TextLines::fromBytes(const QByteArray &bytes)
{
    TextLines text;
    // One CR LF anywhere makes every line be written back with CR LF.
    if (bytes.contains("\r\n")) text.lineEnd = "\r\n";
    text.lines = bytes.split('\n');
    // From "a\nb\n" the split's empty last piece is dropped; empty input yields no lines.
    if (bytes.endsWith('\n') || bytes.isEmpty()) text.lines.removeLast();
    for (QByteArray &line : text.lines)
        if (line.endsWith('\r')) line.chop(1);
    return text;
}

QByteArray TextLines::toBytes() const
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + lineEnd;
    return bytes;
}

QString TextLines::text(qsizetype line) const
{
    QByteArrayView bytes = lines.at(line);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    // Stateless, so a sequence cut off at the line's end counts as an error instead of being held
    // back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
}

FileReplacement::FileReplacement(const QString &fileName, const QByteArray &bytes, const QString &what,
                                 std::optional<QFileDevice::Permissions> permissions)
    : m_fileName(fileName), m_what(what), m_file(std::make_unique<QSaveFile>(fileName))
{
    if (!m_file->open(QIODevice::WriteOnly) || (permissions && !m_file->setPermissions(*permissions)) ||
        m_file->write(bytes) != bytes.size() || !m_file->flush())
        fail();
}

// Defined here, where QSaveFile is complete, so that the unique_ptr can delete it.
FileReplacement::~FileReplacement() = default;

void FileReplacement::commit()
{
    if (!m_file->commit()) fail();
}

void FileReplacement::fail() const
{
    throw Exception(
        QStringLiteral("Cannot write %1 \"%2\": %3").arg(m_what, m_fileName, m_file->errorString()));
}
