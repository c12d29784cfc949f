#include "ConnectionCut.h"
#include "DataGrid.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "OpenCompetition.h"
#include "SideBar.h"
#include "SideBarItem.h"
#include "uTableBrowser.h"
#include "uToolBox.h"

#include <QtTest>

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
        // Closing drops the row in edit; the first browser's row is committed.
        QVERIFY(second->close());
        QVERIFY(first->close());
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "From the first");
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

    // A commit that fails at the close is told, with the server's reason; the browser stays, showing what the
    // database holds, and closes the next time. A browser freed without closing stores nothing.
    void failedCommitAtCloseIsShown()
    {
        OpenCompetition c({archerRow(1, 1, "Ann", "1A")});
        MessageCapture messages;
        TfrmTableBrowser *browser = browserWithPostedName("Anne");
        cutConnection(c.dm.IBDBCompetition);
        QVERIFY(!browser->close());
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].kind, ui::MessageKind::Error);
        QVERIFY2(messages.texts()[0].startsWith("The changes made in the table browser were not stored.\r") &&
                     messages.texts()[0].contains("was lost"),
                 qPrintable(messages.texts()[0]));
        QVERIFY(browser->isVisible());
        QCOMPARE(browser->wwdbgTable->model()->rowCount(), 1);
        QCOMPARE(browser->IBTable1.fieldByName("NAME").asString(), "Ann");
        QVERIFY(browser->close());
        freeClosed();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Ann");

        delete browserWithPostedName("Freed");
        QCOMPARE(c.value("select NAME from ARCHER where ARCHERID = 1").toString(), "Ann");
    }
};

QTEST_MAIN(TestTableBrowser)
#include "tst_tablebrowser.moc"
