#include "CompetitionFixture.h"
#include "MessageCapture.h"
#include "TestArrows.h"
#include "TestEnd.h"

#include <QtTest>

#include <chrono>
#include <thread>

namespace {

// The arrows of one archer as "round/arrow=point" (with X for the cross flag), as another user sees them.
QStringList storedArrows(SideConnection &side, int archer)
{
    QStringList arrows;
    const int count = side.value(QString("select count(*) from POINTS where ARCHERID = %1").arg(archer)).toInt();
    for (int i = 0; i < count; ++i) {
        const QVariantList row =
            side.row(QString("select ROUNDNO, ARROWNO, POINT, \"CROSS\" from POINTS where ARCHERID = %1 "
                             "order by ROUNDNO, ARROWNO offset %2 rows fetch next 1 rows only")
                         .arg(archer)
                         .arg(i));
        arrows << QString("%1/%2=%3%4").arg(row[0].toInt()).arg(row[1].toInt()).arg(row[2].toInt())
                      .arg(row[3].toString() == "T" ? "X" : "");
    }
    return arrows;
}

// An archer of the data module's archer query, with the points query for his arrows.
std::unique_ptr<TArcher> archerOf(TdmTallyx &dm, int id, bool withPoints)
{
    auto archer = std::make_unique<TArcher>();
    archer->dataset = &dm.IBQryArcher;
    archer->pointsDataset = &dm.IBQryPoints;
    archer->ReadArcherInDatabase(id, withPoints, &dm);
    return archer;
}


} // namespace

class TestTallyxData : public QObject
{
    Q_OBJECT
private slots:
    void componentsAreWired()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        for (db::Query *q : {&dm.IBQryCompetition, &dm.IBQryAgeClass, &dm.IBQryShootingClass, &dm.IBQryBowType,
                             &dm.IBQryCountry, &dm.IBQryArcher, &dm.IBQryResultListsIndividual,
                             &dm.IBQryResultListsTeam, &dm.IBQryArcherForResultLists}) {
            QCOMPARE(q->database(), &dm.IBDBCompetition);
            QCOMPARE(q->transaction(), &dm.IBTransCompetition);
        }
        for (db::Query *q : {&dm.IBQryBaseAgeClass, &dm.IBQryBaseShootingClass, &dm.IBQryBaseBowType}) {
            QCOMPARE(q->database(), &dm.IBDBBaseClasses);
            QCOMPARE(q->transaction(), &dm.IBTransBaseClasses);
            QVERIFY(q->active());
        }
        QCOMPARE(dm.IBQryPoints.transaction(), &dm.IBTransPoints);
        QCOMPARE(dm.IBSQLDelete.transaction(), &dm.IBTransCompetition);
        QCOMPARE(dm.IBDBCompetition.defaultTransaction(), &dm.IBTransCompetition);
        QCOMPARE(dm.IBDBBaseClasses.defaultTransaction(), &dm.IBTransBaseClasses);
        QCOMPARE(dm.IBQryPoints.sqlDialect(), 3);
        QCOMPARE(dm.IBQryCountry.sql(), (QStringList{"select * from COUNTRY", "ORDER BY NAME"}));
        QCOMPARE(dm.IBUpdSQLPoints.modifySql,
                 (QStringList{"update POINTS", "set", "  ARCHERID = :ARCHERID,", "  ARROWNO = :ARROWNO,",
                              "  \"CROSS\" = :CROSS,", "  EMPTYSCORE = :EMPTYSCORE,", "  POINT = :POINT,",
                              "  ROUNDNO = :ROUNDNO", "where", "  ARCHERID = :OLD_ARCHERID and",
                              "  ARROWNO = :OLD_ARROWNO and", "  ROUNDNO = :OLD_ROUNDNO"}));
        // The header's modify statement writes every row.
        QCOMPARE(dm.IBUpdSQLCompetition.modifySql.first(), QString("update competition"));
        QVERIFY(!dm.IBUpdSQLCompetition.modifySql.contains("where"));
        QCOMPARE(dm.IBUpdSQLResultListsTeam.insertSql, dm.IBUpdSQLResultListsIndividual.insertSql);

        // Reopening an open query runs its select and refresh statements again.
        dm.ReopenClasses();
        dm.ReopenCountries();
        dm.ReopenBaseAgeClasses();
        dm.ReopenBaseShootingClasses();
        dm.ReopenBaseBowTypes();
        QCOMPARE(dm.IBQryCountry.recordCount(), 2);
        QCOMPARE(dm.IBQryCountry.fieldByName("NAME").asString(), QString("Denmark"));
        QCOMPARE(dm.IBQryBowType.fieldByName("DESCRIPTION").asString(), QString("Recurve"));
        QVERIFY(dm.IBQryBaseAgeClass.recordCount() > 0);
    }

    void lookUps()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        dm.IBQryCountry.first();
        QCOMPARE(dm.CountryText(2), QString("Sweden"));
        QCOMPARE(dm.IBQryCountry.fieldByName("COUNTRYNUMBER").asInteger(), 2); // the hit is the current row
        QCOMPARE(dm.CountryText(7), QString());
        QCOMPARE(dm.IBQryCountry.fieldByName("COUNTRYNUMBER").asInteger(), 2);
        QCOMPARE(dm.BowTypeText(1), QString("Recurve"));
        QCOMPARE(dm.AgeClassText(1), QString("Senior"));
        QCOMPARE(dm.ShootingClassText(1), QString("Recurve Men"));
        QCOMPARE(dm.BowTypeText(0), QString());
        dm.IBQryAgeClass.close();
        QCOMPARE(dm.AgeClassText(1), QString());
        // A search that fails gives "Unknown".
        dm.IBQryBowType.setSql({"select DESCRIPTION from BOWTYPES"});
        dm.IBQryBowType.open();
        QCOMPARE(dm.BowTypeText(1), QString("Unknown"));
    }

    void newArcherRowAndLaneSplit()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        // After the rebuild the country query stands on the last archer's country.
        QCOMPARE(dm.ArcherList->last()->Country, QString("Denmark"));
        dm.IBQryArcher.append();
        QCOMPARE(dm.IBQryArcher.fieldByName("ARCHERID").asInteger(), 1); // from GEN_ARCHER_ID
        QCOMPARE(dm.IBQryArcher.fieldByName("COUNTRYNUMBER").asInteger(), 1);
        QCOMPARE(dm.IBQryArcher.fieldByName("ENABLETEAM").asString(), QString("T"));
        QCOMPARE(dm.IBQryArcher.fieldByName("ENABLEFINALS").asString(), QString("T"));
        dm.IBQryArcher.cancel();

        QVERIFY(dm.IBQryCountry.locate("COUNTRYNUMBER", 2));
        dm.IBQryArcher.append();
        QCOMPARE(dm.IBQryArcher.fieldByName("COUNTRYNUMBER").asInteger(), 2);
        dm.IBQryArcher.fieldByName("LANE").setAsString("7C");
        dm.IBQryArcher.post();
        QCOMPARE(dm.IBQryArcher.fieldByName("LANENO").asInteger(), 7);
        QCOMPARE(dm.IBQryArcher.fieldByName("LANELETTER").asString(), QString("C"));
        dm.IBQryArcher.edit();
        dm.IBQryArcher.fieldByName("LANE").setAsString("");
        dm.IBQryArcher.post();
        dm.IBQryArcher.refresh();
        QCOMPARE(dm.IBQryArcher.fieldByName("LANENO").asInteger(), 7);
        dm.IBQryArcher.append();
        dm.IBQryArcher.post();
        dm.IBQryArcher.deleteRecord();
        dm.EndCompetitionTransaction(true);
        QCOMPARE(f.side.value("select count(*) from ARCHER").toInt(), 4);
        const QVariantList row = f.side.row("select LANE, LANENO, LANELETTER from ARCHER where ARCHERID = 2");
        QCOMPARE(row[0].toString(), QString());
        QCOMPARE(row[1].toInt(), 7);
        QCOMPARE(row[2].toString(), QString("C"));
    }

    void readArcher()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        QVERIFY(dm.IBQryArcher.locate("ARCHERID", 11));
        auto current = archerOf(dm, -1, false);
        QCOMPARE(current->ID, 11);
        QCOMPARE(current->Country, QString("Sweden"));
        QVERIFY(!current->canBeOnTeam && !current->canAdvanceToFinals);

        auto anna = archerOf(dm, 10, true);
        QCOMPARE(anna->Name, QString("Anna"));
        QCOMPARE(anna->Lane, QString("2B"));
        QCOMPARE(anna->sex, QString("F"));
        QCOMPARE(anna->UserDefined1, QString("u1"));
        QCOMPARE(anna->BowType, QString("Recurve"));
        QCOMPARE(anna->AgeClass, QString("Senior"));
        QCOMPARE(anna->ShootingClass, QString("Recurve Men"));
        QVERIFY(anna->canBeOnTeam && anna->canAdvanceToFinals); // "y" reads as true
        QStringList arrows;
        for (const TArcheryPoint *a : anna->Results)
            arrows << QString("%1/%2=%3").arg(a->RoundNo).arg(a->ArrowNo).arg(a->Point);
        QCOMPARE(arrows, (QStringList{"1/1=9", "1/2=8", "2/1=7"}));
        // Rows and transaction stay until the next read or save.
        QVERIFY(dm.IBQryPoints.active());
        QVERIFY(dm.IBTransPoints.active());

        // An ID no row has reads the row that was current.
        auto carl = archerOf(dm, 12, true);
        QCOMPARE(carl->BowType, QString()); // 99 matches no class
        QVERIFY(carl->Results.isEmpty());
        carl->ReadArcherInDatabase(999, false, &dm);
        QCOMPARE(carl->ID, 12);

        carl->pointsDataset = nullptr;
        try {
            carl->ReadArcherInDatabase(-1, true, &dm);
            QFAIL("read without a points dataset");
        } catch (const EArcherDBError &e) {
            QCOMPARE(e.message(),
                     QString("Unable to read in Archer table. There is no points table connected to the TArcher"));
        }

        dm.FilterArchers("ARCHERID = 0");
        QVERIFY_THROWS_EXCEPTION(EEmptyDataSetError, carl->ReadArcherInDatabase(10, false, &dm));
        dm.IBQryArcher.close();
        QVERIFY_THROWS_EXCEPTION(EEmptyDataSetError, carl->ReadArcherInDatabase(-1, false, &dm));
    }

    void savePointsUpdatesAndInserts()
    {
        CompetitionFixture f(sampleCompetition());
        auto anna = archerOf(f.dm, 10, true);
        anna->Results.clear();
        anna->Results.add(arrow(1, 2, 10, true));
        anna->Results.add(arrow(1, 3, 5));
        anna->Results.add(arrow(1, 3, 6)); // the later entry for one arrow wins
        anna->savePoints();
        QVERIFY(!f.dm.IBQryPoints.active());
        QVERIFY(!f.dm.IBTransPoints.active());
        // Stored arrows missing from the list survive.
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=9", "1/2=10X", "1/3=6", "2/1=7"}));
        QCOMPARE(f.side.value("select EMPTYSCORE from POINTS where ARCHERID = 10 and ARROWNO = 3").toString(),
                 QString("F"));

        anna->Results.clear();
        anna->savePoints();
        QCOMPARE(storedArrows(f.side, 10).size(), 4);
        QVERIFY(!f.dm.IBTransPoints.active());
    }

    void lockConflictUndoesTheWholeSave()
    {
        CompetitionFixture f(sampleCompetition());
        auto anna = archerOf(f.dm, 10, true);
        anna->Results[0]->Point = 10;                    // 1/1
        anna->Results[1]->Point = 2;                     // 1/2
        anna->Results.insert(2, arrow(1, 3, 4));         // new
        // Each time this save writes arrow 1/2, another user has just changed it and committed: in the
        // snapshot of the read, and again after the rows were read anew.
        int posts = 0;
        f.dm.IBQryPoints.beforePost = [&](db::DataSet &points) {
            ++posts;
            if (points.fieldByName("ROUNDNO").asInteger() == 1 && points.fieldByName("ARROWNO").asInteger() == 2)
                f.side.run("update POINTS set POINT = 1 where ARCHERID = 10 and ROUNDNO = 1 and ARROWNO = 2");
        };
        MessageCapture messages;
        try {
            anna->savePoints();
            QFAIL("the conflict went unnoticed");
        } catch (const EOtherUserError &e) {
            QCOMPARE(e.className(), QString("EOtherUserError")); // committed: a concurrent store
            QVERIFY(e.message().isEmpty());
        }
        QCOMPARE(posts, 4);
        QVERIFY(messages.texts().isEmpty());
        QVERIFY(!f.dm.IBQryPoints.active());
        QVERIFY(!f.dm.IBTransPoints.active());
        // Nothing of this save.
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=9", "1/2=1", "2/1=7"}));
        f.dm.IBQryPoints.beforePost = nullptr;
        anna->ReadPointsInDatabase();
        QCOMPARE(anna->Results.count(), 3);

        anna->Results[1]->Point = 2;
        anna->savePoints();
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=9", "1/2=2", "2/1=7"}));
    }

    // Other scorers store the same archer in the same moment: one has just committed arrow 1/2, and the next
    // holds arrow 1/1 uncommitted for a fraction of a second. Nobody holds a row this store writes, so it is
    // not refused as "in use": it reads the rows again, tries once more and lands.
    void storesOfOtherScorersAreNotInUse()
    {
        CompetitionFixture f(sampleCompetition());
        auto anna = archerOf(f.dm, 10, true);
        anna->Results[1]->Point = 2;
        std::unique_ptr<HeldChange> next;
        std::thread committing;
        f.dm.IBQryPoints.beforePost = [&](db::DataSet &) {
            if (next) return;
            f.side.run("update POINTS set POINT = 1 where ARCHERID = 10 and ROUNDNO = 1 and ARROWNO = 2");
            next = std::make_unique<HeldChange>(
                f.competitionFile,
                "update POINTS set POINT = 4 where ARCHERID = 10 and ROUNDNO = 1 and ARROWNO = 1");
            committing = std::thread([&next] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                next->commit();
            });
        };
        MessageCapture messages;
        try {
            anna->savePoints();
        } catch (const EOtherUserError &e) {
            committing.join();
            QFAIL(qPrintable(e.className()));
        }
        committing.join();
        QVERIFY(messages.texts().isEmpty());
        QVERIFY(!f.dm.IBTransPoints.active());
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=4", "1/2=2", "2/1=7"}));
    }

    // A store that fails between its rows (here the row to change cannot be edited) is rolled back whole:
    // nothing it wrote before is committed later, by the next disconnect either.
    void storeFailingBetweenRowsLeavesNothing()
    {
        CompetitionFixture f(sampleCompetition());
        auto anna = archerOf(f.dm, 10, true);
        anna->Results.insert(0, arrow(0, 1, 5)); // a new row, written first
        anna->Results[2]->Point = 2;             // 1/2, stored: edited next
        db::UpdateSql insertOnly;
        insertOnly.insertSql = f.dm.IBUpdSQLPoints.insertSql;
        f.dm.IBQryPoints.setUpdateObject(&insertOnly);
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, anna->savePoints());
        QVERIFY(!f.dm.IBTransPoints.active());
        f.dm.IBDBCompetition.disconnect();
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=9", "1/2=8", "2/1=7"}));
        f.dm.IBQryPoints.setUpdateObject(&f.dm.IBUpdSQLPoints);
    }

    // Another program holds one of the archer's rows changed and uncommitted: the store gives up within its
    // one short wait, says so apart from a concurrent store, and writes nothing; once the other program has
    // ended its transaction the next store writes.
    void rowsHeldByAnotherProgram_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("asRead"); // the store right after the read, in its snapshot
        QTest::newRow("stored arrow, after the read")
            << "update POINTS set POINT = 1 where ARCHERID = 10 and "
               "ROUNDNO = 1 and ARROWNO = 2"
            << true << true;
        QTest::newRow("stored arrow, read again") << "update POINTS set POINT = 1 where ARCHERID = 10 and "
                                                     "ROUNDNO = 1 and ARROWNO = 2"
                                                  << false << false;
        QTest::newRow("new arrow") << "insert into POINTS values (10, 1, 3, 1, 'F', 'F')" << false << true;
    }
    void rowsHeldByAnotherProgram()
    {
        QFETCH(QString, hold);
        QFETCH(bool, commit);
        QFETCH(bool, asRead);
        CompetitionFixture f(sampleCompetition());
        auto anna = archerOf(f.dm, 10, true);
        if (!asRead) f.dm.IBQryPoints.close();
        anna->Results[1]->Point = 2;
        anna->Results.insert(2, arrow(1, 3, 4));
        HeldChange other(f.competitionFile, hold);
        MessageCapture messages;
        QElapsedTimer clock;
        clock.start();
        try {
            anna->savePoints();
            QFAIL("the held row went unnoticed");
        } catch (const EOtherUserError &e) {
            QCOMPARE(e.className(), QString("EPointsInUseError"));
            QVERIFY(e.message().isEmpty());
        }
        // Said only once the store's wait for the rows (3 s, ended by the server after 2 to 3 s) ran out.
        QVERIFY2(clock.elapsed() >= 1800 && clock.elapsed() < 6000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(messages.texts().isEmpty());
        QVERIFY(!f.dm.IBTransPoints.active());
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=9", "1/2=8", "2/1=7"}));

        other.release();
        if (commit) f.side.run(hold);
        anna->savePoints();
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=9", "1/2=2", "1/3=4", "2/1=7"}));
    }

    void otherRefusalShowsHaloAndKeepsTheRest()
    {
        CompetitionFixture f(sampleCompetition());
        auto anna = archerOf(f.dm, 10, true);
        anna->Results.clear();
        anna->Results.add(arrow(1, 1, 3));
        anna->Results.add(arrow(3, 1, 4));
        anna->Results.add(arrow(3, 2, 5));
        // A row the server refuses for another reason than a conflict: a key column without a value.
        f.dm.IBQryPoints.beforePost = [](db::DataSet &points) {
            if (points.fieldByName("ARROWNO").asInteger() == 1 && points.fieldByName("ROUNDNO").asInteger() == 3)
                points.fieldByName("ARROWNO").clear();
        };
        MessageCapture messages;
        anna->savePoints();
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts()[0].startsWith("halo ") && messages.texts()[0].contains("ARROWNO"),
                 qPrintable(messages.texts()[0]));
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=3", "1/2=8", "2/1=7", "3/2=5"}));
    }

    // Rows that hold an arrow's values already are not written again; with the arrows as loaded, an arrow
    // not changed since takes what another user stored, and a change on both sides is counted.
    void savePointsSkipsUnchangedRowsAndKeepsOtherUsersArrows()
    {
        CompetitionFixture f(sampleCompetition());
        auto anna = archerOf(f.dm, 10, true);
        std::vector<TArcheryPoint> loaded;
        for (const TArcheryPoint *a : anna->Results)
            loaded.push_back(*a);
        // Another user changes 1/1 and 1/2 after Anna was loaded; here 1/2 and 2/1 change, 1/3 is new.
        f.side.run("update POINTS set POINT = 1 where ARCHERID = 10 and ROUNDNO = 1 and ARROWNO in (1, 2)");
        anna->Results[1]->Point = 2;
        anna->Results[2]->Point = 3;
        anna->Results.add(arrow(1, 3, 4));
        const TSavePointsReport report = anna->savePoints(&loaded);
        QCOMPARE(report.Written, 3);
        QCOMPARE(report.TakenOver, 1);
        // Which arrow, what the other user had stored there and what replaced it.
        QCOMPARE(report.Replaced.size(), size_t(1));
        const TSavePointsReport::Replacement &replaced = report.Replaced[0];
        QCOMPARE(QString("%1/%2: %3 by %4")
                     .arg(replaced.Stored.RoundNo)
                     .arg(replaced.Stored.ArrowNo)
                     .arg(replaced.Stored.Point)
                     .arg(replaced.Written.Point),
                 QString("1/2: 1 by 2"));
        QCOMPARE(report.Unchanged, 0);
        QCOMPARE(anna->Results[0]->Point, 1); // taken over
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=1", "1/2=2", "1/3=4", "2/1=3"}));
        QCOMPARE(anna->savePoints(&loaded).Unchanged, 4);

        // Two refused rows: one box, both counted.
        anna->Results.add(arrow(3, 1, 4));
        anna->Results.add(arrow(3, 2, 5));
        f.dm.IBQryPoints.beforePost = [](db::DataSet &points) { points.fieldByName("ARROWNO").clear(); };
        MessageCapture messages;
        QCOMPARE(anna->savePoints().Dropped, 2);
        QCOMPARE(messages.texts().size(), 1);
    }

    // Another user's first store of the same arrows is a conflict, not a refused row.
    void uniqueKeyViolationOnInsertIsAConflict()
    {
        CompetitionFixture f(sampleCompetition());
        auto carl = archerOf(f.dm, 12, true);
        carl->Results.add(arrow(1, 1, 9));
        carl->Results.add(arrow(1, 2, 8));
        // Not the rows just read: the save reads them first, and the other user's store comes after that.
        f.dm.IBQryPoints.close();
        f.dm.IBQryPoints.beforePost = [&](db::DataSet &points) {
            if (points.fieldByName("ARROWNO").asInteger() == 2)
                f.side.run("insert into POINTS values (12, 1, 2, 1, 'F', 'F')");
        };
        MessageCapture messages;
        QVERIFY_THROWS_EXCEPTION(EOtherUserError, carl->savePoints());
        QVERIFY(messages.texts().isEmpty());
        f.dm.IBQryPoints.beforePost = nullptr;
        carl->ReadPointsInDatabase();
        QCOMPARE(storedArrows(f.side, 12), QStringList{"1/2=1"}); // nothing of this save
    }

    void lanesSavedThroughTheArcherList()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        TArcher *bo = dm.ArcherList->FindByID(11);
        QVERIFY(bo);
        bo->oldLane = bo->Lane;
        bo->Lane = "12D";
        dm.ArcherList->SaveLanes();
        QCOMPARE(f.side.value("select LANE from ARCHER where ARCHERID = 11").toString(), QString("1A")); // uncommitted
        dm.EndCompetitionTransaction(true);
        QCOMPARE(f.side.row("select LANE, LANENO, LANELETTER from ARCHER where ARCHERID = 11"),
                 (QVariantList{"12D", 12, "D"}));

        // An archer whose row the query does not hold writes nothing.
        TArcher stranger;
        stranger.dataset = &dm.IBQryArcher;
        stranger.ID = 4711;
        stranger.Lane = "1A";
        stranger.SaveLaneToDatabase();
        TArcher readOnly;
        readOnly.dataset = &dm.IBQryArcherForResultLists;
        dm.SelectResultListArchers("");
        readOnly.ID = 10;
        try {
            readOnly.SaveLaneToDatabase();
            QFAIL("a read-only dataset took a lane");
        } catch (const EArcherDBError &e) {
            QVERIFY2(e.message().startsWith("ArcherDBError: "), qPrintable(e.message()));
        }
    }

    void sortAndFilterArchers()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        dm.SortArchers("LANENO, LANELETTER");
        QCOMPARE(names(*dm.ArcherList), (QStringList{"Carl", "Bo", "Anna"}));
        QCOMPARE(dm.IBQryArcher.sql(), (QStringList{"Select * from ARCHER", "ORDER BY LANENO, LANELETTER"}));

        // A new row not yet posted is posted first and is in the rebuilt list.
        dm.IBQryArcher.append();
        dm.IBQryArcher.fieldByName("COUNTRYNUMBER").setAsInteger(2);
        dm.SortArchers("NAME");
        QCOMPARE(dm.ArcherList->count(), 4);
        QCOMPARE(dm.ArcherList->first()->Name, QString());

        dm.FilterArchers("COUNTRYNUMBER = '1'");
        QCOMPARE(dm.ArcherList->count(), 4); // the list stays as it was
        dm.RebuildArcherList();
        QStringList filtered = names(*dm.ArcherList);
        filtered.sort();
        QCOMPARE(filtered, (QStringList{"Anna", "Carl"}));
        // Reopening keeps the statement.
        dm.EndCompetitionTransaction(false);
        QCOMPARE(dm.ArcherList->count(), 2);

        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, dm.SortArchers("NOSUCHCOLUMN"));
        QVERIFY(!dm.IBQryArcher.active());
        QCOMPARE(dm.IBQryArcher.sql().last(), QString("ORDER BY NOSUCHCOLUMN"));
    }

    void resultListArchers()
    {
        CompetitionFixture f(sampleCompetition());
        f.dm.SelectResultListArchers("");
        QCOMPARE(f.dm.IBQryArcherForResultLists.sql(), (QStringList{"SELECT * FROM ARCHER", "ORDER BY NAME"}));
        QCOMPARE(f.dm.IBQryArcherForResultLists.recordCount(), 3);
        f.dm.SelectResultListArchers("ENABLETEAM = 'T'");
        QCOMPARE(f.dm.IBQryArcherForResultLists.recordCount(), 1);
        TArcher anna;
        anna.dataset = &f.dm.IBQryArcherForResultLists;
        anna.pointsDataset = &f.dm.IBQryPoints;
        dmTallyx = &f.dm; // printouts read with the global data module
        anna.ReadArcherInDatabase(-1, true);
        anna.FillStatistics();
        QCOMPARE(anna.Name, QString("Anna"));
        QCOMPARE(anna.TotalPoints, 24);
    }

    void rollbackBringsADeletedCountryBack()
    {
        CompetitionFixture f(sampleCompetition());
        TdmTallyx &dm = f.dm;
        dm.DeleteCountry(1);
        QCOMPARE(f.side.value("select count(*) from ARCHER").toInt(), 3); // nothing committed yet
        dm.EndCompetitionTransaction(false);
        QCOMPARE(dm.IBQryCountry.recordCount(), 2);
        QCOMPARE(dm.ArcherList->count(), 3);
        QVERIFY(dm.IBQryArcher.active() && dm.IBQryPoints.active() && dm.IBQryResultListsTeam.active());

        dm.DeleteCountry(1);
        dm.EndCompetitionTransaction(true);
        QCOMPARE(dm.IBQryCountry.recordCount(), 1);
        QCOMPARE(names(*dm.ArcherList), QStringList{"Bo"});
        QCOMPARE(f.side.value("select count(*) from POINTS").toInt(), 0); // Anna's arrows went with her
    }

    void baseClassesCopiedOnce()
    {
        // The competition already has one bow type, spelt in other letter case, and its own numbering.
        CompetitionFixture f({"insert into BOWTYPES values (1, 'recurve')", "set generator GEN_BOWTYPES_ID to 100"});
        TdmTallyx &dm = f.dm;
        const int base = dm.IBQryBaseBowType.recordCount();
        QVERIFY(base >= 2);
        dm.CopyBaseClasses();
        QCOMPARE(f.side.value("select count(*) from BOWTYPES").toInt(), base);
        QCOMPARE(f.side.value("select min(TYPENO) from BOWTYPES where TYPENO > 1").toInt(), 101);
        QCOMPARE(f.side.value("select count(*) from AGECLASS").toInt(), dm.IBQryBaseAgeClass.recordCount());
        dm.CopyBaseClasses();
        QCOMPARE(f.side.value("select count(*) from BOWTYPES").toInt(), base);
        QCOMPARE(f.side.value("select count(*) from SHOOTINGCLASSES").toInt(),
                 dm.IBQryBaseShootingClass.recordCount());
    }
};

TALLYX_TEST_GUILESS_MAIN(TestTallyxData)
#include "tst_tallyxdata.moc"
