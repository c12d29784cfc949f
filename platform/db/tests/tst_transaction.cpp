// Transactions against the server: waiting for locks, ends that fail, connections that are cut.
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "TestEnd.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace db;

namespace {

struct Connection
{
    explicit Connection(const QString &name)
    {
        database.setDatabaseName(name);
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        database.setDefaultTransaction(&transaction);
        database.connect();
    }
    explicit Connection(const TestDatabase &file) : Connection(file.connectionName()) {}
    Database database;
    Transaction transaction{&database};
};

void run(Transaction &transaction, const QString &sql)
{
    SqlStatement statement;
    statement.setDatabase(transaction.database());
    statement.setTransaction(&transaction);
    statement.setSql({sql});
    statement.execQuery();
}

// Opens the query on the select in the transaction.
void openIn(Transaction &transaction, Query &query, const QString &select)
{
    query.setDatabase(transaction.database());
    query.setTransaction(&transaction);
    query.setSql({select});
    query.open();
}

// The server's number of the running transaction.
qint64 transactionNumber(Transaction &transaction)
{
    Query number;
    openIn(transaction, number, "select CURRENT_TRANSACTION from RDB$DATABASE");
    return number.field(0).value().toLongLong();
}

// The countries as committed, "number name" and " / contact" where there is one.
QStringList storedCountries(Transaction &reader)
{
    Query countries;
    openIn(reader, countries, "select COUNTRYNUMBER, NAME, CONTACT from COUNTRY order by COUNTRYNUMBER");
    QStringList result;
    for (; !countries.eof(); countries.next()) {
        const QString contact = countries.field(2).asString();
        result << QString("%1 %2%3")
                      .arg(countries.field(0).asInteger())
                      .arg(countries.field(1).asString(), contact.isEmpty() ? QString() : " / " + contact);
    }
    reader.commit();
    return result;
}

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT
private slots:
    void lockTimeout_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("atMostMs");
        QTest::newRow("no wait") << 0 << 0 << 1000;
        QTest::newRow("two seconds") << 2 << 800 << 5000; // the server counts in whole seconds, from its last tick
    }
    void lockTimeout()
    {
        QFETCH(int, seconds);
        QFETCH(int, atLeastMs);
        QFETCH(int, atMostMs);
        TestDatabase file;
        Connection holder(file), waiter(file);
        run(holder.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'A')");
        holder.transaction.commit();
        run(holder.transaction, "update COUNTRY set NAME = 'B' where COUNTRYNUMBER = 1");
        const qint64 holding = transactionNumber(holder.transaction);

        QCOMPARE(waiter.transaction.lockTimeout(), -1);
        waiter.transaction.setLockTimeout(seconds);
        QElapsedTimer clock;
        clock.start();
        try {
            run(waiter.transaction, "update COUNTRY set NAME = 'C' where COUNTRYNUMBER = 1");
            QFAIL("the update did not wait for the lock");
        } catch (const LockConflictError &e) {
            QVERIFY2(e.message().contains("deadlock"), qPrintable(e.message()));
            // Whether that transaction still runs tells a row being changed from one changed and committed.
            QCOMPARE(e.concurrentTransaction(), holding);
        }
        QVERIFY2(clock.elapsed() >= atLeastMs && clock.elapsed() <= atMostMs, qPrintable(QString::number(clock.elapsed())));
        waiter.transaction.rollback();
        holder.transaction.commit();
    }

    // Two transactions of one connection on one thread: without a time-out the second waits for ever.
    void lockTimeoutBetweenTransactionsOfOneConnection()
    {
        TestDatabase file;
        Connection c(file);
        run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'A')");
        c.transaction.commit();
        run(c.transaction, "update COUNTRY set NAME = 'B' where COUNTRYNUMBER = 1");
        Transaction second(&c.database);
        second.setLockTimeout(1);
        QVERIFY_THROWS_EXCEPTION(LockConflictError,
                                 run(second, "update COUNTRY set NAME = 'C' where COUNTRYNUMBER = 1"));
        second.rollback();
        c.transaction.commit();
    }

    // A snapshot reads the last committed version of a row another connection is changing; reading the latest
    // committed rows refuses such a row (at once without a lock wait), and reads it once it is committed.
    void latestCommittedTellsARowBeingChanged()
    {
        TestDatabase file;
        Connection holder(file), reader(file);
        run(holder.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'A')");
        holder.transaction.commit();
        run(holder.transaction, "update COUNTRY set NAME = 'B' where COUNTRYNUMBER = 1");

        auto readName = [&](Transaction &transaction) {
            Query countries;
            countries.setDatabase(&reader.database);
            countries.setTransaction(&transaction);
            countries.setSql({"select NAME from COUNTRY where COUNTRYNUMBER = 1"});
            countries.open();
            const QString name = countries.field(0).asString();
            transaction.rollback();
            return name;
        };
        QCOMPARE(reader.transaction.isolation(), Transaction::Isolation::Snapshot);
        QCOMPARE(readName(reader.transaction), QString("A"));

        Transaction latest(&reader.database);
        latest.setIsolation(Transaction::Isolation::LatestCommitted);
        latest.setLockTimeout(0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(LockConflictError, readName(latest));
        QVERIFY(clock.elapsed() < 1000);
        if (latest.active()) latest.rollback();

        holder.transaction.commit();
        QCOMPARE(readName(latest), QString("B"));
    }

    // A cut connection: the commit fails at once with a ConnectionError, the transaction is ended and the
    // connection dropped, and the next start connects again. What was committed before stays. The dataset
    // keeps the rows it showed until its next use reads it again.
    void cutConnectionEndsTransactionAndReconnects()
    {
        TestDatabase file;
        Connection c(file);
        Query countries;
        countries.setDatabase(&c.database);
        countries.setSql({"select * from COUNTRY"});
        run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Kept')");
        c.transaction.commit();
        run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (2, 'Lost')");
        countries.open();
        QCOMPARE(countries.recordCount(), 2);

        cutConnection(c.database);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.transaction.commit());
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!c.transaction.active());
        QVERIFY(!c.database.connected());
        QVERIFY(countries.active());
        QCOMPARE(countries.viewRowCount(), 2);

        c.transaction.start();
        QVERIFY(c.database.connected());
        countries.open();
        QCOMPARE(countries.recordCount(), 1);
        QCOMPARE(countries.fieldByName("NAME").asString(), QString("Kept"));
        c.transaction.commit();
    }

    // A journaling transaction loses nothing with its connection: the next start makes the lost changes again
    // (with the values they had), a failed redo keeps them for the next try, and a rollback forgets them.
    void journalRedoesWhatACutConnectionLost_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("commit") << "commit";
        QTest::newRow("commit retaining") << "commitRetaining";
        QTest::newRow("rollback") << "rollback";
    }
    void journalRedoesWhatACutConnectionLost()
    {
        QFETCH(QString, end);
        TestDatabase file;
        Connection c(file);
        c.transaction.setLockTimeout(1);
        run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Kept')");
        c.transaction.commit();
        c.transaction.setJournaling(true);
        Query countries;
        countries.setDatabase(&c.database);
        countries.setSql({"select * from COUNTRY order by COUNTRYNUMBER"});
        UpdateSql update;
        update.insertSql =
            QStringList{"insert into COUNTRY (COUNTRYNUMBER, NAME) values (:COUNTRYNUMBER, :NAME)"};
        update.modifySql =
            QStringList{"update COUNTRY set NAME = :NAME where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
        countries.setUpdateObject(&update);
        countries.open();
        countries.edit();
        countries.fieldByName("NAME").setAsString("Renamed");
        countries.post();
        countries.append();
        countries.fieldByName("COUNTRYNUMBER").setAsInteger(2);
        countries.fieldByName("NAME").setAsString(QString::fromLatin1("Ærø"));
        countries.post();
        QCOMPARE(countries.recordCount(), 2); // the selects are not redone: nothing counts twice

        cutConnection(c.database);
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.transaction.commit());
        QVERIFY(c.transaction.hasLostChanges());
        // Another user holds the renamed row: the redo waits, fails, and keeps the changes.
        Connection other(file);
        run(other.transaction, "update COUNTRY set NAME = 'Other' where COUNTRYNUMBER = 1");
        QVERIFY_THROWS_EXCEPTION(LockConflictError, countries.open());
        QVERIFY(c.transaction.hasLostChanges());
        other.transaction.rollback();

        if (end == "commit") {
            c.transaction.commit();
        } else if (end == "commitRetaining") {
            c.transaction.commitRetaining();
            QVERIFY(c.transaction.active());
            c.transaction.rollback(); // nothing left to undo
        } else {
            c.transaction.rollback();
        }
        QVERIFY(!c.transaction.hasLostChanges());
        const bool kept = end != "rollback";
        Transaction reader(&c.database);
        countries.setTransaction(&reader);
        countries.open();
        QCOMPARE(countries.recordCount(), kept ? 2 : 1);
        QCOMPARE(countries.fieldByName("NAME").asString(), QString(kept ? "Renamed" : "Kept"));
        countries.close();
        reader.commit();
        // Off, the journal keeps nothing.
        c.transaction.setJournaling(false);
        run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (3, 'Gone')");
        cutConnection(c.database);
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.transaction.commit());
        QVERIFY(!c.transaction.hasLostChanges());
    }

    // Disconnecting commits what runs, but not a transaction in which a statement failed since its work was
    // last ended (the half of a store must not be stored); a connection that was cut (and not noticed yet) is
    // dropped without an error. The database is closed in every case. Each step after country A's insert:
    // "fail" a refused statement, "cut", a retaining end, or "B" country B's insert.
    void disconnectCommitsOnlyWhatDidNotFail_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("nothing failed") << QStringList{} << QStringList{"1 A"};
        QTest::newRow("a statement failed") << QStringList{"fail"} << QStringList{};
        QTest::newRow("connection cut") << QStringList{"cut"} << QStringList{};
        QTest::newRow("failed, committed retaining, more work")
            << QStringList{"fail", "commitRetaining", "B"} << QStringList{"1 A", "2 B"};
        QTest::newRow("failed, rolled back retaining, more work")
            << QStringList{"fail", "rollbackRetaining", "B"} << QStringList{"2 B"};
        QTest::newRow("committed retaining, then failed")
            << QStringList{"commitRetaining", "B", "fail"} << QStringList{"1 A"};
    }
    void disconnectCommitsOnlyWhatDidNotFail()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, stored);
        TestDatabase file;
        Connection c(file);
        run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'A')");
        for (const QString &step : steps) {
            if (step == "fail")
                QVERIFY_THROWS_EXCEPTION(DatabaseError, run(c.transaction, "insert into NOSUCHTABLE values (1)"));
            else if (step == "cut")
                cutConnection(c.database);
            else if (step == "commitRetaining")
                c.transaction.commitRetaining();
            else if (step == "rollbackRetaining")
                c.transaction.rollbackRetaining();
            else
                run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (2, 'B')");
        }
        c.database.disconnect();
        QVERIFY(!c.database.connected());
        QVERIFY(!c.transaction.active());
        Connection other(file);
        QCOMPARE(storedCountries(other.transaction), stored);
        c.database.connect();
        c.database.disconnect();
    }

    // A journaling commit with changes marks itself (Transaction.h); the mark lasts until the same
    // transaction's next one, so however many commits, one row per transaction. Opening a database
    // (prepareCommitMarks) removes the marks older than a day that programs which ended left, and makes the
    // table where it is missing; the list of tables leaves it out.
    void commitMarksDoNotPileUp()
    {
        TestDatabase file;
        Connection c(file), other(file);
        auto marks = [&] {
            Query count;
            openIn(other.transaction, count, "select count(*) from COMMITMARK");
            const int n = count.field(0).asInteger();
            other.transaction.commit();
            return n;
        };
        c.transaction.setJournaling(true);
        for (int number = 1; number <= 3; ++number) {
            run(c.transaction,
                QString("insert into COUNTRY (COUNTRYNUMBER, NAME) values (%1, 'C')").arg(number));
            number == 2 ? c.transaction.commitRetaining() : c.transaction.commit();
        }
        QCOMPARE(marks(), 1);
        Transaction second(&c.database);
        second.setJournaling(true);
        run(second, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (4, 'C')");
        second.commit();
        QCOMPARE(marks(), 2);
        Transaction plain(&c.database); // without a journal nothing is made again, so nothing is marked
        run(plain, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (5, 'C')");
        plain.commit();
        QCOMPARE(marks(), 2);

        run(other.transaction,
            "insert into COMMITMARK (SLOT, TOKEN, WRITTEN) values ('old', 1, current_timestamp - 2)");
        run(other.transaction,
            "insert into COMMITMARK (SLOT, TOKEN, WRITTEN) values ('new', 1, current_timestamp - 0.5)");
        other.transaction.commit();
        c.database.prepareCommitMarks();
        QCOMPARE(marks(), 3);

        // Dropped where no statement holds it.
        c.database.disconnect();
        other.database.disconnect();
        {
            Connection dropping(file);
            run(dropping.transaction, "drop table COMMITMARK");
            dropping.transaction.commit();
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, marks());
        other.transaction.rollback();
        c.database.prepareCommitMarks();
        QCOMPARE(marks(), 0);
        QVERIFY(!c.database.tableNames().contains("COMMITMARK"));
        QCOMPARE(c.database.tableNames().size(), 11);
    }

    // Cut while a statement runs, while a half-fetched select is open, and before a rollback: each gives one
    // ConnectionError and leaves nothing that blocks the next use. The select stays open (a rollback closes
    // it) and reads all its rows again at its next use.
    void cutConnectionInEachCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("statement") << "statement";
        QTest::newRow("fetch") << "fetch";
        QTest::newRow("rollback") << "rollback";
        QTest::newRow("commit retaining") << "commitRetaining";
    }
    void cutConnectionInEachCall()
    {
        QFETCH(QString, call);
        TestDatabase file;
        Connection c(file);
        // More rows than the client fetches ahead in one batch.
        Query countries;
        countries.setDatabase(&c.database);
        countries.setSql({"select a.RDB$FIELD_NAME, b.RDB$RELATION_NAME from RDB$FIELDS a cross join RDB$RELATIONS b"});
        countries.open();
        const int rows = countries.recordCount();
        QVERIFY(rows > 10000);
        c.transaction.commit();
        countries.open();

        cutConnection(c.database);
        QElapsedTimer clock;
        clock.start();
        try {
            if (call == "statement")
                run(c.transaction, "update COUNTRY set NAME = 'X'");
            else if (call == "fetch")
                countries.last();
            else if (call == "rollback")
                c.transaction.rollback();
            else
                c.transaction.commitRetaining();
            QFAIL("the cut connection went unnoticed");
        } catch (const ConnectionError &e) {
            QVERIFY2(e.message().contains("shutdown"), qPrintable(e.message()));
        }
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!c.database.connected());
        QVERIFY(!c.transaction.active());
        QCOMPARE(countries.active(), call != "rollback");

        countries.open();
        QCOMPARE(countries.recordCount(), rows);
        c.transaction.commit();
    }

    // A character beyond the basic plane is named whole (code point and character), never half its pair.
    void encodingErrorNamesTheWholeCharacter()
    {
        TestDatabase file;
        Connection c(file);
        try {
            run(c.transaction, QString::fromUtf8("insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Bue 🏹')"));
            QFAIL("text outside Latin-1 was sent");
        } catch (const EncodingError &e) {
            QVERIFY2(e.message().contains(QString::fromUtf8("U+1F3F9 \"🏹\"")), qPrintable(e.message()));
        }
        c.transaction.rollback();
    }
};

TALLYX_TEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
