// Transactions against the server: waiting for locks, ends that fail, connections that are cut.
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
        QTest::newRow("two seconds") << 2 << 1500 << 5000;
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
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
