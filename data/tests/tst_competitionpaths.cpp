// Creating a competition over one that is in use, under a path with letters beyond ASCII, and a creation that
// fails after the copy.
#include "CompetitionFixture.h"
#include "TallyxSettings.h"
#include "TestEnd.h"
#include "ZintString.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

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

// A scorer's connection to the database at `path`, made at its first use.
void aimScorer(db::Database &scorer, const QString &path)
{
    scorer.setDatabaseName("localhost:" + path);
    scorer.setUserName(TallyxSettings::databaseUser());
    scorer.setPassword(TallyxSettings::databasePassword());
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
        aimScorer(scorer, path);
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

    // Creation asks the server whether the database is in use before the copy and again before the copy
    // replaces it: each question alone refuses a scorer that only it can see. The copy's competition row is
    // read between the two, which is when the scorer comes or goes.
    void creationAsksBeforeTheCopyAndBeforeTheReplacing_data()
    {
        QTest::addColumn<bool>("inUseAtStart"); // connected at the start and gone while the copy is filled,
                                                // or connecting while it is filled
        QTest::newRow("in use at the start only") << true;
        QTest::newRow("in use from the filling on") << false;
    }
    void creationAsksBeforeTheCopyAndBeforeTheReplacing()
    {
        QFETCH(bool, inUseAtStart);
        TestDatabase base;
        const QString path = TestDatabase::freshPath();
        TContest first = newContest(base.path(), path, "First");
        TdmTallyx dm;
        dm.SetContest(&first);
        dm.CreateCompetitionDatabase();

        db::Database scorer;
        aimScorer(scorer, path);
        if (inUseAtStart) scorer.connect();
        int filled = 0;
        const auto watch = connect(&dm.IBQryCompetition, &db::DataSet::opened, this, [&] {
            ++filled;
            inUseAtStart ? scorer.disconnect() : scorer.connect();
        });
        TContest second = newContest(base.path(), path, "Second");
        dm.SetContest(&second);
        QString refusal;
        try {
            dm.CreateCompetitionDatabase();
        } catch (const ECompetitionInUseError &e) {
            refusal = e.message();
        }
        disconnect(watch);
        QVERIFY2(refusal.contains(path) && refusal.contains("in use"), qPrintable(refusal));
        // Refused at the start, nothing was copied.
        QCOMPARE(filled, inUseAtStart ? 0 : 1);
        QVERIFY(!dm.IBDBCompetition.connected());
        if (!scorer.connected()) scorer.connect();
        QCOMPARE(competitionName(scorer), QString("First"));
        scorer.disconnect();
        const QString copies = "." + QFileInfo(path).fileName() + ".";
        for (const QString &name : QDir(TestDatabase::folder()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.startsWith(copies), qPrintable(name));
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

    // The copy is made but is no database the server can open: what was at the path stays as it was (a
    // competition there is not replaced), and no copy is left behind.
    void failedCreationLeavesThePathAsItWas_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("nothing there") << false;
        QTest::newRow("a competition there") << true;
    }
    void failedCreationLeavesThePathAsItWas()
    {
        QFETCH(bool, existing);
        const QString notADatabase = TestDatabase::freshPath(".txt");
        QFile text(notADatabase);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a database") > 0);
        text.close();
        const QString path = TestDatabase::freshPath();
        TdmTallyx dm;
        dm.ComputerName = [] { return QString("elsewhere"); }; // no connection-error dialog
        TestDatabase base;
        TContest first = newContest(base.path(), path, "First");
        first.Server = "localhost";
        if (existing) {
            dm.SetContest(&first);
            dm.CreateCompetitionDatabase();
        }
        struct stat before = {};
        if (existing) QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        TContest contest = newContest(notADatabase, path, "Broken");
        contest.Server = "localhost";
        dm.SetContest(&contest);
        QString message;
        try {
            dm.CreateCompetitionDatabase();
            QFAIL("a copy that is no database was used");
        } catch (const db::DatabaseError &e) {
            message = e.message();
        }
        QVERIFY(!dm.IBDBCompetition.connected());
        QCOMPARE(QFileInfo::exists(path), existing);
        if (existing) {
            struct stat after;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
            QCOMPARE(after.st_ino, before.st_ino);
            db::Database reader;
            reader.setDatabaseName("localhost:" + path);
            reader.setUserName(TallyxSettings::databaseUser());
            reader.setPassword(TallyxSettings::databasePassword());
            reader.connect();
            QCOMPARE(competitionName(reader), QString("First"));
            reader.disconnect();
        }
        // The server names the copy's temporary file: the message says which database was being made.
        QVERIFY2(message.startsWith(
                     QString("Cannot make the competition database \"%1\" from the template \"%2\".\r")
                         .arg(path, notADatabase)),
                 qPrintable(message));
        const QString copies = "." + QFileInfo(path).fileName() + ".";
        for (const QString &name : QDir(TestDatabase::folder()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.startsWith(copies), qPrintable(name));
        QFile::remove(path);
        QFile::remove(notADatabase);
    }
};

TALLYX_TEST_MAIN(TestCompetitionPaths)
#include "tst_competitionpaths.moc"
