// Datasets fetch their rows as the cursor needs them.
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "TestEnd.h"
#include "Transaction.h"

#include <QtTest>

#include <limits>

using namespace db;

namespace {

// COUNTRY holds the numbers 1 to 20000 in insertion order; reading the row failAt divides by zero.
QStringList numbers(int failAt = 0)
{
    return {"select COUNTRYNUMBER as N, 1 / (COUNTRYNUMBER - " + QString::number(failAt) + ") as D from COUNTRY"};
}

} // namespace

class TestFetching : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        file = std::make_unique<TestDatabase>();
        database = std::make_unique<Database>();
        database->setDatabaseName(file->connectionName());
        database->setUserName(TallyxSettings::databaseUser());
        database->setPassword(TallyxSettings::databasePassword());
        transaction = std::make_unique<Transaction>(database.get());
        query = std::make_unique<Query>();
        query->setDatabase(database.get());
        query->setTransaction(transaction.get());
        SqlStatement fill;
        fill.setDatabase(database.get());
        fill.setTransaction(transaction.get());
        fill.setSql({"insert into COUNTRY (COUNTRYNUMBER, NAME)",
                     "select first 20000 row_number() over (), 'C' from RDB$TYPES a cross join RDB$TYPES b"});
        fill.execQuery();
        transaction->commit();
    }
    void cleanup()
    {
        query.reset();
        transaction.reset();
        database.reset();
        file.reset();
    }

    // A row the server cannot give fails only when the cursor reaches it: opening read just the first rows.
    void openingFetchesOnlyWhatItNeeds()
    {
        query->setSql(numbers(19000));
        query->open();
        QVERIFY(!query->isEmpty());
        query->moveTo(99);
        QCOMPARE(query->currentRow(), 99);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, query->last());
    }

    void navigationLocateAndCountFetchTheRest()
    {
        query->setSql(numbers());
        query->open();
        const int first = query->fieldByName("N").asInteger();
        QVERIFY(query->locate("N", 15000));
        const int found = query->currentRow();
        query->first();
        QCOMPARE(query->fieldByName("N").asInteger(), first);
        QVERIFY(query->gotoBookmark(query->bookmark()));
        query->last();
        QVERIFY(query->eof());
        QCOMPARE(query->recordCount(), query->currentRow() + 1);
        QVERIFY(found < query->recordCount());
        QCOMPARE(query->recordCount(), 20000);
        QVERIFY(!query->locate("N", 20001));
    }

    // The retaining end keeps the select open and the rest of its rows coming; the hard end closes it.
    void commitRetainingKeepsTheCursor()
    {
        query->setSql(numbers());
        query->open();
        query->moveTo(10);
        transaction->commitRetaining();
        QVERIFY(query->active());
        QVERIFY(query->locate("N", 19999));
        transaction->commit();
        QVERIFY(!query->active());
    }

    // A filter sees every row, fetched before or after it was set.
    void filterOverFetchedAndUnfetchedRows()
    {
        query->setSql(numbers());
        query->open();
        query->moveTo(5);
        query->setFilter([](DataSet &d) { return d.fieldByName("N").asInteger() % 1000 == 7; });
        query->setFiltered(true);
        QCOMPARE(query->fieldByName("N").asInteger() % 1000, 7);
        QCOMPARE(query->recordCount(), 20);
        query->setFiltered(false);
        QCOMPARE(query->recordCount(), 20000);
    }

    // What views read: the rows fetched so far (a pending row among them) and more on demand, counted in rows
    // the filter lets through; the current row stays.
    void viewsFetchOnDemand()
    {
        query->setSql(numbers());
        query->open();
        QCOMPARE(query->fetchedViewRowCount(), 1);
        QVERIFY(query->canFetchMore());
        QCOMPARE(query->fetchMore(99), 99);
        QCOMPARE(query->fetchedViewRowCount(), 100);
        QCOMPARE(query->viewValue(99, 0).toInt(), 100);
        QCOMPARE(query->currentRow(), 0);
        query->setFilter([](DataSet &d) { return d.fieldByName("N").asInteger() % 10 == 0; });
        query->setFiltered(true);
        QCOMPARE(query->fetchedViewRowCount(), 10);
        QCOMPARE(query->fetchMore(5), 5);
        QCOMPARE(query->viewValue(14, 0).toInt(), 150);
        QCOMPARE(query->fetchMore(std::numeric_limits<int>::max()), 2000 - 15);
        QVERIFY(!query->canFetchMore());
        QCOMPARE(query->fetchMore(1), 0);
    }

    // Cut while rows remain: the view's reads give what was fetched and raise nothing; fetching more meets
    // the loss once and then fetches nothing, until the next action reads the rows again.
    void viewReadsAfterALostConnection()
    {
        query->setSql(numbers());
        query->open();
        query->fetchMore(99);
        cutConnection(*database);
        QCOMPARE(query->fetchedViewRowCount(), 100);
        QVERIFY(query->canFetchMore()); // not known before the server is asked
        QCOMPARE(query->viewValue(99, 0).toInt(), 100);
        QVERIFY(database->connected());
        // Rows the server sent ahead may still come before the loss shows.
        QVERIFY_THROWS_EXCEPTION(ConnectionError, query->fetchMore(20000));
        QVERIFY(!query->canFetchMore());
        const int fetched = query->fetchedViewRowCount();
        QCOMPARE(query->fetchMore(100), 0);
        QCOMPARE(query->viewValue(fetched - 1, 0).toInt(), fetched);
        query->moveTo(fetched + 10);
        QCOMPARE(query->fieldByName("N").asInteger(), fetched + 11);
        QVERIFY(query->canFetchMore());
    }

private:
    std::unique_ptr<TestDatabase> file;
    std::unique_ptr<Database> database;
    std::unique_ptr<Transaction> transaction;
    std::unique_ptr<Query> query;
};

TALLYX_TEST_GUILESS_MAIN(TestFetching)
#include "tst_fetching.moc"
