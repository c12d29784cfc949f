// The data module after failures: cut connections, refused rows, rebuilds that fail; and what reading many
// archers leaves on the server.
#include "CompetitionFixture.h"
#include "ConnectionCut.h"
#include "MessageCapture.h"
#include "TestArrows.h"
#include "TestEnd.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// The statements the server holds prepared for the connection.
int preparedStatements(SideConnection &side, qint64 attachment)
{
    return side.value(QString("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = %1").arg(attachment))
        .toInt();
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT
private slots:
    // The change in the cut transaction is lost and one error comes within seconds. The datasets stay open
    // with the rows they showed, and the archer list as it was, until their next use reads them over a new
    // connection.
    void cutConnectionAtCommitKeepsTheRowsUntilTheNextUse()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        QVERIFY(dm.IBQryArcher.locate("ARCHERID", 11));
        dm.IBQryArcher.edit();
        dm.IBQryArcher.fieldByName("NAME").setAsString("Lost");
        dm.IBQryArcher.post();
        cutConnection(dm.IBDBCompetition);

        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(db::ConnectionError, dm.EndCompetitionTransaction(true));
        QVERIFY(clock.elapsed() < 5000);
        for (db::Query *q : {&dm.IBQryCompetition, &dm.IBQryCountry, &dm.IBQryArcher, &dm.IBQryPoints,
                             &dm.IBQryResultListsTeam})
            QVERIFY2(q->active(), qPrintable(q->objectName()));
        QCOMPARE(names(*dm.ArcherList), (QStringList{"Anna", "Bo", "Carl"}));
        QCOMPARE(dm.IBQryArcher.viewValue(dm.IBQryArcher.currentRow(), dm.IBQryArcher.fieldIndex("NAME")).toString(),
                 QString("Lost"));
        QVERIFY(!dm.IBDBCompetition.connected());

        QVERIFY(dm.IBQryArcher.locate("ARCHERID", 11));
        QVERIFY(dm.IBDBCompetition.connected());
        QCOMPARE(dm.IBQryArcher.fieldByName("NAME").asString(), QString("Bo"));
        // The next ending works on the new connection.
        dm.IBQryArcher.edit();
        dm.IBQryArcher.fieldByName("NAME").setAsString("Bodil");
        dm.IBQryArcher.post();
        dm.EndCompetitionTransaction(true);
        QCOMPARE(f.side.value("select NAME from ARCHER where ARCHERID = 11").toString(), QString("Bodil"));
    }

    // The administration's changes (journaled in the competition transaction) after a commit whose answer was
    // lost ("answer") or a cut before it ("cut"): what landed is done, another user's later change of the
    // same name stays without a word; a new archer whose key another user took meanwhile is named as typed,
    // and the change of another archer still made. The next ending stores the rest.
    void journaledArchersAfterALostCommit_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("landed, one name changed later by another user")
            << "answer"
            << "update ARCHER set NAME = 'Later' where ARCHERID = 11"
            << "" << QStringList{"10 Anna-2", "11 Later", "12 Carl", "13 New"};
        QTest::newRow("landed") << "answer" << "" << ""
                                << QStringList{"10 Anna-2", "11 Bo-2", "12 Carl", "13 New"};
        QTest::newRow("not landed, the new archer's key taken by another user")
            << "cut"
            << "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME) values (13, 2, 'Theirs')"
            << "ARCHER with ARCHERID 13 (NAME \"New\", LANE \"3A\"): another user stored a row with this key "
               "meanwhile (NAME \"Theirs\"), which was kept; the row typed here was not stored."
            << QStringList{"10 Anna-2", "11 Bo-2", "12 Carl", "13 Theirs"};
    }
    void journaledArchersAfterALostCommit()
    {
        QFETCH(QString, loss);
        QFETCH(QString, other);
        QFETCH(QString, named);
        QFETCH(QStringList, stored);
        CompetitionFixture f(sampleCompetition());
        f.side.run("set generator GEN_ARCHER_ID to 12");
        TdmTallyx &dm = f.dm;
        dm.IBTransCompetition.setJournaling(true);
        for (const auto &[id, name] : {std::pair{10, "Anna-2"}, std::pair{11, "Bo-2"}}) {
            QVERIFY(dm.IBQryArcher.locate("ARCHERID", id));
            dm.IBQryArcher.edit();
            dm.IBQryArcher.fieldByName("NAME").setAsString(name);
            dm.IBQryArcher.post();
        }
        dm.IBQryArcher.append();
        QCOMPARE(dm.IBQryArcher.fieldByName("ARCHERID").asInteger(), 13);
        dm.IBQryArcher.fieldByName("NAME").setAsString("New");
        dm.IBQryArcher.fieldByName("LANE").setAsString("3A");
        dm.IBQryArcher.post();
        // The other user's work comes before the next ending makes the changes again.
        auto meanwhile = [&] {
            if (!other.isEmpty()) f.side.run(other);
        };
        QString error;
        try {
            if (loss == "cut") {
                cutConnection(dm.IBDBCompetition);
                meanwhile();
                dm.EndCompetitionTransaction(true);
            } else {
                CommitAnswerLost lost(dm.IBTransCompetition, meanwhile);
                dm.EndCompetitionTransaction(true);
            }
            QFAIL("the loss went unnoticed");
        } catch (const db::ConnectionError &) {
            // The next ending makes the changes again and names what it left out.
        }
        try {
            dm.EndCompetitionTransaction(true);
        } catch (const db::DatabaseError &e) {
            error = e.message();
        }
        QVERIFY2(named.isEmpty() ? error.isEmpty() : error.contains(named), qPrintable(error));
        if (!error.isEmpty()) dm.EndCompetitionTransaction(true);
        dm.IBTransCompetition.setJournaling(false);
        QStringList archers;
        for (int id = 10; id <= 13; ++id) {
            const QString sql = QString("select NAME from ARCHER where ARCHERID = %1").arg(id);
            archers << QString("%1 %2").arg(id).arg(f.side.value(sql).toString());
        }
        QCOMPARE(archers, stored);
        if (stored.last() == "13 New")
            QCOMPARE(f.side.row("select LANE, LANENO, LANELETTER, ENABLETEAM from ARCHER "
                                "where ARCHERID = 13"),
                     (QVariantList{"3A", 3, "A", "T"})); // as the data module derived them
    }

    // A competition and a template made before commits were marked lack the table of marks: opening makes it
    // in both, so that the class setup's changes of the template are marked too. A landed commit of a new
    // bow type whose answer was lost is not made again over another user's deletion of it.
    void openingMakesTheTableOfMarksInBothDatabases()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        dm.IBDBCompetition.disconnect();
        dm.IBDBBaseClasses.disconnect();
        SideConnection base(f.baseFile);
        for (SideConnection *side : {&f.side, &base})
            side->run("drop table COMMITMARK");
        dm.OpenCompetition();
        const QString marks = "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'COMMITMARK'";
        QCOMPARE(f.side.value(marks).toInt(), 1);
        QCOMPARE(base.value(marks).toInt(), 1);

        dm.IBTransBaseClasses.setJournaling(true);
        dm.IBQryBaseBowType.append();
        dm.IBQryBaseBowType.fieldByName("DESCRIPTION").setAsString("Flatbow");
        dm.IBQryBaseBowType.post();
        {
            CommitAnswerLost lost(dm.IBTransBaseClasses, [&] {
                base.run("delete from BASEBOWTYPES where DESCRIPTION = 'Flatbow'");
            });
            QVERIFY_THROWS_EXCEPTION(db::ConnectionError, dm.EndBaseClassesTransaction(true));
            QVERIFY(lost.happened());
        }
        dm.EndBaseClassesTransaction(true);
        dm.IBTransBaseClasses.setJournaling(false);
        QCOMPARE(base.value("select count(*) from BASEBOWTYPES where DESCRIPTION = 'Flatbow'").toInt(), 0);
    }

    // Both connections cut while idle: the first use reports it (and closes the competition), opening the
    // competition again in the same run works.
    void reopenAfterBothConnectionsWereCut()
    {
        CompetitionFixture f(sampleCompetition());
        cutConnection(f.dm.IBDBCompetition);
        cutConnection(f.dm.IBDBBaseClasses);
        QVERIFY_THROWS_EXCEPTION(db::ConnectionError, f.dm.OpenCompetition());
        QVERIFY(!f.dm.IBDBCompetition.connected() && !f.dm.IBDBBaseClasses.connected());
        f.dm.OpenCompetition();
        QVERIFY(f.dm.IBDBCompetition.connected() && f.dm.IBDBBaseClasses.connected());
        QVERIFY(f.dm.IBQryBaseBowType.active());
        QCOMPARE(names(*f.dm.ArcherList), (QStringList{"Anna", "Bo", "Carl"}));
        QCOMPARE(f.contest.Name, f.side.value("select NAME from COMPETITION").toString());
    }

    // Cut between two arrows of a save: the save ends with an error within seconds, arrows committed before
    // it stay, and the next save stores over a new connection.
    void cutConnectionDuringSaveRecovers()
    {
        CompetitionFixture f(sampleCompetition());
        auto anna = std::make_unique<TArcher>();
        anna->dataset = &f.dm.IBQryArcher;
        anna->pointsDataset = &f.dm.IBQryPoints;
        anna->ReadArcherInDatabase(10, true, &f.dm);
        anna->Results.add(arrow(3, 1, 1));
        anna->Results.add(arrow(3, 2, 2));
        int posts = 0;
        f.dm.IBQryPoints.beforePost = [&](db::DataSet &) {
            if (++posts == 2)
                cutConnection(f.dm.IBDBCompetition);
        };
        MessageCapture messages;
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(std::exception, anna->savePoints());
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(messages.texts().size() <= 1);
        const int stored = f.side.value("select count(*) from POINTS where ARCHERID = 10").toInt();
        QCOMPARE(stored, 3);

        f.dm.IBQryPoints.beforePost = nullptr;
        anna->savePoints();
        QCOMPARE(f.side.value("select count(*) from POINTS where ARCHERID = 10").toInt(), 5);
        QCOMPARE(f.side.value("select POINT from POINTS where ARCHERID = 10 and ROUNDNO = 3 and ARROWNO = 2").toInt(), 2);
    }

    // A connection lost while an archer is read stays a lost connection (the window tells it as such, once),
    // naming its server; the next read connects again.
    void connectionLostWhileAnArcherIsRead()
    {
        CompetitionFixture f(sampleCompetition());
        TArcher anna;
        anna.dataset = &f.dm.IBQryArcher;
        anna.pointsDataset = &f.dm.IBQryPoints;
        anna.ReadArcherInDatabase(10, false, &f.dm);
        cutConnection(f.dm.IBDBCompetition);
        try {
            anna.ReadArcherInDatabase(10, true, &f.dm); // his arrows meet the cut
            QFAIL("the archer was read over a cut connection");
        } catch (const db::ConnectionError &error) {
            QVERIFY2(error.happened().contains("was lost"), qPrintable(error.message()));
        }
        anna.ReadArcherInDatabase(10, true, &f.dm);
        QCOMPARE(anna.Name, QString("Anna"));
        QCOMPARE(anna.Results.count(), 3);
    }

    // A lane the column cannot hold: the row is cancelled before the error goes on, so the next archer's
    // save is his own.
    void refusedLaneIsCancelled()
    {
        CompetitionFixture f(sampleCompetition());
        TArcher *anna = f.dm.ArcherList->FindByID(10);
        TArcher *bo = f.dm.ArcherList->FindByID(11);
        anna->Lane = "123456789012";
        try {
            anna->SaveLaneToDatabase();
            QFAIL("a lane of 12 characters was stored");
        } catch (const EArcherDBError &e) {
            QVERIFY2(e.message().contains("LANE"), qPrintable(e.message()));
        }
        QCOMPARE(f.dm.IBQryArcher.state(), db::DataSetState::Browse);
        bo->Lane = "7C";
        bo->SaveLaneToDatabase();
        f.dm.EndCompetitionTransaction(true);
        QCOMPARE(f.side.row("select LANE, LANENO, LANELETTER from ARCHER where ARCHERID = 11"),
                 (QVariantList{"7C", 7, "C"}));
        QCOMPARE(f.side.value("select LANE from ARCHER where ARCHERID = 10").toString(), QString("2B"));
    }

    void failedRebuildKeepsTheList()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        const TArcher *first = dm.ArcherList->first();
        QVERIFY(dm.IBQryArcher.locate("ARCHERID", 12));
        dm.IBQryArcher.edit();
        dm.IBQryArcher.fieldByName("LANE").setAsString("123456789012");
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, dm.RebuildArcherList());
        QCOMPARE(names(*dm.ArcherList), (QStringList{"Anna", "Bo", "Carl"}));
        QCOMPARE(dm.ArcherList->first(), first);
        dm.IBQryArcher.cancel();
        dm.RebuildArcherList();
        QCOMPARE(names(*dm.ArcherList), (QStringList{"Anna", "Bo", "Carl"}));
    }

    // Reading every archer with his arrows (the printouts' way), and statements whose texts carry a number,
    // leave a bounded number of prepared statements on the server.
    void readingManyArchersLeavesFewStatements()
    {
        QStringList seed = sampleCompetition();
        for (int id = 100; id < 300; ++id)
            seed << QString("insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME) values (%1, 1, 'A%1')").arg(id)
                 << QString("insert into POINTS values (%1, 1, 1, 5, 'F', 'F')").arg(id);
        CompetitionFixture f(seed);
        const qint64 attachment = attachmentId(f.dm.IBDBCompetition);
        const int before = preparedStatements(f.side, attachment);
        for (TArcher *archer : *f.dm.ArcherList) {
            archer->pointsDataset = &f.dm.IBQryPoints;
            archer->ReadPointsInDatabase();
        }
        for (int number = 1000; number < 1200; ++number)
            f.dm.DeleteCountry(number);
        const int after = preparedStatements(f.side, attachment);
        QCOMPARE(f.dm.ArcherList->count(), 203);
        QCOMPARE(f.dm.ArcherList->FindByID(250)->Results.count(), 1);
        QVERIFY2(after - before <= 70, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    }
};

TALLYX_TEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
