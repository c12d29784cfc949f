/*
 * Qt Test cases for the db layer's datasets, run against a fresh TestDatabase per test. Connection
 * pairs a Database with the Transaction it uses by default, run executes one raw statement through
 * SqlStatement, and countryQuery builds an editable COUNTRY Query whose insert, modify, delete and
 * refresh statements live in a caller-owned UpdateSql. The tests check how transaction ends open
 * and close queries, navigation and locate, key generation, editing through update statements,
 * lock conflicts, Latin-1 storage, character flags, cascading deletes, per-database generators,
 * Table and connection errors.
 */
#include "Database.h"
#include "Exception.h"
#include "Query.h"
#include "SqlStatement.h"
#include "Table.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "TestEnd.h"
#include "Transaction.h"

#include <QtTest>
#include <memory>

using namespace db;

namespace {

// One connection with its default transaction.
struct Connection
{
    // Opens the connection at once, so each test that builds one starts with a live database.
    explicit Connection(const TestDatabase &file)
    {
        database.setDatabaseName(file.connectionName());
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        // Set before connect; run, countryQuery and most queries set no transaction of their own,
        // so all their work goes through this one and ends only when the test commits or rolls it
        // back.
        database.setDefaultTransaction(&transaction);
        database.connect();
    }
    // Declared before transaction so it is built first and outlives it; transaction keeps its
    // address.
    Database database;
    Transaction transaction{&database};
};

// The statement's changes stay inside the connection's default transaction until it is committed
// or rolled back, so a later rollback undoes them too.
void run(Connection &c, const QString &sql)
{
    SqlStatement statement;
    statement.setDatabase(&c.database);
    statement.setSql({sql});
    statement.execQuery();
}

// q keeps a pointer to update, so the caller must keep update alive longer than q; every test here
// declares update before q, which destroys q first.
std::unique_ptr<Query> countryQuery(Connection &c, UpdateSql &update)
{
    // :OLD_COUNTRYNUMBER is bound to the key the row had before editing, which lets the modify
    // statement change the key itself.
    update.modifySql = QStringList{"update COUNTRY set", "COUNTRYNUMBER = :COUNTRYNUMBER,", "NAME = :NAME",
                                   "where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
    update.insertSql = QStringList{"insert into COUNTRY (COUNTRYNUMBER, NAME)", "values (:COUNTRYNUMBER, :NAME)"};
    update.deleteSql = QStringList{"delete from COUNTRY where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
    // Rereads one row by its key; refresh uses it to pick up changes made outside the query.
    update.refreshSql = QStringList{"Select COUNTRYNUMBER, NAME from COUNTRY", "where COUNTRYNUMBER = :COUNTRYNUMBER"};
    auto q = std::make_unique<Query>();
    q->setObjectName("IBQryCountry");
    q->setDatabase(&c.database);
    q->setSql({"select * from COUNTRY", "ORDER BY NAME"});
    q->setUpdateObject(&update);
    // Appended rows get COUNTRYNUMBER from GEN_COUNTRY_ID before anything is typed.
    q->setGenerator("COUNTRYNUMBER", "GEN_COUNTRY_ID");
    return q;
}

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    // The retaining ends keep the open query active, while commit and rollback close both query
    // and transaction.
    void commitClosesAndRetainingKeepsOpen()
    {
        TestDatabase file;
        Connection c(file);
        UpdateSql update;
        auto q = countryQuery(c, update);
        q->open();
        // Opening the query started the default transaction.
        QVERIFY(c.transaction.active());
        c.transaction.commitRetaining();
        QVERIFY(q->active());
        c.transaction.rollbackRetaining();
        QVERIFY(q->active());
        c.transaction.commit();
        QVERIFY(!q->active());
        QVERIFY(!c.transaction.active());
        // Reopening starts the transaction again, so the rollback below has something to end.
        q->open();
        c.transaction.rollback();
        QVERIFY(!q->active());
    }

    // Inserted as Denmark, Sweden, Norway, the rows get keys 1, 2, 3; ORDER BY NAME shows
    // Denmark(1), Norway(3), Sweden(2).
    void navigationAndLocate()
    {
        TestDatabase file;
        Connection c(file);
        for (const char *name : {"Denmark", "Sweden", "Norway"})
            run(c, QString("insert into COUNTRY (COUNTRYNUMBER, NAME) values (gen_id(GEN_COUNTRY_ID, 1), '%1')").arg(name));
        UpdateSql update;
        auto q = countryQuery(c, update);
        q->open();
        QCOMPARE(q->recordCount(), 3);
        QVERIFY(q->bof());
        // Field names are matched without regard to case.
        QCOMPARE(q->fieldByName("name").asString(), QString("Denmark"));
        QStringList seen;
        for (q->first(); !q->eof(); q->next())
            seen << q->fieldByName("NAME").asString();
        QCOMPARE(seen, (QStringList{"Denmark", "Norway", "Sweden"}));
        QCOMPARE(q->currentRow(), 2); // next() past the end stays on the last row

        q->first();
        // locate is case sensitive by default; a failed search leaves the cursor on row 0.
        QVERIFY(!q->locate("NAME", "sweden"));
        QCOMPARE(q->currentRow(), 0);
        QVERIFY(q->locate("NAME", "sweden", LocateOption::CaseInsensitive));
        QCOMPARE(q->fieldByName("NAME").asString(), QString("Sweden"));
        // Several fields are given as a semicolon list with one value each; Norway has key 3 and
        // sits at row 1.
        QVERIFY(q->locate("COUNTRYNUMBER;NAME", QVariantList{3, "Norway"}));
        QCOMPARE(q->currentRow(), 1);
        // Every listed field must match: Norway has key 3, not 1.
        QVERIFY(!q->locate("COUNTRYNUMBER;NAME", QVariantList{1, "Norway"}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q->fieldByName("NOSUCH"));
    }

    // The generator fills the key before onNewRecord runs, so the handler already sees it.
    void generatorBeforeNewRecordHandler()
    {
        TestDatabase file;
        Connection c(file);
        UpdateSql update;
        auto q = countryQuery(c, update);
        int keyInHandler = -1;
        q->onNewRecord = [&](DataSet &ds) {
            keyInHandler = ds.fieldByName("COUNTRYNUMBER").asInteger();
            ds.fieldByName("NAME").setAsString("New");
        };
        q->open();
        q->append();
        QCOMPARE(keyInHandler, 1);
        QVERIFY(!q->modified()); // what the handler fills does not count as a change
        q->cancel();
        q->append(); // a cancelled number is not given back
        QCOMPARE(keyInHandler, 2);
        // Only the second new row is posted, so after commit and reopen one row with key 2
        // remains.
        q->post();
        c.transaction.commit();
        q->open();
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->fieldByName("COUNTRYNUMBER").asInteger(), 2);
    }

    void editingThroughUpdateStatements()
    {
        TestDatabase file;
        Connection c(file);
        UpdateSql update;
        auto q = countryQuery(c, update);
        q->open();
        // The key for this row comes from the generator, since only NAME is typed.
        q->edit(); // edit on an empty dataset begins a new row
        QCOMPARE(q->state(), DataSetState::Insert);
        q->fieldByName("NAME").setAsString("Alpha");
        q->post();
        QCOMPARE(q->recordCount(), 1);

        // A key changed through the modify statement's :OLD_ parameter.
        q->edit();
        q->fieldByName("COUNTRYNUMBER").setAsInteger(40);
        q->post();
        c.transaction.commit();
        q->open();
        QCOMPARE(q->fieldByName("COUNTRYNUMBER").asInteger(), 40);

        // Moving on posts a changed row; an untouched new row is dropped.
        q->edit();
        q->fieldByName("NAME").setAsString("Beta");
        // Moving while in Edit posts the change to Beta and returns to Browse.
        q->first();
        QCOMPARE(q->state(), DataSetState::Browse);
        // This new row is left untouched, so the move below drops it and the count stays at 1.
        q->append();
        q->first();
        QCOMPARE(q->recordCount(), 1);
        // Changes the row behind the query's back; refresh rereads it through refreshSql.
        run(c, "update COUNTRY set NAME = 'Gamma'");
        q->refresh();
        QCOMPARE(q->fieldByName("NAME").asString(), QString("Gamma"));
        q->deleteRecord();
        QVERIFY(q->isEmpty());
        // Deleting from an empty dataset raises DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q->deleteRecord());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q->fieldByName("NAME").setAsString("x")); // not in edit mode
    }

    // Without an UpdateSql the query can only be read: edit and append raise DatabaseError.
    void readOnlyWithoutUpdateStatements()
    {
        TestDatabase file;
        Connection c(file);
        Query q;
        q.setDatabase(&c.database);
        q.setSql({"select * from BASEBOWTYPES"});
        q.open();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.edit());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.append());
    }

    // Two connections to the same file, each with its own default transaction.
    void lockConflictSaysDeadlock()
    {
        TestDatabase file;
        Connection first(file), second(file);
        run(first, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'A')");
        first.transaction.commit();
        UpdateSql update1, update2;
        auto q1 = countryQuery(first, update1);
        auto q2 = countryQuery(second, update2);
        q1->open();
        q2->open(); // the second snapshot begins before the first change is committed
        q1->edit();
        q1->fieldByName("NAME").setAsString("B");
        q1->post();
        // The first connection's change to B is committed after the second snapshot began.
        first.transaction.commit();
        q2->edit();
        q2->fieldByName("NAME").setAsString("C");
        try {
            // q2 tries to update a row changed since its snapshot; the post raises
            // LockConflictError whose message mentions a deadlock.
            q2->post();
            QFAIL("the conflicting post went through");
        } catch (const LockConflictError &e) {
            QVERIFY(e.message().contains("deadlock"));
            QCOMPARE(e.className(), QString("LockConflictError"));
        }
        QCOMPARE(q2->state(), DataSetState::Edit); // a failed post keeps the row in edit
    }

    // Dates are set and read as double values, and text is stored as Latin-1.
    void datesAndLatin1RoundTrip()
    {
        TestDatabase file;
        Connection c(file);
        Query q;
        UpdateSql update;
        update.modifySql = QStringList{"update competition set NAME = :NAME, PLACE = :PLACE,",
                                       "STARTDATE = :STARTDATE, FINISHEDDATE = :FINISHEDDATE"};
        q.setDatabase(&c.database);
        q.setUpdateObject(&update);
        q.setSql({"select * from COMPETITION"});
        // COMPETITION already holds a row in a fresh database, with STARTDATE still null.
        q.open();
        QVERIFY(q.fieldByName("STARTDATE").isNull());
        // A null date reads as 0.0.
        QCOMPARE(q.fieldByName("STARTDATE").asDateTime(), 0.0);
        QCOMPARE(q.fieldByName("STARTDATE").type(), FieldType::DateTime);
        q.edit();
        q.fieldByName("NAME").setAsString(QString::fromUtf8("Åbent stævne ÆØÅ"));
        q.fieldByName("PLACE").setAsString(QString::fromUtf8("Øster Hornum"));
        // A fractional value survives the round trip unchanged, as checked after reopening.
        q.fieldByName("STARTDATE").setAsDateTime(45000.75);
        q.fieldByName("FINISHEDDATE").setAsDateTime(45001);
        q.post();
        c.transaction.commit();
        q.open();
        QCOMPARE(q.fieldByName("NAME").asString(), QString::fromUtf8("Åbent stævne ÆØÅ"));
        QCOMPARE(q.fieldByName("STARTDATE").asDateTime(), 45000.75);
        QCOMPARE(q.fieldByName("FINISHEDDATE").asDateTime(), 45001.0);

        // Stored as Latin-1 bytes: one byte per letter.
        Query length;
        length.setDatabase(&c.database);
        length.setSql({"select char_length(PLACE), octet_length(PLACE) from COMPETITION"});
        length.open();
        // The PLACE value is 12 letters, and both lengths are 12, so each letter, Ø included,
        // takes one byte.
        QCOMPARE(length.field(0).asInteger(), 12);
        QCOMPARE(length.field(1).asInteger(), 12);

        q.edit();
        // Characters outside Latin-1 make the post raise EncodingError, whose message names the
        // field.
        q.fieldByName("NAME").setAsString(QString::fromUtf8("Łódź €"));
        try {
            q.post();
            QFAIL("text outside Latin-1 was stored");
        } catch (const EncodingError &e) {
            QVERIFY2(e.message().contains("NAME"), qPrintable(e.message()));
        }
        // Cancel discards the rejected edit, so after commit and reopen the old name is still
        // stored.
        q.cancel();
        c.transaction.commit();
        q.open();
        QCOMPARE(q.fieldByName("NAME").asString(), QString::fromUtf8("Åbent stævne ÆØÅ"));
    }

    // Under dialect 3 the reserved column name CROSS must be double-quoted in SQL, while the
    // parameter and fieldByName use it bare.
    void flagsAndReservedColumnInDialect3()
    {
        TestDatabase file;
        Connection c(file);
        UpdateSql update;
        update.insertSql = QStringList{"insert into POINTS (ARCHERID, ARROWNO, \"CROSS\", EMPTYSCORE, POINT, ROUNDNO)",
                                       "values (:ARCHERID, :ARROWNO, :CROSS, :EMPTYSCORE, :POINT, :ROUNDNO)"};
        update.modifySql = QStringList{"update POINTS set \"CROSS\" = :CROSS, POINT = :POINT",
                                       "where ARCHERID = :OLD_ARCHERID and ARROWNO = :OLD_ARROWNO and ROUNDNO = :OLD_ROUNDNO"};
        Query q;
        q.setDatabase(&c.database);
        q.setUpdateObject(&update);
        q.setSqlDialect(3);
        q.setSql({"SELECT * FROM POINTS", "WHERE ARCHERID = '7'", "ORDER BY ROUNDNO, ARROWNO"});
        q.open();
        // T, t, Y and y read back as true; F, N and the empty string read back as false.
        const char *stored[] = {"T", "t", "Y", "y", "F", "N", ""};
        for (int i = 0; i < 7; ++i) {
            q.append();
            q.fieldByName("ARCHERID").setAsInteger(7);
            q.fieldByName("ROUNDNO").setAsInteger(1);
            q.fieldByName("ARROWNO").setAsInteger(i + 1);
            q.fieldByName("CROSS").setAsString(stored[i]);
            q.fieldByName("POINT").setAsInteger(10);
            q.post();
        }
        q.append();
        q.fieldByName("ARCHERID").setAsInteger(7);
        q.fieldByName("ROUNDNO").setAsInteger(2);
        q.fieldByName("ARROWNO").setAsInteger(1);
        // setAsBoolean(true) stores "T", as the read of round 2 arrow 1 shows.
        q.fieldByName("CROSS").setAsBoolean(true);
        q.post();
        c.transaction.commit();
        q.open();
        QList<bool> flags;
        for (q.first(); !q.eof(); q.next())
            flags << q.fieldByName("CROSS").asBoolean();
        // Round 2 sorts after round 1, so the value set by setAsBoolean comes last.
        QCOMPARE(flags, (QList<bool>{true, true, true, true, false, false, false, true}));
        QVERIFY(q.locate("ROUNDNO;ARROWNO", QVariantList{2, 1}));
        QCOMPARE(q.fieldByName("CROSS").asString(), QString("T"));
        QVERIFY(q.fieldByName("EMPTYSCORE").isNull());
        // A null flag reads as false.
        QCOMPARE(q.fieldByName("EMPTYSCORE").asBoolean(), false);
        q.edit();
        // setAsBoolean(false) stores "F".
        q.fieldByName("CROSS").setAsBoolean(false);
        q.post();
        c.transaction.commit();
        q.open();
        QVERIFY(q.locate("ROUNDNO;ARROWNO", QVariantList{2, 1}));
        QCOMPARE(q.fieldByName("CROSS").asString(), QString("F"));
    }

    // Deleting country 1 also removes archer 10 and that archer's points, leaving one archer, one
    // POINTS row and 11 as the lowest ARCHERID.
    void countryDeleteCascades()
    {
        TestDatabase file;
        Connection c(file);
        run(c, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'A')");
        run(c, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (2, 'B')");
        run(c, "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME) values (10, 1, 'x')");
        run(c, "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME) values (11, 2, 'y')");
        run(c, "insert into POINTS (ARCHERID, ROUNDNO, ARROWNO, POINT) values (10, 1, 1, 9)");
        run(c, "insert into POINTS (ARCHERID, ROUNDNO, ARROWNO, POINT) values (11, 1, 1, 8)");
        // The key is given as a string and the statement contains a line break; both are accepted.
        run(c, "DELETE FROM COUNTRY WHERE\nCOUNTRY.COUNTRYNUMBER = '1'");
        Query q;
        q.setDatabase(&c.database);
        q.setSql({"select (select count(*) from ARCHER), (select count(*) from POINTS), "
                  "(select min(ARCHERID) from POINTS) from RDB$DATABASE"});
        q.open();
        QCOMPARE(q.field(0).asInteger(), 1);
        QCOMPARE(q.field(1).asInteger(), 1);
        QCOMPARE(q.field(2).asInteger(), 11);
        // A rollback brings everything back.
        c.transaction.rollback();
        q.open();
        QCOMPARE(q.field(0).asInteger(), 0);
    }

    // Each gen_id call advances the generator by one, and each TestDatabase has its own, so the
    // second file starts again at 1.
    void generatorsBelongToEachDatabase()
    {
        TestDatabase one, two;
        Connection a(one), b(two);
        Query q;
        q.setDatabase(&a.database);
        q.setSql({"select gen_id(GEN_ARCHER_ID, 1) from RDB$DATABASE"});
        q.open();
        QCOMPARE(q.field(0).asInteger(), 1);
        // Closing and reopening runs the select again, so the generator advances again.
        q.close();
        q.open();
        QCOMPARE(q.field(0).asInteger(), 2);
        q.close();
        q.setDatabase(&b.database);
        q.open();
        QCOMPARE(q.field(0).asInteger(), 1);
    }

    void tableDatasetWritesByPrimaryKey()
    {
        TestDatabase file;
        Connection c(file);
        QVERIFY(c.database.tableNames().contains("POINTS"));
        // A fresh database holds eleven tables.
        QCOMPARE(c.database.tableNames().size(), 11);
        run(c, "insert into POINTS values (1, 1, 1, 9, 'F', NULL)");
        c.transaction.commit();
        {
            // The Table works in its own transaction, so only browser.commit makes its changes
            // visible to the query below.
            Transaction browser(&c.database);
            Table t;
            t.setDatabase(&c.database);
            t.setTransaction(&browser);
            // The lowercase name still opens POINTS.
            t.setTableName("points");
            t.open();
            QCOMPARE(t.recordCount(), 1);
            // The row's POINT goes from 9 to 10; the appended row has a null POINT, so sum is 10
            // over count 2.
            t.edit();
            t.fieldByName("CROSS").setAsString("T");
            t.fieldByName("POINT").setAsInteger(10);
            t.post();
            t.append();
            t.fieldByName("ARCHERID").setAsInteger(1);
            t.fieldByName("ROUNDNO").setAsInteger(1);
            t.fieldByName("ARROWNO").setAsInteger(2);
            t.post();
            browser.commit();
        }
        Query q;
        q.setDatabase(&c.database);
        q.setSql({"select count(*), sum(POINT) from POINTS"});
        q.open();
        QCOMPARE(q.field(0).asInteger(), 2);
        QCOMPARE(q.field(1).asInteger(), 10);

        Table unknown;
        unknown.setDatabase(&c.database);
        // A name that is not a table, here one carrying a second statement, makes open raise
        // DatabaseError.
        unknown.setTableName("POINTS; drop table ARCHER");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, unknown.open());
    }

    void connectionErrors()
    {
        Database database;
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        // freshPath is expected to name no database yet, so connect fails and connected stays
        // false.
        database.setDatabaseName("localhost:" + TestDatabase::freshPath());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, database.connect());
        QVERIFY(!database.connected());

        TestDatabase file;
        database.setDatabaseName(file.connectionName());
        database.setPassword("wrong-password");
        try {
            database.connect();
            QFAIL("a wrong password was accepted");
        } catch (const DatabaseError &e) {
            // The password error's message mentions the password.
            QVERIFY2(e.message().contains("password"), qPrintable(e.message()));
        }
        database.setPassword(TallyxSettings::databasePassword());
        database.connect();
        // The database name cannot change while connected; the attempt raises DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, database.setDatabaseName("localhost:/elsewhere.fdb"));
        database.disconnect();
    }

    // A statement the server rejects leaves the query inactive.
    void refusedStatementKeepsQueryClosed()
    {
        TestDatabase file;
        Connection c(file);
        Query q;
        q.setDatabase(&c.database);
        q.setSql({"Select * from ARCHER", "WHERE NOSUCHCOLUMN = 1"});
        try {
            q.open();
            QFAIL("a bad statement opened");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().contains("NOSUCHCOLUMN"));
            // statement() gives the SQL lines joined with a line break.
            QCOMPARE(e.statement(), QString("Select * from ARCHER\nWHERE NOSUCHCOLUMN = 1"));
        }
        QVERIFY(!q.active());
    }
};

TALLYX_TEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
