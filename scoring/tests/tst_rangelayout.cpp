#include "ArcherExport.h"
#include "ArcherSorting.h"
#include "ConnectionCut.h"
#include "MessageCapture.h"
#include "RangeLayoutChecks.h"
#include "TestEnd.h"

#include <QClipboard>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

class TestRangeLayout : public QObject
{
    Q_OBJECT
private slots:
    // Lanes that fit the range stay on it; every other lane, of whatever form, is cleared at opening and the
    // archer waits in the archers grid. Cancel keeps the clearing.
    void openingPlacesAndClears()
    {
        OpenCompetition c(
            {RangeC2, countryRow(2, "Alpha"), archerRow(1, 2, "Ann", "1A"), archerRow(2, 1, "Bo", "1A"),
             archerRow(3, 1, "Cy", "2B"), archerRow(4, 1, "Di", "3A"), archerRow(5, 1, "Ed", "1D"),
             archerRow(6, 1, "Fi", "1a"), archerRow(7, 1, "Gu", "A1"), archerRow(8, 1, "Hu", "0A"),
             archerRow(9, 1, "Ix", "1@"), archerRow(10, 1, "Jo", "12BB"), archerRow(11, 1, "Ko", QString()),
             archerRow(12, 1, "Lu", "01B")});
        MessageCapture messages;
        showRangeLayout(
            [](TfrmRangeLayout &dialog) {
                QCOMPARE(dialog.edNoRange->text(), "2");
                QCOMPARE(dialog.edRangeLetter->text(), "C");
                QCOMPARE(dialog.sgRange->rows(), 7);
                QCOMPARE(dialog.sgRange->cell(0, 6), "2C");
                // The lower country number keeps the shared lane.
                QCOMPARE(onRange(dialog), QStringList({"1A Bo", "1B Lu", "2B Cy"}));
                const QStringList off = offRange(dialog);
                QCOMPARE(off.value(0), "Ann"); // Alpha sorts first
                QCOMPARE(sorted(off), QStringList({"Ann", "Di", "Ed", "Fi", "Gu", "Hu", "Ix", "Jo", "Ko"}));
            },
            "dxBtnCancel");
        QVERIFY(messages.texts().isEmpty());
        for (const char *name : {"Ann", "Di", "Ed", "Fi", "Gu", "Hu", "Ix", "Jo", "Ko"})
            QCOMPARE(c.lane(QLatin1String(name)), QString());
        QCOMPARE(c.lane("Bo"), "1A");
        QCOMPARE(c.lane("Cy"), "2B");
        QCOMPARE(c.lane("Lu"), "01B");
    }

    void noUsableRangeStored_data()
    {
        QTest::addColumn<QString>("range");
        QTest::newRow("never laid out") << "update COMPETITION set RANGELASTLETTER = null";
        QTest::newRow("small letter") << "update COMPETITION set RANGELASTLETTER = 'c', RANGENUMBERLANES = 2";
        QTest::newRow("not a letter") << "update COMPETITION set RANGELASTLETTER = '[', RANGENUMBERLANES = 2";
        QTest::newRow("no lanes") << "update COMPETITION set RANGELASTLETTER = 'C', RANGENUMBERLANES = 0";
    }
    // Nothing is written; archers that have a lane show in neither grid.
    void noUsableRangeStored()
    {
        QFETCH(QString, range);
        OpenCompetition c({range, archerRow(1, 1, "Placed", "1A"), archerRow(2, 1, "Free", "")});
        showRangeLayout(
            [](TfrmRangeLayout &dialog) {
                QCOMPARE(dialog.edNoRange->text(), QString());
                QCOMPARE(dialog.edRangeLetter->text(), QString());
                QCOMPARE(dialog.sgRange->rows(), 1);
                QCOMPARE(offRange(dialog), QStringList{"Free"});
            },
            "dxBtnCancel");
        QCOMPARE(c.lane("Placed"), "1A");
    }

    void createRangeQuestions()
    {
        OpenCompetition c({"update COMPETITION set RANGELASTLETTER = 'C', RANGENUMBERLANES = 3",
                           archerRow(1, 1, "Q", "1A"), archerRow(2, 1, "R", "2B"), archerRow(3, 1, "S", "2C"),
                           archerRow(4, 1, "P", "3B")});
        auto dialog = filledDialog();
        QCOMPARE(dialog->sgRange->rows(), 10);
        MessageCapture messages;
        const QString outside = "There are archers that are outside the new rangeside, do you want to "
                                "continue?\rThe archers will be removed from the range";

        // Fewer lanes, No: nothing moves.
        dialog->edNoRange->setText("2");
        dialog->dxBtnCreateRange->click();
        QCOMPARE(messages.texts(), QStringList{outside});
        QCOMPARE(dialog->sgRange->rows(), 10);
        QCOMPARE(onRange(*dialog), QStringList({"1A Q", "2B R", "2C S", "3B P"}));

        // Yes: lane 3 is emptied into the archers grid and cut off.
        messages.messages.clear();
        messages.answer(ui::Answer::Yes);
        dialog->dxBtnCreateRange->click();
        QCOMPARE(messages.texts(), QStringList{outside});
        QCOMPARE(dialog->sgRange->rows(), 7);
        QCOMPARE(onRange(*dialog), QStringList({"1A Q", "2B R", "2C S"}));
        QCOMPARE(offRange(*dialog), QStringList{"P"});
        QCOMPARE(dmTallyx->ArcherList->FindByID(4)->Lane, QString());

        // More lanes: no question, everyone stays on his row.
        messages.messages.clear();
        dialog->edNoRange->setText("4");
        dialog->dxBtnCreateRange->click();
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(dialog->sgRange->rows(), 13);
        QCOMPARE(rowOf(*dialog->sgRange, 1, "R"), 5);

        // Another letter: that question only; positions are placed anew by their labels.
        dialog->edNoRange->setText("2");
        dialog->edRangeLetter->setText("B");
        messages.answer(ui::Answer::Yes);
        dialog->dxBtnCreateRange->click();
        QCOMPARE(messages.texts(), QStringList{"Changing the lane letters could remove some archers from the "
                                               "range\rDo you want to continue?"});
        QCOMPARE(dialog->sgRange->rows(), 5);
        QCOMPARE(onRange(*dialog), QStringList({"1A Q", "2B R"}));
        QCOMPARE(rowOf(*dialog->sgRange, 1, "R"), 4);
        QCOMPARE(sorted(offRange(*dialog)), QStringList({"P", "S"}));
        QCOMPARE(dmTallyx->ArcherList->FindByID(3)->Lane, QString());
        QCOMPARE(dialog->builtRange(), (RangeSize{2, QLatin1Char('B')}));
    }

    // Create Range and OK refuse unusable edits with a message; the range stays as it was.
    void unusableEditsRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("letter");
        QTest::newRow("empty number") << ""
                                      << "C";
        QTest::newRow("no lanes") << "0"
                                  << "C";
        QTest::newRow("empty letter") << "2"
                                      << "";
    }
    void unusableEditsRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, letter);
        OpenCompetition c({RangeC2, archerRow(1, 1, "Q", "2B")});
        auto dialog = filledDialog();
        dialog->show();
        MessageCapture messages;
        dialog->edNoRange->setText(number);
        dialog->edRangeLetter->setText(letter);
        dialog->dxBtnCreateRange->click();
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(messages.messages[0].kind, ui::MessageKind::Warning);
        QCOMPARE(dialog->sgRange->rows(), 7);
        QCOMPARE(onRange(*dialog), QStringList{"2B Q"});
        dialog->dxBtnOK->click();
        QCOMPARE(messages.texts().size(), 2);
        QVERIFY(dialog->isVisible());
        dmTallyx->EndCompetitionTransaction(true);
        QCOMPARE(c.value("select RANGENUMBERLANES from COMPETITION").toInt(), 2);
        QCOMPARE(c.lane("Q"), "2B");
    }

    // A size typed but not built is not stored: it would clear the lanes on the range shown at the next
    // opening.
    void okRefusesUnbuiltRange()
    {
        OpenCompetition c({archerRow(1, 1, "Q", "")});
        auto dialog = filledDialog();
        dialog->show();
        MessageCapture messages;
        dialog->edNoRange->setText("2");
        dialog->edRangeLetter->setText("B");
        dialog->dxBtnOK->click();
        QCOMPARE(messages.texts(), QStringList{"Click \"Create Range\" to build the range first."});
        QVERIFY(dialog->isVisible());
        dialog->dxBtnCreateRange->click();
        dialog->edNoRange->setText("3");
        dialog->dxBtnOK->click();
        QCOMPARE(messages.texts().value(1), "The lane number and letter differ from the range shown (2 B).\r"
                                            "Click \"Create Range\" to build the new range first.");
        QVERIFY(dialog->isVisible());
        dmTallyx->EndCompetitionTransaction(true);
        QVERIFY(c.value("select RANGENUMBERLANES from COMPETITION").isNull());
    }

    void letterAndNumberEditsTakeOnlyTheirCharacters()
    {
        OpenCompetition c({});
        auto dialog = filledDialog();
        dialog->show();
        QTest::keyClicks(dialog->edRangeLetter, "1%' ");
        QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
        QApplication::sendEvent(dialog->edRangeLetter, &accented);
        QCOMPARE(dialog->edRangeLetter->text(), QString());
        QTest::keyClicks(dialog->edRangeLetter, "b");
        QCOMPARE(dialog->edRangeLetter->text(), "B");
        dialog->edRangeLetter->clear();
        QGuiApplication::clipboard()->setText("7");
        dialog->edRangeLetter->paste();
        QCOMPARE(dialog->edRangeLetter->text(), QString());
        QGuiApplication::clipboard()->setText("d");
        dialog->edRangeLetter->paste();
        QCOMPARE(dialog->edRangeLetter->text(), "D");
        QTest::keyClicks(dialog->edNoRange, "1a-2.34");
        QCOMPARE(dialog->edNoRange->text(), "123");
    }

    // The drop rules, called as the drag and drop calls them.
    void dropRules()
    {
        OpenCompetition c(
            {RangeC2, archerRow(1, 1, "Q", "1A"), archerRow(2, 1, "R", ""), archerRow(3, 1, "T", "")});
        auto dialog = filledDialog();
        TStringGrid *range = dialog->sgRange;
        TStringGrid *archers = dialog->sgArchers;
        const int r = rowOf(*archers, 0, "R");

        QVERIFY(!dialog->sgRangeDragOver(archers, 1, 1)); // taken
        QVERIFY(dialog->sgRangeDragOver(archers, 1, 2));
        QVERIFY(dialog->sgRangeDragOver(range, 1, 2));
        QVERIFY(!dialog->sgRangeDragOver(archers, 0, 2));
        QVERIFY(!dialog->sgRangeDragOver(archers, 2, 2));
        QVERIFY(!dialog->sgRangeDragOver(archers, 1, 0));
        QVERIFY(!dialog->sgRangeDragOver(dialog.get(), 1, 2));
        QVERIFY(!dialog->sgArchersDragOver(archers, 0, 3));
        QVERIFY(dialog->sgArchersDragOver(range, 0, 3));
        QVERIFY(!dialog->sgArchersDragOver(range, 0, r));
        QVERIFY(!dialog->sgArchersDragOver(range, 1, 3));
        // An empty row cannot be dragged; nor can a press with another button start one.
        dialog->sgArchersMouseDown(Qt::LeftButton, 0, 3);
        QVERIFY(!archers->canBeginDrag());
        dialog->sgRangeMouseDown(Qt::LeftButton, 1, 2);
        QVERIFY(!range->canBeginDrag());
        dialog->sgArchersMouseDown(Qt::LeftButton, 0, r);
        dialog->sgRangeMouseDown(Qt::RightButton, 1, 2);
        QCOMPARE(dialog->dragRow(), r);
        QVERIFY(archers->canBeginDrag());

        // Archers grid onto 2B.
        dialog->sgRangeDragDrop(archers, 1, 5);
        dialog->sgArchersEndDrag(range);
        QCOMPARE(onRange(*dialog), QStringList({"1A Q", "2B R"}));
        QCOMPARE(range->cell(8, 5), QString());
        QCOMPARE(range->cell(6, 5), "M");
        QCOMPARE(dmTallyx->ArcherList->FindByID(2)->Lane, "2B");
        QVERIFY(archers->cellEmpty(0, r));

        // Within the range: the old row empties.
        dialog->sgRangeMouseDown(Qt::LeftButton, 1, 5);
        dialog->sgRangeDragDrop(range, 1, 6);
        dialog->sgRangeEndDrag(range);
        QCOMPARE(onRange(*dialog), QStringList({"1A Q", "2C R"}));
        QCOMPARE(dmTallyx->ArcherList->FindByID(2)->Lane, "2C");

        // A refused drag changes nothing.
        dialog->sgRangeMouseDown(Qt::LeftButton, 1, 6);
        dialog->sgRangeEndDrag(nullptr);
        QCOMPARE(onRange(*dialog), QStringList({"1A Q", "2C R"}));

        // Back to the archers grid, then Sort closes the gap.
        dialog->sgArchersDragDrop(range, 0, archers->rows() - 1);
        dialog->sgRangeEndDrag(archers);
        QCOMPARE(onRange(*dialog), QStringList{"1A Q"});
        QCOMPARE(dmTallyx->ArcherList->FindByID(2)->Lane, QString());
        dialog->dxBtnReSortClick();
        QCOMPARE(sorted(offRange(*dialog)), QStringList({"R", "T"}));
        QVERIFY(archers->object(0, 1) && archers->object(0, 2));

        // T onto 2A, a range of 3 lanes to D, then OK writes the range size and every lane.
        dialog->sgArchersMouseDown(Qt::LeftButton, 0, rowOf(*archers, 0, "T"));
        dialog->sgRangeDragDrop(archers, 1, 4);
        dialog->sgArchersEndDrag(range);
        MessageCapture messages;
        messages.answer(ui::Answer::Yes);
        dialog->edNoRange->setText("3");
        dialog->edRangeLetter->setText("D");
        dialog->dxBtnCreateRange->click();
        QCOMPARE(onRange(*dialog), QStringList({"1A Q", "2A T"}));
        dialog->show();
        dialog->dxBtnOK->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(messages.texts().size(), 1); // the letter question
        dmTallyx->EndCompetitionTransaction(true);
        QCOMPARE(c.value("select RANGELASTLETTER from COMPETITION").toString(), "D");
        QCOMPARE(c.value("select RANGENUMBERLANES from COMPETITION").toInt(), 3);
        QCOMPARE(c.lane("T"), "2A");
        QCOMPARE(c.value("select LANENO || LANELETTER from ARCHER where NAME = 'T'").toString(), "2A");
        QCOMPARE(c.lane("R"), QString());
        QCOMPARE(c.lane("Q"), "1A");
    }

    // OK stores the range size and every lane, or nothing: while another program holds one archer's row the
    // dialog stays with the layout as the user left it and names that archer; once the other side lets go,
    // OK stores it all.
    void okStoresAllOrNothing_data()
    {
        QTest::addColumn<QString>("otherSide");
        QTest::newRow("other side commits, OK again") << "commit";
        QTest::newRow("other side rolls back, OK again") << "rollback";
        QTest::newRow("Cancel after the failure") << "cancel";
    }
    void okStoresAllOrNothing()
    {
        QFETCH(QString, otherSide);
        // Zulu's archer is the last the list stores, after every other lane is written.
        OpenCompetition c({RangeC2, countryRow(2, "Zulu"), archerRow(1, 1, "Ann", "1A"),
                           archerRow(2, 1, "Bo", ""), archerRow(3, 1, "Cy", "1B"),
                           archerRow(4, 2, "Zed", "2A")});
        c.dm.IBTransCompetition.setLockTimeout(1);
        HeldArcherRow held(c.competition.database, 4);
        MessageCapture messages;
        showRangeLayout(
            [&](TfrmRangeLayout &dialog) {
                dragOntoRange(dialog, dialog.sgArchers, rowOf(*dialog.sgArchers, 0, "Bo"), 5);
                dragOntoRange(dialog, dialog.sgRange, 1, 3);
                dialog.sgRangeMouseDown(Qt::LeftButton, 1, 2);
                dialog.sgArchersDragDrop(dialog.sgRange, 0, 2);
                dialog.sgRangeEndDrag(dialog.sgArchers);
                dialog.edNoRange->setText("3");
                dialog.dxBtnCreateRange->click();
                const QStringList layout{"1C Ann", "2A Zed", "2B Bo"};
                QCOMPARE(onRange(dialog), layout);
                QCOMPARE(offRange(dialog), QStringList{"Cy"});
                const QStringList lanes{"Ann:1C", "Bo:2B", "Cy:", "Zed:2A"};
                QCOMPARE(lanesInMemory(), lanes);

                dialog.dxBtnOK->click();
                QVERIFY(dialog.isVisible());
                QCOMPARE(messages.texts().size(), 1);
                const QString message = messages.texts().value(0);
                QVERIFY2(
                    message.startsWith("Nothing of the range layout was stored. The lane of \"Zed\" (2A) "
                                       "could not be stored: another user or program is changing this "
                                       "archer at the moment."),
                    qPrintable(message));
                QVERIFY2(message.contains("deadlock"), qPrintable(message));
                QVERIFY2(message.contains("Press OK again"), qPrintable(message));
                QCOMPARE(onRange(dialog), layout);
                QCOMPARE(offRange(dialog), QStringList{"Cy"});
                QCOMPARE(dialog.sgRange->rows(), 10);
                QCOMPARE(dialog.edNoRange->text(), "3");
                QVERIFY(gridsHoldListedArchers(dialog));
                QCOMPARE(lanesInMemory(), lanes);
                QCOMPARE(c.value("select RANGENUMBERLANES from COMPETITION").toInt(), 2);
                QCOMPARE(c.lane("Ann"), "1A");
                QCOMPARE(c.lane("Bo"), QString());
                QCOMPARE(c.lane("Cy"), "1B");
                if (otherSide == "commit")
                    held.commit();
                else
                    held.rollback();
            },
            otherSide == "cancel" ? "dxBtnCancel" : "dxBtnOK");
        QCOMPARE(messages.texts().size(), 1);
        // The closing commit finds nothing of the failed OK.
        const bool stored = otherSide != "cancel";
        QCOMPARE(c.value("select RANGENUMBERLANES from COMPETITION").toInt(), stored ? 3 : 2);
        QCOMPARE(c.lane("Ann"), stored ? "1C" : "1A");
        QCOMPARE(c.lane("Bo"), stored ? "2B" : "");
        QCOMPARE(c.lane("Cy"), stored ? "" : "1B");
        QCOMPARE(c.lane("Zed"), "2A");
        QCOMPARE(c.value("select USERDEF1 from ARCHER where ARCHERID = 4").toString(),
                 otherSide == "commit" ? "held" : "");
    }

    // OK's commit lands but its answer is lost: the dialog says the layout may not have been stored (it is),
    // not that it was not, and OK again stores it once more, the same lanes.
    void okWhoseCommitLostItsAnswer()
    {
        OpenCompetition c({RangeC2, archerRow(1, 1, "Ann", "1A"), archerRow(2, 1, "Bo", "")});
        db::Database &database = c.dm.IBDBCompetition;
        // The layout's own commit, after the one that ends what the opening cleared.
        db::Transaction::setAfterServerCommit([&, once = true](db::Transaction &committed) mutable {
            if (&committed != &c.dm.IBTransCompetition || c.lane("Bo") != "2B" || !std::exchange(once, false))
                return;
            cutConnection(database);
            database.tableNames(); // meets the cut
        });
        const auto noHook = qScopeGuard([] { db::Transaction::setAfterServerCommit({}); });
        MessageCapture messages;
        showRangeLayout(
            [&](TfrmRangeLayout &dialog) {
                dragOntoRange(dialog, dialog.sgArchers, rowOf(*dialog.sgArchers, 0, "Bo"), 5);
                dialog.dxBtnOK->click();
                QVERIFY(dialog.isVisible());
                QCOMPARE(messages.texts().size(), 1);
                const QString message = messages.texts().value(0);
                QVERIFY2(
                    message.startsWith("The range layout may not have been stored: the connection to the "
                                       "database server") &&
                        message.endsWith("Or press Cancel to leave it; what reached the database stays."),
                    qPrintable(message));
                QCOMPARE(onRange(dialog), (QStringList{"1A Ann", "2B Bo"}));
                QCOMPARE(c.lane("Bo"), "2B");
            },
            "dxBtnOK");
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(c.lane("Ann"), "1A");
        QCOMPARE(c.lane("Bo"), "2B");
    }

    // Cancel after an OK that failed puts back in the list in memory the lanes of the opening: neither the
    // layout the OK tried to store (Ann moved, Bo placed, Lu's "01B" read as "1B") nor what the store read
    // from the database in between (Di's "3A", cleared at opening).
    void cancelAfterAFailedOkPutsBackTheOpeningLanes()
    {
        OpenCompetition c({RangeC2, countryRow(2, "Zulu"), archerRow(1, 1, "Ann", "1A"),
                           archerRow(2, 1, "Bo", ""), archerRow(3, 1, "Lu", "01B"),
                           archerRow(4, 1, "Di", "3A"), archerRow(5, 2, "Zed", "2A")});
        c.dm.IBTransCompetition.setLockTimeout(1);
        HeldArcherRow held(c.competition.database, 5);
        MessageCapture messages;
        auto dialog = filledDialog();
        dialog->show();
        dragOntoRange(*dialog, dialog->sgRange, 1, 6);
        dragOntoRange(*dialog, dialog->sgArchers, rowOf(*dialog->sgArchers, 0, "Bo"), 3);
        QCOMPARE(lanesInMemory(), QStringList({"Ann:2C", "Bo:1C", "Lu:01B", "Di:", "Zed:2A"}));
        dialog->dxBtnOK->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(lanesInMemory(), QStringList({"Ann:2C", "Bo:1C", "Lu:1B", "Di:", "Zed:2A"}));

        dialog->dxBtnCancel->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(lanesInMemory(), QStringList({"Ann:1A", "Bo:", "Lu:01B", "Di:3A", "Zed:2A"}));
    }

    // A lane whose number lies past the range is off the range however large it is: it never lands on
    // another archer's position.
    void lanePastTheRangeIsOff()
    {
        OpenCompetition c({"update COMPETITION set RANGELASTLETTER = 'Z', RANGENUMBERLANES = 2",
                           archerRow(1, 1, "Ann", "165191051A"), archerRow(2, 1, "Bo", "1E"),
                           archerRow(3, 1, "Cy", "2Z"), archerRow(4, 1, "Di", "3A"),
                           archerRow(5, 1, "Ed", "999999999Z"), archerRow(6, 1, "Fi", "-1A")});
        showRangeLayout(
            [](TfrmRangeLayout &dialog) {
                QCOMPARE(onRange(dialog), QStringList({"1E Bo", "2Z Cy"}));
                QCOMPARE(sorted(offRange(dialog)), QStringList({"Ann", "Di", "Ed", "Fi"}));
            },
            "dxBtnOK");
        QCOMPARE(c.lane("Bo"), "1E");
        QCOMPARE(c.lane("Cy"), "2Z");
        for (const char *name : {"Ann", "Di", "Ed", "Fi"})
            QCOMPARE(c.lane(QLatin1String(name)), QString());
    }

    // A lane typed with a leading zero is placed on its position and stored as that position's own text, so
    // that the export finds her there.
    void okStoresThePositionsText()
    {
        OpenCompetition c({RangeC2, archerRow(1, 1, "Lu", "02B"), archerRow(2, 1, "Mo", "1A")});
        showRangeLayout(
            [](TfrmRangeLayout &dialog) {
                QCOMPARE(onRange(dialog), QStringList({"1A Mo", "2B Lu"}));
            },
            "dxBtnOK");
        QCOMPARE(c.value("select LANE || '/' || LANENO || '/' || LANELETTER from ARCHER where NAME = 'Lu'")
                     .toString(),
                 "2B/2/B");
        StableSort(*dmTallyx->ArcherList, CompareArcherLane);
        const QStringList lines = ExportLines(*dmTallyx->ArcherList, StoredRange(dmTallyx->IBQryCompetition));
        QCOMPARE(lines.size(), 7);
        QVERIFY2(lines[5].startsWith("2;B;2B;Lu;"), qPrintable(lines[5]));
        QVERIFY2(lines[1].startsWith("1;A;1A;Mo;"), qPrintable(lines[1]));
    }

    void laneColumnFitsTheLabels_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("widened");
        for (const char *letter : {"A", "C", "D", "W", "Z"})
            QTest::addRow("999 to %s", letter) << 999 << QString(QLatin1String(letter)) << true;
        QTest::newRow("9 to C") << 9 << "C" << false;
    }
    // Every lane label of the range reads in full in the lane column, with a pixel or two to spare; a range
    // whose labels fit keeps the column's 30 pixels, also after a wider one.
    void laneColumnFitsTheLabels()
    {
        QFETCH(int, lanes);
        QFETCH(QString, letter);
        QFETCH(bool, widened);
        OpenCompetition c(
            {QStringLiteral("update COMPETITION set RANGELASTLETTER = '%1', RANGENUMBERLANES = %2")
                 .arg(letter)
                 .arg(lanes)});
        auto dialog = filledDialog();
        // A tall grid shows many rows at a time.
        dialog->resize(772, 2400);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->sgRange->rows(), lanes * (letter.front().unicode() - 'A' + 1) + 1);
        checkEveryLabelReadable(dialog->sgRange, 2);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dialog->sgRange->columnWidth(0) > 30, widened);

        MessageCapture messages;
        messages.answer(ui::Answer::Yes);
        dialog->edNoRange->setText("9");
        dialog->edRangeLetter->setText("C");
        dialog->dxBtnCreateRange->click();
        QCOMPARE(dialog->sgRange->columnWidth(0), 30);
        checkEveryLabelReadable(dialog->sgRange, 2);
    }

    // Cancel puts every archer back on his lane of the opening, in the list in memory, and writes nothing.
    void cancelWritesNothing()
    {
        OpenCompetition c(
            {RangeC2, archerRow(1, 1, "Q", "1A"), archerRow(2, 1, "R", ""), archerRow(3, 1, "S", "2A")});
        auto dialog = filledDialog();
        dialog->show();
        dragOntoRange(*dialog, dialog->sgRange, 1, 6);
        dragOntoRange(*dialog, dialog->sgArchers, rowOf(*dialog->sgArchers, 0, "R"), 2);
        dialog->sgRangeMouseDown(Qt::LeftButton, 1, 4);
        dialog->sgArchersDragDrop(dialog->sgRange, 0, 2);
        dialog->sgRangeEndDrag(dialog->sgArchers);
        dialog->edNoRange->setText("5");
        dialog->dxBtnCreateRange->click();
        QCOMPARE(lanesInMemory(), QStringList({"Q:2C", "R:1B", "S:"}));
        dialog->dxBtnCancel->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(lanesInMemory(), QStringList({"Q:1A", "R:", "S:2A"}));
        dmTallyx->EndCompetitionTransaction(true);
        QCOMPARE(c.lane("Q"), "1A");
        QCOMPARE(c.lane("R"), QString());
        QCOMPARE(c.lane("S"), "2A");
        QCOMPARE(c.value("select RANGENUMBERLANES from COMPETITION").toInt(), 2);
    }

    void evenLanesPainted()
    {
        OpenCompetition c({RangeC2, archerRow(1, 1, "Q", "2B")});
        auto dialog = filledDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QImage image = dialog->sgRange->viewport()->grab().toImage();
        auto colourAt = [&](int column, int row) {
            const QRect cell = dialog->sgRange->cellRect(column, row);
            return image.pixelColor(cell.right() - 2, cell.bottom() - 2);
        };
        const QColor lightBlue(173, 231, 248);
        for (int row : {4, 5, 6}) {
            QCOMPARE(colourAt(0, row), lightBlue);
            QCOMPARE(colourAt(3, row), lightBlue);
        }
        for (int row : {1, 2, 3})
            QVERIFY(colourAt(3, row) != lightBlue);
    }
};

TALLYX_TEST_MAIN(TestRangeLayout)
#include "tst_rangelayout.moc"
