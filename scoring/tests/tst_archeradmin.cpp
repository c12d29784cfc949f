// The administration window and the name dialog on a throwaway competition, clicked and typed like a user.
#include "CompetitionFixture.h"
#include "ConnectionCut.h"
#include "DataGrid.h"
#include "ErrorHandling.h"
#include "GridCheck.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "ModalRunner.h"
#include "SideBar.h"
#include "SideBarItem.h"
#include "TcpRelay.h"
#include "TestEnd.h"
#include "uArcherAdmin.h"
#include "uEditCountry.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

namespace {

const QString RemoveQuestion = QStringLiteral(
    "Are you sure you want to remove the country ?\rAll archers with their points will be deleted !!!");

// Answers the next name dialog with `name`, by OK or Cancel.
void answerName(const QString &name, bool ok = true)
{
    whenShown([] { return frmAddEditCountry; },
              [name, ok] {
                  frmAddEditCountry->edCountryName->setText(name);
                  QTest::mouseClick(ok ? frmAddEditCountry->dxbtnOK : frmAddEditCountry->dxBtnCancel,
                                    Qt::LeftButton);
              });
}

// Keys reach the administration window as a keyboard's do: its focus widget gets them, or an open list.
void pressKey(Qt::Key key, const QString &text = {})
{
    QTest::sendKeyEvent(QTest::Click, frmAdmin->windowHandle(), key, text, {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types key by key, also letters that Latin-1 lacks.
void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        const bool plain = c.isLetterOrNumber() && c.unicode() < 0x80;
        pressKey(plain ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown, QString(c));
    }
}

QStringList captions(const ui::SideBar *bar)
{
    QStringList result;
    for (const ui::SideBarItem *item : bar->items())
        result << item->caption();
    return result;
}

struct Admin
{
    // The sample's countries and archers were given their keys by hand: the generators go past them.
    static QStringList sample()
    {
        return sampleCompetition() +
               QStringList{"set generator GEN_COUNTRY_ID to 10", "set generator GEN_ARCHER_ID to 20"};
    }
    // On this computer's server, or on `server` ("localhost/41234", a relay).
    explicit Admin(const QStringList &seed = sample(), const QString &server = {}) : f(seed, server) {}

    void run(const std::function<void(TfrmAdmin &)> &steps)
    {
        whenShown([] { return frmAdmin; }, [steps] { steps(*frmAdmin); });
        ShowAdministration();
    }
    static void select(TfrmAdmin &w, const QString &country)
    {
        for (ui::SideBarItem *item : w.xpbarCountries->items())
            if (item->caption() == country) item->click();
    }
    static QModelIndex cell(TfrmAdmin &w, int row, const QString &field)
    {
        const auto &columns = w.wwdbgArcher->dataModel()->columns();
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].field == field) return w.wwdbgArcher->model()->index(row, c);
        return {};
    }
    int count(const QString &sql) { return f.side.value(sql).toInt(); }

    CompetitionFixture f;
};

} // namespace

class TestArcherAdmin : public QObject
{
    Q_OBJECT
private slots:
    void countriesWithTheirArchersKeptByOkOnly_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("close box") << false;
    }
    void countriesWithTheirArchersKeptByOkOnly()
    {
        QFETCH(bool, ok);
        Admin a;
        MessageCapture boxes;
        a.f.side.run("insert into COUNTRY (COUNTRYNUMBER, NAME) values (3, 'Finland')");
        a.run([&](TfrmAdmin &w) {
            QCOMPARE(w.windowTitle(), QString("Administration"));
            QCOMPARE(w.xpbarCountries->caption(), QString("Contries/Clubs"));
            QCOMPARE(captions(w.xpbarCountries), QStringList({"Denmark", "Finland", "Sweden"}));
            QCOMPARE(w.currentCountryItem()->caption(), QString("Denmark"));
            QCOMPARE(w.wwdbgArcher->model()->rowCount(), 2); // Anna and Carl

            Admin::select(w, "Finland");
            answerName("Norway");
            w.acAddCountry->trigger(); // above the selected one, and selected
            QCOMPARE(captions(w.xpbarCountries), QStringList({"Denmark", "Norway", "Finland", "Sweden"}));
            QCOMPARE(w.currentCountryItem()->caption(), QString("Norway"));
            QCOMPARE(w.xpbarCountries->item(1)->imageIndex(), 0);
            QCOMPARE(w.xpbarCountries->item(2)->imageIndex(), -1);
            QCOMPARE(w.wwdbgArcher->model()->rowCount(), 0);

            Admin::select(w, "Sweden");
            answerName("Sverige");
            w.acEditCountry->trigger();
            QCOMPARE(captions(w.xpbarCountries), QStringList({"Denmark", "Norway", "Finland", "Sverige"}));
            answerName("Ignored", false);
            w.acEditCountry->trigger();
            QCOMPARE(w.currentCountryItem()->caption(), QString("Sverige"));

            Admin::select(w, "Denmark");
            boxes.answer(ui::Answer::No);
            w.acRemoveCountry->trigger();
            QCOMPARE(w.xpbarCountries->count(), 4);
            boxes.answer(ui::Answer::Yes);
            w.acRemoveCountry->trigger();
            QCOMPARE(boxes.texts(), QStringList({RemoveQuestion, RemoveQuestion}));
            QCOMPARE(captions(w.xpbarCountries), QStringList({"Norway", "Finland", "Sverige"}));
            QCOMPARE(w.currentCountryItem()->caption(), QString("Norway"));
            if (ok)
                QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            else
                w.close();
        });
        QCOMPARE(
            a.f.side.value("select list(NAME, '|') from (select NAME from COUNTRY order by NAME)").toString(),
            ok ? QString("Finland|Norway|Sverige") : QString("Denmark|Finland|Sweden"));
        QCOMPARE(a.count("select count(*) from ARCHER"), ok ? 1 : 3);
        QCOMPARE(a.count("select count(*) from POINTS"), ok ? 0 : 3);
        // Whichever country was selected last, the archer list holds every archer again.
        QCOMPARE(a.f.dm.ArcherList->count(), ok ? 1 : 3);
        QCOMPARE(a.f.dm.IBQryArcher.sql(), QStringList{"Select * from ARCHER"});
    }

    // The server ends the connection while the window is open: the next click on a country tells it once and
    // leaves the selected country and its archers shown, the clicks after it show each country's archers, and
    // what is done then is stored by OK.
    void countryClicksAfterALostConnection()
    {
        Admin a;
        MessageCapture boxes;
        a.run([&](TfrmAdmin &w) {
            cutConnection(a.f.dm.IBDBCompetition);
            Admin::select(w, "Sweden");
            QCOMPARE(boxes.texts().size(), 1);
            const QString lost = QString("The connection to the database server \"%1\" was lost. The window "
                                         "keeps everything done in it and goes on showing the same archers. "
                                         "Clicking a country connects again and shows its archers.\r")
                                     .arg(a.f.contest.Server);
            QVERIFY2(boxes.texts()[0].startsWith(lost), qPrintable(boxes.texts()[0]));
            QCOMPARE(w.currentCountryItem()->caption(), QString("Denmark"));
            QCOMPARE(w.xpbarCountries->item(0)->imageIndex(), 0);
            QCOMPARE(w.xpbarCountries->item(1)->imageIndex(), -1);
            QCOMPARE(w.wwdbgArcher->model()->rowCount(), 2);
            QCOMPARE(Admin::cell(w, 0, "NAME").data().toString(), QString("Anna"));
            QCOMPARE(a.f.dm.IBQryCountry.fieldByName("COUNTRYNUMBER").asInteger(), 1); // new archers' country
            Admin::select(w, "Denmark");
            QCOMPARE(w.wwdbgArcher->model()->rowCount(), 2);
            Admin::select(w, "Sweden");
            QCOMPARE(w.wwdbgArcher->model()->rowCount(), 1);
            QCOMPARE(w.wwdbgArcher->model()->index(0, 0).data().toString(), QString("Bo"));
            answerName("Norway");
            w.acAddCountry->trigger();
            QCOMPARE(boxes.texts().size(), 1);
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
        });
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(a.count("select count(*) from COUNTRY where NAME = 'Norway'"), 1);
        QCOMPARE(a.f.dm.ArcherList->count(), 3);
    }

    // The network goes while the window is open (a relay ended, not restored): each click on a country is one
    // box, never an empty one, also where the box activates the window again as one on screen does. It names
    // the server with its port and what the window keeps; then what the click does, or, with an archer in
    // edit, the archer as typed and how to store it. A cell typed into after the loss cannot be taken without
    // the connection: its box is the click's only one. Once the network is back, a click shows the country
    // and OK stores everything; or the close box in the outage discards it all with one box more.
    void countryClicksInAnOutage_data()
    {
        QTest::addColumn<QString>("typed");    // an archer's NAME: before the outage, or in a cell after it
        QTest::addColumn<QStringList>("says"); // what each click's box says after naming the server
        QTest::addColumn<bool>("closeBox");    // in the outage, instead of OK once it is over
        const QString keeps = "The window keeps everything done in it and goes on showing the same archers. ";
        const QString click = keeps + "Clicking a country connects again and shows its archers.\r";
        const QString row =
            "The window keeps what you did. Click the country again to store it once the cause "
            "is mended, or press Escape in the grid to drop the row;";
        QTest::newRow("nothing typed") << "" << QStringList{click, click} << false;
        QTest::newRow("archer in edit") << "before" << QStringList{row, row} << false;
        QTest::newRow("cell typed in the outage")
            << "after"
            << QStringList{click, keeps + "What was typed in the cell was not taken: type it again once the "
                                          "connection is back.\r"}
            << false;
        QTest::newRow("archer in edit, close box in the outage") << "before" << QStringList{row, row} << true;
    }
    void countryClicksInAnOutage()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, says);
        QFETCH(bool, closeBox);
        TcpRelay relay;
        const QString server = QString("localhost/%1").arg(relay.port());
        Admin a(Admin::sample(), server);
        MessageCapture boxes;
        // The window is activated again while the box is up and once it has closed.
        auto activate = [] {
            if (!frmAdmin || !frmAdmin->isActiveWindow()) return;
            QEvent activation(QEvent::ActivationChange);
            QCoreApplication::sendEvent(frmAdmin, &activation);
        };
        boxes.whileShown = [activate](const ui::Message &) {
            activate();
            QMetaObject::invokeMethod(qApp, activate, Qt::QueuedConnection);
        };
        // As the main window runs it: what ends the window with an error is shown.
        ui::runGuarded([&] {
            a.run([&](TfrmAdmin &w) {
                QVERIFY(w.isActiveWindow());
                if (typed == "before")
                    w.wwdbgArcher->model()->setData(Admin::cell(w, 0, "NAME"), "Anna Lund");
                relay.stop();
                // Also when a check fails; with the close box, the window ends in the outage.
                const auto back = qScopeGuard([&] {
                    if (!closeBox) relay.start();
                });
                const QStringList happened{"was lost.", "is still lost."};
                for (int click = 0; click < 2; ++click) {
                    if (typed == "after" && click == 1) {
                        ui::DataGrid *grid = w.wwdbgArcher;
                        grid->setCurrentIndex(Admin::cell(w, 0, "NAME"));
                        grid->edit(grid->currentIndex());
                        auto *editor = grid->viewport()->findChild<QLineEdit *>();
                        QVERIFY(editor);
                        editor->setText("Anna Lund"); // left in the open editor
                    }
                    Admin::select(w, "Sweden");
                    QCoreApplication::processEvents();
                    QCOMPARE(boxes.messages.size(), click + 1);
                    const QString text = boxes.texts()[click];
                    QVERIFY2(text.contains(
                                 QString("the database server \"%1\" %2").arg(server, happened[click])) &&
                                 text.contains(says[click]) && !text.contains("OK again"),
                             qPrintable(text));
                    if (typed == "before")
                        QVERIFY2(text.startsWith("The archer \"Anna Lund\" was not stored: "),
                                 qPrintable(text));
                    QCOMPARE(w.currentCountryItem()->caption(), QString("Denmark"));
                    QCOMPARE(Admin::cell(w, 0, "NAME").data().toString(),
                             typed == "before" ? "Anna Lund" : "Anna");
                }
                if (closeBox) {
                    w.close();
                    QVERIFY(!w.isVisible());
                    return;
                }
                relay.start();
                Admin::select(w, "Sweden");
                QCOMPARE(boxes.messages.size(), 2);
                QCOMPARE(w.currentCountryItem()->caption(), QString("Sweden"));
                QCOMPARE(Admin::cell(w, 0, "NAME").data().toString(), QString("Bo"));
                QTest::mouseClick(w.dxbOK, Qt::LeftButton);
                QVERIFY(!w.isVisible());
            });
        });
        QCoreApplication::processEvents();
        QCOMPARE(boxes.messages.size(), closeBox ? 3 : 2);
        if (closeBox)
            QVERIFY2(boxes.texts()[2].contains(QString("\"%1\" is still lost.").arg(server)),
                     qPrintable(boxes.texts()[2]));
        relay.start();
        QCOMPARE(a.f.side.value("select NAME from ARCHER where ARCHERID = 10").toString(),
                 typed == "before" && !closeBox ? "Anna Lund" : "Anna");
    }

    void archerTypedWithEveryColumn()
    {
        Admin a;
        a.run([&](TfrmAdmin &w) {
            Admin::select(w, "Sweden");
            ui::DataGrid *grid = w.wwdbgArcher;
            grid->setFocus();
            grid->setCurrentIndex(Admin::cell(w, 0, "NAME"));
            QTest::keyClick(grid, Qt::Key_Down); // below Bo: a new row
            QCOMPARE(grid->model()->rowCount(), 2);
            auto type = [&](const QString &field, const QString &text) {
                grid->setCurrentIndex(Admin::cell(w, 1, field));
                QTest::keyClick(grid, text.at(0).toLatin1()); // opens the editor, which takes the rest
                QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
                ui::enterInEditor(QApplication::focusWidget());
            };
            type("NAME", " Eva  Lund ");
            type("LANE", "12C");
            type("USERDEF1", "Club A");
            type("USERDEF2", "Licence 7");
            auto pick = [&](const QString &field, const QString &text) {
                grid->setCurrentIndex(Admin::cell(w, 1, field));
                grid->edit(grid->currentIndex());
                auto *combo = grid->viewport()->findChild<QComboBox *>();
                QVERIFY(combo);
                combo->setCurrentIndex(combo->findText(text));
                ui::enterInEditor(combo);
            };
            pick("SEX", "Female");
            pick("BOWTYPE", "Recurve");
            pick("AGECLASSNO", "Senior");
            pick("SHOOTINGCLASS", "Recurve Men");
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              ui::checkBoxCentre(*grid, Admin::cell(w, 1, "ENABLEFINALS")));
            QCOMPARE(Admin::cell(w, 1, "SEX").data().toString(), QString("Female"));
            QCOMPARE(Admin::cell(w, 1, "ENABLETEAM").data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
        });
        const QVariantList row = a.f.side.row(
            "select COUNTRYNUMBER, NAME, LANE, LANENO, LANELETTER, SEX, BOWTYPE, AGECLASSNO, SHOOTINGCLASS, "
            "USERDEF1, USERDEF2, ENABLETEAM, ENABLEFINALS from ARCHER where ARCHERID not in (10, 11, 12)");
        QCOMPARE(row, (QVariantList{2, " Eva  Lund ", "12C", 12, "C", "F", 1, 1, 1, "Club A", "Licence 7",
                                    "T", "F"}));
        QCOMPARE(a.f.dm.ArcherList->count(), 4);
    }

    void emptyAndRepeatedNamesAreStored()
    {
        Admin a;
        a.run([&](TfrmAdmin &w) {
            answerName("");
            w.acAddCountry->trigger();
            answerName("Sweden");
            w.acAddCountry->trigger();
            QCOMPARE(captions(w.xpbarCountries), QStringList({"Sweden", "", "Denmark", "Sweden"}));
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
        });
        QCOMPARE(a.f.side.value("select list(NAME, '|') from (select NAME from COUNTRY order by NAME)").toString(),
                 QString("|Denmark|Sweden|Sweden"));
    }

    void refusedCountryNameStoresNothingAndLendsNoNumber()
    {
        Admin a;
        MessageCapture boxes;
        a.run([&](TfrmAdmin &w) {
            Admin::select(w, "Sweden");
            answerName(QString::fromUtf8("Polska Łódź")); // Latin-1 cannot hold it
            w.acAddCountry->trigger();
            QCOMPARE(boxes.messages.size(), 1);
            QVERIFY(boxes.texts().first().contains("NAME"));
            QCOMPARE(captions(w.xpbarCountries), QStringList({"Denmark", "Sweden"}));
            QCOMPARE(a.f.dm.IBQryCountry.state(), db::DataSetState::Browse);
            // A new archer belongs to the selected country, and moving on retries nothing.
            ui::DataGrid *grid = w.wwdbgArcher;
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Insert);
            grid->model()->setData(Admin::cell(w, 0, "NAME"), "Nils");
            Admin::select(w, "Denmark");
            QCOMPARE(boxes.messages.size(), 1);
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
        });
        QCOMPARE(a.count("select count(*) from COUNTRY"), 2);
        QCOMPARE(a.count("select COUNTRYNUMBER from ARCHER where NAME = 'Nils'"), 2);
    }

    void removingTheLastCountryLeavesNothingSelected()
    {
        Admin a({"insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Denmark')",
                 "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME) values (10, 1, 'Anna')",
                 "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME) values (11, 0, 'Nobody')"});
        MessageCapture boxes;
        a.run([&](TfrmAdmin &w) {
            QVERIFY(w.acRemoveCountry->isEnabled());
            boxes.answer(ui::Answer::Yes);
            w.acRemoveCountry->trigger();
            QCOMPARE(w.xpbarCountries->count(), 0);
            QVERIFY(!w.currentCountryItem());
            QVERIFY(!w.acEditCountry->isEnabled());
            QVERIFY(!w.acRemoveCountry->isEnabled());
            QCOMPARE(w.wwdbgArcher->model()->rowCount(), 0);
            QVERIFY(a.f.dm.IBQryCountry.isEmpty());
            // No archer can be added for the country that is gone.
            w.wwdbgArcher->setFocus();
            QTest::keyClick(w.wwdbgArcher, Qt::Key_Insert);
            QTest::keyClicks(w.wwdbgArcher, "Ghost");
            QCOMPARE(a.f.dm.IBQryArcher.state(), db::DataSetState::Browse);
            // The first country again, from an empty bar.
            answerName("Iceland");
            w.acAddCountry->trigger();
            QCOMPARE(captions(w.xpbarCountries), QStringList{"Iceland"});
            QVERIFY(w.acRemoveCountry->isEnabled());
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
        });
        QCOMPARE(a.count("select count(*) from ARCHER"), 1); // the archer of no country stays
        QCOMPARE(a.f.dm.ArcherList->count(), 1);
    }

    // OK stores everything or nothing: a refused post or commit keeps the window open with what was done and
    // says what was not stored and why; OK again, once the cause is gone, stores all of it. The close box
    // still discards everything, also after a lost connection.
    void failedOkKeepsTheWindowAndStoresOnRetry_data()
    {
        QTest::addColumn<QString>("obstacle");
        // OK again, the close box, or Escape (which drops the row) and then OK.
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text Latin-1 lacks") << "text"
                                            << "OK"
                                            << "U+20AC";
        QTest::newRow("text Latin-1 lacks, row dropped by Escape") << "text"
                                                                   << "Escape"
                                                                   << "U+20AC";
        QTest::newRow("row held by another program") << "held"
                                                     << "OK"
                                                     << "another user or program";
        // The window's transaction began before the other program's commit: OK again begins it anew.
        QTest::newRow("row held, then committed by the other program") << "held commit"
                                                                       << "OK"
                                                                       << "another user or program";
        QTest::newRow("connection lost, row in edit") << "lost row"
                                                      << "OK"
                                                      << "connection";
        QTest::newRow("connection lost at the commit") << "lost commit"
                                                       << "OK"
                                                       << "connection";
        QTest::newRow("connection lost, then the close box") << "lost commit"
                                                             << "close"
                                                             << "connection";
        // The network is back before OK again.
        QTest::newRow("network gone at the commit") << "outage commit"
                                                    << "OK"
                                                    << "connection";
    }
    void failedOkKeepsTheWindowAndStoresOnRetry()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, then);
        QFETCH(QString, expected);
        const bool retry = then != "close";
        const bool dropped = then == "Escape";
        const bool outage = obstacle == "outage commit";
        const bool atCommit = obstacle.endsWith("commit") && obstacle != "held commit";
        TcpRelay relay;
        Admin a(Admin::sample(), outage ? QString("localhost/%1").arg(relay.port()) : QString());
        a.f.dm.IBTransCompetition.setLockTimeout(1);
        MessageCapture boxes;
        // What the grid shows behind the box.
        QStringList behindTheBox;
        boxes.whileShown = [&](const ui::Message &) {
            for (int row = 0; frmAdmin && row < frmAdmin->wwdbgArcher->model()->rowCount(); ++row)
                behindTheBox << Admin::cell(*frmAdmin, row, "NAME").data().toString();
        };
        std::unique_ptr<HeldChange> held;
        if (obstacle.startsWith("held"))
            held = std::make_unique<HeldChange>(a.f.competitionFile,
                                                "update ARCHER set USERDEF1 = 'other' where ARCHERID = 10");
        a.run([&](TfrmAdmin &w) {
            answerName("Norway");
            w.acAddCountry->trigger();
            Admin::select(w, "Denmark");
            ui::DataGrid *grid = w.wwdbgArcher;
            grid->model()->setData(Admin::cell(w, 0, "USERDEF2"),
                                   obstacle == "text" ? QString::fromUtf8("€ 20") : QString("20"));
            if (atCommit) QVERIFY(grid->postPending());
            if (obstacle.startsWith("lost")) cutConnection(a.f.dm.IBDBCompetition);
            if (outage) relay.stop();
            // Also when a check fails, so that the close box can end the window.
            const auto back = qScopeGuard([&] {
                if (outage) relay.start();
            });

            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.messages.size(), 1);
            const QString text = boxes.texts().first();
            QVERIFY2(text.contains(expected) && text.contains("not stored"), qPrintable(text));
            QVERIFY2(text.contains(atCommit ? "this window" : "\"Anna\""), qPrintable(text));
            // What the user can do here: Escape in the grid for a row, the close box for everything.
            QVERIFY2(text.contains("close box"), qPrintable(text));
            QCOMPARE(text.contains("press Escape in the grid to drop the row"), !atCommit);
            // The loss is said once, with the server.
            if (obstacle.startsWith("lost") || outage) QCOMPARE(text.count("was lost"), 1);
            QCOMPARE(a.count("select count(*) from COUNTRY"), 2); // nothing stored
            // What the user did is still there, also behind the box.
            QCOMPARE(behindTheBox, QStringList({"Anna", "Carl"}));
            QCOMPARE(captions(w.xpbarCountries), QStringList({"Norway", "Denmark", "Sweden"}));
            QCOMPARE(w.currentCountryItem()->caption(), QString("Denmark"));
            QCOMPARE(grid->model()->rowCount(), 2);
            QCOMPARE(Admin::cell(w, 0, "USERDEF2").data().toString(),
                     obstacle == "text" ? QString::fromUtf8("€ 20") : QString("20"));
            QCOMPARE(a.f.dm.IBQryArcher.state(), atCommit ? db::DataSetState::Browse : db::DataSetState::Edit);

            if (!retry) {
                w.close();
                return;
            }
            if (dropped) {
                pressKey(Qt::Key_Escape); // the focus is back in the grid
                QCOMPARE(a.f.dm.IBQryArcher.state(), db::DataSetState::Browse);
            } else if (obstacle == "text") {
                grid->model()->setData(Admin::cell(w, 0, "USERDEF2"), "EUR 20");
            }
            if (obstacle == "held commit") held->commit();
            held.reset();
            if (outage) relay.start();
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            QCOMPARE(boxes.messages.size(), 1);
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(
            a.f.side.value("select list(NAME, '|') from (select NAME from COUNTRY order by NAME)").toString(),
            retry ? QString("Denmark|Norway|Sweden") : QString("Denmark|Sweden"));
        QCOMPARE(a.f.side.value("select coalesce(USERDEF2, '-') from ARCHER where ARCHERID = 10").toString(),
                 !retry || dropped    ? QString("-")
                 : obstacle == "text" ? QString("EUR 20")
                                      : QString("20"));
        // The other program's committed change of another column stays.
        QCOMPARE(a.f.side.value("select USERDEF1 from ARCHER where ARCHERID = 10").toString(),
                 obstacle == "held commit" ? QString("other") : QString("u1"));
        QCOMPARE(a.f.dm.ArcherList->count(), 3);
    }

    // The connection goes during OK's commit: sent, with its answer lost, the work may be stored (it is
    // here), and the box says so instead of "not stored", and that OK again finds out what reached the
    // database and stores the rest, nothing twice; so does OK again while the network is still gone. Lost
    // before the commit was sent, the box says it was not stored. Either way the next OK stores all of it
    // once, and after a commit that landed the close box takes nothing back.
    void okWhoseCommitLostItsAnswer_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("boxes");
        const QString may =
            "What was done in this window may not have been stored: the connection to the database "
            "server \"%1\" %2";
        const QString not_ =
            "What was done in this window was not stored: the connection to the database server "
            "\"%1\" was lost.";
        // %1: the server, filled in by the test.
        QTest::newRow("answer lost, OK again") << "answer"
                                               << "OK" << QStringList{may.arg("%1", "was lost.")};
        QTest::newRow("answer lost, the close box") << "answer"
                                                    << "close" << QStringList{may.arg("%1", "was lost.")};
        QTest::newRow("cut before the commit was sent, OK again") << "before"
                                                                  << "OK" << QStringList{not_};
        QTest::newRow("cut before the commit was sent, the close box") << "before"
                                                                       << "close" << QStringList{not_};
        QTest::newRow("answer lost with the network, OK in the outage, OK after it")
            << "outage"
            << "OK" << QStringList{may.arg("%1", "was lost."), may.arg("%1", "is still lost.")};
    }
    void okWhoseCommitLostItsAnswer()
    {
        QFETCH(QString, loss);
        QFETCH(QString, then);
        QFETCH(QStringList, boxes);
        TcpRelay relay;
        const bool outage = loss == "outage";
        const QString server = QString("localhost/%1").arg(relay.port());
        Admin a(Admin::sample(), outage ? server : QString());
        db::Database &database = a.f.dm.IBDBCompetition;
        db::Transaction &transaction = a.f.dm.IBTransCompetition;
        // Cuts the connection and lets the commit meet the cut, before the commit is sent or after.
        auto cut = [&, once = true](db::Transaction &committed) mutable {
            if (&committed != &transaction || !std::exchange(once, false)) return;
            outage ? relay.stop() : cutConnection(database);
            database.tableNames();
        };
        const bool landed = loss != "before";
        const QString named = db::serverOfDatabaseName(database.databaseName());
        MessageCapture shown;
        a.run([&](TfrmAdmin &w) {
            const auto back = qScopeGuard([&] {
                db::Transaction::setBeforeServerCommit({});
                db::Transaction::setAfterServerCommit({});
                relay.start();
            });
            answerName("Norway");
            w.acAddCountry->trigger();
            Admin::select(w, "Denmark");
            w.wwdbgArcher->model()->setData(Admin::cell(w, 0, "USERDEF2"), "20");
            (landed ? db::Transaction::setAfterServerCommit : db::Transaction::setBeforeServerCommit)(cut);
            for (int box = 0; box < boxes.size(); ++box) {
                QTest::mouseClick(w.dxbOK, Qt::LeftButton);
                QVERIFY(w.isVisible());
                QCOMPARE(shown.messages.size(), box + 1);
                const QString text = shown.texts().last();
                QVERIFY2(text.startsWith(QString(boxes[box]).replace("%1", named)), qPrintable(text));
                // What the user can do, and that nothing is stored twice.
                QCOMPARE(text.contains("may be stored already"), landed);
                QCOMPARE(
                    text.contains("Press OK again once the cause is mended: that finds out what reached "
                                  "the database and stores only what is missing, nothing twice. Or close "
                                  "the window by its close box to discard it; what reached the database "
                                  "stays."),
                    landed);
                QCOMPARE(text.contains("Press OK again to store it once the cause is mended, or close the "
                                       "window by its close box to discard it."),
                         !landed);
                QCOMPARE(text.count("lost"), 1);
                QCOMPARE(a.count("select count(*) from COUNTRY"), landed ? 3 : 2);
                QCOMPARE(captions(w.xpbarCountries), QStringList({"Norway", "Denmark", "Sweden"}));
                QCOMPARE(Admin::cell(w, 0, "USERDEF2").data().toString(), QString("20"));
            }
            relay.start();
            if (then == "close") {
                w.close();
                return;
            }
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            QCOMPARE(shown.messages.size(), boxes.size());
            QVERIFY(!w.isVisible());
        });
        const bool stored = landed || then == "OK";
        QCOMPARE(
            a.f.side.value("select list(NAME, '|') from (select NAME from COUNTRY order by NAME)").toString(),
            stored ? QString("Denmark|Norway|Sweden") : QString("Denmark|Sweden"));
        QCOMPARE(a.f.side.value("select coalesce(USERDEF2, '-') from ARCHER where ARCHERID = 10").toString(),
                 stored ? QString("20") : QString("-"));
        QCOMPARE(a.f.dm.ArcherList->count(), 3);
    }

    // The connection goes right after OK's commit was answered, as the window's data are read again: all of
    // it is stored, so the window closes, and no box says it was not.
    void okCommittedThenTheConnectionWent_data()
    {
        QTest::addColumn<bool>("outage");
        QTest::newRow("connection cut") << false;
        QTest::newRow("network gone") << true;
    }
    void okCommittedThenTheConnectionWent()
    {
        QFETCH(bool, outage);
        TcpRelay relay;
        Admin a(Admin::sample(), outage ? QString("localhost/%1").arg(relay.port()) : QString());
        db::Database &database = a.f.dm.IBDBCompetition;
        MessageCapture shown;
        const auto steps = [&](TfrmAdmin &w) {
            const auto noHook = qScopeGuard([] { db::Transaction::setAfterServerCommit({}); });
            answerName("Norway");
            w.acAddCountry->trigger();
            Admin::select(w, "Denmark");
            w.wwdbgArcher->model()->setData(Admin::cell(w, 0, "USERDEF2"), "20");
            db::Transaction::setAfterServerCommit([&, once = true](db::Transaction &committed) mutable {
                if (&committed != &a.f.dm.IBTransCompetition || !std::exchange(once, false)) return;
                outage ? relay.stop() : cutConnection(database); // met by the next request
            });
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            QVERIFY2(!w.isVisible(), qPrintable(shown.texts().join("\n")));
        };
        // As the main window runs the action: an error that escapes it is shown.
        ui::runGuarded([&] { a.run(steps); });
        relay.start();
        // Connected again at once here, the window's ending says nothing; where it cannot, one box tells it.
        QCOMPARE(shown.texts().size(), outage ? 1 : 0);
        for (const QString &text : shown.texts())
            QVERIFY2(text.startsWith("The connection to the database server") && !text.contains("not stored"),
                     qPrintable(text));
        QCOMPARE(
            a.f.side.value("select list(NAME, '|') from (select NAME from COUNTRY order by NAME)").toString(),
            QString("Denmark|Norway|Sweden"));
        QCOMPARE(a.f.side.value("select USERDEF2 from ARCHER where ARCHERID = 10").toString(), QString("20"));
    }

    // Another program changed and committed an archer after the window opened: the user's change of the
    // same archer, posted in the grid or left in edit for OK, is stored over it at once (his change of
    // another column stays), with everything else done in the window.
    void okStoresOverAChangeCommittedSinceTheWindowOpened_data()
    {
        QTest::addColumn<bool>("posted");
        QTest::newRow("left in edit") << false;
        QTest::newRow("posted in the grid") << true;
    }
    void okStoresOverAChangeCommittedSinceTheWindowOpened()
    {
        QFETCH(bool, posted);
        Admin a;
        MessageCapture boxes;
        a.run([&](TfrmAdmin &w) {
            answerName("Norway");
            w.acAddCountry->trigger();
            Admin::select(w, "Denmark");
            a.f.side.run("update ARCHER set USERDEF1 = 'other', USERDEF2 = 'other' where ARCHERID = 10");
            ui::DataGrid *grid = w.wwdbgArcher;
            grid->model()->setData(Admin::cell(w, 0, "USERDEF2"), "20");
            if (posted) QVERIFY(grid->postPending());
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            QVERIFY(!w.isVisible());
        });
        QVERIFY2(boxes.messages.isEmpty(), qPrintable(boxes.texts().join("\n")));
        QCOMPARE(
            a.f.side.value("select list(NAME, '|') from (select NAME from COUNTRY order by NAME)").toString(),
            QString("Denmark|Norway|Sweden"));
        QCOMPARE(a.f.side.row("select USERDEF1, USERDEF2 from ARCHER where ARCHERID = 10"),
                 QVariantList({"other", "20"}));
    }

    void refusedArcherRowStaysInEditUntilCorrectedOrLeft_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("corrected") << "correct";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("other country") << "country";
        QTest::newRow("Add Country") << "add";
        QTest::newRow("close box") << "close";
    }
    void refusedArcherRowStaysInEditUntilCorrectedOrLeft()
    {
        QFETCH(QString, leave);
        Admin a;
        MessageCapture boxes;
        a.run([&](TfrmAdmin &w) {
            Admin::select(w, "Sweden");
            ui::DataGrid *grid = w.wwdbgArcher;
            grid->setFocus();
            grid->setCurrentIndex(Admin::cell(w, 0, "NAME"));
            pressKey(Qt::Key_Down); // below Bo: a new row
            typeKeys(QString::fromUtf8("Łukasz Nowak"));
            pressKey(Qt::Key_Tab);
            typeKeys("7B");
            pressKey(Qt::Key_Tab);
            typeKeys("F");
            pressKey(Qt::Key_Return);
            pressKey(Qt::Key_Up);
            QCOMPARE(boxes.messages.size(), 1);
            QVERIFY2(boxes.texts().first().contains(QString::fromUtf8("\"Ł\"")),
                     qPrintable(boxes.texts().first()));
            // Still there as typed, in edit, and the grid on it.
            QCOMPARE(a.f.dm.IBQryArcher.state(), db::DataSetState::Insert);
            QCOMPARE(grid->model()->rowCount(), 2);
            QCOMPARE(grid->currentIndex().row(), 1);
            QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->currentIndex()});
            QCOMPARE(Admin::cell(w, 1, "NAME").data().toString(), QString::fromUtf8("Łukasz Nowak"));
            QCOMPARE(Admin::cell(w, 1, "LANE").data().toString(), QString("7B"));
            QCOMPARE(Admin::cell(w, 1, "SEX").data().toString(), QString("Female"));
            if (leave == "correct") {
                grid->setCurrentIndex(Admin::cell(w, 1, "NAME"));
                pressKey(Qt::Key_Return); // edits the cell as it is
                pressKey(Qt::Key_Home);
                pressKey(Qt::Key_Delete);
                typeKeys("L");
                pressKey(Qt::Key_Return);
                pressKey(Qt::Key_Up);
                QCOMPARE(a.f.dm.IBQryArcher.state(), db::DataSetState::Browse);
                QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            } else if (leave == "escape") {
                pressKey(Qt::Key_Escape);
                QCOMPARE(grid->model()->rowCount(), 1);
                QCOMPARE(a.f.dm.IBQryArcher.state(), db::DataSetState::Browse);
                QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            } else if (leave == "country" || leave == "add") {
                // Tried once more and kept as OK keeps it, on this country; Escape in the grid drops it.
                if (leave == "country") {
                    Admin::select(w, "Denmark");
                } else {
                    answerName("Norway"); // the name dialog comes once the row is gone
                    w.acAddCountry->trigger();
                }
                QCOMPARE(boxes.messages.size(), 2);
                const QString text = boxes.texts().last();
                QVERIFY2(text.startsWith(QString::fromUtf8("The archer \"Łukasz Nowak\" was not stored: ")) &&
                             text.contains("Escape in the grid") && text.contains("close box"),
                         qPrintable(text));
                QCOMPARE(a.f.dm.IBQryArcher.state(), db::DataSetState::Insert);
                QCOMPARE(captions(w.xpbarCountries), QStringList({"Denmark", "Sweden"}));
                QCOMPARE(w.currentCountryItem()->caption(), QString("Sweden"));
                QCOMPARE(Admin::cell(w, 1, "NAME").data().toString(), QString::fromUtf8("Łukasz Nowak"));
                pressKey(Qt::Key_Escape);
                QCOMPARE(a.f.dm.IBQryArcher.state(), db::DataSetState::Browse);
                if (leave == "country")
                    Admin::select(w, "Denmark");
                else
                    w.acAddCountry->trigger();
                QCOMPARE(w.currentCountryItem()->caption(),
                         leave == "country" ? QString("Denmark") : "Norway");
                QCOMPARE(grid->model()->rowCount(), leave == "country" ? 2 : 0);
                QTest::mouseClick(w.dxbOK, Qt::LeftButton);
            } else {
                w.close();
            }
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(a.count("select count(*) from ARCHER"), leave == "correct" ? 4 : 3);
        if (leave == "correct")
            QCOMPARE(a.f.side.row("select NAME, LANE, LANENO, LANELETTER, SEX, COUNTRYNUMBER from ARCHER "
                                  "where ARCHERID not in (10, 11, 12)"),
                     (QVariantList{"Lukasz Nowak", "7B", 7, "B", "F", 2}));
    }

    void escapeAndEnterLeaveTheWindowOpen()
    {
        Admin a;
        a.run([&](TfrmAdmin &w) {
            QVERIFY(!w.dxbOK->autoDefault());
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            w.wwdbgArcher->setFocus();
            w.wwdbgArcher->setCurrentIndex(Admin::cell(w, 0, "NAME"));
            QTest::keyClick(w.wwdbgArcher, Qt::Key_Return);
            ui::enterInEditor(QApplication::focusWidget());
            QVERIFY(w.isVisible());
            QTest::mouseClick(w.dxbOK, Qt::LeftButton);
        });
    }

    void nameDialogEnterIsOkEscapeIsCancel()
    {
        Admin a;
        QString name = "Danmark";
        whenShown([] { return frmAddEditCountry; },
                  [] {
                      QCOMPARE(frmAddEditCountry->windowTitle(), QString("Enter Country name "));
                      QCOMPARE(frmAddEditCountry->edCountryName->text(), QString("Danmark"));
                      QCOMPARE(frmAddEditCountry->edCountryName->maxLength(), 100);
                      QTest::keyClick(frmAddEditCountry->edCountryName, Qt::Key_End);
                      QTest::keyClicks(frmAddEditCountry->edCountryName, "  ");
                      QTest::keyClick(frmAddEditCountry->edCountryName, Qt::Key_Return);
                  });
        QVERIFY(EditCountryName(name));
        QCOMPARE(name, QString("Danmark  ")); // as typed, not trimmed
        whenShown([] { return frmAddEditCountry; },
                  [] {
                      QTest::keyClick(frmAddEditCountry->edCountryName, Qt::Key_End);
                      QTest::keyClicks(frmAddEditCountry->edCountryName, "x");
                      QTest::keyClick(frmAddEditCountry->edCountryName, Qt::Key_Escape);
                  });
        QVERIFY(!EditCountryName(name));
        QCOMPARE(name, QString("Danmark  x"));
        QVERIFY(!frmAddEditCountry);
    }
};

TALLYX_TEST_MAIN(TestArcherAdmin)
#include "tst_archeradmin.moc"
