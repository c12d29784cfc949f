/*
 * Prepares test competitions: a new competition is seeded over a separate connection and then
 * opened through a data module, which becomes the global dmTallyx. Also builds quoted insert
 * statements for archers and countries.
 */
#include "OpenCompetition.h"

namespace {

// Wraps text in single quotes and doubles any quote inside, e.g. it's becomes 'it''s'.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

OpenCompetition::OpenCompetition(const QStringList &seed, const QString &server)
    : competition(makeCompetition(folder, base, QStringLiteral("Range"), QStringLiteral("Greenrange"), 0))
{
    // The seed statements are committed before the data module opens, so it sees their rows.
    if (!seed.isEmpty()) runSql(competition.database, seed);
    contest.Server = server;
    contest.BaseFile = base.templatePath();
    contest.CompetitionFile = competition.database;
    dm.SetContest(&contest);
    dmTallyx = &dm;
    dm.OpenCompetition();
}

OpenCompetition::~OpenCompetition()
{
    // Errors while disconnecting are swallowed, because a destructor must not throw.
    try {
        dm.IBDBCompetition.disconnect();
        dm.IBDBBaseClasses.disconnect();
    } catch (...) {
    }
    // Clears the global only if it still points here, so another module that took it over keeps
    // it.
    if (dmTallyx == &dm) dmTallyx = nullptr;
}

QString OpenCompetition::lane(const QString &name) const
{
    return value(QStringLiteral("select LANE from ARCHER where NAME = %1").arg(quoted(name))).toString();
}

QString archerRow(int id, int country, const QString &name, const QString &lane, const QString &userDefined1,
                  const QString &userDefined2)
{
    return QStringLiteral("insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, SEX, USERDEF1, USERDEF2, "
                          "BOWTYPE, AGECLASSNO, SHOOTINGCLASS, ENABLETEAM, ENABLEFINALS) values "
                          "(%1, %2, %3, %4, 'M', %5, %6, 0, 0, 0, 'T', 'T')")
        .arg(id)
        .arg(country)
        .arg(quoted(name), lane.isNull() ? QStringLiteral("null") : quoted(lane), quoted(userDefined1),
             quoted(userDefined2));
}

QString countryRow(int number, const QString &name)
{
    return QStringLiteral("insert into COUNTRY (COUNTRYNUMBER, NAME) values (%1, %2)")
        .arg(number)
        .arg(quoted(name));
}
