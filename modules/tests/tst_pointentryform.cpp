/*
 * Drives both point-entry windows, TfrmFieldrunCompetition (rows named Greenrange) and
 * TfrmDuelmatch, against a seeded competition. It checks layout, text cutting, typing and
 * correcting, storing and reading back, moving by buttons, tree and page keys, and closing and
 * showing again. Each test builds its own CompetitionFixture, opens a window through makeWindow,
 * acts on widgets or form members, and reads the database through the fixture's side connection.
 * The sample shows Carl (ID 12) first, then Bo (11) and Anna (10); Prior from Carl wraps to Anna.
 */
#include "MessageCapture.h"
#include "ModalButton.h"
#include "PlainText.h"
#include "PointEntryFixture.h"
#include "TestEnd.h"
#include "uDuelmatch.h"
#include "uFieldrunCompetition.h"
#include "uStandardGUIClasses.h"

#include <QClipboard>
#include <QLabel>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

namespace {

// True gives the Greenrange window, false the Duelmatch one. The window is shown and made active
// so that focus checks and key clicks reach it. If it fails to activate, the test only warns and
// goes on.
std::unique_ptr<TPointEntryForm> makeWindow(bool greenrange, TdmTallyx &dm)
{
    std::unique_ptr<TPointEntryForm> form;
    if (greenrange)
        form = std::make_unique<TfrmFieldrunCompetition>(&dm);
    else
        form = std::make_unique<TfrmDuelmatch>(&dm);
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
    return form;
}

// The name label tells which archer the window has loaded.
QString shown(TPointEntryForm &form)
{
    return form.lblNameVal->text();
}

// Flattens the tree two levels deep: each lane node's text, then its archer nodes indented by two
// spaces.
QStringList treeTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *lane = tree->topLevelItem(i);
        texts << lane->text(0);
        for (int j = 0; j < lane->childCount(); ++j)
            texts << "  " + lane->child(j)->text(0);
    }
    return texts;
}

// Returns the first node, at any depth, whose text contains the name, or nullptr when none does.
QTreeWidgetItem *archerNode(QTreeWidget *tree, const QString &name)
{
    const auto found = tree->findItems(name, Qt::MatchContains | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TestPointEntryForm : public QObject
{
    Q_OBJECT
private slots:
    // Greenrange has 144 edits in four round panels 176 apart; Duelmatch has 72 edits in two
    // panels 232 apart.
    void layoutFollowsTheDescription_data()
    {
        QTest::addColumn<bool>("greenrange");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("sums");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("treeWidth");
        QTest::addColumn<QList<int>>("roundLefts");
        QTest::addColumn<int>("nextLeft");
        // clang-format off
        QTest::newRow("Greenrange") << true << "Outdoor Fita" << 144 << 77 << 900 << 161 << QList<int>{176, 352, 528, 704} << 796;
        QTest::newRow("Duelmatch") << false << "Olympic Round" << 72 << 38 << 716 << 225 << QList<int>{248, 480} << 612;
        // clang-format on
    }

    void layoutFollowsTheDescription()
    {
        QFETCH(bool, greenrange);
        QFETCH(QString, caption);
        QFETCH(int, points);
        QFETCH(int, sums);
        QFETCH(int, width);
        QFETCH(int, treeWidth);
        QFETCH(QList<int>, roundLefts);
        QFETCH(int, nextLeft);
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(greenrange, f.dm);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->FPointEdits.size(), points);
        QCOMPARE(form->findChildren<TSumEdit *>().size(), sums);
        QCOMPARE(form->width(), width);
        QCOMPARE(form->Panel1->width(), width);
        // The range tree's left, top and height are the same in both windows; only its width
        // differs.
        QCOMPARE(form->fctvRange->geometry(), QRect(8, 48, treeWidth, 369));
        QCOMPARE(form->dxBtnNext->x(), nextLeft);
        // Prior sits 96 to the left of Next.
        QCOMPARE(form->dxBtnPrior->x(), nextLeft - 96);
        QCOMPARE(form->RoundPanels.size(), roundLefts.size());
        for (int i = 0; i < roundLefts.size(); ++i) {
            QCOMPARE(form->RoundPanels[i]->x(), roundLefts[i]);
            QCOMPARE(form->RoundPanels[i]->RoundNo, i + 1);
        }
        // Only the Greenrange window has a total edit.
        QCOMPARE(form->seTotal != nullptr, greenrange);
        // The edits lie in round and arrow order; arrow 5 of a round is row 1, column 1 of its panel.
        TPointEdit *edit = pointEdit(*form, 2, 5);
        QCOMPARE(edit->RoundNo, 2);
        QCOMPARE(edit->ArrowNo, 5);
        // Row 1, column 1 of a panel lies at 40, 48, and its end sum lies 64 further right.
        QCOMPARE(edit->geometry(), QRect(40, 48, 30, 21));
        QCOMPARE(edit->sumEdit->geometry(), QRect(104, 48, 30, 21));
        // An end sum adds three arrows.
        QCOMPARE(edit->sumEdit->sumOfList.size(), 3);
        // The buttons keep their distance from the right edge.
        form->resize(width + 100, form->height());
        QCOMPARE(form->dxBtnNext->x(), nextLeft + 100);
    }

    // Long texts stay within their own room of the top panel, at the places the window gives them: cut with
    // "…", the whole text in a plain tool tip.
    void longTextsAreCutWithinTheirRoom_data()
    {
        QTest::addColumn<bool>("greenrange");
        QTest::newRow("Greenrange") << true;
        QTest::newRow("Duelmatch") << false;
    }
    void longTextsAreCutWithinTheirRoom()
    {
        QFETCH(bool, greenrange);
        // The "<b>" in the name checks that the label shows it as text and that the tool tip
        // passes through plainToolTip.
        const QString name = "VALLADONT Jean-Charles <b>";
        CompetitionFixture f(
            sampleCompetition() +
            QStringList{"update ARCHER set NAME = '" + name +
                            "', LANE = '165191051A', BOWTYPE = 1, AGECLASSNO = 1, "
                            "SHOOTINGCLASS = 1 where ARCHERID = 12",
                        "update COUNTRY set NAME = 'Bueskyttelauget Sonderjylland Nord'",
                        "update BOWTYPES set DESCRIPTION = 'Compound Unlimited Release'",
                        "update AGECLASS set DESCRIPTION = 'Senior Master Veteran Fifty Plus "
                        "and Beyond'",
                        "update SHOOTINGCLASSES set DESCRIPTION = 'Recurve Men Olympic "
                        "Distance Long Version'"});
        auto form = makeWindow(greenrange, f.dm);
        QCOMPARE(shown(*form), name);

        struct Value
        {
            QLabel *label;
            QPoint at;
            int roomEnd; // where the next caption of its row begins, or the panel's right edge
        };
        const int edge = form->Panel1->width();
        // Each value label's position, and where its room ends, for both windows.
        const QList<Value> values{
            {form->lblIDVal, {48, 8}, 89},          {form->lblLaneVal, {48, 24}, 89},
            {form->lblNameVal, {147, 8}, 264},      {form->lblBowTypeVal, {147, 24}, 264},
            {form->lblCountryVal, {312, 8}, 448},   {form->lblSexVal, {312, 24}, 448},
            {form->lblAgeClassVal, {509, 8}, edge}, {form->lblShootingClassVal, {534, 24}, edge},
        };
        QStringList cut;
        for (const Value &value : values) {
            const QString what = value.label->objectName();
            QCOMPARE(value.label->pos(), value.at);
            // right() is the last pixel column, so staying below roomEnd keeps the label clear of
            // the next caption.
            QVERIFY2(value.label->geometry().right() < value.roomEnd, qPrintable(what));
            auto *label = qobject_cast<ui::ElidedLabel *>(value.label);
            QVERIFY2(label, qPrintable(what));
            const QString shownText = label->shownText();
            // The shown text, cut or not, fits the label's width.
            QVERIFY2(label->fontMetrics().horizontalAdvance(shownText) <= label->width(), qPrintable(what));
            if (shownText == label->text()) continue;
            cut << what;
            // A cut text ends with the ellipsis (U+2026), and what comes before it is a prefix of
            // the full text.
            QVERIFY2(shownText.endsWith(QChar(0x2026)) && label->text().startsWith(shownText.chopped(1)),
                     qPrintable(shownText));
            // A ToolTip event at 2, 2 inside the label stands in for the mouse resting there.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(label, &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), ui::plainToolTip(label->text()));
            QToolTip::hideText();
        }
        // These four must be cut with the long sample values; the other labels may or may not be.
        for (const char *expected : {"lblLaneVal", "lblNameVal", "lblBowTypeVal", "lblCountryVal"})
            QVERIFY2(cut.contains(expected), qPrintable(cut.join(' ')));

        // A screenshot is saved only when the environment variable is set.
        const QString screenshots = qEnvironmentVariable("TALLYX_SCREENSHOT_DIR");
        if (!screenshots.isEmpty())
            form->grab().save(screenshots + (greenrange ? "/greenrange-long.png" : "/duelmatch-long.png"));
    }

    void typingAnEndAndCorrecting()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(true, f.dm);
        QCOMPARE(shown(*form), QString("Carl"));
        TPointEdit *first = pointEdit(*form, 1, 1);
        // Carl has no stored arrows, so focus starts on round 1, arrow 1.
        QCOMPARE(QApplication::focusWidget(), first); // no stored arrows: round 1, arrow 1
        QVERIFY(!form->FChanged);
        // Enter moves on like Tab and changes nothing.
        typeInto(first, "X\r10\rM\r");
        // Three values were typed into arrows 1 to 3, so focus ends on arrow 4.
        QCOMPARE(QApplication::focusWidget(), pointEdit(*form, 1, 4));
        QCOMPARE(pointEdit(*form, 1, 2)->text(), QString("10"));
        QCOMPARE(pointEdit(*form, 1, 3)->text(), QString("M"));
        TSumEdit *end = first->sumEdit;
        // X counts 10, then 10, then M counts 0: the end is 20. With only one end filled, every
        // sum level and the total show 20.
        QCOMPARE(end->text(), QString("20"));
        QCOMPARE(end->sumEdit->text(), QString("20"));
        QCOMPARE(end->sumEdit->sumEdit->text(), QString("20"));
        QCOMPARE(form->seTotal->text(), QString("20"));
        QVERIFY(form->FChanged);
        QVERIFY(first->ChangedByUser);
        // ChangedByUser marks each edit on its own; arrow 4 has focus but no typing.
        QVERIFY(!pointEdit(*form, 1, 4)->ChangedByUser);

        typeInto(pointEdit(*form, 1, 4), "11");
        // The second 1 is refused, since "11" is no point text; the edit keeps "1".
        QCOMPARE(pointEdit(*form, 1, 4)->text(), QString("1"));
        typeInto(pointEdit(*form, 1, 4), "\b9");
        QCOMPARE(pointEdit(*form, 1, 4)->text(), QString("9"));
        // Over a selection a new value replaces the old one.
        pointEdit(*form, 1, 2)->selectAll();
        // Arrow 2 goes from 10 to 7 and arrow 4 now holds 9: 10 + 7 + 0 + 9 = 26.
        QTest::keyClicks(pointEdit(*form, 1, 2), "7");
        QCOMPARE(pointEdit(*form, 1, 2)->text(), QString("7"));
        QCOMPARE(form->seTotal->text(), QString("26"));
        // Enter on arrow 36 goes on to arrow 1 of the next round.
        typeInto(pointEdit(*form, 1, 36), "\r");
        QCOMPARE(QApplication::focusWidget(), pointEdit(*form, 2, 1));

        // A refused key still counts as a change.
        CompetitionFixture g(sampleCompetition());
        auto other = makeWindow(false, g.dm);
        typeInto(pointEdit(*other, 1, 1), "z");
        QCOMPARE(pointEdit(*other, 1, 1)->text(), QString());
        QVERIFY(other->FChanged);
    }

    // Pasting and the Delete key: nothing but a point text gets in, and a change is a change.
    void pasteAndDeleteKeepPointsAndCount()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(false, f.dm);
        TPointEdit *edit = pointEdit(*form, 1, 1);
        // Each of these pastes is refused whole and leaves the edit empty and the window
        // unchanged.
        for (const char *refused : {"90", "-5", "$1F"}) {
            QApplication::clipboard()->setText(refused);
            edit->setFocus();
            QTest::keySequence(edit, QKeySequence::Paste);
            QCOMPARE(edit->text(), QString());
        }
        QVERIFY(!form->FChanged);
        QApplication::clipboard()->setText("x");
        QTest::keySequence(edit, QKeySequence::Paste);
        // A lower-case x is accepted as typed, and after a store and reload it reads back as X.
        QCOMPARE(edit->text(), QString("x"));
        QVERIFY(form->FChanged);
        // Next stores Carl, and Prior loads him again, which clears FChanged.
        form->dxBtnNext->click();
        form->dxBtnPrior->click();
        QCOMPARE(shown(*form), QString("Carl"));
        QCOMPARE(pointEdit(*form, 1, 1)->text(), QString("X"));
        QVERIFY(!form->FChanged);

        // Deleting the value with the Delete key is stored too.
        edit = pointEdit(*form, 1, 1);
        edit->setFocus();
        // The cursor goes before the character, so Delete removes it.
        edit->home(false);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString());
        QVERIFY(form->FChanged);
        form->dxBtnNext->click();
        // storedArrows leaves out empty rows, yet all 72 Duelmatch rows exist, each flagged empty.
        QCOMPARE(storedArrows(f.side, 12), QStringList());
        QCOMPARE(storedCount(f.side, 12), 72);
    }

    void storingAndReadingBack_data()
    {
        QTest::addColumn<bool>("greenrange");
        QTest::addColumn<int>("edits");
        QTest::newRow("Greenrange") << true << 144;
        QTest::newRow("Duelmatch") << false << 72;
    }

    void storingAndReadingBack()
    {
        QFETCH(bool, greenrange);
        QFETCH(int, edits);
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(greenrange, f.dm);
        // Moving without typing stores nothing.
        form->dxBtnNext->click();
        form->dxBtnPrior->click();
        QCOMPARE(storedCount(f.side, 12), 0);

        // A typed 0 is stored as point 0 and reads back as M, like the typed m.
        typeInto(pointEdit(*form, 1, 1), "x\r0\rm");
        typeInto(pointEdit(*form, 2, 36), "10");
        form->dxBtnNext->click();
        QCOMPARE(shown(*form), QString("Bo"));
        // The first store writes every arrow, the empty ones with their flag.
        QCOMPARE(storedCount(f.side, 12), edits);
        QCOMPARE(storedArrows(f.side, 12), (QStringList{"1/1=X", "1/2=M", "1/3=M", "2/36=10"}));
        // 144 - 4 = 140 Greenrange rows, or 72 - 4 = 68 Duelmatch rows, carry the empty flag.
        QCOMPARE(f.side.value("select count(*) from POINTS where ARCHERID = 12 and EMPTYSCORE = 'T'").toInt(),
                 edits - 4);

        form->dxBtnPrior->click();
        QCOMPARE(shown(*form), QString("Carl"));
        QCOMPARE(pointEdit(*form, 1, 1)->text(), QString("X"));
        QCOMPARE(pointEdit(*form, 1, 2)->text(), QString("M"));
        QCOMPARE(pointEdit(*form, 2, 36)->text(), QString("10"));
        // Arrows 1 to 3 hold values, so arrow 4 of round 1 is the first empty one.
        QCOMPARE(QApplication::focusWidget(), pointEdit(*form, 1, 4)); // the first empty arrow
        // A correction of one arrow writes that arrow.
        typeInto(pointEdit(*form, 1, 2), "\b8");
        form->dxBtnNext->click();
        QCOMPARE(storedArrows(f.side, 12), (QStringList{"1/1=X", "1/2=8", "1/3=M", "2/36=10"}));
    }

    // Anna's stored arrows 1/1, 1/2 and 2/1 leave a gap: each goes to its own edit, never by position.
    void storedArrowsMatchedByRoundAndArrow()
    {
        CompetitionFixture f(sampleCompetition());
        // Round 9 has no edit. The row is still read as stored, survives the store, and is
        // counted: 72 edit rows + 1 = 73.
        f.side.run("insert into POINTS values (10, 9, 1, 5, 'F', 'F')"); // a round the window has no edit for
        auto form = makeWindow(false, f.dm);
        // Prior from the first archer wraps to the last one, Anna.
        form->dxBtnPrior->click();
        QCOMPARE(shown(*form), QString("Anna"));
        QCOMPARE(pointEdit(*form, 1, 1)->text(), QString("9"));
        QCOMPARE(pointEdit(*form, 1, 2)->text(), QString("8"));
        QCOMPARE(pointEdit(*form, 1, 3)->text(), QString());
        QCOMPARE(pointEdit(*form, 2, 1)->text(), QString("7"));
        typeInto(pointEdit(*form, 1, 3), "6");
        form->dxBtnNext->click();
        QCOMPARE(storedArrows(f.side, 10), (QStringList{"1/1=9", "1/2=8", "1/3=6", "2/1=7", "9/1=5"}));
        QCOMPARE(storedCount(f.side, 10), 73);
    }

    void priorNextWrapAndTheTree()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(true, f.dm);
        // Carl has no lane, so his node text begins with " - ".
        QCOMPARE(treeTexts(form->fctvRange),
                 (QStringList{"1", "0", "   - Carl - Denmark", "1", "  1A - Bo - Sweden", "2",
                              "  2B - Anna - Denmark"}));
        QCOMPARE(shown(*form), QString("Carl"));
        form->dxBtnPrior->click();
        QCOMPARE(shown(*form), QString("Anna"));
        form->dxBtnNext->click();
        QCOMPARE(shown(*form), QString("Carl"));
        form->dxBtnNext->click();
        QCOMPARE(shown(*form), QString("Bo"));

        // A lane node stores the archer shown when changed, and loads nobody.
        typeInto(pointEdit(*form, 1, 1), "9");
        // Top-level item 3 is a lane node with no archer of its own.
        form->fctvRange->setCurrentItem(form->fctvRange->topLevelItem(3));
        QCOMPARE(shown(*form), QString("Bo"));
        // Typing on Bo and then choosing a lane node stores Bo's arrow, and Bo stays loaded.
        QCOMPARE(storedArrows(f.side, 11), QStringList{"1/1=9"});
        QVERIFY(form->FChanged);
        // An archer node loads him; clicking the node of the archer shown does nothing.
        QTreeWidgetItem *anna = archerNode(form->fctvRange, "Anna");
        form->fctvRange->setCurrentItem(anna);
        QCOMPARE(shown(*form), QString("Anna"));
        // Anna's stored arrow 1/1 is 9, the same value typed on Bo.
        QCOMPARE(pointEdit(*form, 1, 1)->text(), QString("9"));
        QVERIFY(!form->FChanged);
        // The click is emitted directly on the node that is already current; Anna is not reloaded.
        emit form->fctvRange->itemClicked(anna, 0);
        QCOMPARE(shown(*form), QString("Anna"));
        // After Next the tree still selects Anna: clicking her node brings her back.
        form->dxBtnNext->click();
        QCOMPARE(shown(*form), QString("Carl"));
        emit form->fctvRange->itemClicked(anna, 0);
        QCOMPARE(shown(*form), QString("Anna"));
    }

    // Page Down and Page Up move once from any control, the tree included.
    void pageKeysMoveOnce()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(true, f.dm);
        // Page Down from a point edit acts as Next: Carl to Bo.
        QTest::keyClick(pointEdit(*form, 1, 1), Qt::Key_PageDown);
        QCOMPARE(shown(*form), QString("Bo"));
        form->fctvRange->setFocus();
        form->fctvRange->setCurrentItem(archerNode(form->fctvRange, "Bo"));
        // With Bo's node current, one Page Down in the tree moves to Anna only once, not once by
        // the tree and again by the window.
        QTest::keyClick(form->fctvRange, Qt::Key_PageDown);
        QCOMPARE(shown(*form), QString("Anna"));
        QTest::keyClick(form->dxBtnNext, Qt::Key_PageUp);
        QCOMPARE(shown(*form), QString("Bo"));
        QTest::keyClick(form->fctvRange, Qt::Key_PageUp);
        QCOMPARE(shown(*form), QString("Carl"));
    }

    void closeStoresAndShowBringsTheArcherBack()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(true, f.dm);
        form->dxBtnNext->click();
        typeInto(pointEdit(*form, 3, 3), "7");
        // Closing stores Bo's typed arrow before the window hides.
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        QCOMPARE(storedArrows(f.side, 11), QStringList{"3/3=7"});
        // Another window re-orders the archer query meanwhile.
        f.dm.SortArchers("NAME");
        form->show();
        QCOMPARE(shown(*form), QString("Bo"));
        QCOMPARE(pointEdit(*form, 3, 3)->text(), QString("7"));
        // Showing again puts the window's own lane order back on the archer query, so Next from Bo
        // still reaches Anna.
        QCOMPARE(f.dm.IBQryArcher.sql().last(), QString("ORDER BY LANENO, LANELETTER"));
        form->dxBtnNext->click();
        QCOMPARE(shown(*form), QString("Anna"));
    }

    // Shown again on another archer (the one before was deleted while hidden): his values are gone first.
    void showAgainOnAnotherArcherEmptiesTheEdits()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(true, f.dm);
        form->dxBtnNext->click();
        typeInto(pointEdit(*form, 4, 36), "8");
        QVERIFY(form->close());
        // Bo is deleted while the window is hidden. Ending the transaction with true re-reads the
        // query, so Bo is gone from it.
        f.side.run("delete from ARCHER where ARCHERID = 11");
        f.dm.EndCompetitionTransaction(true);
        form->show();
        // The first archer is loaded instead, and Bo's typed 8 is cleared from the edit.
        QCOMPARE(shown(*form), QString("Carl"));
        QCOMPARE(pointEdit(*form, 4, 36)->text(), QString());
        QVERIFY(!form->FChanged);
        form->dxBtnNext->click();
        // Nothing is stored for Carl, since the cleared edits are no change.
        QCOMPARE(storedCount(f.side, 12), 0);
    }

    // Next after another window re-read the archer query: the archer shown is found again; one that is gone
    // is told of and nothing is stored for him.
    void nextFindsTheArcherShownAgain()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(true, f.dm);
        form->dxBtnNext->click();
        QCOMPARE(shown(*form), QString("Bo"));
        f.dm.EndCompetitionTransaction(true); // the query is read again and stands on its first row
        form->dxBtnNext->click();
        // The archer shown is found again by ID, not by the query's row, so Next goes from Bo to
        // Anna.
        QCOMPARE(shown(*form), QString("Anna"));

        typeInto(pointEdit(*form, 1, 1), "5");
        // Anna is deleted with a value typed for her; the re-read query no longer holds her.
        f.side.run("delete from ARCHER where ARCHERID = 10");
        f.dm.EndCompetitionTransaction(true);
        MessageCapture messages;
        form->dxBtnNext->click();
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts()[0].contains("Anna") && messages.texts()[0].contains("not stored"),
                 qPrintable(messages.texts()[0]));
        QCOMPARE(f.side.value("select count(*) from POINTS where ARCHERID = 10").toInt(), 0);
        // The archer that is gone leaves the window on the query's first row.
        QCOMPARE(shown(*form), QString("Carl")); // the first archer
    }

    // An archer whose arrows could not be read is never stored: his edits take no typing, and a move stores
    // nothing for him.
    void nothingStoredForAnArcherNotLoaded()
    {
        CompetitionFixture f(sampleCompetition());
        auto form = makeWindow(true, f.dm);
        form->dxBtnNext->click();
        // With no points dataset, the next archer's arrows cannot be read.
        form->FArcher->pointsDataset = nullptr;
        MessageCapture messages;
        form->dxBtnNext->click(); // Anna's arrows cannot be read
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts()[0].startsWith("Unable to read in Archer table. "),
                 qPrintable(messages.texts()[0]));
        QVERIFY(!form->ArcherLoaded());
        QVERIFY(!pointEdit(*form, 1, 1)->isEnabled());
        // The labels still show Bo, but ArcherLoaded is false and the edits are disabled.
        QCOMPARE(shown(*form), QString("Bo")); // the labels of the archer before
        // The changed flag is forced on to check that an archer who was never loaded is still not
        // stored.
        form->FChanged = true;
        form->FArcher->pointsDataset = &f.dm.IBQryPoints;
        form->dxBtnNext->click();
        QCOMPARE(shown(*form), QString("Carl"));
        QVERIFY(form->ArcherLoaded());
        // The 3 rows are Anna's seeded arrows; nothing was written for anyone else.
        QCOMPARE(f.side.value("select count(*) from POINTS").toInt(), 3);
    }
};

TALLYX_TEST_MAIN(TestPointEntryForm)
#include "tst_pointentryform.moc"
