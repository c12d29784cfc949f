#pragma once
// What the data-module tests share: a second connection that sees only committed data, and a data module on a
// throwaway competition whose template is a throwaway copy too.

#include "Database.h"
#include "TestDatabase.h"
#include "Transaction.h"
#include "uTallyxData.h"

#include <QVariantList>

// Another user's connection: every statement runs in a transaction of its own and is committed.
class SideConnection
{
public:
    explicit SideConnection(const TestDatabase &file);
    void run(const QString &sql);
    // The first row's values.
    QVariantList row(const QString &sql);
    QVariant value(const QString &sql) { return row(sql).value(0); }

private:
    db::Database m_database;
};

// Another program's change left uncommitted: the rows it changed stay locked until it is released (rolled
// back), at the latest when it goes, or committed.
class HeldChange
{
public:
    HeldChange(const TestDatabase &file, const QString &sql);
    // On the database of that connection name ("localhost:/path").
    HeldChange(const QString &databaseName, const QString &sql);
    ~HeldChange() { release(); }
    void release();
    void commit();

private:
    db::Database m_database;
    db::Transaction m_transaction{&m_database};
};

class CompetitionFixture
{
public:
    // Seeds the competition database with the statements, then opens it through the data module, by this
    // computer's name or by the `server` given ("localhost/41234", a relay).
    explicit CompetitionFixture(const QStringList &seed = {}, const QString &server = {});
    ~CompetitionFixture();

    TestDatabase competitionFile;
    TestDatabase baseFile;
    TContest contest;
    TdmTallyx dm;
    SideConnection side{competitionFile};
};

// The archers' names, in list order.
QStringList names(const TArcherList &list);

// Two countries, one class of each kind, three archers (IDs 10 to 12) and three stored arrows of archer 10.
QStringList sampleCompetition();
