// After a lost connection: datasets that stay open and are read again by their next use, where they stood;
// the message that tells the user; transactions that are not committed by an error; the sockets' options.
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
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
        database.setDatabaseName(file.connectionName());
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        database.setDefaultTransaction(&transaction);
        for (int number = 1; number <= 5; ++number)
            run(QString("insert into COUNTRY (COUNTRYNUMBER, NAME) values (%1, '%2')")
                    .arg(number * 10)
                    .arg(QChar('A' + number - 1)));
        transaction.commit();
        update.insertSql = QStringList{"insert into COUNTRY (COUNTRYNUMBER, NAME) values (:COUNTRYNUMBER, :NAME)"};
        update.modifySql = QStringList{"update COUNTRY set NAME = :NAME where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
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
        if (!ok || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        const int port = peer.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in &>(peer).sin_port)
                         : peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 &>(peer).sin6_port)
                                                       : 0;
        if (port == 3050)
            sockets << fd;
    }
    if (folder)
        ::closedir(folder);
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
    // The message of a lost connection: a plain first line naming the server, then the server's own text.
    void lostConnectionMessage()
    {
        Countries c;
        cutConnection(c.database);
        try {
            c.run("update COUNTRY set NAME = NAME where 1 = 0");
            QFAIL("the cut connection went unnoticed");
        } catch (const ConnectionError &e) {
            const QString first = "The connection to the database server \"localhost\" was lost. The next action "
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
        QTest::newRow("host") << "localhost:/var/tmp/c.fdb" << "localhost";
        QTest::newRow("host and port") << "scorer/3051:/data/c.fdb" << "scorer";
        QTest::newRow("url") << "inet://scorer:3051//data/c.fdb" << "scorer";
        QTest::newRow("url without port") << "inet4://10.0.0.2/data/c.fdb" << "10.0.0.2";
        QTest::newRow("IPv6") << "[::1]:/data/c.fdb" << "[::1]";
        QTest::newRow("plain path") << "/data/c.fdb" << "";
        QTest::newRow("path with a colon") << "/data/a:b.fdb" << "";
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
