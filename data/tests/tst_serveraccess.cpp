// Whether the database server can reach a database file, from the folders' owners and mode bits (the tests
// run as root, which passes every check of its own), and the group the template copy gives a new database.

#include "ServerAccess.h"
#include "TemplateCopy.h"
#include "TestEnd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ServerAccess::Account;
using ServerAccess::Use;

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

struct Node
{
    const char *path; // below the test's folder; a trailing '/' makes a folder
    mode_t mode;
    bool firebirdGroup;
};

} // namespace

class tst_serveraccess : public QObject
{
    Q_OBJECT

    std::optional<Account> server;
    Account outsider; // a desktop user outside the group firebird
    Account member;   // the same user in the group firebird
    std::unique_ptr<QTemporaryDir> root;

    QString at(const QString &relative) const { return root->path() + '/' + relative; }

    void make(const Node &node)
    {
        const QString path = at(QLatin1String(node.path));
        const bool folder = path.endsWith('/');
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("template bytes") == 14);
        }
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, node.firebirdGroup ? server->gid : 0), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), node.mode), 0);
    }

private slots:
    void initTestCase()
    {
        server = ServerAccess::serverAccount();
        if (!server) QSKIP("this computer has no user firebird");
        outsider = {4242, 4242, {4242}, "anna"};
        member = outsider;
        member.groups.push_back(server->gid);
        // A folder the server can pass through, whatever the test creates below it.
        root = std::make_unique<QTemporaryDir>(QStringLiteral("/var/tmp/tst_serveraccess-XXXXXX"));
        QVERIFY(root->isValid());
        QCOMPARE(::chmod(QFile::encodeName(root->path()).constData(), 0711), 0);
        const Node nodes[] = {
            {"shared/", 02770, true},         // what the set-up makes: setgid, group firebird
            {"open/", 0777, false},           // anyone writes, new files get the user's group
            {"home/", 0700, false},           // a Debian home: the server cannot enter
            {"home/cups/", 0777, false},      //
            {"closed/", 02750, true},         // the server's group, but not writable by the group
            {"shared/ok.fdb", 0660, true},    // a database the server reads and writes
            {"shared/root.fdb", 0644, false}, // root:root 0644, as a plain install leaves the template
        };
        for (const Node &node : nodes)
            make(node);
    }
    void cleanupTestCase() { root.reset(); }

    void problems_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("use");
        QTest::addColumn<bool>("isMember");
        QTest::addColumn<QString>("expected"); // a part of the message; empty: no problem
        const int create = int(Use::Create), open = int(Use::Open);
        QTest::newRow("setgid folder of the server's group") << "shared/new.fdb" << create << true << "";
        QTest::newRow("replacing a database there") << "shared/root.fdb" << create << true << "";
        QTest::newRow("that folder, user outside the group")
            << "shared/new.fdb" << create << false << "You may not create files in the folder";
        QTest::newRow("plain folder, user outside the group")
            << "open/new.fdb" << create << false
            << "a new file in \"" + at("open") + "\" gets the group 4242";
        QTest::newRow("plain folder, user in the group") << "open/new.fdb" << create << true << "";
        QTest::newRow("folder below a home the server cannot enter")
            << "home/cups/new.fdb" << create << true << "it may not enter the folder \"" + at("home") + "\"";
        QTest::newRow("folder the group may not write")
            << "closed/new.fdb" << create << true << "You may not create files in the folder";
        QTest::newRow("no such folder")
            << "missing/new.fdb" << create << true << "The folder \"" + at("missing") + "\" does not exist.";
        QTest::newRow("open a database of the server's group") << "shared/ok.fdb" << open << false << "";
        QTest::newRow("open a root-only database")
            << "shared/root.fdb" << open << false
            << "it may not read and write it (owner root, group root, mode 0644)";
        QTest::newRow("open below a closed home") << "home/cups/x.fdb" << open << true << "may not enter";
        QTest::newRow("open in no such folder") << "missing/x.fdb" << open << true << "";
    }
    void problems()
    {
        QFETCH(QString, file);
        QFETCH(int, use);
        QFETCH(bool, isMember);
        QFETCH(QString, expected);
        const QString message =
            ServerAccess::problem(at(file), Use(use), *server, isMember ? member : outsider);
        if (expected.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains(expected), qPrintable(message));
        // Every refusal says what to do.
        if (!message.isEmpty() && !message.contains("does not exist"))
            QVERIFY2(message.contains("/var/lib/tallyx") || message.contains("chgrp firebird"),
                     qPrintable(message));
    }

    void groupOfNewDatabase()
    {
        QCOMPARE(ServerAccess::groupForNewDatabase(at("shared"), *server, outsider), server->gid);
        QCOMPARE(ServerAccess::groupForNewDatabase(at("open"), *server, member), server->gid);
        QCOMPARE(ServerAccess::groupForNewDatabase(at("open"), *server, outsider), std::nullopt);
    }

    // A template of root's group copied into the set-up's folder keeps the folder's group: the server must
    // open it.
    void copyTakesTheFoldersGroup()
    {
        const QString target = at("shared/copy.fdb");
        CopyTemplateDatabase(at("shared/root.fdb"), target);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(info.st_gid, server->gid);
        QCOMPARE(info.st_mode & 07777, mode_t(0660));
        QVERIFY(ServerAccess::problem(target, Use::Open, *server, outsider).isEmpty());
    }

    // A user outside the group firebird copies without "Operation not permitted": the copy keeps the group
    // it was given.
    void copyAsAnotherUser()
    {
        make({"public/", 01777, false});
        const QByteArray source = QFile::encodeName(at("shared/root.fdb"));
        QCOMPARE(::chmod(QFile::encodeName(at("shared")).constData(), 02775), 0);
        const QString target = at("public/mine.fdb");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int status = 1;
            if (::setgroups(0, nullptr) == 0 && ::setgid(NoGroup) == 0 && ::setuid(Nobody) == 0) {
                try {
                    CopyTemplateDatabase(QFile::decodeName(source), target);
                    status = 0;
                } catch (const ETemplateCopyError &e) {
                    fprintf(stderr, "%s\n", qPrintable(e.message()));
                    status = 2;
                }
            }
            ::_exit(status);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(info.st_uid, Nobody);
        QCOMPARE(info.st_gid, NoGroup);
        QCOMPARE(::chmod(QFile::encodeName(at("shared")).constData(), 02770), 0);
    }
};

TALLYX_TEST_GUILESS_MAIN(tst_serveraccess)
#include "tst_serveraccess.moc"
