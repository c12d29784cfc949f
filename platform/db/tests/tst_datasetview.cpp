// What views of a dataset rely on: the pending new row at its place, bookmarks of any row, a failed post
// that is cancelled, and display updates switched off and on.
#include "Database.h"
#include "Exception.h"
#include "Query.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "TestEnd.h"
#include "Transaction.h"

#include <QSignalSpy>
#include <QtTest>

using namespace db;

namespace {

// Three countries B, D, F on a connection of their own, in name order.
struct Countries
{
    // Appends D, B and F with generator keys, commits and reopens, so the view shows them in name
    // order.
    Countries()
    {
        database.setDatabaseName(file.connectionName());
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        database.setDefaultTransaction(&transaction);
        update.insertSql =
            QStringList{"insert into COUNTRY (COUNTRYNUMBER, NAME) values (:COUNTRYNUMBER, :NAME)"};
        update.modifySql =
            QStringList{"update COUNTRY set NAME = :NAME where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
        query.setDatabase(&database);
        query.setUpdateObject(&update);
        query.setGenerator("COUNTRYNUMBER", "GEN_COUNTRY_ID");
        query.setSql({"select COUNTRYNUMBER, NAME from COUNTRY", "ORDER BY NAME"});
        query.open();
        for (const char *name : {"D", "B", "F"}) {
            query.append();
            query.fieldByName("NAME").setAsString(name);
            query.post();
        }
        transaction.commit();
        query.open();
    }
    // Column 1 is NAME; view rows include any pending new row.
    QStringList names()
    {
        QStringList result;
        for (int row = 0; row < query.viewRowCount(); ++row)
            result << query.viewValue(row, 1).toString();
        return result;
    }
    // Members are built in this order, and query, declared last, is destroyed first, before the
    // update, transaction and database it points to.
    TestDatabase file;
    Database database;
    Transaction transaction{&database};
    UpdateSql update;
    Query query;
};

} // namespace

class TestDataSetView : public QObject
{
    Q_OBJECT
private slots:
    void pendingRowStandsWhereItWillBePosted()
    {
        Countries c;
        QCOMPARE(c.names(), QStringList({"B", "D", "F"}));
        QCOMPARE(c.query.pendingRow(), -1);
        QSignalSpy begun(&c.query, &DataSet::pendingRowBegun);
        QSignalSpy edited(&c.query, &DataSet::pendingRowEdited);
        QSignalSpy dropped(&c.query, &DataSet::pendingRowDropped);
        QSignalSpy inserted(&c.query, &DataSet::rowInserted);

        // insert puts the pending row at the current row, so it takes view row 1 and shifts D and
        // F down.
        c.query.moveTo(1);
        c.query.insert();
        QCOMPARE(c.query.pendingRow(), 1);
        QCOMPARE(begun.value(0).value(0).toInt(), 1);
        QCOMPARE(c.query.viewRowCount(), 4);
        // dataRowOf maps view rows to data rows, giving -1 for the pending row: four view rows
        // over three data rows.
        QCOMPARE(c.query.dataRowOf(0), 0);
        QCOMPARE(c.query.dataRowOf(1), -1);
        QCOMPARE(c.query.dataRowOf(2), 1);
        QCOMPARE(c.query.dataRowOf(3), 2);
        QVERIFY(c.query.viewValue(1, 0).toInt() > 0); // the generator's key, before anything is typed
        c.query.fieldByName("NAME").setAsString("C");
        QCOMPARE(edited.count(), 1);
        QCOMPARE(c.names(), QStringList({"B", "C", "D", "F"}));
        c.query.post();
        // C sorts between B and D, so the posted row lands at view row 1, where it was pending.
        QCOMPARE(inserted.value(0).value(0).toInt(), 1);
        QCOMPARE(c.query.pendingRow(), -1);
        QCOMPARE(c.names(), QStringList({"B", "C", "D", "F"}));

        c.query.append();
        // append places the pending row after the last of the four rows.
        QCOMPARE(c.query.pendingRow(), 4);
        c.query.checkBrowseMode(); // untouched: dropped
        QCOMPARE(dropped.value(0).value(0).toInt(), 4);
        QCOMPARE(c.query.viewRowCount(), 4);
    }

    // bookmarkOf gives any row's bookmark without moving; rows outside 0..2 give 0.
    void bookmarksOfAnyRow()
    {
        Countries c;
        const DataSet::Bookmark third = c.query.bookmarkOf(2);
        QVERIFY(third != 0);
        QVERIFY(third != c.query.bookmarkOf(0));
        QCOMPARE(c.query.bookmarkOf(3), DataSet::Bookmark(0));
        QCOMPARE(c.query.bookmarkOf(-1), DataSet::Bookmark(0));
        QCOMPARE(c.query.currentRow(), 0); // asking moves nothing
        QVERIFY(c.query.gotoBookmark(third));
        QCOMPARE(c.query.fieldByName("NAME").asString(), QString("F"));
    }

    // The too-long cases expect a 101-character name to be refused.
    void failedPostIsCancelledAndNotRetried_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QString>("name");
        QTest::newRow("new row, too long") << true << QString(101, 'x');
        QTest::newRow("new row, not Latin-1") << true << QString::fromUtf8("Łódź");
        QTest::newRow("changed row, too long") << false << QString(101, 'x');
    }
    void failedPostIsCancelledAndNotRetried()
    {
        QFETCH(bool, inserting);
        QFETCH(QString, name);
        Countries c;
        if (inserting)
            c.query.append();
        else
            c.query.edit();
        c.query.fieldByName("NAME").setAsString(name);
        // postOrCancel raises the error but also cancels, leaving Browse with the rows unchanged.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.query.postOrCancel());
        QCOMPARE(c.query.state(), DataSetState::Browse);
        QCOMPARE(c.names(), QStringList({"B", "D", "F"}));
        // Nothing is left to post: moving and locating work.
        QVERIFY(c.query.locate("NAME", "F"));
        // After commit and reopen the names are unchanged, so no part of the failed post was
        // stored.
        c.transaction.commit();
        c.query.open();
        QCOMPARE(c.names(), QStringList({"B", "D", "F"}));
    }

    // disableControls nests: two calls need two enableControls, and controlsEnabled is emitted
    // only when the last one lifts the block.
    void controlsSwitchedOffAndOn()
    {
        Countries c;
        QSignalSpy enabled(&c.query, &DataSet::controlsEnabled);
        c.query.disableControls();
        c.query.disableControls();
        QVERIFY(c.query.controlsDisabled());
        c.query.enableControls();
        QVERIFY(c.query.controlsDisabled());
        QCOMPARE(enabled.count(), 0);
        c.query.enableControls();
        QVERIFY(!c.query.controlsDisabled());
        QCOMPARE(enabled.count(), 1);
        c.query.enableControls(); // one too many changes nothing
        QCOMPARE(enabled.count(), 1);
    }
};

TALLYX_TEST_GUILESS_MAIN(TestDataSetView)
#include "tst_datasetview.moc"
