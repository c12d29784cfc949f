// After a lost connection: datasets that stay open and are read again by their next use, where they stood;
// the message that tells the user; transactions that are not committed by an error; the sockets' options.
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TestDatabase.h"
#include "Transaction.h"

#include <QSignalSpy>
#include <QtTest>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace db;

namespace {

// Countries A to E on a connection of their own, in name order, the query standing on C.
struct Countries
{
    Countries()
    {
        file.aim(database);
        database.setDefaultTransaction(&transaction);
        for (int number = 1; number <= 5; ++number)
            run(QString("insert into COUNTRY (COUNTRYNUMBER, NAME) values (%1, '%2')")
                    .arg(number * 10)
                    .arg(QChar('A' + number - 1)));
        transaction.commit();
        update.insertSql =
            QStringList{"insert into COUNTRY (COUNTRYNUMBER, NAME) values (:COUNTRYNUMBER, :NAME)"};
        update.modifySql =
            QStringList{"update COUNTRY set NAME = :NAME where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
        query.setObjectName("IBQryCountry");
        query.setDatabase(&database);
        query.setUpdateObject(&update);
        query.setSql({"select COUNTRYNUMBER, NAME from COUNTRY", "ORDER BY NAME"});
        query.open();
        QCOMPARE(query.recordCount(), 5); // every row fetched: views read nothing more from the server
        QVERIFY(query.locate("NAME", "C"));
    }
    void run(const QString &sql)
    {
        SqlStatement statement;
        statement.setDatabase(&database);
        statement.setSql({sql});
        statement.execQuery();
    }
    // Cuts the connection and lets a statement meet it, as a window's action would.
    void loseConnection()
    {
        cutConnection(database);
        QVERIFY_THROWS_EXCEPTION(ConnectionError, run("update COUNTRY set NAME = NAME where 1 = 0"));
        QVERIFY(!database.connected());
    }
    QString name() { return query.fieldByName("NAME").asString(); }

    TestDatabase file;
    Database database;
    Transaction transaction{&database};
    UpdateSql update;
    Query query;
};

// The TCP sockets of this process whose peer is the server's port.
QList<int> serverSockets()
{
    QList<int> sockets;
    DIR *folder = ::opendir("/proc/self/fd");
    while (const dirent *entry = folder ? ::readdir(folder) : nullptr) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (!ok || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0) continue;
        const int port = peer.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in &>(peer).sin_port)
                         : peer.ss_family == AF_INET6
                             ? ntohs(reinterpret_cast<sockaddr_in6 &>(peer).sin6_port)
                             : 0;
        if (port == 3050) sockets << fd;
    }
    if (folder) ::closedir(folder);
    return sockets;
}

int option(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT
private slots:
    // Whatever the next use is, it reads the dataset again on a new connection and goes on from row C; the
    // rows it had read stay visible to views in between.
    void nextUseReopensWhereItStood_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("after");
        // clang-format off
        QTest::newRow("next") << "next" << "D";
        QTest::newRow("prior") << "prior" << "BB";
        QTest::newRow("locate") << "locate" << "E";
        QTest::newRow("field") << "field" << "C";
        QTest::newRow("record count") << "recordCount" << "C";
        QTest::newRow("is empty") << "isEmpty" << "C";
        QTest::newRow("open") << "open" << "C";
        QTest::newRow("edit and post") << "edit" << "C2";
        // clang-format on
    }
    void nextUseReopensWhereItStood()
    {
        QFETCH(QString, use);
        QFETCH(QString, after);
        Countries c;
        const quint64 serial = c.query.openSerial();
        c.loseConnection();
        QVERIFY(c.query.active());
        QCOMPARE(c.query.state(), DataSetState::Browse);
        QCOMPARE(c.query.viewRowCount(), 5);
        QCOMPARE(c.query.viewValue(2, 1).toString(), QString("C"));
        QVERIFY(!c.database.connected()); // views reading the rows do not connect

        // Another user adds a country before C meanwhile: the query stays on C, not on row 2.
        {
            Database second;
            c.file.aim(second);
            Transaction t(&second);
            SqlStatement insert;
            insert.setDatabase(&second);
            insert.setTransaction(&t);
            insert.setSql({"insert into COUNTRY (COUNTRYNUMBER, NAME) values (60, 'BB')"});
            insert.execQuery();
            t.commit();
        }

        QSignalSpy opened(&c.query, &DataSet::opened);
        if (use == "next")
            c.query.next();
        else if (use == "prior")
            c.query.prior();
        else if (use == "field")
            QCOMPARE(c.query.fieldByName("NAME").asString(), QString("C"));
        else if (use == "locate")
            QVERIFY(c.query.locate("NAME", "E"));
        else if (use == "recordCount")
            QCOMPARE(c.query.recordCount(), 6);
        else if (use == "isEmpty")
            QVERIFY(!c.query.isEmpty());
        else if (use == "open")
            c.query.open();
        else if (use == "edit") {
            c.query.edit();
            c.query.fieldByName("NAME").setAsString("C2");
            c.query.post();
            c.transaction.commit();
            c.query.open();
            QVERIFY(c.query.locate("COUNTRYNUMBER", 30));
        }
        QVERIFY(c.database.connected());
        QVERIFY(c.query.openSerial() != serial);
        QVERIFY(opened.count() >= 1);
        QCOMPARE(c.name(), after);
        QCOMPARE(c.query.viewRowCount(), 6);
    }

    // Rows found again keep their bookmarks, so a view's selection goes on.
    void bookmarksSurviveTheReopening()
    {
        Countries c;
        const DataSet::Bookmark d = c.query.bookmarkOf(3);
        c.loseConnection();
        QVERIFY(c.query.gotoBookmark(d));
        QCOMPARE(c.name(), QString("D"));
    }

    // Closed on purpose, a dataset stays closed.
    void explicitCloseStaysClosed()
    {
        Countries c;
        c.loseConnection();
        c.query.close();
        QVERIFY(!c.query.active());
        try {
            c.query.next();
            QFAIL("a closed dataset moved");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains("closed dataset"), qPrintable(e.message()));
        }
        QVERIFY(!c.database.connected());
        c.query.open();
        QCOMPARE(c.query.recordCount(), 5);
    }

    // A row being inserted when the connection goes is lost with it (the server never had it); nothing else
    // breaks and the next row is stored on a new connection.
    void rowInEditIsDroppedAndTheNextOneStored()
    {
        Countries c;
        cutConnection(c.database);
        c.query.append();
        c.query.fieldByName("COUNTRYNUMBER").setAsInteger(70);
        c.query.fieldByName("NAME").setAsString("Lost");
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.query.post());
        QCOMPARE(c.query.state(), DataSetState::Browse);
        QCOMPARE(c.query.pendingRow(), -1);
        QVERIFY(c.query.active());
        c.query.append();
        c.query.fieldByName("COUNTRYNUMBER").setAsInteger(80);
        c.query.fieldByName("NAME").setAsString("Kept");
        c.query.post();
        c.transaction.commit();
        c.query.open();
        QVERIFY(c.query.locate("NAME", "Kept"));
        QVERIFY(!c.query.locate("NAME", "Lost"));
    }

    // An open that meets the lost connection leaves the dataset open with its new statement; the next use
    // reads it.
    void openThatMeetsTheLossOpensAtTheNextUse()
    {
        Countries c;
        cutConnection(c.database);
        c.query.close();
        c.query.setSql({"select COUNTRYNUMBER, NAME from COUNTRY", "where NAME > 'B'", "ORDER BY NAME"});
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.query.open());
        QVERIFY(c.query.active());
        QCOMPARE(c.name(), QString("C"));
        QVERIFY(c.query.bof() && !c.query.eof());
        QCOMPARE(c.query.recordCount(), 3);
    }

    // A reading that fails again leaves the dataset as it was, rows and position, until one succeeds.
    void failedReopeningKeepsTheRows()
    {
        Countries c;
        c.loseConnection();
        const QString name = c.database.databaseName();
        c.database.setDatabaseName("localhost:" + TestDatabase::freshPath());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.query.next());
        QVERIFY(c.query.active());
        QCOMPARE(c.query.viewRowCount(), 5);
        QCOMPARE(c.query.currentRow(), 2);
        c.database.setDatabaseName(name);
        c.query.next();
        QCOMPARE(c.name(), QString("D"));
    }

    // The message of a lost connection: a plain first line naming the server, then the server's own text.
    void lostConnectionMessage()
    {
        Countries c;
        cutConnection(c.database);
        try {
            c.run("update COUNTRY set NAME = NAME where 1 = 0");
            QFAIL("the cut connection went unnoticed");
        } catch (const ConnectionError &e) {
            const QString first =
                "The connection to the database server \"localhost\" was lost. The next action "
                "connects again.\r";
            QVERIFY2(e.message().startsWith(first), qPrintable(e.message()));
            QCOMPARE(e.message().mid(first.size()), e.serverText());
            QVERIFY2(e.serverText().contains("shutdown"), qPrintable(e.serverText()));
            QCOMPARE(QString::fromUtf8(e.what()), e.message());
        }
    }

    void serverOfDatabaseName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        // clang-format off
        QTest::newRow("host") << "localhost:/var/tmp/c.fdb" << "localhost";
        QTest::newRow("host and port") << "scorer/3051:/data/c.fdb" << "scorer";
        QTest::newRow("url") << "inet://scorer:3051//data/c.fdb" << "scorer";
        QTest::newRow("url without port") << "inet4://10.0.0.2/data/c.fdb" << "10.0.0.2";
        QTest::newRow("IPv6") << "[::1]:/data/c.fdb" << "[::1]";
        QTest::newRow("plain path") << "/data/c.fdb" << "";
        QTest::newRow("path with a colon") << "/data/a:b.fdb" << "";
        // clang-format on
    }
    void serverOfDatabaseName()
    {
        QFETCH(QString, name);
        QFETCH(QString, server);
        QCOMPARE(db::serverOfDatabaseName(name), server);
    }

    // A transaction that goes while an error unwinds stores nothing; only commit does.
    void transactionDestroyedByAnErrorRollsBack()
    {
        Countries c;
        try {
            Transaction scoped(&c.database);
            SqlStatement insert;
            insert.setDatabase(&c.database);
            insert.setTransaction(&scoped);
            insert.setSql({"insert into COUNTRY (COUNTRYNUMBER, NAME) values (90, 'Half')"});
            insert.execQuery();
            throw std::runtime_error("the rest failed");
        } catch (const std::runtime_error &) {
        }
        // Destroyed without an error, nothing is committed either.
        {
            Transaction scoped(&c.database);
            SqlStatement insert;
            insert.setDatabase(&c.database);
            insert.setTransaction(&scoped);
            insert.setSql({"insert into COUNTRY (COUNTRYNUMBER, NAME) values (91, 'Forgotten')"});
            insert.execQuery();
        }
        c.transaction.commit();
        c.query.open();
        QVERIFY(!c.query.locate("NAME", "Half"));
        QVERIFY(!c.query.locate("NAME", "Forgotten"));
        QCOMPARE(c.query.recordCount(), 5);
    }

    // Lost-network detection: every socket of a new connection probes an idle peer and gives up on data that
    // goes unacknowledged.
    void connectionSocketsAreWatched()
    {
        const QList<int> before = serverSockets();
        Countries c;
        QList<int> sockets = serverSockets();
        for (const int fd : before)
            sockets.removeAll(fd);
        QVERIFY(!sockets.isEmpty());
        for (const int fd : sockets) {
            QCOMPARE(option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
            QCOMPARE(option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 10);
            QCOMPARE(option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 3);
            QCOMPARE(option(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
            QCOMPARE(option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 15000);
        }
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
