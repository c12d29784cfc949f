/*
 * Gives tests throwaway competition databases: a uniquely named folder under the test database
 * folder, copies of the template database, and helpers that run or read SQL, each over a new
 * connection. makeCompetition puts these together: it copies the template, names the competition,
 * adds one country and numbered archers, then writes the competition file that points at both
 * databases.
 */
#include "ScoringFixture.h"

#include "CompetitionFile.h"
#include "Database.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "Transaction.h"
#include "ZintString.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <stdexcept>
#include <sys/stat.h>

namespace {

void copyTemplate(const QString &target)
{
    // QFile::copy fails when the target already exists, so each target path must be new.
    if (!QFile::copy(TestDatabase::templatePath(), target))
        throw std::runtime_error("cannot copy the template database to " + target.toStdString());
    // The group bits let the server, which shares the folder's group, open and write the copy.
    QFile::setPermissions(target,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

void connect(db::Database &database, const QString &path)
{
    // Always through the local server, addressed by file path.
    database.setDatabaseName(QStringLiteral("localhost:") + path);
    database.setUserName(TallyxSettings::databaseUser());
    database.setPassword(TallyxSettings::databasePassword());
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

SharedFolder::SharedFolder()
    : m_path(TestDatabase::folder() + QStringLiteral("/dir-") + QUuid::createUuid().toString(QUuid::Id128))
{
    // The shared folder's group (the server's) passes on to this one and, through the setgid bit kept here,
    // to the files made in it.
    if (!QDir().mkpath(m_path) || ::chmod(QFile::encodeName(m_path).constData(), 02770) != 0)
        throw std::runtime_error("cannot make " + m_path.toStdString());
}

SharedFolder::~SharedFolder()
{
    QDir(m_path).removeRecursively();
}

TemplateFolder::TemplateFolder()
{
    copyTemplate(templatePath());
}

void runSql(const QString &databasePath, const QStringList &statements)
{
    db::Database database;
    connect(database, databasePath);
    // Each statement runs and commits in its own transaction. A later statement therefore sees the
    // earlier ones' rows, and a statement that throws leaves the earlier ones committed.
    for (const QString &sql : statements) {
        db::Transaction transaction(&database);
        db::SqlStatement statement;
        statement.setDatabase(&database);
        statement.setTransaction(&transaction);
        statement.setSql({sql});
        statement.execQuery();
        transaction.commit();
    }
}

QVariant sqlValue(const QString &databasePath, const QString &select)
{
    db::Database database;
    connect(database, databasePath);
    db::Transaction transaction(&database);
    db::Query query;
    query.setDatabase(&database);
    query.setTransaction(&transaction);
    query.setSql({select});
    query.open();
    // An empty result gives a null QVariant instead of an error.
    const QVariant value = query.isEmpty() ? QVariant() : query.field(0).value();
    transaction.commit();
    return value;
}

CompetitionOnDisk makeCompetition(const SharedFolder &folder, const TemplateFolder &base, const QString &name,
                                  const QString &contestType, int archers)
{
    // Both files are named after the competition; for example, Range gives Range.tx1 and Range.fdb
    // in the folder.
    CompetitionOnDisk competition{folder.file(name + QStringLiteral(".tx1")),
                                  folder.file(name + QStringLiteral(".fdb"))};
    copyTemplate(competition.database);
    QStringList sql{
        QStringLiteral("update COMPETITION set NAME = %1, PLACE = 'Odense', CONTESTTYPE = %2")
            .arg(quoted(name), quoted(contestType)),
        QStringLiteral(
            "insert into COUNTRY (COUNTRYNUMBER, NAME) values (GEN_ID(GEN_COUNTRY_ID, 1), 'Denmark')")};
    // Archer n gets the next generator ID, country 1, lane 'nA', lane number n and letter A. With
    // archers 0, none are added.
    for (int id = 1; id <= archers; ++id)
        sql << QStringLiteral("insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, LANENO, LANELETTER) "
                              "values (GEN_ID(GEN_ARCHER_ID, 1), 1, 'Archer %1', '%1A', %1, 'A')")
                   .arg(id);
    runSql(competition.database, sql);
    // Written only after the database holds its rows.
    WriteCompetitionFile(competition.fileName,
                         {LocalComputerName(), base.templatePath(), competition.database});
    return competition;
}
