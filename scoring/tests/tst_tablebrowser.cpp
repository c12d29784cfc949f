#include "CompetitionFixture.h"
#include "ConnectionCut.h"
#include "DataGrid.h"
#include "GridCheck.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "OpenCompetition.h"
#include "SideBar.h"
#include "SideBarItem.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TcpRelay.h"
#include "TestEnd.h"
#include "uTableBrowser.h"
#include "uToolBox.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Warning =
    "Messing directly in the database can result in inconsistent data !\rYou should only do "
    "this if you are realy sure !\rDo you want to continue ?";

// Types a value into the grid's cell of `field` in the first row, as the cell editor hands it over.
void type(TfrmTableBrowser &browser, const QString &field, const QString &value)
{
    ui::DataSetModel *model = browser.wwdbgTable->dataModel();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == field) {
            QVERIFY(model->setData(model->index(0, column), value));
            return;
        }
    }
    QFAIL(qPrintable("no column " + field));
}

// What the grid shows in the first row's cell of `field`.
QString shown(TfrmTableBrowser &browser, const QString &field)
{
    ui::DataSetModel *model = browser.wwdbgTable->dataModel();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == field)
            return model->data(model->index(0, column)).toString();
    }
    return "no column " + field;
}

// Lets the connection find out that it was cut, as any action of the data module would.
void noticeLoss(db::Database &database)
{
    try {
        attachmentId(database);
        qWarning("the cut went unnoticed");
    } catch (const db::ConnectionError &) {
    }
}

// The competition's database on a port nobody listens on: one the system just gave out and took back.
QString unreachable(const OpenCompetition &c)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(probe, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qWarning("no free port");
    close(probe);
    return QStringLiteral("localhost/%1:%2").arg(ntohs(address.sin_port)).arg(c.competition.database);
}

// The view index of the cell of `field` in view row `row`.
QModelIndex cellOf(TfrmTableBrowser &browser, int row, const QString &field)
{
    ui::DataSetModel *model = browser.wwdbgTable->dataModel();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == field) return model->index(row, column);
    }
    return {};
}

// Starts editing the cell of `field` in view row `row` as a user does (F2), types `text` over it and leaves
// the editor open.
void typeInEditor(TfrmTableBrowser &browser, int row, const QString &field, const QString &text)
{
    ui::DataGrid *grid = browser.wwdbgTable;
    ui::DataSetModel *model = grid->dataModel();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == field)
            grid->setCurrentIndex(model->index(row, column));
    }
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    editor->insert(text); // as typed, also letters that a key click cannot give
}

void freeClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ui::SideBarItem *tableItem(const TfrmToolbox &toolbox, const QString &table)
{
    for (ui::SideBarItem *item : toolbox.xpbToolsDatabase->items()) {
        if (item->caption() == table) return item;
    }
    return nullptr;
}

std::unique_ptr<TfrmToolbox> shownToolbox()
{
    auto toolbox = std::make_unique<TfrmToolbox>();
    toolbox->FillTableBar();
    toolbox->show();
    return toolbox;
}

// A browser on ARCHER opened from the tool box, Yes answered to the warning; null when none opened.
TfrmTableBrowser *openArcherBrowser(TfrmToolbox &toolbox, MessageCapture &messages)
{
    messages.answer(ui::Answer::Yes);
    toolbox.TableItemClick(tableItem(toolbox, "ARCHER"));
    return toolbox.findChild<TfrmTableBrowser *>();
}

// A browser on ARCHER, shown, with `name` typed into the first row and posted (not committed).
TfrmTableBrowser *browserWithPostedName(const QString &name)
{
    auto *browser = new TfrmTableBrowser;
    browser->SetTable("ARCHER");
    browser->show();
    type(*browser, "NAME", name);
    if (!browser->wwdbgTable->postPending()) qWarning("the row was not posted");
    return browser;
}

} // namespace

class TestTableBrowser : public QObject
{
    Q_OBJECT
private slots:
    // A posted row is the browser's until it closes; then another connection reads it.
    void editedRowCommittedWhenClosed()
    {
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")});
        MessageCapture messages;
        TfrmTableBrowser *browser = browserWithPostedName("Anne");
        QCOMPARE(browser->windowTitle(), "Table Browser - ARCHER");
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Ann");
        browser->close();
        freeClosed();
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Anne");
        QVERIFY(messages.texts().isEmpty());
    }

    // The second browser's post is refused after its lock time-out instead of waiting for ever on the first;
    // the server's message is shown and the row stays in edit with what was typed.
    void twoBrowsersDoNotFreezeEachOther()
    {
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")});
        MessageCapture messages;
        auto first = std::make_unique<TfrmTableBrowser>();
        auto second = std::make_unique<TfrmTableBrowser>();
        first->SetTable("ARCHER");
        second->SetTable("ARCHER");
        type(*first, "NAME", "From the first");
        QVERIFY(first->wwdbgTable->postPending());
        type(*second, "NAME", "From the second");
        QVERIFY(!second->wwdbgTable->postPending());
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].kind, ui::MessageKind::Error);
        QVERIFY2(messages.texts()[0].contains("deadlock") || messages.texts()[0].contains("lock time-out"),
                 qPrintable(messages.texts()[0]));
        QCOMPARE(second->IBTable1.state(), db::DataSetState::Edit);
        QCOMPARE(second->IBTable1.fieldByName("NAME").asString(), "From the second");
        // Closing the second tries its row once more and stays open while the first holds the row; once the
        // first has stored its own, the second's close stores the row typed last.
        QVERIFY(!second->close());
        QCOMPARE(messages.messages.size(), 2);
        QVERIFY2(messages.texts()[1].contains("another user or program"), qPrintable(messages.texts()[1]));
        QCOMPARE(second->IBTable1.state(), db::DataSetState::Edit);
        QVERIFY(first->close());
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "From the first");
        QVERIFY(second->close());
        QCOMPARE(messages.messages.size(), 2);
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "From the second");
    }

    void toolboxOpensBrowsersAfterTheWarning()
    {
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")});
        MessageCapture messages;
        auto toolbox = std::make_unique<TfrmToolbox>();
        toolbox->FillTableBar();
        toolbox->TableItemClick(tableItem(*toolbox, "ARCHER"));
        QCOMPARE(messages.texts(), QStringList{Warning});
        QCOMPARE(messages.messages[0].buttons, ui::MessageButtons::YesNo);
        QVERIFY(toolbox->findChildren<TfrmTableBrowser *>().isEmpty());

        messages.answer(ui::Answer::Yes);
        toolbox->TableItemClick(tableItem(*toolbox, "ARCHER"));
        messages.answer(ui::Answer::Yes);
        toolbox->TableItemClick(tableItem(*toolbox, "COUNTRY"));
        const QList<TfrmTableBrowser *> browsers = toolbox->findChildren<TfrmTableBrowser *>();
        QCOMPARE(browsers.size(), 2);
        QCOMPARE(browsers[0]->windowTitle(), "Table Browser - ARCHER");
        QCOMPARE(browsers[1]->windowTitle(), "Table Browser - COUNTRY");
        QVERIFY(browsers[0]->isVisible() && browsers[0]->isWindow());

        // Closing the tool box closes its browsers and commits what they posted.
        type(*browsers[0], "NAME", "Anne");
        QVERIFY(browsers[0]->wwdbgTable->postPending());
        toolbox->dxBtnClose->click();
        toolbox.reset();
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Anne");
    }

    // What was posted before a lost connection is stored at the close, on a new connection: whether the close
    // finds the connection lost or another action found it before.
    void changePostedBeforeACutIsStoredAtClose_data()
    {
        QTest::addColumn<bool>("noticedBefore");
        QTest::newRow("noticed at the close") << false;
        QTest::newRow("noticed before") << true;
    }
    void changePostedBeforeACutIsStoredAtClose()
    {
        QFETCH(bool, noticedBefore);
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")});
        MessageCapture messages;
        TfrmTableBrowser *browser = browserWithPostedName("Anne");
        cutConnection(c.dm.IBDBCompetition);
        if (noticedBefore) noticeLoss(c.dm.IBDBCompetition);
        QVERIFY(browser->close());
        freeClosed();
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('|')));
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Anne");
    }

    // Text a number cell cannot hold is refused with a box naming the column and the text; the editor stays
    // open on it, and a close meanwhile says so again and keeps the browser open. Escape takes the text back
    // and the close stores the row as it was; an emptied cell stores nothing.
    void textInANumberCellIsRefused()
    {
        OpenCompetition c({archerRow(1, 3, "Ann", "1A"), archerRow(2, 3, "Bo", "1B")});
        MessageCapture messages;
        auto *browser = new TfrmTableBrowser;
        browser->SetTable("ARCHER");
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        const QString refusal = "\"abc\" typed in COUNTRYNUMBER was not taken: COUNTRYNUMBER holds a whole "
                                "number from -2147483648 to 2147483647, or nothing when the cell is emptied.";
        typeInEditor(*browser, 0, "COUNTRYNUMBER", "abc");
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(messages.texts(), QStringList{refusal});
        QCOMPARE(QApplication::focusWidget(), editor);
        QVERIFY(!browser->close());
        QCOMPARE(messages.texts(), (QStringList{refusal, refusal}));
        QVERIFY(browser->isVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(shown(*browser, "COUNTRYNUMBER"), "3");
        freeClosed(); // the editor
        typeInEditor(*browser, 1, "COUNTRYNUMBER", "");
        ui::enterInEditor(QApplication::focusWidget());
        QVERIFY(browser->close());
        freeClosed();
        QCOMPARE(messages.messages.size(), 2);
        QCOMPARE(c.value("select COUNTRYNUMBER from ARCHER where ARCHERID = 1").toInt(), 3);
        QCOMPARE(c.value("select coalesce(COUNTRYNUMBER, -1) from ARCHER where ARCHERID = 2").toInt(), -1);
    }

    // After a lost connection, a click makes the clicked cell current as before, so that F2 and what is typed
    // go into that cell; the click connects again.
    void clickAfterALossMakesTheClickedCellCurrent_data()
    {
        QTest::addColumn<bool>("rowInEdit");
        QTest::newRow("loss met by a move from a row in edit") << true;
        QTest::newRow("loss met elsewhere") << false;
    }
    void clickAfterALossMakesTheClickedCellCurrent()
    {
        QFETCH(bool, rowInEdit);
        QStringList archers;
        for (int id = 1; id <= 12; ++id)
            archers << archerRow(id, 1, QStringLiteral("Archer %1").arg(id), QStringLiteral("%1A").arg(id));
        OpenCompetition c(archers);
        MessageCapture messages;
        auto toolbox = shownToolbox();
        TfrmTableBrowser *browser = openArcherBrowser(*toolbox, messages);
        QVERIFY(browser);
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        messages.messages.clear();
        ui::DataGrid *grid = browser->wwdbgTable;
        if (rowInEdit) typeInEditor(*browser, 1, "NAME", "Renamed");
        cutConnection(c.dm.IBDBCompetition);
        if (rowInEdit) {
            QTest::keyClick(grid, Qt::Key_Up); // posts the row: the loss's one box
            QCOMPARE(messages.messages.size(), 1);
        } else {
            noticeLoss(c.dm.IBDBCompetition);
        }
        QCoreApplication::processEvents();

        const QModelIndex tenth = cellOf(*browser, 9, "NAME");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(tenth).center());
        QCoreApplication::processEvents();
        QCOMPARE(grid->currentIndex(), tenth);
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("Archer 10"));
        editor->selectAll();
        QTest::keyClicks(editor, "Tenth");
        ui::enterInEditor(editor);
        QVERIFY(browser->close());
        freeClosed();
        QCOMPARE(messages.messages.size(), rowInEdit ? 1 : 0);
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 2").toString(),
                 rowInEdit ? "Renamed" : "Archer 2");
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 10").toString(), "Tenth");
        QCOMPARE(c.value("select count(*) from ARCHER").toInt(), 12);
    }

    // Changes that cannot be stored at the close are said once; the browser stays open showing them, and a
    // later close stores them. A browser freed without closing stores nothing.
    void unstoredChangesKeepTheBrowserOpen_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("server unreachable") << "unreachable";
        QTest::newRow("row held by another connection") << "held";
    }
    void unstoredChangesKeepTheBrowserOpen()
    {
        QFETCH(QString, obstacle);
        // The server behind a relay that resets every connection, counting those tried.
        TcpRelay relay;
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")}, QStringLiteral("localhost/%1").arg(relay.port()));
        MessageCapture messages;
        TfrmTableBrowser *browser = browserWithPostedName("Anne");
        db::Database &database = c.dm.IBDBCompetition;
        const QString databaseName = database.databaseName();
        std::unique_ptr<HeldChange> held;
        if (obstacle == "unreachable") {
            relay.refuse();
            noticeLoss(database);
        } else {
            cutConnection(database);
            held = std::make_unique<HeldChange>(databaseName,
                                                "update ARCHER set USERDEF1 = 'held' where ARCHERID = 1");
        }

        const int tried = relay.refused();
        QVERIFY(!browser->close());
        // A connection found lost before is tried once by the close, not once more after that.
        QCOMPARE(relay.refused() - tried, obstacle == "unreachable" ? 1 : 0);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].kind, ui::MessageKind::Error);
        const QString text = messages.texts()[0];
        QVERIFY2(text.startsWith("The changes made in the table browser on ARCHER were not stored: ") &&
                     text.contains(obstacle == "held" ? "another user or program" : "connection") &&
                     text.contains("The browser keeps the changes."),
                 qPrintable(text));
        QVERIFY(browser->isVisible());
        QCOMPARE(shown(*browser, "NAME"), "Anne");
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Ann");

        if (held)
            held.reset();
        else
            relay.start();
        QVERIFY(browser->close());
        freeClosed();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Anne");
        QCOMPARE(c.value("select coalesce(USERDEF1, '') from ARCHER where ARCHERID = 1").toString(), "");

        delete browserWithPostedName("Freed");
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Anne");
    }

    // The connection goes after the close's commit was sent: the close tries once more at once, finds the
    // commit landed and closes without a word. With the network gone that try fails too, and the box says the
    // changes may not have been stored (they are), not that they were not; the close after the network is
    // back stores nothing twice.
    void closeWhoseCommitLostItsAnswer_data()
    {
        QTest::addColumn<bool>("outage");
        QTest::newRow("connection cut") << false;
        QTest::newRow("network gone") << true;
    }
    void closeWhoseCommitLostItsAnswer()
    {
        QFETCH(bool, outage);
        TcpRelay relay;
        const QString server = QStringLiteral("localhost/%1").arg(relay.port());
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")}, server);
        MessageCapture messages;
        TfrmTableBrowser *browser = browserWithPostedName("Anne");
        db::Database &database = c.dm.IBDBCompetition;
        db::Transaction &transaction = browser->IBTransTableBrowser;
        db::Transaction::setAfterServerCommit([&, once = true](db::Transaction &committed) mutable {
            if (&committed != &transaction || !std::exchange(once, false)) return;
            outage ? relay.stop() : cutConnection(database);
            database.tableNames(); // meets the cut
        });
        const auto back = qScopeGuard([&] {
            db::Transaction::setAfterServerCommit({});
            relay.start();
        });
        if (outage) {
            QVERIFY(!browser->close());
            QCOMPARE(messages.messages.size(), 1);
            const QString text = messages.texts()[0];
            QVERIFY2(
                text.startsWith(QString("The changes made in the table browser on ARCHER may not have been "
                                        "stored: the connection to the database server \"%1\" is still "
                                        "lost.")
                                    .arg(server)) &&
                    text.endsWith("they may be stored already. The browser keeps the changes. Close it "
                                  "again once the cause is mended: that finds out what reached the database "
                                  "and stores only what is missing, nothing twice. Or close the tool box to "
                                  "give them up; what reached the database stays."),
                qPrintable(text));
            QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Anne");
            relay.start();
        }
        QVERIFY(browser->close());
        freeClosed();
        QCOMPARE(messages.messages.size(), outage ? 1 : 0);
        QCOMPARE(c.value("select list(NAME, '|') from ARCHER").toString(), "Anne");
    }

    // A row still in edit when the browser or the tool box closes is posted and stored with the rest, also
    // when a move before the close met a lost connection (one box, and the row stays as typed).
    void rowInEditIsStoredAtTheClose_data()
    {
        QTest::addColumn<bool>("byToolbox");
        QTest::addColumn<bool>("cut");
        QTest::newRow("browser's close box") << false << false;
        QTest::newRow("browser's close box after a cut") << false << true;
        QTest::newRow("tool box's Close") << true << false;
        QTest::newRow("tool box's Close after a cut") << true << true;
    }
    void rowInEditIsStoredAtTheClose()
    {
        QFETCH(bool, byToolbox);
        QFETCH(bool, cut);
        OpenCompetition c({archerRow(4, 1, "Dan", "1A"), archerRow(5, 1, "Erik", "1B")});
        MessageCapture messages;
        auto toolbox = shownToolbox();
        TfrmTableBrowser *browser = openArcherBrowser(*toolbox, messages);
        QVERIFY(browser);
        messages.messages.clear();
        typeInEditor(*browser, 1, "NAME", "Erik NoMove");
        if (cut) {
            cutConnection(c.dm.IBDBCompetition);
            QTest::keyClick(browser->wwdbgTable, Qt::Key_Up);
            QCOMPARE(messages.messages.size(), 1);
            QVERIFY2(
                messages.texts()[0].startsWith("The connection to the database server \"localhost\" was "
                                               "lost. The browser keeps its rows and the changes made in "
                                               "it. The next action connects again.\r"),
                qPrintable(messages.texts()[0]));
            QCOMPARE(browser->IBTable1.state(), db::DataSetState::Edit);
        }
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 5").toString(), "Erik");
        if (byToolbox) {
            toolbox->dxBtnClose->click();
            QVERIFY(!toolbox->isVisible());
            toolbox.reset();
        } else {
            QVERIFY(browser->close());
            freeClosed();
        }
        QCOMPARE(messages.messages.size(), cut ? 1 : 0);
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 5").toString(), "Erik NoMove");
    }

    // A row in edit that cannot be posted at the close keeps the browser open with it, says why, and is
    // stored by a later close once the cause is mended.
    void rowInEditThatCannotBePostedKeepsTheBrowserOpen_data()
    {
        QTest::addColumn<bool>("outage");
        QTest::newRow("text Latin-1 lacks") << false;
        QTest::newRow("server gone") << true;
    }
    void rowInEditThatCannotBePostedKeepsTheBrowserOpen()
    {
        QFETCH(bool, outage);
        TcpRelay relay;
        const QString server = QStringLiteral("localhost/%1").arg(relay.port());
        OpenCompetition c({archerRow(5, 1, "Erik", "1B")}, server);
        MessageCapture messages;
        TfrmTableBrowser *browser = browserWithPostedName("Erik Posted");
        typeInEditor(*browser, 0, "USERDEF1", outage ? QString("Club") : QString::fromUtf8("Łódź"));
        if (outage) relay.stop();

        QVERIFY(!browser->close());
        QCOMPARE(messages.messages.size(), 1);
        const QString text = messages.texts()[0];
        QVERIFY2(
            text.startsWith("The row being edited in the table browser on ARCHER was not stored, nor the "
                            "changes posted before it: ") &&
                text.contains(outage ? "\"" + server + "\"" : QString("U+0141")) &&
                text.contains("press Escape in the grid to drop the row"),
            qPrintable(text));
        QVERIFY(browser->isVisible());
        QCOMPARE(browser->IBTable1.state(), db::DataSetState::Edit);
        QCOMPARE(shown(*browser, "USERDEF1"), outage ? QString("Club") : QString::fromUtf8("Łódź"));
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 5").toString(), "Erik");

        if (outage)
            relay.start();
        else
            type(*browser, "USERDEF1", "Lodz");
        QVERIFY(browser->close());
        freeClosed();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(c.value("select NAME || '/' || USERDEF1 from ARCHER where ARCHERID = 5").toString(),
                 outage ? "Erik Posted/Club" : "Erik Posted/Lodz");
    }

    // A value typed into a cell after the connection was lost cannot be taken while the server is gone:
    // closing the browser says so in one box and the browser stays open; closing the tool box asks before
    // giving up.
    void cellTypedInAnOutageKeepsTheBrowserOpen_data()
    {
        QTest::addColumn<bool>("byToolbox");
        QTest::newRow("browser's close box") << false;
        QTest::newRow("tool box's Close") << true;
    }
    void cellTypedInAnOutageKeepsTheBrowserOpen()
    {
        QFETCH(bool, byToolbox);
        TcpRelay relay;
        const QString server = QStringLiteral("localhost/%1").arg(relay.port());
        OpenCompetition c({archerRow(5, 1, "Erik", "1B")}, server);
        MessageCapture messages;
        auto toolbox = shownToolbox();
        TfrmTableBrowser *browser = openArcherBrowser(*toolbox, messages);
        QVERIFY(browser);
        messages.messages.clear();
        relay.stop();
        noticeLoss(c.dm.IBDBCompetition);
        typeInEditor(*browser, 0, "NAME", "Erik NoMove");
        if (byToolbox)
            toolbox->dxBtnClose->click(); // No to the question
        else
            QVERIFY(!browser->close());
        QCOMPARE(messages.messages.size(), byToolbox ? 2 : 1);
        QVERIFY2(
            messages.texts()[0].startsWith(
                QString("The connection to the database server \"%1\" is still lost. The browser keeps its "
                        "rows and the changes made in it. What was typed in the cell was not taken: type it "
                        "again once the connection is back.\r")
                    .arg(server)),
            qPrintable(messages.texts()[0]));
        if (byToolbox)
            QVERIFY2(messages.texts()[1].startsWith(
                         "A value typed in the table browser on ARCHER was not taken.\n\nClose the tool box"),
                     qPrintable(messages.texts()[1]));
        QVERIFY(browser->isVisible());
        QVERIFY(toolbox->isVisible());
    }

    // Page Down held in a browser of many archers when the network goes: the first key that meets the loss
    // brings its box once the key is done; the keys already queued before it opened neither connect again
    // (the relay counts the connections tried) nor bring boxes of their own. Each box names the server with
    // its port and what the browser keeps.
    void keysQueuedBeforeALossBoxBringNoBoxOfTheirOwn()
    {
        TcpRelay relay;
        const QString server = QStringLiteral("localhost/%1").arg(relay.port());
        OpenCompetition c(
            {"insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME) with recursive n(i) as (select 0 "
             "from rdb$database union all select i + 1 from n where i < 39) select a.i * 40 + b.i "
             "+ 1, 1, 'Archer ' || (a.i * 40 + b.i + 1) from n a cross join n b where a.i * 40 + "
             "b.i < 1200"},
            server);
        MessageCapture messages;
        auto browser = std::make_unique<TfrmTableBrowser>();
        browser->SetTable("ARCHER");
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
        ui::DataGrid *grid = browser->wwdbgTable;
        grid->setCurrentIndex(grid->model()->index(0, 0));
        relay.refuse();
        for (int i = 0; i < 80; ++i)
            QCoreApplication::postEvent(grid,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
        // And Ctrl+End, which reads every row without a move.
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier));
        QTRY_COMPARE_WITH_TIMEOUT(messages.messages.size(), 1, 10000);
        QTest::qWait(200);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(relay.refused(), 0);
        const QString lost =
            QString("The connection to the database server \"%1\" was lost. The browser keeps "
                    "its rows and the changes made in it. The next action connects again.\r")
                .arg(server);
        QVERIFY2(messages.texts()[0].startsWith(lost), qPrintable(messages.texts()[0]));

        // The next key is an action of its own: it connects again, and its one box says the connection is
        // still lost (nothing listens now).
        relay.stop();
        QTest::keyClick(grid, Qt::Key_PageDown);
        QTest::qWait(100);
        QCOMPARE(messages.messages.size(), 2);
        QVERIFY2(messages.texts()[1].startsWith(
                     QString("The connection to the database server \"%1\" is still lost. The browser keeps "
                             "its rows and the changes made in it. The next action tries again.\r")
                         .arg(server)),
                 qPrintable(messages.texts()[1]));
    }

    // Closing the tool box over a browser whose changes cannot be stored asks first: No keeps both open with
    // the changes (a later close stores them), Yes gives them up and closes.
    void toolboxAsksBeforeGivingUpUnstoredChanges_data()
    {
        QTest::addColumn<bool>("giveUp");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void toolboxAsksBeforeGivingUpUnstoredChanges()
    {
        QFETCH(bool, giveUp);
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")});
        MessageCapture messages;
        auto toolbox = shownToolbox();
        TfrmTableBrowser *browser = openArcherBrowser(*toolbox, messages);
        QVERIFY(browser);
        type(*browser, "NAME", "Anne");
        QVERIFY(browser->wwdbgTable->postPending());
        db::Database &database = c.dm.IBDBCompetition;
        const QString databaseName = database.databaseName();
        cutConnection(database);
        noticeLoss(database);
        database.setDatabaseName(unreachable(c));
        messages.messages.clear();

        if (giveUp) messages.answer(ui::Answer::Yes);
        toolbox->dxBtnClose->click();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].kind, ui::MessageKind::Warning);
        QCOMPARE(messages.messages[0].buttons, ui::MessageButtons::YesNo);
        QCOMPARE(messages.messages[0].defaultAnswer, ui::Answer::No);
        QVERIFY2(messages.texts()[0].startsWith(
                     "The changes made in the table browser on ARCHER were not stored: ") &&
                     messages.texts()[0].endsWith("Close the tool box anyway? These changes will be lost."),
                 qPrintable(messages.texts()[0]));
        database.setDatabaseName(databaseName);
        if (giveUp) {
            QVERIFY(!toolbox->isVisible());
            toolbox.reset();
            QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Ann");
            return;
        }
        QVERIFY(toolbox->isVisible());
        QVERIFY(browser->isVisible());
        QCOMPARE(shown(*browser, "NAME"), "Anne");
        toolbox->dxBtnClose->click();
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY(!toolbox->isVisible());
        toolbox.reset();
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Anne");
    }
};

TALLYX_TEST_MAIN(TestTableBrowser)
#include "tst_tablebrowser.moc"
