#pragma once
// A competition made from the template, seeded with statements and opened through a data module that is the
// run's dmTallyx while the fixture lives.

#include "ScoringFixture.h"
#include "uTallyxData.h"

class OpenCompetition
{
public:
    // Runs `seed` on a new competition (country 1 "Denmark", no archers), then opens it on `server`
    // ("localhost/41234" for a relay).
    explicit OpenCompetition(const QStringList &seed, const QString &server = QStringLiteral("localhost"));
    ~OpenCompetition();

    // The first column of the first row, read through another connection (committed data only).
    QVariant value(const QString &select) const { return sqlValue(competition.database, select); }
    // LANE of the archer called `name`, as committed.
    QString lane(const QString &name) const;

    SharedFolder folder;
    TemplateFolder base;
    CompetitionOnDisk competition;
    TContest contest;
    TdmTallyx dm;
};

// An insert of an archer with every displayed column; the numbers of classes are 0 (none).
QString archerRow(int id, int country, const QString &name, const QString &lane,
                  const QString &userDefined1 = {}, const QString &userDefined2 = {});
// An insert of a country with its number.
QString countryRow(int number, const QString &name);
