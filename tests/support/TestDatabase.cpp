/*
 * Copies the template database to a new file with a UUID name in the folder that TALLYX_TEST_DBDIR
 * names, and deletes it in the destructor. aim() points a db::Database at that file with the
 * settings' user and password.
 */
#include "TestDatabase.h"

#include "Database.h"
#include "TallyxSettings.h"

#include <QFile>
#include <QUuid>
#include <stdexcept>

QString TestDatabase::folder()
{
    const QString dir = qEnvironmentVariable("TALLYX_TEST_DBDIR");
    // There is no fallback folder: without the variable every path would be wrong, so this throws.
    if (dir.isEmpty())
        throw std::runtime_error("TALLYX_TEST_DBDIR is not set: run the tests with scripts/test.sh");
    return dir;
}

QString TestDatabase::templatePath() { return QStringLiteral(TALLYX_TEMPLATE_PATH); }

QString TestDatabase::freshPath(const QString &suffix)
{
    // Id128 gives 32 hex digits with no braces or dashes, for example "<folder>/<32 hex
    // digits>.fdb".
    return folder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128) + suffix;
}

TestDatabase::TestDatabase() : m_path(freshPath())
{
    if (!QFile::copy(templatePath(), m_path))
        throw std::runtime_error("cannot copy the template database to " + m_path.toStdString());
    // Read and write for the owner and the group, nothing for others.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

TestDatabase::~TestDatabase() { QFile::remove(m_path); }

QString TestDatabase::connectionName() const { return QStringLiteral("localhost:") + m_path; }

void TestDatabase::aim(db::Database &database) const
{
    database.setDatabaseName(connectionName());
    database.setUserName(TallyxSettings::databaseUser());
    database.setPassword(TallyxSettings::databasePassword());
}
