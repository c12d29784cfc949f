#include "TallyxSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace TallyxSettings {
namespace {

const QString userKey = QStringLiteral("database/user");
const QString passwordKey = QStringLiteral("database/password");
const QString holderKey = QStringLiteral("tournament/holder");

// The file exists with the defaults and only its owner may read it.
void ensureFile()
{
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(userKey, QStringLiteral("SYSDBA"));
        settings.setValue(passwordKey, QStringLiteral("masterkey"));
        settings.setValue(holderKey, QString());
        settings.sync();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString read(const QString &key, const QString &fallback)
{
    ensureFile();
    return QSettings(filePath(), QSettings::IniFormat).value(key, fallback).toString();
}

} // namespace

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tallyx/tallyx.conf");
}

QString databaseUser() { return read(userKey, QStringLiteral("SYSDBA")); }
QString databasePassword() { return read(passwordKey, QStringLiteral("masterkey")); }
QString tournamentHolder() { return read(holderKey, QString()); }

void setTournamentHolder(const QString &name)
{
    ensureFile();
    {
        QSettings settings(filePath(), QSettings::IniFormat);
        settings.setValue(holderKey, name);
        settings.sync();
    }
    QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace TallyxSettings
