/*
 * Drives the main scoring window through what a user does with it. The tests cover the start
 * layout and captions, each action's definition, and which actions are enabled before and after a
 * competition is opened. Others cover the messages for broken competition files, unreachable
 * servers and missing or broken point-entry modules, typing a path into the file dialog, and
 * closing. init gives every test a fresh SharedFolder, data module and window, with the global
 * dmTallyx pointing at the data module meanwhile, and cleanup tears them down in reverse. PickFile
 * and DialogRecorder answer the dialogs so no test waits for a user.
 */
#include "CompetitionFile.h"
#include "ConnectionCut.h"
#include "FileDialogs.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "PlainText.h"
#include "ScoringFixture.h"
#include "SideBar.h"
#include "SideBarContainer.h"
#include "SideBarItem.h"
#include "TallyxImages.h"
#include "TallyxSettings.h"
#include "TcpRelay.h"
#include "TestEnd.h"
#include "UAbout.h"
#include "WindowStyle.h"
#include "ZintString.h"
#include "uTallyxData.h"
#include "uTallyxMain.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The actions enabled in each state, by name.
const QStringList AtStart{"acNew", "acOpen", "acAbout"};
// acNew and acOpen drop out once a competition is open, acAbout stays, and acHelp appears in
// neither list, so it is expected to be disabled throughout.
const QStringList WhileOpen{"acTools",           "acAdministration", "acRangeLayout", "acPoints",
                            "acCreatePrintouts", "acPrint",          "acAbout",       "acEditClasses"};

// Collects the object names of the enabled actions in ActionList1 and sorts them, so a comparison
// with sorted() ignores the order of the list.
QStringList enabledActions(const TfrmMainTallyx &window)
{
    QStringList names;
    for (const QAction *action : window.ActionList1)
        if (action->isEnabled()) names << action->objectName();
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// While it lives, file dialogs pick `fileName` (or are cancelled when it is empty).
class PickFile
{
public:
    // SetFileDialogRunner hands back the runner it replaces, which is kept so the destructor can
    // put it back; nested PickFile objects therefore must end in reverse order of creation. The
    // lambda captures this, so the object must outlive every dialog run while it is installed.
    explicit PickFile(const QString &fileName)
    {
        m_previous = SetFileDialogRunner([this, fileName](QFileDialog &dialog) {
            ++shown;
            if (fileName.isEmpty()) return false;
            dialog.selectFile(fileName);
            return true;
        });
    }
    ~PickFile() { SetFileDialogRunner(std::move(m_previous)); }
    // Counts how many file dialogs were run; open() expects exactly one per trigger.
    int shown = 0;

private:
    FileDialogRunner m_previous;
};

// While it lives, records every dialog window that shows (its object name) and closes it as a user would.
class DialogRecorder : public QObject
{
public:
    DialogRecorder() { qApp->installEventFilter(this); }
    ~DialogRecorder() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    // Installed on the application, the filter sees events for every object, but it records only
    // Show events of top-level QDialogs. The reject is queued with a zero timer so it runs from
    // the event loop after the dialog has finished showing. Returning false lets every event go on
    // as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            shown << dialog->objectName();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return false;
    }
};

// The fixture point-entry module sits in the types folder beside the test executable; it is copied
// from here when a test installs a module by hand.
QString fixtureModule()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/types/PointEntryFixture.trn");
}

} // namespace

class TestTallyxMain : public QObject
{
    Q_OBJECT

    TemplateFolder base;
    std::unique_ptr<SharedFolder> folder;
    std::unique_ptr<TdmTallyx> dm;
    std::unique_ptr<TfrmMainTallyx> window;

    // Opens the competition through Open, as a user does.
    void open(const QString &fileName)
    {
        PickFile pick(fileName);
        window->acOpen->trigger();
        QCOMPARE(pick.shown, 1);
    }

    // A country posted in the competition transaction, not committed.
    void addCountry(const QString &name)
    {
        // The row is posted but not committed; closingDisconnectsBothDatabasesAndKeepsTheWork then
        // looks for it in the database file.
        dm->IBQryCountry.append();
        dm->IBQryCountry.fieldByName(QStringLiteral("NAME")).setAsString(name);
        dm->IBQryCountry.post();
    }

private slots:
    // The data module exists and dmTallyx points at it before the window is built; cleanup
    // destroys the window first, then clears the pointer, so the window never outlives the module
    // it was given.
    void init()
    {
        folder = std::make_unique<SharedFolder>();
        dm = std::make_unique<TdmTallyx>();
        dmTallyx = dm.get();
        window = std::make_unique<TfrmMainTallyx>();
    }

    void cleanup()
    {
        window.reset();
        dmTallyx = nullptr;
        dm.reset();
        folder.reset();
    }

    void layout()
    {
        // The scope guard restores the saved holder even when a check returns early. The window
        // made in init is replaced so that it is built with the new holder in place, and its
        // caption becomes "Tallyx Pro - Odense Bueskyttelaug".
        const QString holder = TallyxSettings::tournamentHolder();
        const auto restoreHolder = qScopeGuard([holder] { TallyxSettings::setTournamentHolder(holder); });
        TallyxSettings::setTournamentHolder(QStringLiteral("Odense Bueskyttelaug"));
        window = std::make_unique<TfrmMainTallyx>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tallyx Pro - Odense Bueskyttelaug"));
        // The caption is the program's title; Qt's display name stays unset, or Qt would append it to every
        // window's caption on the desktop.
        QCOMPARE(ui::applicationTitle(), window->windowTitle());
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        // A fixed start size; the status test below relies on the window keeping whatever size it
        // has when a long name arrives.
        QCOMPARE(window->size(), QSize(414, 325));
        QCOMPARE(window->palette().color(QPalette::Window), ui::WindowColor);
        QCOMPARE(window->pnlStatus->text(), QStringLiteral(" No competition open"));
        QCOMPARE(window->pnlStatus->frameShadow(), QFrame::Sunken);
        QCOMPARE(window->dxBtnExit->text(), QStringLiteral("Exit"));
        // Exit sits at the bottom right, above the status panel.
        const QRect exit(window->dxBtnExit->mapTo(window.get(), QPoint()), window->dxBtnExit->size());
        // The button's right edge lies within 20 pixels of the window's right side, its bottom is
        // above the status panel's top, and its top is below half the window's height.
        QVERIFY(exit.right() > window->width() - 20 && exit.bottom() < window->pnlStatus->y());
        QVERIFY(exit.top() > window->height() / 2);

        // One expected bar: the container column it must sit in, its caption, its item captions in
        // order, and whether it rolls up and shows item images.
        struct Bar
        {
            ui::SideBar *bar;
            ui::SideBarContainer *box;
            QString caption;
            QStringList items;
            bool rollable;
            bool images;
        };
        const QList<Bar> bars{
            {window->xpbCompetition,
             window->sbCompetition,
             "Competition",
             {"New", "Open", "Tools"},
             false,
             true},
            {window->xpbClasses, window->sbCompetition, "Classes", {"Edit Classes"}, false, false},
            {window->xpbArchers,
             window->sbCompetition,
             "Archers",
             {"Administration", "Range Layout", "Points"},
             false,
             true},
            {window->xpbPrintouts,
             window->sbCompetition2,
             "Printouts",
             {"Create Printouts", "Print"},
             true,
             false},
            {window->xpbHelp, window->sbCompetition2, "Help", {"Help", "About"}, true, true},
        };
        for (const Bar &expected : bars) {
            QCOMPARE(expected.bar->caption(), expected.caption);
            QVERIFY(expected.box->bars().contains(expected.bar));
            QVERIFY(!expected.bar->icon().isNull());
            QCOMPARE(expected.bar->isRollable(), expected.rollable);
            QCOMPARE(expected.bar->showsImages(), expected.images);
            QStringList items;
            for (const ui::SideBarItem *item : expected.bar->items())
                items << item->caption();
            QCOMPARE(items, expected.items);
            // Every bar shows all its items without scrolling.
            const QRect shown(expected.bar->mapTo(expected.box->viewport(), QPoint()), expected.bar->size());
            QVERIFY2(expected.box->viewport()->rect().contains(shown), qPrintable(expected.caption));
        }
        // Competition heads the left column, and the left column really lies to the left of the
        // second one.
        QCOMPARE(window->sbCompetition->bars().first(), window->xpbCompetition);
        QVERIFY(window->sbCompetition->x() < window->sbCompetition2->x());

        const QString screenshots = qEnvironmentVariable("TALLYX_SCREENSHOT_DIR");
        if (!screenshots.isEmpty()) window->grab().save(screenshots + QStringLiteral("/main-start.png"));
    }

    // A long or markup-like competition name is shown as typed, cut at the window's width; the window keeps
    // its size.
    void statusShowsTheNameAsTypedAndKeepsTheWindowsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("markup") << "Vejle <Small> Bow Cup";
        QTest::newRow("bold") << "<b>Cup</b>";
        QTest::newRow("long")
            << QString("Danmarks Mesterskaber i Bueskydning for Ungdom og Veteraner ").repeated(3);
    }
    void statusShowsTheNameAsTypedAndKeepsTheWindowsSize()
    {
        // The status text is a space, the name, a space and the contest type; the "markup" row,
        // for example, must read " Vejle <Small> Bow Cup Greenrange" literally, which only
        // plain-text format guarantees. Neither the window's size nor its minimum size hint may
        // grow with the name.
        QFETCH(QString, name);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QSize before = window->size();
        const QSize minimum = window->minimumSizeHint();
        window->Contest->Name = name;
        window->Contest->ContestType = QStringLiteral("Greenrange");
        window->ShowCompetitionStatus();
        QApplication::processEvents();
        const QString status = ' ' + name + QStringLiteral(" Greenrange");
        QCOMPARE(window->pnlStatus->text(), status);
        QCOMPARE(window->pnlStatus->textFormat(), Qt::PlainText);
        QCOMPARE(window->size(), before);
        QCOMPARE(window->minimumSizeHint(), minimum);
        auto *panel = qobject_cast<ui::ElidedLabel *>(window->pnlStatus);
        QVERIFY(panel);
        const QString shown = panel->shownText();
        const int room = panel->contentsRect().width();
        // A status that fits with 8 pixels to spare must be shown whole. Otherwise the shown text
        // must end in an ellipsis character, and what comes before it must be the start of the
        // full status.
        if (panel->fontMetrics().horizontalAdvance(status) < room - 8)
            QCOMPARE(shown, status);
        else
            QVERIFY2(shown.endsWith(QChar(0x2026)) && status.startsWith(shown.chopped(1)), qPrintable(shown));
    }

    // Secondary windows carry their own captions only.
    void secondaryCaptions()
    {
        TAboutBox about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The about box's caption is just "About"; the display name check repeats the layout
        // test's rule that Qt appends nothing.
        QCOMPARE(about.windowHandle()->title(), QStringLiteral("About"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QVERIFY(!TallyxIcon().pixmap(32).isNull());
    }

    void actions_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("image");
        // The 11 rows match ActionList1's 11 entries. Their image indices run from 1 to 11, each
        // used once, so index 0 of the 12 main images is not claimed by any of these actions.
        QTest::newRow("New") << "acNew" << "Competition" << "New" << 2;
        QTest::newRow("Open") << "acOpen" << "Competition" << "Open" << 3;
        QTest::newRow("Tools") << "acTools" << "Competition" << "Tools" << 1;
        QTest::newRow("Administration") << "acAdministration" << "Archers" << "Administration" << 8;
        QTest::newRow("Range Layout") << "acRangeLayout" << "Archers" << "Range Layout" << 5;
        QTest::newRow("Points") << "acPoints" << "Archers" << "Points" << 4;
        QTest::newRow("Create Printouts") << "acCreatePrintouts" << "Printouts" << "Create Printouts" << 10;
        QTest::newRow("Print") << "acPrint" << "Printouts" << "Print" << 9;
        QTest::newRow("Help") << "acHelp" << "Help" << "Help" << 6;
        QTest::newRow("About") << "acAbout" << "Help" << "About" << 7;
        QTest::newRow("Edit Classes") << "acEditClasses" << "Classes" << "Edit Classes" << 11;
        // clang-format on
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, caption);
        QFETCH(int, image);
        QCOMPARE(window->ActionList1.size(), 11);
        auto *action = window->findChild<QAction *>(name);
        QVERIFY(action);
        QVERIFY(window->ActionList1.contains(action));
        QCOMPARE(action->property("category").toString(), category);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->property("imageIndex").toInt(), image);
        QVERIFY(!action->icon().isNull());
        // At start only New, Open and About are enabled; Help, for example, is checked to be
        // disabled.
        QCOMPARE(action->isEnabled(), AtStart.contains(name));
    }

    void openingACompetitionEnablesItsActionsAndBindsItsModule()
    {
        MessageCapture messages;
        // The last argument is the number of archers: 2 here, and 0 in the test that gets "There
        // are no Archers" and 2 records in the lost-connection test.
        const CompetitionOnDisk competition = makeCompetition(*folder, base, QStringLiteral("Nordic Open"),
                                                              QStringLiteral("PointEntryFixture"), 2);
        QCOMPARE(enabledActions(*window), sorted(AtStart));
        open(competition.fileName);
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(enabledActions(*window), sorted(WhileOpen));
        QCOMPARE(window->pnlStatus->text(), QStringLiteral(" Nordic Open PointEntryFixture"));
        QCOMPARE(window->Contest->Name, QStringLiteral("Nordic Open"));
        QCOMPARE(window->Contest->Place, QStringLiteral("Odense"));
        QCOMPARE(dm->Contest, window->Contest.get());
        QVERIFY(dm->IBDBCompetition.connected());
        QVERIFY(dm->IBDBBaseClasses.connected());
        QVERIFY(window->PointModuleHandle);
        QVERIFY(window->PointEntryProc);
        // Disabled side-bar items follow their actions.
        QVERIFY(!window->xpbCompetition->item(0)->isEnabled());
        QVERIFY(window->xpbArchers->item(2)->isEnabled());

        // Two triggers give two module calls, so the module bound at opening is called on each
        // Points without being bound again. The fixture module reports what it received through
        // properties on the data module.
        window->acPoints->trigger();
        window->acPoints->trigger();
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(dm->property("fixtureCalls").toInt(), 2);
        QVERIFY(dm->property("fixtureGotHostModule").toBool());
        QVERIFY(dm->property("fixtureReservedEmpty").toBool());

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString screenshots = qEnvironmentVariable("TALLYX_SCREENSHOT_DIR");
        if (!screenshots.isEmpty()) window->grab().save(screenshots + QStringLiteral("/main-open.png"));
    }

    void openingAFileWithoutKeysSaysSoAndConnectsNothing_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("content"); // null: no such file
        QTest::addColumn<QString>("message");    // %1: the file's name
        const QString allKeys = QStringLiteral("\"%1\" is not a competition file: it lacks the keys server, base and "
                                               "competition of section [database], which say where the "
                                               "competition's databases are.");
        QTest::newRow("other content only") << QByteArray("[other]\nserver=elsewhere\n") << allKeys;
        QTest::newRow("empty section") << QByteArray("[database]\n") << allKeys;
        QTest::newRow("empty file") << QByteArray("") << allKeys;
        // The explicit length keeps the embedded zero bytes, which the plain-string constructor
        // would stop at.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) << allKeys;
        QTest::newRow("competition only") << QByteArray("[database]\ncompetition=/nowhere/x.fdb\n")
            << QStringLiteral("\"%1\" is not a competition file: it lacks the keys server and base of section "
                              "[database], which say where the competition's databases are.");
        // This computer's server would show its connection-error dialog for an empty path.
        QTest::newRow("this computer's server only") << ("[database]\nserver=" + LocalComputerName().toUtf8() + '\n')
            << QStringLiteral("\"%1\" is not a competition file: it lacks the keys base and competition of section "
                              "[database], which say where the competition's databases are.");
        // QByteArray() is null and means no file is written, while the "empty file" row's
        // QByteArray("") is empty but not null and writes a zero-byte file.
        QTest::newRow("missing file") << QByteArray()
            << QStringLiteral("The competition file \"%1\" does not exist.");
        // clang-format on
    }

    // One plain message says what is wrong with the file; no connection is tried, so no connection-error
    // dialog shows first.
    void openingAFileWithoutKeysSaysSoAndConnectsNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // The file is put in its own temporary folder, away from the shared test folder.
        QTemporaryDir elsewhere;
        const QString fileName = elsewhere.filePath(QStringLiteral("broken.tx1"));
        if (!content.isNull()) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        }
        MessageCapture messages;
        {
            // The recorder lives only for the first open, so any dialog window shown by that open
            // is recorded, and the list must stay empty.
            DialogRecorder dialogs;
            open(fileName);
            QCOMPARE(dialogs.shown, QStringList());
        }
        QCOMPARE(messages.texts(), QStringList{message.arg(fileName)});
        QCOMPARE(messages.messages.first().kind, ui::MessageKind::Error);
        // An empty list of connection attempts shows that the keys were judged before any database
        // was tried.
        QCOMPARE(dm->ConnectionAttempts(), QStringList());
        QCOMPARE(enabledActions(*window), sorted(AtStart));
        QCOMPARE(window->pnlStatus->text(), QStringLiteral(" No competition open"));
        // The contest still holds the competition key exactly as the file reader gives it for this
        // file, even though opening failed.
        QCOMPARE(window->Contest->CompetitionFile, ReadCompetitionFile(fileName).competition);
        QVERIFY(!window->PointModuleHandle);
        QVERIFY(!dm->IBDBCompetition.connected());

        // The user can try again in the same run.
        const CompetitionOnDisk good =
            makeCompetition(*folder, base, QStringLiteral("Second Try"), QStringLiteral("Target"), 0);
        open(good.fileName);
        QCOMPARE(enabledActions(*window), sorted(WhileOpen));
    }

    // A competition on a server whose port nothing listens on: one message, naming the server with its port;
    // the window stays in its start state.
    void openingOnAPortWithNothingListeningNamesThePort()
    {
        const CompetitionOnDisk competition =
            makeCompetition(*folder, base, QStringLiteral("Away"), QStringLiteral("Target"), 1);
        // Starting and then stopping the relay yields a port number that nothing listens on any
        // more. The server is written as "localhost/port" into the competition file, with the
        // template as base.
        TcpRelay relay;
        relay.stop();
        const QString server = QStringLiteral("localhost/%1").arg(relay.port());
        WriteCompetitionFile(competition.fileName, {server, base.templatePath(), competition.database});
        MessageCapture messages;
        open(competition.fileName);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.first().kind, ui::MessageKind::Error);
        // Only the first line of the message is fixed, up to the \r; what follows is not checked.
        QVERIFY2(messages.texts().first().startsWith(
                     QStringLiteral("The database server \"%1\" cannot be reached.\r").arg(server)),
                 qPrintable(messages.texts().first()));
        QCOMPARE(enabledActions(*window), sorted(AtStart));
    }

    // The file dialog on screen: the path typed into the file name until its completion list shows, then
    // Enter (which reaches the list first, as it holds the keyboard). Once the dialog has closed, no window
    // of it stays on screen, where it would take the next click meant for the main window.
    void openByTypingLeavesNoCompletionListOnScreen()
    {
        MessageCapture messages;
        const CompetitionOnDisk competition =
            makeCompetition(*folder, base, QStringLiteral("med"), QStringLiteral("Target"), 1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        bool listShown = false;
        // The zero timer fires once acOpen's dialog runs, because trigger returns only after the
        // dialog has closed. If the file-name edit cannot be found, the dialog is rejected so the
        // test cannot hang, and listShown stays false, which fails the check below.
        QTimer::singleShot(0, [&] {
            auto *edit = window->odOpenContest->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                window->odOpenContest->reject();
                return;
            }
            // The dialog has the keyboard, or it takes the list's file name for the typed text.
            QApplication::setActiveWindow(window->odOpenContest);
            if (!QTest::qWaitForWindowActive(window->odOpenContest))
                qWarning("the file dialog is not active");
            edit->setFocus();
            // Slowly, as a user types (the dialog reads the folder in the background meanwhile), each key
            // where the window system sends it: to the completion list while it is open.
            auto keyboard = [edit] {
                QWidget *popup = QApplication::activePopupWidget();
                return popup ? popup : static_cast<QWidget *>(edit);
            };
            for (const QChar c : competition.fileName) {
                QTest::keyClicks(keyboard(), QString(c));
                QTest::qWait(10);
            }
            // Waits up to 5000 ms for the completion popup before pressing Enter, so the Return
            // reaches the list as it would for a user.
            listShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
            QTest::keyClick(keyboard(), Qt::Key_Return);
            if (window->odOpenContest->isVisible()) window->odOpenContest->reject();
        });
        window->acOpen->trigger();
        QVERIFY(listShown);
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(window->pnlStatus->text(), QStringLiteral(" med Target"));
        // After a short wait, neither a popup nor any other top-level widget but the main window
        // may still be visible.
        QTest::qWait(100);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        for (const QWidget *shown : QApplication::topLevelWidgets())
            QVERIFY2(shown == window.get() || !shown->isVisible(),
                     qPrintable(QStringLiteral("%1 %2 is on screen")
                                    .arg(QString::fromLatin1(shown->metaObject()->className()),
                                         shown->objectName())));
    }

    void openCancelledChangesNothing()
    {
        MessageCapture messages;
        open(QString());
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(enabledActions(*window), sorted(AtStart));
        QVERIFY(!dm->IBDBCompetition.connected());
    }

    void openDialogSettings()
    {
        const QFileDialog *dialog = window->odOpenContest;
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Tallyx Files (*.tx1)")});
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("tx1"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        // The Qt-widget dialog is what lets the typing test find its fileNameEdit child.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    }

    // No module named "Fieldround" is installed, so opening succeeds without a point-entry
    // procedure, and Points explains which file to put where, as a plain message and not an error.
    void pointsWithoutAModuleNamesTypeFileAndFolder()
    {
        MessageCapture messages;
        const CompetitionOnDisk competition =
            makeCompetition(*folder, base, QStringLiteral("Indoor"), QStringLiteral("Fieldround"), 3);
        open(competition.fileName);
        QCOMPARE(enabledActions(*window), sorted(WhileOpen));
        QVERIFY(!window->PointEntryProc);
        window->acPoints->trigger();
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral(
                                 "You have tried to open a competition type: \"Fieldround\" you do not have "
                                 "installed.\rPlease install the file: \"Fieldround.trn\" in \"%1/types/\"")
                                 .arg(QCoreApplication::applicationDirPath())});
        QCOMPARE(messages.messages.first().kind, ui::MessageKind::Plain);
    }

    void pointsWithoutArchersDoesNotCallTheModule()
    {
        MessageCapture messages;
        const CompetitionOnDisk competition =
            makeCompetition(*folder, base, QStringLiteral("Empty"), QStringLiteral("PointEntryFixture"), 0);
        open(competition.fileName);
        // The archer query is open but has no rows, so Points stops at its message and the
        // module's call count stays 0.
        QVERIFY(dm->IBQryArcher.active());
        window->acPoints->trigger();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("There are no Archers in the database!")});
        QCOMPARE(dm->property("fixtureCalls").toInt(), 0);
    }

    // A module installed after the opening is bound by Points; one that cannot be loaded is named with the
    // loader's reason and never called.
    void pointsBindsALateModuleAndReportsABrokenOne()
    {
        QTemporaryDir types;
        // An empty temporary types folder means the opening finds no module and binds nothing.
        window->TypesFolder = types.path();
        MessageCapture messages;
        const CompetitionOnDisk competition =
            makeCompetition(*folder, base, QStringLiteral("Late"), QStringLiteral("LateRound"), 1);
        open(competition.fileName);
        QVERIFY(!window->PointModuleHandle);

        const QString broken = types.filePath(QStringLiteral("LateRound.trn"));
        QFile garbage(broken);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 bytes of the letter x, which the loader rejects. Its reason, containing "header",
        // is passed on after the fixed first line.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        window->acPoints->trigger();
        QCOMPARE(messages.messages.size(), 1);
        const QString text = messages.texts().first();
        QVERIFY2(
            text.startsWith(QStringLiteral("The point-entry module \"%1\" cannot be used:\r").arg(broken)),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("header")), qPrintable(text)); // the loader's reason
        QVERIFY(!window->PointEntryProc);

        // Installed under another letter case, as a type typed by hand may differ from the file.
        QVERIFY(QFile::remove(broken));
        // The type is "LateRound" but the file is "Lateround.TRN", so Points must find the module
        // regardless of letter case and then call it once.
        QVERIFY(QFile::copy(fixtureModule(), types.filePath(QStringLiteral("Lateround.TRN"))));
        messages.messages.clear();
        window->acPoints->trigger();
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(window->PointEntryProc);
        QCOMPARE(dm->property("fixtureCalls").toInt(), 1);
    }

    // A lost connection met by another window's action (the point-entry window re-reading the archers):
    // Points then calls the module as before, the archers are read again, and Exit closes Tallyx.
    void pointsAndExitAfterALostConnection()
    {
        MessageCapture messages;
        const CompetitionOnDisk competition =
            makeCompetition(*folder, base, QStringLiteral("Cut"), QStringLiteral("PointEntryFixture"), 2);
        open(competition.fileName);
        // After the cut, SortArchers throws a ConnectionError. Points must still run the module
        // and re-read 2 archers, and the query keeps the ORDER BY from that sort as its second
        // line.
        cutConnection(dm->IBDBCompetition);
        QVERIFY_THROWS_EXCEPTION(db::ConnectionError, dm->SortArchers(QStringLiteral("LANENO, LANELETTER")));
        window->acPoints->trigger();
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(dm->property("fixtureCalls").toInt(), 1);
        QCOMPARE(dm->IBQryArcher.recordCount(), 2);
        QCOMPARE(dm->IBQryArcher.sql().value(1), QStringLiteral("ORDER BY LANENO, LANELETTER"));
        QSignalSpy closed(window.get(), &TfrmMainTallyx::closed);
        window->show();
        // Clicking Exit emits closed once and raises no message, even after the lost connection.
        QTest::mouseClick(window->dxBtnExit, Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QVERIFY(messages.messages.isEmpty());
    }

    void closingWithoutACompetition()
    {
        MessageCapture messages;
        QSignalSpy closed(window.get(), &TfrmMainTallyx::closed);
        window->show();
        QTest::mouseClick(window->dxBtnExit, Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!window->isVisible());
        // Without a competition, closing still hides the window and leaves the disconnect text in
        // the status panel.
        QCOMPARE(window->pnlStatus->text(), QStringLiteral("Disconnecting database...."));
        QVERIFY(messages.messages.isEmpty());
    }

    void closingDisconnectsBothDatabasesAndKeepsTheWork()
    {
        MessageCapture messages;
        const CompetitionOnDisk competition =
            makeCompetition(*folder, base, QStringLiteral("Closing"), QStringLiteral("Target"), 1);
        open(competition.fileName);
        addCountry(QStringLiteral("Finland"));
        window->show();
        // Closing must disconnect both databases, and the posted but uncommitted country must then
        // be found in the database file, so closing keeps the work rather than discarding it.
        window->close();
        QVERIFY(!dm->IBDBCompetition.connected());
        QVERIFY(!dm->IBDBBaseClasses.connected());
        QCOMPARE(window->pnlStatus->text(), QStringLiteral("Disconnecting database...."));
        QCOMPARE(sqlValue(competition.database,
                          QStringLiteral("select count(*) from COUNTRY where NAME = 'Finland'"))
                     .toInt(),
                 1);
        QVERIFY(messages.messages.isEmpty());
    }
};

TALLYX_TEST_MAIN(TestTallyxMain)
#include "tst_tallyxmain.moc"
