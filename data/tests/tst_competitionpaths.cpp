// Creating a competition over one that is in use, under a path with letters beyond ASCII, and a creation that
// fails after the copy.
#include "CompetitionFixture.h"
#include "TallyxSettings.h"
#include "ZintString.h"

#include <QDir>
#include <QtTest>

namespace {

TContest newContest(const QString &base, const QString &path, const QString &name)
{
    TContest contest;
    contest.Name = name;
    contest.Place = QString::fromUtf8("Århus");
    contest.ContestType = "Greenrange";
    contest.Server = LocalComputerName();
    contest.BaseFile = base;
    contest.CompetitionFile = path;
    return contest;
}

QString competitionName(db::Database &connection)
{
    db::Transaction reader(&connection);
    db::Query query;
    query.setDatabase(&connection);
    query.setTransaction(&reader);
    query.setSql({"select NAME from COMPETITION"});
    query.open();
    const QString name = query.field(0).asString();
    reader.commit();
    return name;
}

} // namespace

class TestCompetitionPaths : public QObject
{
    Q_OBJECT
private slots:
    void creationRefusesADatabaseInUse()
    {
        TestDatabase base;
        const QString path = TestDatabase::freshPath();
        TContest first = newContest(base.path(), path, "First");
        TdmTallyx dm;
        dm.SetContest(&first);
        dm.CreateCompetitionDatabase();

        // A scorer's connection stays open on it.
        db::Database scorer;
        scorer.setDatabaseName("localhost:" + path);
        scorer.setUserName(TallyxSettings::databaseUser());
        scorer.setPassword(TallyxSettings::databasePassword());
        scorer.connect();
        TContest second = newContest(base.path(), path, "Second");
        dm.SetContest(&second);
        try {
            dm.CreateCompetitionDatabase();
            QFAIL("a database in use was replaced");
        } catch (const ECompetitionInUseError &e) {
            QVERIFY2(e.message().contains(path) && e.message().contains("in use"), qPrintable(e.message()));
        }
        QVERIFY(!dm.IBDBCompetition.connected());
        QCOMPARE(competitionName(scorer), QString("First"));

        // Once nobody uses it, it is replaced as before.
        scorer.disconnect();
        dm.CreateCompetitionDatabase();
        scorer.connect();
        QCOMPARE(competitionName(scorer), QString("Second"));
        scorer.disconnect();
        QFile::remove(path);
    }

    // A folder and file named with æ, ø, å: created, opened, closed and opened again.
    void pathBeyondAscii()
    {
        TestDatabase base;
        const QString folder = TestDatabase::folder() + QString::fromUtf8("/Århus Ølstykke ") +
                               QFileInfo(TestDatabase::freshPath()).baseName();
        QVERIFY(QDir().mkdir(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ExeGroup);
        const QString path = folder + QString::fromUtf8("/Århus Ølstykke.fdb");
        TContest contest = newContest(base.path(), path, QString::fromUtf8("Sjælland Åben"));
        TdmTallyx dm;
        dm.ComputerName = [] { return QString("elsewhere"); }; // a failure raises instead of showing a dialog
        dm.SetContest(&contest);
        dm.CreateCompetitionDatabase();
        QVERIFY(QFileInfo::exists(path));
        for (int opening = 0; opening < 2; ++opening) {
            TContest opened = newContest(base.path(), path, {});
            dm.SetContest(&opened);
            dm.OpenCompetition();
            QCOMPARE(opened.Name, QString::fromUtf8("Sjælland Åben"));
            QCOMPARE(opened.Place, QString::fromUtf8("Århus"));
            dm.IBDBCompetition.disconnect();
            dm.IBDBBaseClasses.disconnect();
        }
        QVERIFY(QDir(folder).removeRecursively());
    }

    // The copy is made but is no database the server can open: nothing stays at the path.
    void failedCreationRemovesItsCopy()
    {
        const QString notADatabase = TestDatabase::freshPath(".txt");
        QFile text(notADatabase);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a database") > 0);
        text.close();
        const QString path = TestDatabase::freshPath();
        TContest contest = newContest(notADatabase, path, "Broken");
        contest.Server = "localhost";
        TdmTallyx dm;
        dm.ComputerName = [] { return QString("elsewhere"); }; // no connection-error dialog
        dm.SetContest(&contest);
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, dm.CreateCompetitionDatabase());
        QVERIFY(!QFileInfo::exists(path));
        QFile::remove(notADatabase);
    }
};

QTEST_MAIN(TestCompetitionPaths)
#include "tst_competitionpaths.moc"
