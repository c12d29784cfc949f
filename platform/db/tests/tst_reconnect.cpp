// After a lost connection, or a snapshot that met another user's change: datasets that stay open and are read
// again by their next use, where they stood; the message that tells the user; transactions that are not
// committed by an error; the sockets' options.
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "Loopback.h"
#include "Query.h"
#include "SqlStatement.h"
#include "Table.h"
#include "TcpRelay.h"
#include "TestDatabase.h"
#include "TestEnd.h"
#include "Transaction.h"

#include <QSignalSpy>
#include <QtTest>

#include <dirent.h>
#include <unistd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace db;

namespace {

// Countries A to E on a connection of their own, in name order, the query standing on C. The connection goes
// to this computer's server, or through `server` ("localhost/41234", a relay).
struct Countries
{
    explicit Countries(const QString &server = {})
    {
        file.aim(database);
        if (!server.isEmpty()) database.setDatabaseName(server + ":" + file.path());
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
    // The query closed, to be opened with the contact too, which its update statement also sets.
    void addContact()
    {
        query.close();
        query.setSql({"select COUNTRYNUMBER, NAME, CONTACT from COUNTRY", "ORDER BY NAME"});
        update.modifySql = QStringList{
            "update COUNTRY set NAME = :NAME, CONTACT = :CONTACT where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
    }
    // C renamed C2 and G (70) appended, each posted.
    void renameCAndAppendG()
    {
        QVERIFY(query.locate("NAME", "C"));
        query.edit();
        query.fieldByName("NAME").setAsString("C2");
        query.post();
        query.append();
        query.fieldByName("COUNTRYNUMBER").setAsInteger(70);
        query.fieldByName("NAME").setAsString("G");
        query.post();
    }

    // Journaling on, C renamed C2 and G appended, `count` (a second dataset of the transaction) open, and A
    // being renamed A2 in the query.
    void journalChangesAndTypeA2(Query &count)
    {
        transaction.setJournaling(true);
        renameCAndAppendG();
        count.setDatabase(&database);
        count.setSql({"select count(*) from COUNTRY"});
        count.open();
        QVERIFY(query.locate("NAME", "A"));
        query.edit();
        query.fieldByName("NAME").setAsString("A2");
    }

    TestDatabase file;
    Database database;
    Transaction transaction{&database};
    UpdateSql update;
    Query query;
};

// Another user of the same database, whose every statement is committed at once.
struct OtherUser
{
    explicit OtherUser(const TestDatabase &file) { file.aim(database); }
    void run(const QString &sql)
    {
        execute(transaction, sql);
        transaction.commit();
    }
    // A change left uncommitted until endHold().
    void hold(const QString &sql) { execute(holding, sql); }
    void endHold(bool commit) { commit ? holding.commit() : holding.rollback(); }
    void execute(Transaction &in, const QString &sql)
    {
        SqlStatement statement;
        statement.setDatabase(&database);
        statement.setTransaction(&in);
        statement.setSql({sql});
        statement.execQuery();
    }
    QString value(const QString &sql)
    {
        Query query;
        query.setDatabase(&database);
        query.setTransaction(&transaction);
        query.setSql({sql});
        query.open();
        const QString value = query.field(0).asString();
        transaction.commit();
        return value;
    }
    static QString names() { return "select list(NAME, '|') from (select NAME from COUNTRY order by NAME)"; }

    Database database;
    Transaction transaction{&database};
    Transaction holding{&database};
};

// A journaling transaction over the datasets a window holds: COUNTRY and COMPETITION (which has no primary
// key) as the table browser shows whole tables, key columns included, and ARCHER through update statements as
// the administration writes it, its rows named by name and lane. Countries 1 One and 2 Two, archer 10 Anna
// of country 2 on lane 1A, the template's one COMPETITION row.
struct Journal
{
    Journal()
    {
        file.aim(database);
        database.setDefaultTransaction(&transaction);
        for (const QString sql :
             {"insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'One')",
              "insert into COUNTRY (COUNTRYNUMBER, NAME) values (2, 'Two')",
              "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE) values (10, 2, 'Anna', '1A')",
              "update COMPETITION set NAME = 'First'"})
            run(sql);
        transaction.commit();
        transaction.setJournaling(true);
        for (Table *table : {&countries, &competition}) {
            table->setDatabase(&database);
            table->setTableName(table == &countries ? "COUNTRY" : "COMPETITION");
            table->open();
        }
        archerSql.refreshSql = QStringList{"select * from ARCHER where ARCHERID = :ARCHERID"};
        archerSql.insertSql = QStringList{"insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE)",
                                          "values (:ARCHERID, :COUNTRYNUMBER, :NAME, :LANE)"};
        archerSql.modifySql = QStringList{"update ARCHER set NAME = :NAME, LANE = :LANE, LANENO = :LANENO",
                                          "where ARCHERID = :OLD_ARCHERID"};
        archerSql.deleteSql = QStringList{"delete from ARCHER where ARCHERID = :OLD_ARCHERID"};
        archers.setDatabase(&database);
        archers.setUpdateObject(&archerSql);
        archers.setSql({"select * from ARCHER order by ARCHERID"});
        archers.setDescribingFields("NAME;LANE");
        archers.open();
    }
    void run(const QString &sql)
    {
        SqlStatement statement;
        statement.setDatabase(&database);
        statement.setSql({sql});
        statement.execQuery();
    }
    // "rename N NAME", "insert N NAME", "key N M" (the row's number changed), "delete N" on the countries;
    // "competition NAME" a new COMPETITION row; "archer ID NAME LANE" a new archer of country 1, "laneno ID N"
    // an archer's lane number; "run SQL" as it is; "retain" a commit retaining whose answer comes.
    void change(const QString &step)
    {
        const QStringList words = step.split(' ');
        if (words[0] == "run") {
            run(step.mid(4));
        } else if (words[0] == "retain") {
            transaction.commitRetaining();
        } else if (words[0] == "competition") {
            competition.append();
            competition.fieldByName("NAME").setAsString(words[1]);
            competition.post();
        } else if (words[0] == "archer") {
            archers.append();
            archers.fieldByName("ARCHERID").setAsInteger(words[1].toInt());
            archers.fieldByName("COUNTRYNUMBER").setAsInteger(1);
            archers.fieldByName("NAME").setAsString(words[2]);
            archers.fieldByName("LANE").setAsString(words[3]);
            archers.post();
        } else if (words[0] == "laneno") {
            QVERIFY(archers.locate("ARCHERID", words[1].toInt()));
            archers.edit();
            archers.fieldByName("LANENO").setAsInteger(words[2].toInt());
            archers.post();
        } else if (words[0] == "insert") {
            countries.append();
            countries.fieldByName("COUNTRYNUMBER").setAsInteger(words[1].toInt());
            countries.fieldByName("NAME").setAsString(words[2]);
            countries.post();
        } else {
            QVERIFY2(countries.locate("COUNTRYNUMBER", words[1].toInt()), qPrintable(step));
            if (words[0] == "delete") {
                countries.deleteRecord();
                return;
            }
            countries.edit();
            if (words[0] == "key")
                countries.fieldByName("COUNTRYNUMBER").setAsInteger(words[2].toInt());
            else
                countries.fieldByName("NAME").setAsString(words[2]);
            countries.post();
        }
    }
    // What the server holds: "N NAME" or "N NAME / CONTACT" for each country, "archer ID NAME LANE" and its
    // lane number where it has one for each archer, "competition NAME" for each COMPETITION row.
    QStringList stored()
    {
        OtherUser other(file);
        QStringList rows;
        for (const char *sql :
             {"select list(COUNTRYNUMBER || ' ' || NAME || coalesce(' / ' || CONTACT, ''), '|') from "
              "(select * from COUNTRY order by COUNTRYNUMBER)",
              "select list('archer ' || ARCHERID || ' ' || NAME || ' ' || LANE || coalesce(' ' || LANENO, "
              "''), '|') from "
              "(select * from ARCHER order by ARCHERID)",
              "select list('competition ' || NAME, '|') from (select NAME from COMPETITION order by NAME)"}) {
            const QString list = other.value(sql);
            if (!list.isEmpty()) rows << list.split('|');
        }
        return rows;
    }

    TestDatabase file;
    Database database;
    Transaction transaction{&database};
    Table countries;
    Table competition;
    UpdateSql archerSql;
    Query archers;
};

// The NAME column of every row a view of the query shows, the row in edit as typed.
QString viewNames(const Query &query)
{
    QStringList names;
    for (int row = 0; row < query.viewRowCount(); ++row)
        names << query.viewValue(row, query.fieldIndex("NAME")).toString();
    return names.join('|');
}

// The connected TCP sockets of this process; those that a connection adds are its sockets to the server,
// whatever port it listens on.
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
        if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) sockets << fd;
    }
    if (folder) ::closedir(folder);
    return sockets;
}

// A port of this computer's loopback where nothing listens.
int unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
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
        OtherUser(c.file).run("insert into COUNTRY (COUNTRYNUMBER, NAME) values (60, 'BB')");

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

    // A row in edit or insert when the connection goes is kept as typed (the server never had it): the next
    // post reads the rows again on a new connection and stores it there. An edited row takes what another
    // user changed meanwhile in the other columns; a new row stays where it was begun; an edited row that
    // another user deleted is dropped, saying so.
    void rowInEditIsKeptAndStoredOnTheNewConnection_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("stored");
        QTest::newRow("appended") << "append"
                                  << "A|B|BB|C|D|E|G|H";
        QTest::newRow("inserted") << "insert"
                                  << "A|B|BB|C|D|E|F";
        QTest::newRow("edited") << "edit"
                                << "A|B|BB|C2|D|E";
        QTest::newRow("edited, then moved") << "edit next"
                                            << "A|B|BB|C2|D|E";
        QTest::newRow("edited, deleted by another user") << "edit deleted"
                                                         << "A|B|BB|D|E";
    }
    void rowInEditIsKeptAndStoredOnTheNewConnection()
    {
        QFETCH(QString, row);
        QFETCH(QString, stored);
        Countries c;
        c.addContact();
        c.update.deleteSql = QStringList{"delete from COUNTRY where COUNTRYNUMBER = :OLD_COUNTRYNUMBER"};
        c.query.open();
        QVERIFY(c.query.locate("NAME", "C"));
        if (row == "append" || row == "insert") {
            row == "append" ? c.query.append() : c.query.insert();
            c.query.fieldByName("COUNTRYNUMBER").setAsInteger(70);
            c.query.fieldByName("NAME").setAsString(row == "append" ? "G" : "F");
        } else {
            c.query.edit();
            c.query.fieldByName("NAME").setAsString("C2");
        }
        const int pending = c.query.pendingRow();
        cutConnection(c.database);
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.query.post());
        QCOMPARE(c.query.state(), row.startsWith("edit") ? DataSetState::Edit : DataSetState::Insert);
        QCOMPARE(c.query.pendingRow(), pending);
        QCOMPARE(c.query.viewValue(row == "insert"   ? 2
                                   : row == "append" ? 5
                                                     : 2,
                                   1)
                     .toString(),
                 QString(row == "insert"   ? "F"
                         : row == "append" ? "G"
                                           : "C2"));

        // Another user meanwhile: a country before C, C's contact, perhaps C gone.
        OtherUser other(c.file);
        other.run("insert into COUNTRY (COUNTRYNUMBER, NAME) values (60, 'BB')");
        other.run("update COUNTRY set CONTACT = 'Other' where COUNTRYNUMBER = 30");
        if (row == "edit deleted") other.run("delete from COUNTRY where COUNTRYNUMBER = 30");

        if (row == "edit deleted") {
            try {
                c.query.post();
                QFAIL("an edit of a deleted row was posted");
            } catch (const DatabaseError &e) {
                QVERIFY2(e.message().contains("no longer in the database"), qPrintable(e.message()));
            }
            QCOMPARE(c.query.state(), DataSetState::Browse);
        } else if (row == "edit next") {
            c.query.next();
            QCOMPARE(c.name(), QString("D"));
        } else {
            if (row == "insert") {
                QCOMPARE(c.query.recordCount(), 6); // read again: still before C, now after BB
                QCOMPARE(c.query.pendingRow(), 3);
            }
            if (row == "append") {
                c.query.post();
                c.query.append(); // and the next row too
                c.query.fieldByName("COUNTRYNUMBER").setAsInteger(80);
                c.query.fieldByName("NAME").setAsString("H");
            }
            c.query.post();
        }
        c.transaction.commit();
        QCOMPARE(other.value(OtherUser::names()), stored);
        if (row == "edit" || row == "edit next")
            QCOMPARE(other.value("select CONTACT from COUNTRY where COUNTRYNUMBER = 30"), QString("Other"));
    }

    // A journaling transaction's lost changes are made again before a dataset is read again, so the reading
    // shows them, once; a row left in edit is in edit again on top of them, and the commit stores all of it.
    void journalIsRedoneBeforeTheReadingAndOnlyOnce()
    {
        Countries c;
        Query second;
        c.journalChangesAndTypeA2(second);
        c.loseConnection();
        QVERIFY(c.transaction.hasLostChanges());

        QCOMPARE(c.query.recordCount(), 6); // read again, after the lost changes were made again
        QCOMPARE(c.query.state(), DataSetState::Edit);
        QCOMPARE(c.name(), QString("A2"));
        QCOMPARE(c.query.viewValue(2, 1).toString(), QString("C2"));
        QCOMPARE(c.query.viewValue(5, 1).toString(), QString("G"));
        QCOMPARE(second.fieldByName("COUNT").asInteger(), 6); // the running transaction: nothing made twice
        c.query.post();
        c.transaction.commit();
        OtherUser other(c.file);
        QCOMPARE(other.value(OtherUser::names()), QString("A2|B|C2|D|E|G"));
    }

    // A commit that fails, whether the connection was cut, the server cannot be reached or the commit's answer
    // was lost, leaves the transaction's datasets open with the rows they showed and a row in edit as typed.
    // Their next use once the server answers reads them again after the journal was made again, once; the
    // commit that succeeds then closes them.
    void failedCommitKeepsTheRows_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::newRow("connection cut") << "cut";
        QTest::newRow("server unreachable") << "outage";
        QTest::newRow("answer lost") << "answer";
    }
    void failedCommitKeepsTheRows()
    {
        QFETCH(QString, loss);
        TcpRelay relay;
        Countries c(QString("localhost/%1").arg(relay.port()));
        // Whether a change landed is read through the row's refresh statement.
        c.update.refreshSql = QStringList{"select COUNTRYNUMBER, NAME from COUNTRY",
                                          "where COUNTRYNUMBER = :COUNTRYNUMBER"};
        Query count;
        c.journalChangesAndTypeA2(count);
        const QString shown = "A2|B|C2|D|E|G";

        std::unique_ptr<CommitAnswerLost> answerLost;
        if (loss == "cut") cutConnection(c.database);
        if (loss == "outage") relay.stop();
        if (loss == "answer") answerLost = std::make_unique<CommitAnswerLost>(c.transaction);
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c.transaction.commit());
        QVERIFY(c.transaction.hasLostChanges());
        QVERIFY(c.query.active() && count.active());
        QCOMPARE(viewNames(c.query), shown);
        QCOMPARE(c.query.state(), DataSetState::Edit);
        QCOMPARE(count.viewValue(0, 0).toInt(), 6);
        if (loss == "outage") {
            // Uses while the server is out of reach keep them as they are.
            QVERIFY_THROWS_EXCEPTION(ConnectionError, count.first());
            QVERIFY_THROWS_EXCEPTION(ConnectionError, c.query.post());
            QCOMPARE(viewNames(c.query), shown);
            QCOMPARE(c.query.state(), DataSetState::Edit);
            relay.start();
        }

        QCOMPARE(count.fieldByName("COUNT").asInteger(), 6);
        c.query.post();
        QCOMPARE(viewNames(c.query), shown);
        c.transaction.commit();
        QVERIFY(!c.query.active() && !count.active());
        QCOMPARE(OtherUser(c.file).value(OtherUser::names()), shown);
    }

    // What a journaling transaction makes again after its commit was lost, step by step: "answer" a commit
    // whose answer was lost after the server committed, "answer retaining" the same of a retaining commit,
    // "cut" a connection cut before the commit was sent, "mark, then cut" the same after the commit's mark
    // was written, "no marks" the database without its table of marks (another user dropped it), "other: SQL"
    // another user's work committed at once,
    // "rollback" the window's cancel (its datasets opened again), the rest the window's changes (Journal).
    // Then the window commits: `told` is what that says (the lines naming what was left out; nothing when it
    // commits), and what it left out stays out when the window then closes (disconnecting commits the rest);
    // `stored` is what the server holds then. A commit that landed is done: nothing of it is made again or
    // said, whatever other users did since. One that did not land is made again change by change against the
    // rows as they are: a third value is kept and named, with the row as typed here.
    void replayAfterALostCommit_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("stored");
        const QString lost = "%1 of the changes made before the connection was lost could not be made again:";
        const QStringList untouched{"1 One", "2 Two", "archer 10 Anna 1A", "competition First"};
        // The rows as `rows` with those of `replace` put in by their key ("N", "archer N", a whole
        // "competition" row); one ending in " -" goes.
        auto with = [](QStringList rows, const QStringList &replace) {
            auto key = [](const QString &row) {
                return row.startsWith("competition") ? row
                                                     : row.section(' ', 0, row.startsWith("archer") ? 1 : 0);
            };
            auto order = [&](const QString &row) {
                const int kind = row.startsWith("competition") ? 3 : row.startsWith("archer") ? 2 : 1;
                return std::pair{kind, kind == 3 ? 0 : row.section(' ', kind - 1, kind - 1).toInt()};
            };
            for (const QString &row : replace) {
                const QString k = key(row.endsWith(" -") ? row.chopped(2) : row);
                const auto at =
                    std::find_if(rows.begin(), rows.end(), [&](const QString &r) { return key(r) == k; });
                if (row.endsWith(" -"))
                    rows.erase(at);
                else if (at != rows.end())
                    *at = row;
                else
                    rows << row;
            }
            std::stable_sort(rows.begin(), rows.end(),
                             [&](const QString &a, const QString &b) { return order(a) < order(b); });
            return rows;
        };
        // clang-format off
        // Landed: done.
        QTest::newRow("landed, set back by another user")
            << QStringList{"rename 1 Renamed", "answer", "other: update COUNTRY set NAME = 'One' where COUNTRYNUMBER = 1"}
            << QStringList{} << untouched;
        QTest::newRow("landed new row, deleted by another user")
            << QStringList{"insert 3 New", "answer", "other: delete from COUNTRY where COUNTRYNUMBER = 3"}
            << QStringList{} << untouched;
        QTest::newRow("landed new row, then its key changed")
            << QStringList{"insert 3 New", "key 3 4", "answer"} << QStringList{} << with(untouched, {"4 New"});
        QTest::newRow("landed new row of a table without a key")
            << QStringList{"competition Second", "answer"} << QStringList{}
            << with(untouched, {"competition Second"});
        QTest::newRow("landed statement with its trigger, the country made again by another user")
            << QStringList{"run delete from COUNTRY where COUNTRYNUMBER = 2", "answer",
                           "other: insert into COUNTRY (COUNTRYNUMBER, NAME) values (2, 'Again')",
                           "other: insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE) values (11, 2, 'Bo', '2B')"}
            << QStringList{} << with(untouched, {"2 Again", "archer 10 -", "archer 11 Bo 2B"});
        QTest::newRow("landed new row, changed by another user")
            << QStringList{"insert 3 New", "answer", "other: update COUNTRY set NAME = 'Theirs' where COUNTRYNUMBER = 3"}
            << QStringList{} << with(untouched, {"3 Theirs"});
        QTest::newRow("landed rename, then a key change")
            << QStringList{"rename 1 Renamed", "key 1 5", "answer"} << QStringList{}
            << with(untouched, {"1 -", "5 Renamed"});
        QTest::newRow("landed key changed twice")
            << QStringList{"key 1 5", "key 5 6", "answer"} << QStringList{} << with(untouched, {"1 -", "6 One"});
        QTest::newRow("landed delete, then an insert of the same key")
            << QStringList{"delete 2", "insert 2 Again", "answer"} << QStringList{}
            << with(untouched, {"2 Again", "archer 10 -"});
        QTest::newRow("landed edits, one changed later by another user")
            << QStringList{"rename 1 Renamed-1", "rename 2 Renamed-2", "answer",
                           "other: update COUNTRY set NAME = 'Later-2' where COUNTRYNUMBER = 2"}
            << QStringList{} << with(untouched, {"1 Renamed-1", "2 Later-2"});
        QTest::newRow("landed edits, retaining")
            << QStringList{"rename 1 Renamed-1", "rename 2 Renamed-2", "answer retaining",
                           "other: update COUNTRY set NAME = 'Later-2' where COUNTRYNUMBER = 2"}
            << QStringList{} << with(untouched, {"1 Renamed-1", "2 Later-2"});
        QTest::newRow("landed new row and its edit, another column changed later")
            << QStringList{"insert 3 New", "rename 3 Newer", "rename 1 Renamed", "answer",
                           "other: update COUNTRY set CONTACT = 'Theirs' where COUNTRYNUMBER = 1"}
            << QStringList{} << with(untouched, {"1 Renamed / Theirs", "3 Newer"});
        QTest::newRow("landed delete")
            << QStringList{"delete 2", "rename 1 Renamed", "answer"} << QStringList{}
            << with(untouched, {"1 Renamed", "2 -", "archer 10 -"});
        QTest::newRow("answer lost twice, each landed")
            << QStringList{"rename 1 Renamed", "answer", "rename 2 Renamed-2", "answer",
                           "other: update COUNTRY set NAME = 'Two' where COUNTRYNUMBER = 2"}
            << QStringList{} << with(untouched, {"1 Renamed"});
        QTest::newRow("retained, more work, its answer lost")
            << QStringList{"rename 1 Renamed", "retain", "rename 2 Renamed-2", "answer",
                           "other: update COUNTRY set NAME = 'Two' where COUNTRYNUMBER = 2"}
            << QStringList{} << with(untouched, {"1 Renamed"});
        QTest::newRow("cut, made again, then its answer lost")
            << QStringList{"rename 1 Renamed", "cut", "rename 2 Renamed-2", "answer",
                           "other: update COUNTRY set NAME = 'One' where COUNTRYNUMBER = 1"}
            << QStringList{} << with(untouched, {"2 Renamed-2"});
        QTest::newRow("marked, then cut before the commit")
            << QStringList{"rename 1 Renamed", "mark, then cut",
                           "other: update COUNTRY set NAME = 'Other' where COUNTRYNUMBER = 1",
                           "other: update COUNTRY set NAME = 'One' where COUNTRYNUMBER = 1"}
            << QStringList{} << with(untouched, {"1 Renamed"});
        // Not landed: made again on the rows as they are.
        QTest::newRow("not landed, set back by another user")
            << QStringList{"rename 1 Renamed", "cut", "other: update COUNTRY set NAME = 'Other' where COUNTRYNUMBER = 1",
                           "other: update COUNTRY set NAME = 'One' where COUNTRYNUMBER = 1"}
            << QStringList{} << with(untouched, {"1 Renamed"});
        QTest::newRow("not landed new row, then its key changed")
            << QStringList{"insert 3 New", "key 3 4", "cut"} << QStringList{} << with(untouched, {"4 New"});
        QTest::newRow("not landed new row of a table without a key")
            << QStringList{"competition Second", "cut"} << QStringList{} << with(untouched, {"competition Second"});
        QTest::newRow("not landed statement with its trigger")
            << QStringList{"run delete from COUNTRY where COUNTRYNUMBER = 2", "cut"} << QStringList{}
            << with(untouched, {"2 -", "archer 10 -"});
        QTest::newRow("not landed new archer, its key taken by another user")
            << QStringList{"archer 13 Mine 3A", "rename 1 Renamed", "cut",
                           "other: insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE) values (13, 2, 'Theirs', '7B')"}
            << QStringList{lost.arg(1),
                           "ARCHER with ARCHERID 13 (NAME \"Mine\", LANE \"3A\"): another user stored a row with "
                           "this key meanwhile (NAME \"Theirs\", LANE \"7B\"), which was kept; the row typed here "
                           "was not stored."}
            << with(untouched, {"1 Renamed", "archer 13 Theirs 7B"});
        QTest::newRow("not landed edits, another user's change of another column and of the same")
            << QStringList{"rename 1 Renamed", "rename 2 Renamed-2", "cut",
                           "other: update COUNTRY set CONTACT = 'Theirs' where COUNTRYNUMBER = 1",
                           "other: update COUNTRY set NAME = 'Later-2' where COUNTRYNUMBER = 2"}
            << QStringList{lost.arg(1),
                           "COUNTRY with COUNTRYNUMBER 2 (NAME \"Renamed-2\"), NAME: another user stored "
                           "\"Later-2\" meanwhile, which was kept; \"Renamed-2\" typed here was not stored."}
            << with(untouched, {"1 Renamed / Theirs", "2 Later-2"});
        QTest::newRow("not landed delete, the row changed by another user")
            << QStringList{"delete 2", "rename 1 Renamed", "cut",
                           "other: update COUNTRY set CONTACT = 'Theirs' where COUNTRYNUMBER = 2"}
            << QStringList{lost.arg(1),
                           "COUNTRY with COUNTRYNUMBER 2 (NAME \"Two\"): another user changed the row meanwhile "
                           "(CONTACT \"Theirs\"), which was kept; it was not deleted."}
            << with(untouched, {"1 Renamed", "2 Two / Theirs"});
        QTest::newRow("not landed statement refused, the rest stored as the window closes")
            << QStringList{"run insert into COUNTRY (COUNTRYNUMBER, NAME) values (5, 'Mine')", "rename 1 Renamed",
                           "cut", "other: insert into COUNTRY (COUNTRYNUMBER, NAME) values (5, 'Theirs')"}
            << QStringList{lost.arg(1), "violation of PRIMARY or UNIQUE KEY"}
            << with(untouched, {"1 Renamed", "5 Theirs"});
        QTest::newRow("not landed, what was left out forgotten by a rollback")
            << QStringList{"run insert into COUNTRY (COUNTRYNUMBER, NAME) values (5, 'Mine')", "cut",
                           "other: insert into COUNTRY (COUNTRYNUMBER, NAME) values (5, 'Theirs')",
                           "rename 1 Renamed", "rollback", "rename 2 Renamed-2"}
            << QStringList{} << with(untouched, {"2 Renamed-2", "5 Theirs"});
        QTest::newRow("not landed integer column, another user's value one off")
            << QStringList{"laneno 10 1000000000", "retain", "laneno 10 1000000001", "cut",
                           "other: update ARCHER set LANENO = 1000000002 where ARCHERID = 10"}
            << QStringList{lost.arg(1),
                           "ARCHER with ARCHERID 10 (NAME \"Anna\", LANE \"1A\"), LANENO: another user stored "
                           "1000000002 meanwhile, which was kept; 1000000001 typed here was not stored."}
            << with(untouched, {"archer 10 Anna 1A 1000000002"});
        // Without marks: each change decided on its row, a value written here counting as landed.
        QTest::newRow("no marks, landed edits, one changed later by another user")
            << QStringList{"no marks", "rename 1 Renamed", "rename 2 Renamed-2", "answer",
                           "other: update COUNTRY set NAME = 'Later-2' where COUNTRYNUMBER = 2"}
            << QStringList{lost.arg(1),
                           "COUNTRY with COUNTRYNUMBER 2 (NAME \"Renamed-2\"), NAME: another user stored "
                           "\"Later-2\" meanwhile, which was kept; \"Renamed-2\" typed here was not stored."}
            << with(untouched, {"1 Renamed", "2 Later-2"});
        QTest::newRow("no marks, landed, a column changed twice")
            << QStringList{"no marks", "rename 1 First", "rename 1 Second", "answer"} << QStringList{}
            << with(untouched, {"1 Second"});
        QTest::newRow("no marks, landed, a later change followed through key changes")
            << QStringList{"no marks", "rename 1 First", "key 1 5", "rename 5 Second", "key 5 1", "answer"}
            << QStringList{} << with(untouched, {"1 Second"});
        // A journaling snapshot begun anew is not landed either.
        QTest::newRow("restart after another user's change, a statement refused then")
            << QStringList{"run update COUNTRY set CONTACT = (select NAME from ARCHER where COUNTRYNUMBER = 2) "
                           "where COUNTRYNUMBER = 1",
                           "other: insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE) values (11, 2, 'Bo', '2B')",
                           "other: update COUNTRY set CONTACT = 'Theirs' where COUNTRYNUMBER = 2",
                           "rename 2 Renamed-2"}
            << QStringList{"1 of the changes made here could not be made again after another user changed the "
                           "same rows:", "multiple rows in singleton select"}
            << with(untouched, {"2 Renamed-2 / Theirs", "archer 11 Bo 2B"});
        // clang-format on
    }
    void replayAfterALostCommit()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, told);
        QFETCH(QStringList, stored);
        Journal j;
        OtherUser other(j.file);
        for (const QString &step : steps) {
            if (step.startsWith("other: ")) {
                other.run(step.mid(7));
            } else if (step == "no marks") {
                other.run("drop table COMMITMARK");
            } else if (step == "cut") {
                cutConnection(j.database);
                QVERIFY_THROWS_EXCEPTION(ConnectionError, j.transaction.commit());
            } else if (step == "mark, then cut") {
                bool cut = false;
                Transaction::setBeforeServerCommit([&](Transaction &t) {
                    if (&t != &j.transaction || std::exchange(cut, true)) return;
                    cutConnection(j.database);
                    j.database.tableNames(); // meets the cut
                });
                QVERIFY_THROWS_EXCEPTION(ConnectionError, j.transaction.commit());
                Transaction::setBeforeServerCommit({});
            } else if (step.startsWith("answer")) {
                CommitAnswerLost answerLost(j.transaction);
                if (step == "answer retaining")
                    QVERIFY_THROWS_EXCEPTION(ConnectionError, j.transaction.commitRetaining());
                else
                    QVERIFY_THROWS_EXCEPTION(ConnectionError, j.transaction.commit());
                QVERIFY(answerLost.happened());
            } else if (step == "rollback") {
                j.transaction.rollback();
                for (DataSet *dataSet :
                     std::initializer_list<DataSet *>{&j.countries, &j.competition, &j.archers})
                    dataSet->open();
            } else {
                j.change(step);
            }
            if (QTest::currentTestFailed()) return;
        }
        QString message;
        try {
            j.transaction.commit();
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QStringList lines = message.isEmpty() ? QStringList() : message.split('\r');
        if (!lines.isEmpty()) {
            QCOMPARE(lines.takeLast(), QString("The other changes are in place."));
            QVERIFY(j.transaction.active());
        }
        QCOMPARE(lines.size(), told.size());
        for (int i = 0; i < told.size(); ++i)
            QVERIFY2(lines[i].startsWith(told[i]), qPrintable(lines[i]));
        j.database.disconnect(); // the window closes
        QVERIFY(!j.transaction.hasLostChanges());
        QCOMPARE(j.stored(), stored);
    }

    // A lost commit that the server has not finished (its connection not yet noticed as gone) holds its mark:
    // the next start waits for it up to the lock time-out and, unable to tell, keeps the journal for the next
    // try; once that commit ends, its mark decides. Here another connection holds the very mark, written
    // before the cut ended the commit's own transaction.
    void lostCommitStillEndingIsWaitedFor_data()
    {
        QTest::addColumn<bool>("commits");
        QTest::addColumn<QString>("stored");
        QTest::newRow("then committed: landed") << true << "One";
        QTest::newRow("then rolled back: made again") << false << "Renamed";
    }
    void lostCommitStillEndingIsWaitedFor()
    {
        QFETCH(bool, commits);
        QFETCH(QString, stored);
        Journal j;
        OtherUser other(j.file);
        j.transaction.setLockTimeout(1);
        j.change("rename 1 Renamed");
        QString mark;
        Transaction::setBeforeServerCommit([&](Transaction &t) {
            if (&t != &j.transaction || !mark.isEmpty()) return;
            Query written; // the transaction's own mark, not committed yet
            written.setDatabase(&j.database);
            written.setSql(
                {"select 'insert into COMMITMARK values (''' || trim(SLOT) || ''', ' || TOKEN || ', "
                 "current_timestamp)' from COMMITMARK"});
            written.open();
            mark = written.field(0).asString();
            written.close();
            cutConnection(j.database);
            j.database.tableNames(); // meets the cut
        });
        QVERIFY_THROWS_EXCEPTION(ConnectionError, j.transaction.commit());
        Transaction::setBeforeServerCommit({});
        QVERIFY(!mark.isEmpty());
        other.hold(mark);
        QVERIFY_THROWS_EXCEPTION(LockConflictError, j.transaction.commit());
        QVERIFY(j.transaction.hasLostChanges());
        other.endHold(commits);
        j.transaction.commit();
        QCOMPARE(other.value("select NAME from COUNTRY where COUNTRYNUMBER = 1"), stored);
    }

    // Whether a commit's error says that what it stores may be stored already: only where the connection went
    // after the commit was sent (its answer lost), and on each later try that cannot yet read whether it
    // landed; once a start has read that, errors are plain again. Lost before the commit was sent (its mark
    // written or not), it says nothing was stored. A transaction that does not journal keeps nothing to
    // decide.
    void commitErrorSaysWhetherItMayHaveLanded_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("undecided"); // each error raised, in order: 1 undecided, 0 not
        QTest::addColumn<QStringList>("stored");
        const QStringList renamed{"1 Renamed", "2 Two", "archer 10 Anna 1A", "competition First"};
        // clang-format off
        QTest::newRow("cut before the commit") << QStringList{"rename 1 Renamed", "cut"} << "0" << renamed;
        QTest::newRow("cut between the mark and the commit")
            << QStringList{"rename 1 Renamed", "mark, then cut"} << "0" << renamed;
        QTest::newRow("answer lost") << QStringList{"rename 1 Renamed", "answer"} << "1" << renamed;
        QTest::newRow("answer lost, nothing changed")
            << QStringList{"answer"} << "0" << QStringList{"1 One", "2 Two", "archer 10 Anna 1A", "competition First"};
        QTest::newRow("answer lost, retaining") << QStringList{"rename 1 Renamed", "answer retaining"} << "1" << renamed;
        QTest::newRow("answer lost, then the server unreachable to a commit and to a reading")
            << QStringList{"rename 1 Renamed", "answer", "unreachable", "unreachable read"} << "111" << renamed;
        QTest::newRow("answer lost, read as landed, then cut before the next commit")
            << QStringList{"rename 1 Renamed", "answer", "rename 2 Renamed-2", "cut"} << "10"
            << QStringList{"1 Renamed", "2 Renamed-2", "archer 10 Anna 1A", "competition First"};
        QTest::newRow("not journaling, answer lost, then the server unreachable")
            << QStringList{"no journal", "rename 1 Renamed", "answer", "unreachable"} << "10" << renamed;
        // clang-format on
    }
    void commitErrorSaysWhetherItMayHaveLanded()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, undecided);
        QFETCH(QStringList, stored);
        Journal j;
        QString told;
        // The commit's lost connection, and whether it says the commit may have landed.
        auto fails = [&](const std::function<void()> &commit) {
            try {
                commit();
                QFAIL("the commit did not fail");
            } catch (const ConnectionError &e) {
                told += e.commitUndecided() ? '1' : '0';
                QCOMPARE(j.transaction.commitUndecided(), e.commitUndecided() && j.transaction.journaling());
            }
        };
        for (const QString &step : steps) {
            if (step == "no journal") {
                j.transaction.setJournaling(false);
            } else if (step == "cut") {
                cutConnection(j.database);
                fails([&] { j.transaction.commit(); });
            } else if (step == "mark, then cut") {
                Transaction::setBeforeServerCommit([&](Transaction &t) {
                    if (&t != &j.transaction) return;
                    cutConnection(j.database);
                    j.database.tableNames(); // meets the cut
                });
                fails([&] { j.transaction.commit(); });
                Transaction::setBeforeServerCommit({});
            } else if (step.startsWith("answer")) {
                CommitAnswerLost answerLost(j.transaction);
                fails([&] { step == "answer" ? j.transaction.commit() : j.transaction.commitRetaining(); });
                QVERIFY(answerLost.happened());
            } else if (step.startsWith("unreachable")) {
                const QString name = j.database.databaseName();
                j.database.setDatabaseName(QString("localhost/%1:%2").arg(unusedPort()).arg(j.file.path()));
                fails([&] {
                    if (step == "unreachable read")
                        j.countries.next();
                    else if (j.transaction.hasLostChanges())
                        j.transaction.commit();
                    else
                        j.transaction.start();
                });
                j.database.setDatabaseName(name);
            } else {
                j.change(step);
            }
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(told, undecided);
        j.transaction.ensureStarted();
        j.transaction.commit();
        QVERIFY(!j.transaction.commitUndecided());
        QCOMPARE(j.stored(), stored);
    }

    // A snapshot begun anew after another user's change, whose making again then met a row another user
    // held: what the later making again leaves out is still told as following that change, not a lost
    // connection. Here the held row is one the transaction's statement did not touch at first (a country
    // committed after it began), so that it is held while the transaction holds its own rows.
    void restartThatMetAHeldRowIsStillToldAsARestart()
    {
        Journal j;
        OtherUser other(j.file);
        j.transaction.setLockTimeout(0);
        j.transaction.commit(); // begun again without waiting for locks
        for (DataSet *dataSet : std::initializer_list<DataSet *>{&j.countries, &j.competition, &j.archers})
            dataSet->open();
        j.change("rename 1 Mine");
        j.change("run update COUNTRY set CONTACT = 'All' where COUNTRYNUMBER > 0");
        other.run("insert into COUNTRY (COUNTRYNUMBER, NAME) values (3, 'Three')");
        other.run("update ARCHER set LANE = '1B' where ARCHERID = 10");
        other.hold("update COUNTRY set CONTACT = 'Held' where COUNTRYNUMBER = 3");
        QVERIFY(j.archers.locate("ARCHERID", 10));
        j.archers.edit();
        j.archers.fieldByName("LANENO").setAsInteger(7);
        QVERIFY_THROWS_EXCEPTION(LockConflictError, j.archers.post()); // another user changed archer 10
        // Begun anew: making the statement again meets country 3, held.
        QVERIFY_THROWS_EXCEPTION(LockConflictError, j.archers.post());
        QVERIFY(j.transaction.hasLostChanges());
        other.endHold(false);
        other.run("update COUNTRY set NAME = 'Theirs' where COUNTRYNUMBER = 1");
        j.archers.post();
        QString message;
        try {
            j.transaction.commit();
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith("1 of the changes made here could not be made again after another user "
                                    "changed the same rows:\rCOUNTRY with COUNTRYNUMBER 1"),
                 qPrintable(message));
        j.transaction.commit();
        QCOMPARE(j.stored(), (QStringList{"1 Theirs / All", "2 Two / All", "3 Three / All",
                                          "archer 10 Anna 1B 7", "competition First"}));
    }

    // A journaling snapshot whose change met another user's change of a row begins anew, on the rows as
    // committed then: its earlier changes are made again first, its datasets are read again where they stood
    // with the row in edit as typed, and that row is stored over the other user's change (his change of
    // another column stays). A change committed since the snapshot began is posted over at once; a row the
    // other user holds keeps refusing until he commits, and the next post stores it then. Making the changes
    // again (here after a lost connection let go of their rows) fails on a held row and keeps them for the
    // next try. A transaction that does not journal keeps its snapshot and refuses for ever.
    void snapshotThatMetAnotherUsersChangeBeginsAnew_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("committed before the edit") << "committed";
        QTest::newRow("held, then committed") << "held";
        QTest::newRow("held, also while the changes are made again") << "redo held";
        QTest::newRow("not journaling") << "no journal";
    }
    void snapshotThatMetAnotherUsersChangeBeginsAnew()
    {
        QFETCH(QString, other);
        Countries c;
        c.addContact();
        c.transaction.commit(); // begun again with the lock time-out
        c.transaction.setJournaling(other != "no journal");
        c.transaction.setLockTimeout(1);
        c.query.open();
        c.renameCAndAppendG();

        OtherUser o(c.file);
        const QString contact = "update COUNTRY set CONTACT = 'Other' where COUNTRYNUMBER = 10";
        const bool held = other.contains("held");
        held ? o.hold(contact) : o.run(contact);
        QVERIFY(c.query.locate("NAME", "A"));
        c.query.edit();
        c.query.fieldByName("NAME").setAsString("A2");
        if (other == "no journal") {
            QVERIFY_THROWS_EXCEPTION(LockConflictError, c.query.post());
            QVERIFY_THROWS_EXCEPTION(LockConflictError, c.query.post());
            QVERIFY(c.transaction.active());
            c.query.cancel();
            c.transaction.commit();
            QCOMPARE(o.value(OtherUser::names()), QString("A|B|C2|D|E|G"));
            return;
        }
        if (held) {
            QVERIFY_THROWS_EXCEPTION(LockConflictError, c.query.post());
            QVERIFY_THROWS_EXCEPTION(LockConflictError, c.query.post());
            QCOMPARE(c.query.state(), DataSetState::Edit);
            QCOMPARE(c.name(), QString("A2"));
            if (other == "redo held") {
                c.loseConnection();
                o.hold("update COUNTRY set CONTACT = 'Held' where COUNTRYNUMBER = 30");
                QVERIFY_THROWS_EXCEPTION(LockConflictError, c.query.post());
                QVERIFY(c.transaction.hasLostChanges());
                QCOMPARE(c.query.state(), DataSetState::Edit);
            }
            o.endHold(true);
        }
        c.query.post();
        QCOMPARE(c.query.recordCount(), 6); // read again after the changes were made again, once
        QCOMPARE(c.query.viewValue(2, 1).toString(), QString("C2"));
        c.transaction.commit();
        QCOMPARE(o.value(OtherUser::names()), QString("A2|B|C2|D|E|G"));
        QCOMPARE(o.value("select CONTACT from COUNTRY where COUNTRYNUMBER = 10"), QString("Other"));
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

    // A connection that cannot be made again after a loss names the server with its port, whatever action
    // asked for it: the next use of a dataset, or the commit that makes a journal's lost changes again.
    void connectionNotMadeAgainNamesTheServer()
    {
        Countries c;
        c.transaction.setJournaling(true);
        c.renameCAndAppendG();
        c.loseConnection();
        const int port = unusedPort();
        const QString server = QString("localhost/%1").arg(port);
        c.database.setDatabaseName(server + ":" + c.file.path());
        const QString first =
            QString("The connection to the database server \"%1\" is still lost. The next action tries again.\r")
                .arg(server);
        for (const auto &action : std::initializer_list<std::function<void()>>{[&] { c.transaction.commit(); },
                                                                              [&] { c.query.next(); }}) {
            try {
                action();
                QFAIL("a connection to a port where nothing listens was made");
            } catch (const ConnectionError &e) {
                QVERIFY2(e.message().startsWith(first), qPrintable(e.message()));
                QCOMPARE(e.server(), server);
            }
        }
        QVERIFY(c.transaction.hasLostChanges());
    }

    void serverOfDatabaseName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        // clang-format off
        QTest::newRow("host") << "localhost:/var/tmp/c.fdb" << "localhost";
        QTest::newRow("host and port") << "scorer/3051:/data/c.fdb" << "scorer/3051";
        QTest::newRow("localhost and port") << "localhost/40101:/var/tmp/c.fdb" << "localhost/40101";
        QTest::newRow("url") << "inet://scorer:3051//data/c.fdb" << "scorer:3051";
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
        // Ended on the server, not left running there with the rows it holds: the same keys go in at once.
        Transaction again(&c.database);
        again.setLockTimeout(0);
        for (const char *sql : {"insert into COUNTRY (COUNTRYNUMBER, NAME) values (90, 'Again')",
                                "insert into COUNTRY (COUNTRYNUMBER, NAME) values (91, 'Again')"}) {
            SqlStatement insert;
            insert.setDatabase(&c.database);
            insert.setTransaction(&again);
            insert.setSql({sql});
            insert.execQuery();
        }
        again.commit();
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

TALLYX_TEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
