// A database server that is stopping, on a server of the test's own: what connections are told while it goes.
#include "Database.h"
#include "Exception.h"
#include "PrivateServer.h"
#include "Query.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "TestEnd.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

using namespace db;

namespace {

// The server's "Error occurred during login, please check server firebird.log for details" (isc_login_error)
// and "connection rejected by remote interface" (isc_connect_reject).
constexpr int loginRefused = 335545106;
constexpr int connectionRejected = 335544421;

// Reads one row through `database` in a transaction of its own, connecting first where needed.
void readOnce(Database &database)
{
    Transaction reader(&database);
    Query query;
    query.setDatabase(&database);
    query.setTransaction(&reader);
    query.setSql({"select 1 from RDB$DATABASE"});
    query.open();
    query.close();
    reader.commit();
}

} // namespace

class TestServerStop : public QObject
{
    Q_OBJECT
private slots:
    // A stopping server refuses logins for a moment before it stops listening. A connection that was open
    // and is being made again is told that it was lost, as by the other signs of a stopping server; a first
    // connection that the server refuses gets the server's text. Both are connection errors, so that the
    // windows take their loss branches.
    void loginRefusedWhileStoppingIsAConnectionError()
    {
        TestDatabase file;
        PrivateServer server;
        bool refusedAfterLoss = false;
        bool refusedFirst = false;
        for (int round = 0; round < 3 && !(refusedAfterLoss && refusedFirst); ++round) {
            if (round > 0) server.start();
            Database open;
            open.setDatabaseName(server.connectionName(file.path()));
            open.setUserName(TallyxSettings::databaseUser());
            open.setPassword(TallyxSettings::databasePassword());
            readOnce(open);
            server.beginStop();
            QElapsedTimer clock;
            clock.start();
            while (server.running() && clock.elapsed() < 10000) {
                for (const bool first : {false, true}) {
                    Database fresh;
                    fresh.setDatabaseName(open.databaseName());
                    fresh.setUserName(TallyxSettings::databaseUser());
                    fresh.setPassword(TallyxSettings::databasePassword());
                    try {
                        readOnce(first ? fresh : open);
                    } catch (const ConnectionError &e) {
                        if (e.code() != loginRefused && e.code() != connectionRejected) continue;
                        QVERIFY2(e.message().contains("was lost") == !first, qPrintable(e.message()));
                        if (e.code() != loginRefused) continue;
                        (first ? refusedFirst : refusedAfterLoss) = true;
                        QCOMPARE(e.serverText(), QString("Error occurred during login, please check server "
                                                         "firebird.log for details"));
                    } catch (const DatabaseError &e) {
                        QFAIL(qPrintable(
                            QString("%1 %2: %3").arg(e.className()).arg(e.code()).arg(e.message())));
                    }
                }
                QThread::msleep(2);
            }
            QVERIFY(server.waitStopped());
        }
        QVERIFY2(refusedAfterLoss && refusedFirst, "the server refused no login while it stopped");
    }
};

TALLYX_TEST_GUILESS_MAIN(TestServerStop)
#include "tst_serverstop.moc"
