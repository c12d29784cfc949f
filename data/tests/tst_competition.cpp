/*
 * Tests how the data module creates a competition database from its template, opens it, and
 * behaves when opening or creation fails. The failures covered are copy errors, which hosts are
 * tried, a missing file, a missing template and a refused login. NetErrorWatcher polls every 10 ms
 * for the modal connection-error dialog, records what it shows and clicks OK, so a blocking dialog
 * never stalls a test, and its count shows whether one appeared. Tests that change the login point
 * XDG_CONFIG_HOME at a temporary folder holding their own settings file and restore it with a
 * scope guard.
 */
#include "CompetitionFixture.h"
#include "TallyxSettings.h"
#include "TemplateCopy.h"
#include "TestEnd.h"
#include "ZintString.h"
#include "uNetWorkError.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Answers every connection-error dialog the way a user does: reads it, then clicks OK.
class NetErrorWatcher : public QObject
{
public:
    NetErrorWatcher()
    {
        // Qt timers also fire inside the modal dialog's own event loop, so the dialog is read and
        // closed while the call that showed it is still blocked.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<TfrmNetError *>(QApplication::activeModalWidget());
            // Ticks with no modal widget, or a modal widget of another kind, do nothing.
            if (!dialog)
                return;
            ++shown;
            title = dialog->windowTitle();
            labels = {dialog->lblServerName->text(), dialog->lblServername2->text(), dialog->lblFileName->text()};
            // The hints as shown (they are rich text holding the names escaped).
            for (const QLabel *label : {dialog->lblServerName, dialog->lblServername2, dialog->lblFileName}) {
                QTextDocument shownHint;
                // The tooltip is rich text: setHtml followed by toPlainText turns the escaped
                // names back into what a user reads.
                shownHint.setHtml(label->toolTip());
                hints << shownHint.toPlainText();
            }
            memo = dialog->mmoErrorText->toPlainText();
            // Clicking OK ends the dialog so the code that opened it can go on.
            QTest::mouseClick(dialog->dxButton1, Qt::LeftButton);
        });
        m_timer.start(10);
    }
    int shown = 0;
    QString title, memo;
    QStringList labels, hints;

private:
    QTimer m_timer;
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a missing file and an empty one
    // compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files in the shared test folder whose names contain the text (left-over temporary copies).
QStringList leftovers(const QString &text)
{
    QStringList found;
    // Hidden is included so that dot-prefixed temporary copies are found too.
    for (const QString &name : QDir(TestDatabase::folder()).entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(text))
            found << name;
    }
    return found;
}

} // namespace

class TestCompetition : public QObject
{
    Q_OBJECT
private slots:
    void createAndOpenFromTheTemplate()
    {
        TestDatabase base;
        const QString path = TestDatabase::freshPath();
        TContest contest;
        contest.Name = QString::fromUtf8("Åbent stævne");
        contest.Place = "Vejle";
        contest.ContestType = "Greenrange";
        contest.StartDate = 45000;
        contest.FinishedDate = 45001.5;
        contest.Server = LocalComputerName();
        contest.BaseFile = base.path();
        contest.CompetitionFile = path;
        TdmTallyx dm;
        dm.SetContest(&contest);
        dm.CreateCompetitionDatabase();
        // Creation leaves both connections closed; the test opens the new file separately below.
        QVERIFY(!dm.IBDBCompetition.connected());
        QVERIFY(!dm.IBDBBaseClasses.connected());
        struct stat made, templ;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &made), 0);
        QCOMPARE(::stat(QFile::encodeName(base.path()).constData(), &templ), 0);
        // The new file gets mode 0660 and the template's group.
        QCOMPARE(made.st_mode & 07777, mode_t(0660));
        QCOMPARE(made.st_gid, templ.st_gid);
        // No file whose name holds the target's name followed by a dot may remain.
        QVERIFY(leftovers(QFileInfo(path).fileName() + ".").isEmpty());

        TContest opened;
        opened.Server = contest.Server;
        opened.BaseFile = contest.BaseFile;
        opened.CompetitionFile = path;
        dm.SetContest(&opened); // as the main window does after New
        dm.OpenCompetition();
        QCOMPARE(opened.Name, contest.Name);
        QCOMPARE(opened.Place, QString("Vejle"));
        QCOMPARE(opened.ContestType, QString("Greenrange"));
        QCOMPARE(opened.StartDate, 45000.0);
        QCOMPARE(opened.FinishedDate, 45001.5);
        QVERIFY(dm.IBDBBaseClasses.connected());
        QVERIFY(dm.IBQryArcher.active() && dm.IBQryPoints.active() && dm.IBQryResultListsIndividual.active());
        QVERIFY(dm.IBQryBaseBowType.recordCount() > 0);
        // A new competition holds exactly one competition row.
        QCOMPARE(dm.IBQryCompetition.recordCount(), 1);

        // Written through the data module, read back by another user.
        dm.IBQryCountry.append();
        dm.IBQryCountry.fieldByName("NAME").setAsString("Denmark");
        dm.IBQryCountry.post();
        // The changes are committed before disconnecting. The file at freshPath belongs to no
        // TestDatabase, so the test removes it by hand.
        dm.EndCompetitionTransaction(true);
        dm.IBDBCompetition.disconnect();
        dm.IBDBBaseClasses.disconnect();
        QFile::remove(path);
    }

    void failedCopyWritesNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        const QString folder = TestDatabase::folder();
        QTest::newRow("missing template") << folder + "/no-template.fdb" << "existing" << "No such file or directory";
        QTest::newRow("template is a folder") << folder << "existing" << "Is a directory";
        QTest::newRow("no target folder") << "template" << folder + "/missing/x.fdb" << "No such file or directory";
        // The copy is made, then cannot replace what is at the path.
        QTest::newRow("target is a folder") << "template" << "folder" << "Is a directory";
    }
    void failedCopyWritesNothing()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        TestDatabase base, existing;
        QTemporaryDir folder(TestDatabase::folder() + "/target-XXXXXX");
        // The rows name the template, an existing file or a folder by word; here those words are
        // swapped for real paths.
        if (source == "template")
            source = base.path();
        if (target == "existing")
            target = existing.path();
        else if (target == "folder")
            target = folder.path();
        // The existing file's bytes before the attempt. They must match afterwards, which shows
        // that a failed copy overwrites nothing.
        const QByteArray before = contents(existing.path());

        TContest contest;
        contest.Server = LocalComputerName();
        contest.BaseFile = source;
        contest.CompetitionFile = target;
        TdmTallyx dm;
        dm.SetContest(&contest);
        try {
            dm.CreateCompetitionDatabase();
            QFAIL("the copy did not fail");
        } catch (const ETemplateCopyError &e) {
            // The message quotes both paths and ends with the system's error text, for example "Is
            // a directory".
            QVERIFY2(e.message().contains('"' + source + '"') && e.message().contains('"' + target + '"') &&
                         e.message().endsWith(reason),
                     qPrintable(e.message()));
        }
        // Once the copy fails, no connection is attempted.
        QVERIFY(dm.ConnectionAttempts().isEmpty());
        QCOMPARE(contents(existing.path()), before);
        QVERIFY(QFileInfo(folder.path()).isDir());
        QVERIFY(leftovers(QFileInfo(target).fileName() + ".").isEmpty());
    }

    void connectionRule_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("opens");
        const QString host = LocalComputerName();
        const QString away = "no-such-host.invalid";
        // Expected attempts are written as host:C or host:B, with C for the competition file and B
        // for the template. connectionRule replaces those suffixes with the real paths.
        QTest::newRow("this computer by its name") << host << host << QStringList{host + ":C", host + ":B"} << true;
        QTest::newRow("another computer, unreachable") << away << host << QStringList{away + ":C"} << false;
        // The server equals the computer's name but does not resolve. Each file is then tried by
        // that name and then by localhost, which opens it.
        QTest::newRow("this computer, reached only as localhost")
            << away << away << QStringList{away + ":C", "localhost:C", away + ":B", "localhost:B"} << true;
        // The name comparison keeps letter case: an upper-case server counts as another computer,
        // so localhost is never tried and opening fails.
        QTest::newRow("name differs in letter case")
            << away.toUpper() << away << QStringList{away.toUpper() + ":C"} << false;
    }
    void connectionRule()
    {
        QFETCH(QString, server);
        QFETCH(QString, computer);
        QFETCH(QStringList, attempts);
        QFETCH(bool, opens);
        TestDatabase competition, base;
        TContest contest;
        contest.Server = server;
        contest.CompetitionFile = competition.path();
        contest.BaseFile = base.path();
        // The variable is static because the lambda given to ComputerName captures nothing and
        // reads the row's name through it.
        static QString computerName;
        computerName = computer;
        TdmTallyx dm;
        dm.ComputerName = [] { return computerName; };
        dm.SetContest(&contest);
        NetErrorWatcher watcher;
        bool opened = true;
        try {
            dm.OpenCompetition();
        } catch (const db::DatabaseError &) {
            opened = false;
        }
        QCOMPARE(opened, opens);
        // No row shows the connection-error dialog, not even the ones where opening fails.
        QCOMPARE(watcher.shown, 0);
        attempts.replaceInStrings(QRegularExpression(":C$"), ":" + competition.path());
        attempts.replaceInStrings(QRegularExpression(":B$"), ":" + base.path());
        QCOMPARE(dm.ConnectionAttempts(), attempts);
        QCOMPARE(dm.IBDBCompetition.connected(), opens);
        dm.IBDBCompetition.disconnect();
        dm.IBDBBaseClasses.disconnect();
    }

    void missingDatabaseShowsTheDialogAndCreatesNothing()
    {
        // freshPath names a file that does not exist, and opening must not create it.
        const QString missing = TestDatabase::freshPath();
        TestDatabase base, competition;
        TContest contest;
        contest.Server = LocalComputerName();
        contest.BaseFile = base.path();
        contest.CompetitionFile = missing;
        TdmTallyx dm;
        dm.SetContest(&contest);
        NetErrorWatcher watcher;
        try {
            dm.OpenCompetition();
            QFAIL("a missing database opened");
        } catch (const db::DatabaseError &e) {
            QVERIFY2(e.message().contains(missing) && e.message().contains("No such file"), qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(missing));
        // The file is missing on this computer, so the module tries localhost before giving up.
        QCOMPARE(dm.ConnectionAttempts(), (QStringList{contest.Server + ":" + missing, "localhost:" + missing}));
        QCOMPARE(watcher.shown, 1);
        QCOMPARE(watcher.title, "Error finding " + contest.Server);
        QCOMPARE(watcher.labels, (QStringList{contest.Server, contest.Server, missing}));
        // Read as plain text, the hints show the same names as the labels.
        QCOMPARE(watcher.hints, watcher.labels);
        const QStringList memo = watcher.memo.split('\n');
        // The memo's first line names the error type, the second is empty, and the third holds the
        // server's message, which includes the path.
        QVERIFY2(memo.size() >= 3 && memo[0].startsWith("Error of type: ") && memo[0].endsWith("Error occurred") &&
                     memo[1].isEmpty() && memo[2].contains(missing),
                 qPrintable(watcher.memo));
        // The global dialog pointer is null again once the dialog has closed.
        QCOMPARE(frmNetError, nullptr);
        QVERIFY(!dm.IBDBCompetition.connected());

        // The failed opening closed what it opened: another competition opens in the same run.
        contest.CompetitionFile = competition.path();
        // The same data module opens another file afterwards. This only works if the failed
        // opening left no connection or query open.
        dm.OpenCompetition();
        QVERIFY(dm.IBQryArcher.active());
        dm.IBDBCompetition.disconnect();
        dm.IBDBBaseClasses.disconnect();
    }

    void failedTemplateConnectionClosesTheCompetition()
    {
        TestDatabase competition;
        TContest contest;
        contest.Server = LocalComputerName();
        contest.CompetitionFile = competition.path();
        // The competition file exists but the template does not. After the template fails, the
        // competition connection, its query and the archer list must be closed or empty.
        contest.BaseFile = TestDatabase::freshPath();
        TdmTallyx dm;
        dm.SetContest(&contest);
        NetErrorWatcher watcher;
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, dm.OpenCompetition());
        QCOMPARE(watcher.shown, 0); // the template has no dialog
        QVERIFY(!dm.IBDBCompetition.connected());
        QVERIFY(!dm.IBQryCompetition.active());
        QVERIFY(dm.ArcherList->isEmpty());
    }

    // A password the server refuses (this computer, so opening shows the connection-error dialog first): the
    // error then names the settings file in use and its keys before the server's text, never the password.
    // Creation over an existing competition is refused the same way, and nothing is replaced.
    void refusedLoginNamesTheSettingsFile()
    {
        TestDatabase competition, base;
        QTemporaryDir config;
        // The settings path lies under XDG_CONFIG_HOME, so redirecting the variable gives the test
        // its own file. The guard restores the old value on every return, failed checks included.
        const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restoreConfig = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previousConfig); });
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QVERIFY(QDir().mkpath(config.path() + "/Tallyx"));
        QFile settings(TallyxSettings::filePath());
        QVERIFY(settings.open(QIODevice::WriteOnly) &&
                settings.write("[database]\nuser=SYSDBA\npassword=Wr0ng-pw\n") > 0);
        settings.close();
        const QString firstLine =
            QString("The database server refused Tallyx's user name or password: correct the "
                    "keys \"user\" and \"password\" of section [database] in the settings "
                    "file \"%1/Tallyx/tallyx.conf\", then try again.")
                .arg(config.path());
        struct stat before;
        // The inode is recorded before the attempts and compared at the end: an unchanged inode
        // shows creation did not replace the file.
        QCOMPARE(::stat(QFile::encodeName(competition.path()).constData(), &before), 0);

        TContest contest;
        contest.Server = LocalComputerName();
        contest.CompetitionFile = competition.path();
        contest.BaseFile = base.path();
        TdmTallyx dm;
        dm.SetContest(&contest);
        // Opening and then creating run on the same module, each with its own watcher so the
        // dialog counts stay separate.
        for (const bool creating : {false, true}) {
            NetErrorWatcher watcher;
            try {
                creating ? dm.CreateCompetitionDatabase() : dm.OpenCompetition();
                QFAIL("a refused login connected");
            } catch (const db::DatabaseError &e) {
                // The message has two lines split by a carriage return: the settings hint, then
                // the server's text.
                const QStringList lines = e.message().split('\r');
                QCOMPARE(lines.first(), firstLine);
                QVERIFY2(lines.size() == 2 && lines.last().contains("password"), qPrintable(e.message()));
                QVERIFY(!e.message().contains("Wr0ng-pw"));
            }
            // Creation asks the server whether the database is in use first, without the dialog.
            QCOMPARE(watcher.shown, creating ? 0 : 1);
            QVERIFY(!watcher.memo.contains("Wr0ng-pw"));
            QVERIFY(!dm.IBDBCompetition.connected());
        }
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(competition.path()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // The settings file is read again at every opening and creation: once the refused password is corrected
    // there, the next try in the same run connects, as the message says.
    void correctedSettingsServeTheNextTry_data()
    {
        QTest::addColumn<bool>("creating");
        QTest::newRow("Open") << false;
        QTest::newRow("New") << true;
    }
    void correctedSettingsServeTheNextTry()
    {
        QFETCH(bool, creating);
        // The working credentials are read before XDG_CONFIG_HOME is redirected and are written
        // back later to correct the file.
        const QString user = TallyxSettings::databaseUser();
        const QString password = TallyxSettings::databasePassword();
        TestDatabase competition, base;
        const QString made = TestDatabase::freshPath();
        // In the New row the database is created at made, so the guard removes it.
        const auto removeMade = qScopeGuard([&] { QFile::remove(made); });
        QTemporaryDir config;
        const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restoreConfig = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previousConfig); });
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QVERIFY(QDir().mkpath(config.path() + "/Tallyx"));
        auto writeSettings = [&](const QString &pw) {
            QFile settings(TallyxSettings::filePath());
            // WriteOnly truncates the file, so each call replaces the whole settings file.
            return settings.open(QIODevice::WriteOnly) &&
                   settings.write(QString("[database]\nuser=%1\npassword=%2\n").arg(user, pw).toUtf8()) > 0;
        };
        QVERIFY(writeSettings("Wr0ng-pw"));

        TContest contest;
        contest.Name = "Vejle";
        // Without the dialog the first attempt fails straight away, and the watcher is not needed.
        contest.Server = "localhost"; // not this computer's name: no connection-error dialog
        contest.CompetitionFile = creating ? made : competition.path();
        contest.BaseFile = base.path();
        TdmTallyx dm;
        dm.SetContest(&contest);
        auto attempt = [&] { creating ? dm.CreateCompetitionDatabase() : dm.OpenCompetition(); };
        try {
            attempt();
            QFAIL("a refused login connected");
        } catch (const db::DatabaseError &e) {
            QVERIFY2(e.message().contains(TallyxSettings::filePath()) && !e.message().contains("Wr0ng-pw"),
                     qPrintable(e.message()));
        }
        QVERIFY(!dm.IBDBCompetition.connected());

        QVERIFY(writeSettings(password));
        // The second attempt, with the corrected file, must connect in the same run, because the
        // settings are read again.
        attempt();
        if (creating) {
            // Creation leaves the database closed, so it is opened to check the contest name
            // stored when it was made.
            dm.OpenCompetition();
            QCOMPARE(contest.Name, QString("Vejle"));
        }
        QVERIFY(dm.IBDBCompetition.connected() && dm.IBDBBaseClasses.connected());
        dm.IBDBCompetition.disconnect();
        dm.IBDBBaseClasses.disconnect();
    }

    void networkErrorDialog()
    {
        NetErrorWatcher watcher;
        // Called directly, with no database, to check the title and the memo layout: type line,
        // empty line, message.
        ShowNetworkError("scorer", "/data/open.fdb", "ConnectionError", "Unable to complete network request");
        QCOMPARE(watcher.shown, 1);
        QCOMPARE(watcher.title, QString("Error finding scorer"));
        QCOMPARE(watcher.memo, QString("Error of type: ConnectionError occurred\n\nUnable to complete network request"));
        QCOMPARE(frmNetError, nullptr);

        // Its fixed texts and layout.
        TfrmNetError dialog;
        // The fixed size and window colour are compared with exact values.
        QCOMPARE(dialog.size(), QSize(462, 389));
        QCOMPARE(dialog.palette().color(QPalette::Window), QColor(126, 167, 228));
        QCOMPARE(dialog.gbError->title(), QString(" ERROR "));
        QCOMPARE(dialog.gbErrorMessage->title(), QString(" Error Message "));
        QCOMPARE(dialog.dxButton1->text(), QString("OK"));
        QStringList texts;
        for (const QLabel *label : dialog.gbError->findChildren<QLabel *>())
            texts << label->text();
        for (const char *line : {"There was an error in finding:", "on the network. Check the following:",
                                 "1. The network is working correctly.", "2. The Firebird server is running on ",
                                 "3. The datafile is located at (on the server):"})
            QVERIFY2(texts.contains(line), line);
        QVERIFY(dialog.mmoErrorText->toPlainText().isEmpty());
        QVERIFY(dialog.findChild<QLabel *>("lblServerName") && dialog.findChild<QLabel *>("lblServername2") &&
                dialog.findChild<QLabel *>("lblFileName"));
    }
};

TALLYX_TEST_MAIN(TestCompetition)
#include "tst_competition.moc"
