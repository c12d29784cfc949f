/*
 * Provides the helpers the data-module tests share. A side connection runs each statement in its
 * own transaction and commits it. A held change keeps its statement's transaction open until
 * release, commit or destruction. The fixture seeds the competition file through the side
 * connection before opening it with the data module. While it lives it is the global data module,
 * and it clears that pointer before disconnecting both databases. sampleCompetition gives the seed
 * statements, and names gives archers' names in list order.
 */
#include "CompetitionFixture.h"

#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "ZintString.h"

SideConnection::SideConnection(const TestDatabase &file)
{
    m_database.setDatabaseName(file.connectionName());
    m_database.setUserName(TallyxSettings::databaseUser());
    m_database.setPassword(TallyxSettings::databasePassword());
}

void SideConnection::run(const QString &sql)
{
    // The transaction is local to the call: if execQuery throws, the commit below is never
    // reached.
    db::Transaction transaction(&m_database);
    db::SqlStatement statement;
    statement.setDatabase(&m_database);
    statement.setTransaction(&transaction);
    statement.setSql({sql});
    statement.execQuery();
    transaction.commit();
}

HeldChange::HeldChange(const TestDatabase &file, const QString &sql) : HeldChange(file.connectionName(), sql)
{
}

HeldChange::HeldChange(const QString &databaseName, const QString &sql)
{
    m_database.setDatabaseName(databaseName);
    m_database.setUserName(TallyxSettings::databaseUser());
    m_database.setPassword(TallyxSettings::databasePassword());
    // The statement runs on the member transaction, which nothing here commits. Its locks
    // therefore outlast the constructor until release, commit or the destructor ends it.
    db::SqlStatement statement;
    statement.setDatabase(&m_database);
    statement.setTransaction(&m_transaction);
    statement.setSql({sql});
    statement.execQuery();
}

void HeldChange::release()
{
    // Only an active transaction is ended, so the destructor's release does nothing after an
    // explicit commit or release.
    if (m_transaction.active()) m_transaction.rollback();
}

void HeldChange::commit()
{
    if (m_transaction.active()) m_transaction.commit();
}

QVariantList SideConnection::row(const QString &sql)
{
    db::Transaction transaction(&m_database);
    db::Query query;
    query.setDatabase(&m_database);
    query.setTransaction(&transaction);
    query.setSqlDialect(3);
    query.setSql({sql});
    query.open();
    QVariantList values;
    // Takes every column of the row the query stands on after open, in column order.
    for (int i = 0; i < query.fieldCount(); ++i)
        values << query.field(i).value();
    // Commits even though the query only read, ending the read transaction before the values are
    // returned.
    transaction.commit();
    return values;
}

CompetitionFixture::CompetitionFixture(const QStringList &seed, const QString &server)
{
    // Seeding comes before the data module opens, and each statement is committed on its own, so
    // the module's first queries see every seeded row.
    for (const QString &sql : seed)
        side.run(sql);
    // An empty server means this computer's name.
    contest.Server = server.isEmpty() ? LocalComputerName() : server;
    contest.CompetitionFile = competitionFile.path();
    contest.BaseFile = baseFile.path();
    dm.SetContest(&contest);
    // The global data module pointer is set here; the destructor resets it to null before it
    // disconnects.
    dmTallyx = &dm;
    dm.OpenCompetition();
}

CompetitionFixture::~CompetitionFixture()
{
    dmTallyx = nullptr;
    dm.IBDBCompetition.disconnect();
    dm.IBDBBaseClasses.disconnect();
}

QStringList names(const TArcherList &list)
{
    QStringList result;
    for (const TArcher *archer : list)
        result << archer->Name;
    return result;
}

QStringList sampleCompetition()
{
    return {
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Denmark')",
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (2, 'Sweden')",
        "insert into AGECLASS values (1, 'Senior')",
        "insert into SHOOTINGCLASSES values (1, 'Recurve Men')",
        "insert into BOWTYPES values (1, 'Recurve')",
        "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, SEX, USERDEF1, BOWTYPE, AGECLASSNO, SHOOTINGCLASS, "
        "ENABLETEAM, ENABLEFINALS, LANENO, LANELETTER) values (10, 1, 'Anna', '2B', 'F', 'u1', 1, 1, 1, 'T', 'y', 2, 'B')",
        "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, SEX, BOWTYPE, AGECLASSNO, SHOOTINGCLASS, ENABLETEAM, "
        "ENABLEFINALS, LANENO, LANELETTER) values (11, 2, 'Bo', '1A', 'M', 1, 1, 1, 'F', 'F', 1, 'A')",
        "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, BOWTYPE) values (12, 1, 'Carl', 99)",
        "insert into POINTS values (10, 2, 1, 7, 'F', 'F')",
        "insert into POINTS values (10, 1, 2, 8, 'F', 'F')",
        "insert into POINTS values (10, 1, 1, 9, 'F', 'F')",
    };
}
