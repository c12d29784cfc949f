// Transactions against the server: waiting for locks, ends that fail, connections that are cut.
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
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

        QCOMPARE(waiter.transaction.lockTimeout(), -1);
        waiter.transaction.setLockTimeout(seconds);
        QElapsedTimer clock;
        clock.start();
        try {
            run(waiter.transaction, "update COUNTRY set NAME = 'C' where COUNTRYNUMBER = 1");
            QFAIL("the update did not wait for the lock");
        } catch (const LockConflictError &e) {
            QVERIFY2(e.message().contains("deadlock"), qPrintable(e.message()));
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
    // connection dropped, and the next start connects again. What was committed before stays.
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

        cutConnection(c.database);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.transaction.commit());
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!c.transaction.active());
        QVERIFY(!c.database.connected());
        QVERIFY(!countries.active());

        c.transaction.start();
        QVERIFY(c.database.connected());
        countries.open();
        QCOMPARE(countries.recordCount(), 1);
        QCOMPARE(countries.fieldByName("NAME").asString(), QString("Kept"));
        c.transaction.commit();
    }

    // Disconnecting a connection that was cut (and not noticed yet) reports it and leaves the database closed.
    void disconnectAfterCut()
    {
        TestDatabase file;
        Connection c(file);
        run(c.transaction, "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'A')");
        cutConnection(c.database);
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.database.disconnect());
        QVERIFY(!c.database.connected());
        QVERIFY(!c.transaction.active());
        c.database.connect();
        c.database.disconnect();
    }

    // Cut while a statement runs, while a half-fetched select is open, and before a rollback: each gives one
    // ConnectionError and leaves nothing that blocks the next use.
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
        QVERIFY(!countries.active());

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

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
