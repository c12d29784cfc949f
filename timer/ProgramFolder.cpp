/*
 * Answers the running program's file, or the file a test has set in its place, and the folder
 * holding it; an empty override falls back to the application's own path.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString &programFileOverride()
{
    static QString fileName;
    return fileName;
}
} // namespace

QString ProgramFile()
{
    const QString &fileName = programFileOverride();
    return fileName.isEmpty() ? QCoreApplication::applicationFilePath() : fileName;
}

QString ProgramFolder()
{
    QString folder = QFileInfo(ProgramFile()).absolutePath();
    // A slash is added only where missing, so file names can be appended directly:
    // "/opt/horlan/horlan" gives "/opt/horlan/".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

void SetProgramFile(const QString &fileName)
{
    programFileOverride() = fileName;
}
