// The result-list manager with its values dialog and picker, and the printout dialog, driven like a user on a
// real competition database.

#include "CompetitionFixture.h"
#include "FileDialogs.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "SideBar.h"
#include "SideBarItem.h"
#include "TestEnd.h"
#include "uClassValues.h"
#include "uCreatePrints.h"
#include "uLabels.h"
#include "uPrintForm.h"
#include "uResultListsCreator.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The second bow type's name holds a comma and quotes, which the picker must quote when it writes
// it. Anna uses that bow type. Two individual lists, one starting with a small letter, and one
// team list are seeded.
QStringList seed()
{
    return {
        "insert into BOWTYPES values (1, 'Recurve')",
        "insert into BOWTYPES values (2, 'Long, \"Flat\"')",
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Denmark')",
        "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, LANENO, LANELETTER, BOWTYPE, ENABLETEAM) "
        "values (1, 1, 'Anna', '1A', 1, 'A', 2, 'T')",
        "insert into RESULTLISTS values ('b list', '', 'INDIVIDUAL')",
        "insert into RESULTLISTS values ('A list', '', 'INDIVIDUAL')",
        "insert into RESULTLISTS values ('Club', '', 'TEAM')"};
}

// Returns the item texts in the order the list shows them.
QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Runs `step` as soon as the next modal dialog's loop runs.
void then(std::function<void()> step)
{
    // Must be called before the call that opens the dialog, because that call blocks until the
    // dialog closes.
    QTimer::singleShot(0, std::move(step));
}

// Closes a dialog a failed check left open, so that a failure ends the test instead of blocking it.
template <typename Dialog> auto closeLeftOpen(Dialog *&dialog)
{
    // The pointer is captured by reference, so the guard looks at the dialog that exists when the
    // scope ends, and rejects it only if it is still shown.
    return qScopeGuard([&dialog] {
        if (dialog && dialog->isVisible()) dialog->reject();
    });
}

// Fills the values dialog when it shows and closes it with OK.
void valuesThenOK(const QString &name, const QString &user1)
{
    // The arguments are captured by value because the step runs after this function has returned,
    // once the click that follows opens the values dialog.
    then([name, user1] {
        frmResultListValues->edListName->setText(name);
        frmResultListValues->edUserDef1->setText(user1);
        QTest::mouseClick(frmResultListValues->dxBtnOK, Qt::LeftButton);
    });
}

// Mouse clicks on these buttons open their modal dialogs, so steps scheduled with then run inside
// them.
void click(ui::ModalButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void chooseSideBarItem(TfrmPrint *dialog, const QString &caption)
{
    // Both side bars are searched, and every item with the caption is clicked; an unknown caption
    // clicks nothing.
    for (ui::SideBar *bar : {dialog->xpbPrintResultLists, dialog->xpbPrintOtherLists}) {
        for (ui::SideBarItem *item : bar->items()) {
            if (item->caption() == caption) item->click();
        }
    }
}

} // namespace

class TestPrintDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<CompetitionFixture> fixture;

    // Returns how many stored result lists carry the name; 0 means none is stored.
    int storedLists(const QString &name)
    {
        return fixture->side
            .value(QStringLiteral("select count(*) from RESULTLISTS where LISTNAME = '%1'").arg(name))
            .toInt();
    }

private slots:
    // Each test gets a fresh competition database.
    void init() { fixture = std::make_unique<CompetitionFixture>(seed()); }
    void cleanup()
    {
        fixture.reset();
        // The values dialog is deleted between tests because pickerWritesValuesWhole creates one
        // directly and nothing else removes it.
        delete frmResultListValues;
        frmResultListValues = nullptr;
    }

    void managerCreatesAndCommits()
    {
        MessageCapture messages;
        // All steps run inside the manager's modal loop, since ShowCreatePrintouts returns only
        // once the dialog closes.
        then([&] {
            const auto guard = closeLeftOpen(frmCreatePrints);
            TfrmCreatePrints *dialog = frmCreatePrints;
            // The lists are sorted without regard to letter case: "A list" before "b list".
            QCOMPARE(items(dialog->lbIndividual), (QStringList{"A list", "b list"}));
            QCOMPARE(items(dialog->lbTeam), QStringList{"Club"});

            // The apostrophe checks quoting in the stored filter, which must read (USERDEF1 =
            // 'O''Brien').
            valuesThenOK(QStringLiteral("Irish"), QStringLiteral("O'Brien"));
            click(dialog->dxbtnNewIndividual);
            QCOMPARE(items(dialog->lbIndividual), (QStringList{"A list", "b list", "Irish"}));

            // The same name in other letters, on the other side, is refused; the values stay.
            valuesThenOK(QStringLiteral("IRISH"), QStringLiteral("x"));
            click(dialog->dxbtnNewTeam);
            QCOMPARE(messages.texts(), QStringList{"You cannot have two resultlists with the same name!"});
            // The refused values dialog still holds what was typed.
            QCOMPARE(frmResultListValues->edUserDef1->text(), QStringLiteral("x"));

            // A name the column cannot hold: the error is shown and nothing is left pending.
            messages.messages.clear();
            // 120 letters exceed the name column, so storing fails.
            valuesThenOK(QString(120, QLatin1Char('n')), QString());
            click(dialog->dxbtnNewTeam);
            QCOMPARE(messages.messages.size(), 1);
            QCOMPARE(items(dialog->lbTeam), QStringList{"Club"});
            // The query is back in Browse state, so no half-made insert is left pending.
            QVERIFY(fixture->dm.IBQryResultListsTeam.state() == db::DataSetState::Browse);

            valuesThenOK(QStringLiteral("Club 2"), QString());
            click(dialog->dxbtnNewTeam);
            QCOMPARE(items(dialog->lbTeam), (QStringList{"Club", "Club 2"}));

            // Delete asks first; No keeps the list.
            dialog->lbIndividual->setCurrentRow(0);
            click(dialog->dxbtnDeleteIndividual);
            QCOMPARE(items(dialog->lbIndividual).size(), 3);
            messages.answer(ui::Answer::Yes);
            click(dialog->dxbtnDeleteIndividual);
            QCOMPARE(items(dialog->lbIndividual), (QStringList{"b list", "Irish"}));
            QCOMPARE(messages.texts().last(),
                     QStringLiteral("Are you sure you want to delete this resultlist: \"A "
                                    "list\" ?"));
            // OK commits everything done in the manager.
            click(dialog->dxBtnOK);
        });
        ShowCreatePrintouts();
        // Closing the manager clears its global pointer.
        QVERIFY(!frmCreatePrints);
        QCOMPARE(
            fixture->side.value("select LISTFILTER from RESULTLISTS where LISTNAME = 'Irish'").toString(),
            QStringLiteral("(USERDEF1 = 'O''Brien')"));
        QCOMPARE(fixture->side.value("select APPLYTO from RESULTLISTS where LISTNAME = 'Club 2'").toString(),
                 QStringLiteral("TEAM"));
        // The deleted list is gone from the stored table after the commit.
        QCOMPARE(storedLists(QStringLiteral("A list")), 0);
    }

    void managerCancelRollsBack()
    {
        MessageCapture messages;
        then([&] {
            const auto guard = closeLeftOpen(frmCreatePrints);
            valuesThenOK(QStringLiteral("Temporary"), QString());
            click(frmCreatePrints->dxbtnNewIndividual);
            // Row 0 is the only team list, Club.
            frmCreatePrints->lbTeam->setCurrentRow(0);
            messages.answer(ui::Answer::Yes);
            click(frmCreatePrints->dxbtnDeleteTeam);
            QCOMPARE(frmCreatePrints->lbTeam->count(), 0);
            // Rejecting must undo both the new list and the deletion.
            frmCreatePrints->reject(); // Escape or the close box
        });
        ShowCreatePrintouts();
        QCOMPARE(storedLists(QStringLiteral("Temporary")), 0);
        QCOMPARE(storedLists(QStringLiteral("Club")), 1);
    }

    void pickerWritesValuesWhole()
    {
        MessageCapture messages;
        // The values dialog is created directly, without the manager.
        frmResultListValues = new TfrmResultListValues;
        TfrmResultListValues *values = frmResultListValues;
        then([] {
            // The sex picker offers Male and Female, in that order.
            QCOMPARE(items(frmClassValues->clbValues), (QStringList{"Male", "Female"}));
            frmClassValues->clbValues->item(0)->setCheckState(Qt::Checked);
            frmClassValues->clbValues->item(1)->setCheckState(Qt::Checked);
            click(frmClassValues->dxBtnOK);
        });
        click(values->dxbtnLookupSex);
        // Several chosen values are joined with commas.
        QCOMPARE(values->edSex->text(), QStringLiteral("Male,Female"));
        then([] {
            // Only the second bow type, the one with comma and quotes, is checked.
            frmClassValues->clbValues->item(1)->setCheckState(Qt::Checked);
            click(frmClassValues->dxBtnOK);
        });
        click(values->dxbtnLookupBowType);
        // The value is quoted as a whole and its inner quotes are doubled, so the comma stays part
        // of one value.
        QCOMPARE(values->edBowType->text(), QStringLiteral("\"Long, \"\"Flat\"\"\""));
        // The filter uses the stored codes, M and F for the sexes and 2 for the bow type, and
        // joins the fields with AND.
        QCOMPARE(values->BuildListFilter(), QStringLiteral("(SEX = 'M' OR SEX = 'F') AND (BOWTYPE = '2')"));
        // Cancel keeps the field; OK with nothing checked empties it.
        then([] { click(frmClassValues->dbBtnCancel); });
        click(values->dxbtnLookupBowType);
        QCOMPARE(values->edBowType->text(), QStringLiteral("\"Long, \"\"Flat\"\"\""));
        then([] { click(frmClassValues->dxBtnOK); });
        click(values->dxbtnLookupSex);
        // With the sex field empty, its clause is left out of the filter.
        QCOMPARE(values->BuildListFilter(), QStringLiteral("(BOWTYPE = '2')"));
        // The picker is freed once it closes.
        QVERIFY(!frmClassValues);
    }

    void printDialogPages()
    {
        MessageCapture messages;
        QTemporaryDir dir;
        QStringList titles;
        // Each file dialog's title is recorded, and it answers with list<N>.htm, where N counts
        // the dialogs so far: the first is list1.htm.
        const FileDialogRunner previous = SetFileDialogRunner([&](QFileDialog &fileDialog) {
            titles << fileDialog.windowTitle();
            fileDialog.selectFile(dir.filePath(QStringLiteral("list%1.htm").arg(titles.size())));
            return true;
        });
        then([&] {
            const auto guard = closeLeftOpen(frmPrint);
            TfrmPrint *dialog = frmPrint;
            // With no page chosen, printing asks for no file.
            QVERIFY(!dialog->ActivePage());
            click(dialog->dxBtnPrint);
            QVERIFY(titles.isEmpty());

            chooseSideBarItem(dialog, QStringLiteral("Individual Result List"));
            QCOMPARE(dialog->pcPrint->currentWidget(), dialog->tsIndividualResultlist);
            QCOMPARE(items(dialog->clbIndividualResultList), (QStringList{"A list", "b list"}));
            // The click at (5, 5) lands on the box's indicator, which checks every list.
            QTest::mouseClick(dialog->cbIndividualCheckAll, Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(CheckedItems(dialog->clbIndividualResultList).size(), 2);
            click(dialog->dxBtnPrint);
            // Both chosen result lists go into the one file asked for.
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("list1.htm"))));

            chooseSideBarItem(dialog, QStringLiteral("Lists"));
            QCOMPARE(items(dialog->clbOtherLists),
                     (QStringList{"Range Layout", "Country List", "A list", "b list"}));
            QTest::mouseClick(dialog->cbOtherListsCheckAll, Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(CheckedItems(dialog->clbOtherLists).size(), 4);
            click(dialog->dxBtnPrint);
            // Four checked items ask for three files, as list2 to list4: the two result lists
            // share one asked for as Class List.
            QCOMPARE(titles.mid(1), (QStringList{"Range Layout", "Country List", "Class List"}));

            chooseSideBarItem(dialog, QStringLiteral("Team Result List"));
            // Both team options start checked.
            QVERIFY(dialog->cbxMultipleTeams->isChecked() && dialog->cbx3ArchersPerTeam->isChecked());
            dialog->clbTeamResultList->item(0)->setCheckState(Qt::Checked);
            click(dialog->dxBtnPrint);
            // The team list is the fifth file asked for.
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("list5.htm"))));

            // A file that cannot be written is reported with its name; the dialog stays open.
            // (Its folder is a file.)
            const QString unwritable = dir.filePath(QStringLiteral("list1.htm/results.htm"));
            // The runner is replaced for the rest of the test; the one saved before is restored
            // after the dialog closes.
            SetFileDialogRunner([&](QFileDialog &fileDialog) {
                fileDialog.selectFile(unwritable);
                return true;
            });
            click(dialog->dxBtnPrint);
            // The failure gives exactly one message, which names the path.
            QCOMPARE(messages.messages.size(), 1);
            QVERIFY(messages.texts().first().contains(unwritable));
            QVERIFY(dialog->isVisible());

            chooseSideBarItem(dialog, QStringLiteral("Labels"));
            // With no label checked, printing does nothing and shows no message, so the count
            // stays at 1.
            click(dialog->dxBtnPrint);
            QCOMPARE(messages.messages.size(), 1);
            dialog->clbLabels->item(0)->setCheckState(Qt::Checked);
            // The labels report asks for its printer first; cancelled there, nothing is printed.
            int printerDialogs = 0;
            // The printer dialog is replaced by one that counts its calls and always cancels.
            const PrintDialogRunner previousPrinter = SetPrintDialogRunner([&](QPrinter &) {
                ++printerDialogs;
                return false;
            });
            click(dialog->dxBtnPrint);
            // Restored before the checks, so a failing check leaves the printer dialog as it was.
            SetPrintDialogRunner(previousPrinter);
            QCOMPARE(printerDialogs, 1);
            // Cancelling the printer dialog adds no message.
            QCOMPARE(messages.messages.size(), 1);
            click(dialog->dxBtnClose);
        });
        ShowPrintDialog();
        // Restored only once the printout dialog has closed, since every print inside it used the
        // test's runner.
        SetFileDialogRunner(previous);
        QVERIFY(!frmPrint);
        QFile file(dir.filePath(QStringLiteral("list2.htm")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // list2.htm holds the Range Layout, the first of the other lists.
        QVERIFY(file.readLine().startsWith("<BIG><BIG><BIG><BIG>Range Layout</BIG>"));
    }

    // Each row closes one of the two dialogs after the connection is lost: the manager with OK, or
    // the printout dialog with Close.
    void failedEndingReleasesTheDialogs_data()
    {
        QTest::addColumn<bool>("printDialog");
        QTest::newRow("manager") << false;
        QTest::newRow("printout dialog") << true;
    }

    void failedEndingReleasesTheDialogs()
    {
        QFETCH(bool, printDialog);
        MessageCapture messages;
        then([&] {
            const auto managerGuard = closeLeftOpen(frmCreatePrints);
            const auto printGuard = closeLeftOpen(frmPrint);
            // The connection is lost while the dialog is open.
            fixture->side.run(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                             "CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0"));
            click(printDialog ? frmPrint->dxBtnClose : frmCreatePrints->dxBtnOK);
        });
        // Ending the dialog with no connection must throw out of the Show call.
        if (printDialog)
            QVERIFY_THROWS_EXCEPTION(std::exception, ShowPrintDialog());
        else
            QVERIFY_THROWS_EXCEPTION(std::exception, ShowCreatePrintouts());
        // Even after the failure, both global dialog pointers are cleared.
        QVERIFY(!frmCreatePrints && !frmPrint);
        // The lost connection is dropped here, so that the fixture's own disconnect has nothing left to end.
        try {
            // A failure while disconnecting the lost connection is expected, so it is caught and
            // ignored.
            fixture->dm.IBDBCompetition.disconnect();
        } catch (const std::exception &) {
        }
    }
};

TALLYX_TEST_MAIN(TestPrintDialogs)
#include "tst_printdialogs.moc"
