// The data grid typed into and clicked like a user, on archer rows of a throwaway competition database.
#include "DataGrid.h"
#include "TestEnd.h"

#include "ConnectionCut.h"
#include "Database.h"
#include "GridCheck.h"
#include "MessageCapture.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "Transaction.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

namespace {

// ARCHER rows in a grid with a text, a mapped combo, a flag and a class number column.
struct ArcherGrid
{
    explicit ArcherGrid(int archers = 0)
    {
        database.setDatabaseName(file.connectionName());
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        database.setDefaultTransaction(&transaction);
        update.insertSql =
            QStringList{"insert into ARCHER (ARCHERID, NAME, SEX, ENABLETEAM, BOWTYPE, USERDEF1)",
                        "values (:ARCHERID, :NAME, :SEX, :ENABLETEAM, :BOWTYPE, :USERDEF1)"};
        update.modifySql =
            QStringList{"update ARCHER set NAME = :NAME, SEX = :SEX, ENABLETEAM = :ENABLETEAM,",
                        "BOWTYPE = :BOWTYPE, USERDEF1 = :USERDEF1 where ARCHERID = :OLD_ARCHERID"};
        update.deleteSql = QStringList{"delete from ARCHER where ARCHERID = :OLD_ARCHERID"};
        query.setDatabase(&database);
        query.setUpdateObject(&update);
        query.setGenerator("ARCHERID", "GEN_ARCHER_ID");
        query.onNewRecord = [](db::DataSet &ds) { ds.fieldByName("ENABLETEAM").setAsString("T"); };
        query.setSql({"select * from ARCHER", "ORDER BY ARCHERID"});
        query.open();
        for (int i = 0; i < archers; ++i) {
            query.append();
            query.fieldByName("NAME").setAsString(QStringLiteral("Archer %1").arg(i));
            query.post();
        }
        query.first();
        grid.setColumns(
            {{"NAME", "Name", 30},
             {"SEX", "", 10, ui::EditorKind::Combo, ui::mappedItems({"Male\tM", "Female\tF"}), 2},
             {"ENABLETEAM", "", 1, ui::EditorKind::Check},
             {"BOWTYPE", "", 10, ui::EditorKind::Combo, ui::mappedItems({"Recurve\t1", "Compound\t2"})}});
        grid.setDataSet(&query);
        grid.resize(700, 300);
        grid.show();
        grid.activateWindow();
        if (!QTest::qWaitForWindowActive(&grid)) qWarning("the grid's window is not active");
        grid.setFocus();
    }
    // Archers 1 to `count` ("Archer 1", ...) stored at once, and the query opened on them.
    void fill(int count)
    {
        db::SqlStatement insert;
        insert.setDatabase(&database);
        insert.setSql({QStringLiteral("insert into ARCHER (ARCHERID, NAME) select first %1 n, 'Archer ' || n")
                           .arg(count),
                       "from (select row_number() over () as n from RDB$TYPES a cross join RDB$TYPES b)"});
        insert.execQuery();
        transaction.commit();
        query.open();
    }
    // Scrolls to the end until no more rows come; the scroll bar's maximum each time. Boxes that open inside
    // a scroll, not after it, are counted.
    QList<int> scrollToTheEnd(const MessageCapture *boxes = nullptr)
    {
        QList<int> maxima;
        QScrollBar *bar = grid.verticalScrollBar();
        while (maxima.isEmpty() || bar->maximum() != maxima.last()) {
            maxima.append(bar->maximum());
            const qsizetype before = boxes ? boxes->messages.size() : 0;
            bar->setValue(bar->maximum());
            if (boxes) boxesInScroll += int(boxes->messages.size() - before);
            QCoreApplication::processEvents();
        }
        return maxima;
    }
    QModelIndex cell(int row, int column) const { return grid.model()->index(row, column); }
    QString shown(int row, int column) const { return cell(row, column).data().toString(); }
    // Opens the cell's editor, as a double click does.
    template <typename Editor> Editor *openEditor(int row, int column)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // editors closed before
        grid.setCurrentIndex(cell(row, column));
        grid.edit(cell(row, column));
        return grid.viewport()->findChild<Editor *>();
    }
    // The rows the dataset's transaction sees in the table.
    int storedCount()
    {
        db::Query count;
        count.setDatabase(&database);
        count.setSql({"select count(*) from ARCHER"});
        count.open();
        return count.field(0).asInteger();
    }

    TestDatabase file;
    db::Database database;
    db::Transaction transaction{&database};
    db::UpdateSql update;
    db::Query query;
    ui::DataGrid grid;
    int boxesInScroll = 0;
};

// Keys as a keyboard sends them to a window, one straight after the other: the application delivers each to
// the focus widget or the open popup, and runs nothing else in between. "\t" is Tab, "\b" Backspace, "\r"
// Enter.
void typeAhead(QWindow *window, const QString &keys)
{
    for (const QChar c : keys) {
        const Qt::Key key = c == '\t'   ? Qt::Key_Tab
                            : c == '\b' ? Qt::Key_Backspace
                            : c == '\r' ? Qt::Key_Return
                            : c == ' '  ? Qt::Key_Space
                                        : Qt::Key(c.toUpper().unicode());
        const QString text = c == '\b' ? QString() : QString(c);
        qt_handleKeyEvent(window, QEvent::KeyPress, key, {}, text);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, {}, text);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void typingIntoAnEmptyGridAppendsAndDownPostsIt()
    {
        ArcherGrid g;
        QCOMPARE(g.grid.model()->rowCount(), 0);
        QTest::keyClick(&g.grid, 'A'); // opens the cell's editor, which takes the rest
        QTest::keyClicks(QApplication::focusWidget(), "nna");
        QCOMPARE(g.query.pendingRow(), 0);
        ui::enterInEditor(QApplication::focusWidget()); // the editor's value goes to the row
        QCOMPARE(g.shown(0, 0), QString("Anna"));
        QCOMPARE(g.grid.model()->headerData(0, Qt::Vertical).toString(), QString("*"));
        QTest::keyClick(&g.grid, Qt::Key_Down); // posts it and begins the next row
        QCOMPARE(g.query.recordCount(), 1);
        QCOMPARE(g.query.pendingRow(), 1);
        QCOMPARE(g.grid.currentIndex().row(), 1);
        QCOMPARE(g.storedCount(), 1);
        QCOMPARE(g.query.rowValue(0, g.query.fieldIndex("ENABLETEAM")).toString(), QString("T"));
        // The second row is left untouched: it goes when the focus leaves the grid.
        QLineEdit other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.setFocus();
        QCOMPARE(g.query.pendingRow(), -1);
        QCOMPARE(g.grid.model()->rowCount(), 1);
    }

    void insertKeyPutsTheNewRowAboveTheCurrent()
    {
        ArcherGrid g(3);
        g.grid.setCurrentIndex(g.cell(1, 0));
        QTest::keyClick(&g.grid, Qt::Key_Insert);
        QCOMPARE(g.query.pendingRow(), 1);
        QCOMPARE(g.grid.model()->rowCount(), 4);
        QCOMPARE(g.grid.currentIndex().row(), 1);
        QCOMPARE(g.shown(2, 0), QString("Archer 1"));
        g.grid.model()->setData(g.cell(1, 0), "Inserted");
        g.grid.setCurrentIndex(g.cell(3, 0)); // leaving the row posts it
        QCOMPARE(g.query.pendingRow(), -1);
        QCOMPARE(g.shown(1, 0), QString("Inserted"));
        QCOMPARE(g.shown(3, 0), QString("Archer 2"));
        QCOMPARE(g.query.fieldByName("NAME").asString(), QString("Archer 2"));
        QCOMPARE(g.storedCount(), 4);
    }

    void comboShowsTextStoresValueAndCheckBoxStoresFlag()
    {
        ArcherGrid g(2);
        auto *sex = g.openEditor<QComboBox>(1, 1);
        QVERIFY(sex);
        QVERIFY(!sex->isEditable()); // picking only
        QCOMPARE(sex->maxVisibleItems(), 2);
        QCOMPARE(sex->currentIndex(), -1); // nothing stored yet
        sex->setCurrentIndex(1);
        QVERIFY(g.grid.postPending());
        QCOMPARE(g.query.rowValue(1, g.query.fieldIndex("SEX")).toString(), QString("F"));
        QCOMPARE(g.shown(1, 1), QString("Female"));

        auto *bow = g.openEditor<QComboBox>(1, 3);
        QVERIFY(bow);
        QCOMPARE(bow->maxVisibleItems(), 8);
        bow->setCurrentIndex(1);
        QVERIFY(g.grid.postPending());
        QCOMPARE(g.query.rowValue(1, g.query.fieldIndex("BOWTYPE")).toInt(), 2);
        QCOMPARE(g.shown(1, 3), QString("Compound"));

        // Typing in a combo's cell picks by the first letter and drops the list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // editors closed before
        g.grid.setCurrentIndex(g.cell(0, 1));
        QTest::keyClick(&g.grid, 'f');
        auto *typed = g.grid.viewport()->findChild<QComboBox *>();
        QVERIFY(typed && typed->view()->isVisible());
        QCOMPARE(typed->currentText(), QString("Female"));
        typed->hidePopup();
        QVERIFY(g.grid.postPending());
        QCOMPARE(g.query.rowValue(0, g.query.fieldIndex("SEX")).toString(), QString("F"));

        // A number no item maps is shown as it is.
        QVERIFY(g.grid.setColumnItems("bowtype", ui::mappedItems({"Recurve\t1"})));
        QCOMPARE(g.shown(1, 3), QString("2"));

        QCOMPARE(g.cell(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, ui::checkBoxCentre(g.grid, g.cell(0, 2)));
        QVERIFY(g.grid.postPending());
        QCOMPARE(g.query.rowValue(0, g.query.fieldIndex("ENABLETEAM")).toString(), QString("F"));
        QCOMPARE(g.cell(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    // Typed ahead into pickers and the cells after them: each key lands where it was meant to, also while a
    // picker's list is dropped; the pick is the first item that starts with the letters typed in that cell.
    void typingAheadThroughPickersLosesNoKey_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("shown"); // NAME, SEX, BOWTYPE, USERDEF1
        QTest::newRow("typed into a picker's cell")
            << 1 << "f\tcompa\tClub A\r" << QStringList{"Archer 0", "Female", "Compact", "Club A"};
        QTest::newRow("tabbed into the pickers")
            << 0 << "Eva\tm\tba\tClub B\r" << QStringList{"Eva", "Male", "Barebow", "Club B"};
        QTest::newRow("a letter no item has is passed over")
            << 2 << "cxompa\tClub C\r" << QStringList{"Archer 0", "", "Compact", "Club C"};
        QTest::newRow("Backspace takes a letter back")
            << 2 << "compa\b\tClub D\r" << QStringList{"Archer 0", "", "Compound", "Club D"};
    }
    void typingAheadThroughPickersLosesNoKey()
    {
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QStringList, shown);
        ArcherGrid g(1);
        g.grid.setColumns(
            {{"NAME", "Name", 30},
             {"SEX", "", 10, ui::EditorKind::Combo, ui::mappedItems({"Male\tM", "Female\tF"}), 2},
             {"BOWTYPE", "", 10, ui::EditorKind::Combo,
              ui::mappedItems({"Recurve\t1", "Compound\t2", "Compact\t3", "Barebow\t4"})},
             {"USERDEF1", "", 30}});
        g.grid.setCurrentIndex(g.cell(0, column));
        if (column == 0) g.grid.edit(g.cell(0, 0)); // the name's editor open, its text selected
        typeAhead(g.grid.windowHandle(), keys);
        QStringList values;
        for (int c = 0; c < 4; ++c)
            values << g.shown(0, c);
        QCOMPARE(values, shown);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(g.grid.currentIndex(), g.cell(0, 3));
        QVERIFY(!g.grid.viewport()->findChild<QWidget *>()); // every editor closed
    }

    // Escape in a cell editor left as it was shown drops the row's changes, as Escape outside an editor does;
    // in an editor the user changed, it takes back that cell only.
    void escapeInACellEditor_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("editor as shown") << false;
        QTest::newRow("editor changed") << true;
    }
    void escapeInACellEditor()
    {
        QFETCH(bool, changed);
        ArcherGrid g(1);
        g.grid.model()->setData(g.cell(0, 0), "Anna");
        auto *name = g.openEditor<QLineEdit>(0, 0);
        QVERIFY(name);
        if (changed) QTest::keyClicks(name, "x");
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), &g.grid); // no editor open
        QCOMPARE(g.query.state(), changed ? db::DataSetState::Edit : db::DataSetState::Browse);
        QCOMPARE(g.shown(0, 0), changed ? QString("Anna") : QString("Archer 0"));
    }

    void textEditorHoldsWhatTheColumnHolds()
    {
        ArcherGrid g(1);
        auto *name = g.openEditor<QLineEdit>(0, 0);
        QVERIFY(name);
        QCOMPARE(name->maxLength(), 100);
    }

    void dateEditorStoresTheDay()
    {
        ArcherGrid g;
        db::UpdateSql header;
        header.modifySql = QStringList{"update COMPETITION set STARTDATE = :STARTDATE"};
        db::Query competition;
        competition.setDatabase(&g.database);
        competition.setUpdateObject(&header);
        competition.setSql({"select NAME, STARTDATE from COMPETITION"});
        competition.open();
        ui::DataGrid grid;
        grid.setColumns({{"STARTDATE", "Start", 10, ui::EditorKind::Date}});
        grid.setDataSet(&competition);
        grid.show();
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QString()); // no date yet
        grid.edit(grid.model()->index(0, 0));
        auto *date = grid.viewport()->findChild<QDateTimeEdit *>();
        QVERIFY(date);
        date->setDate(QDate(2026, 6, 13));
        QVERIFY(grid.postPending());
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QString("13-06-2026"));
        competition.close();
        competition.open();
        QCOMPARE(competition.fieldByName("STARTDATE").value().toDateTime().date(), QDate(2026, 6, 13));
    }

    // What a number or date cell is given as text: read as the grid shows such values, an emptied cell holds
    // nothing, and text the column cannot hold is refused with a box naming the column and the text, the row
    // keeping its value. Archer 0 has bow type 2 and the competition starts on 13-06-2026.
    void textInNumberAndDateCells_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // as text; "null" for none
        const auto row = [](const char *name, const QString &field, const QString &typed,
                            const QString &stored) { QTest::newRow(name) << field << typed << stored; };
        row("letters", "BOWTYPE", "abc", "2");
        row("blanks around", "BOWTYPE", " 12 ", "12");
        row("emptied", "BOWTYPE", "", "null");
        row("blanks only", "BOWTYPE", "   ", "null");
        row("blank inside", "BOWTYPE", "1 2", "2");
        row("decimal comma", "BOWTYPE", "1,5", "2");
        row("decimal point", "BOWTYPE", "1.5", "2");
        row("sign", "BOWTYPE", "+7", "7");
        row("hexadecimal", "BOWTYPE", "0x10", "2");
        row("largest integer", "BOWTYPE", "2147483647", "2147483647");
        row("smallest integer", "BOWTYPE", "-2147483648", "-2147483648");
        row("beyond 32 bits", "BOWTYPE", "2147483648", "2");
        row("beyond 64 bits", "BOWTYPE", "99999999999999999999", "2");
        row("date as shown", "STARTDATE", "01-07-2026", "2026-07-01");
        row("date, short day and month", "STARTDATE", "2-7-2026", "2026-07-02");
        row("date as yyyy-mm-dd", "STARTDATE", "2026-07-03", "2026-07-03");
        row("no such day", "STARTDATE", "31-02-2026", "2026-06-13");
        row("two-digit year", "STARTDATE", "01-07-26", "2026-06-13");
        row("not a date", "STARTDATE", "next Friday", "2026-06-13");
        row("date emptied", "STARTDATE", " ", "null");
    }
    void textInNumberAndDateCells()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ArcherGrid g(1);
        db::UpdateSql header;
        header.modifySql = QStringList{"update COMPETITION set STARTDATE = :STARTDATE"};
        db::Query competition;
        competition.setDatabase(&g.database);
        competition.setUpdateObject(&header);
        competition.setSql({"select STARTDATE from COMPETITION"});
        competition.open();
        competition.edit();
        competition.fieldByName("STARTDATE").setValue(QDateTime(QDate(2026, 6, 13), QTime(0, 0), Qt::UTC));
        competition.post();
        g.query.edit();
        g.query.fieldByName("BOWTYPE").setValue(2);
        g.query.post();
        const bool date = field == "STARTDATE";
        db::Query &ds = date ? competition : g.query;
        ui::DataGrid grid;
        grid.setColumns({{field, {}, 10}}); // a text editor, also for the date
        grid.setDataSet(&ds);
        MessageCapture boxes;
        const bool refused = !grid.model()->setData(grid.model()->index(0, 0), typed);
        QCOMPARE(refused, boxes.messages.size() == 1);
        QVERIFY(grid.postPending());
        const QVariant value = ds.fieldByName(field).value();
        QCOMPARE(value.isNull() ? QString("null")
                 : date         ? value.toDateTime().date().toString(Qt::ISODate)
                                : value.toString(),
                 stored);
        if (refused) {
            QCOMPARE(boxes.messages[0].kind, ui::MessageKind::Error);
            QCOMPARE(boxes.texts()[0],
                     QString("\"%1\" typed in %2 was not taken: %2 holds %3, or nothing when the cell is "
                             "emptied.")
                         .arg(typed, field,
                              date ? "a date written day-month-year, such as 13-06-2026"
                                   : "a whole number from -2147483648 to 2147483647"));
        }
    }

    // Text a number cell cannot hold, typed into its editor: Enter, Tab and a post leave the editor open on
    // the text to be mended; a click on another row closes it. One box each time, also when the box takes the
    // focus from the editor as a box on screen does; the row keeps its value until a number is typed.
    void refusedTextInTheCellEditor_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("editorStays");
        QTest::newRow("Enter") << "Enter" << true;
        QTest::newRow("Tab") << "Tab" << true;
        QTest::newRow("post pending") << "post" << true;
        QTest::newRow("click on another row") << "click" << false;
    }
    void refusedTextInTheCellEditor()
    {
        QFETCH(QString, leave);
        QFETCH(bool, editorStays);
        ArcherGrid g(3);
        g.query.locate("NAME", "Archer 1");
        g.query.edit();
        g.query.fieldByName("BOWTYPE").setValue(2);
        g.query.post();
        g.grid.setKeepRefusedRow(true);
        g.grid.setColumns({{"NAME", "Name", 30}, {"BOWTYPE", "Bow", 10}, {"USERDEF1", "", 30}});
        MessageCapture boxes;
        // A box on screen is a window of its own: it takes the focus while it is up, and gives it back.
        QWidget box;
        box.setFocusPolicy(Qt::StrongFocus);
        boxes.whileShown = [&](const ui::Message &) {
            box.show();
            box.activateWindow();
            box.setFocus();
            QCoreApplication::processEvents();
            box.hide();
            g.grid.activateWindow();
            QCoreApplication::processEvents();
        };
        const QPointer<QLineEdit> editor = g.openEditor<QLineEdit>(1, 1);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "1O"); // the letter O
        if (leave == "Enter")
            QTest::keyClick(editor, Qt::Key_Return);
        else if (leave == "Tab")
            QTest::keyClick(editor, Qt::Key_Tab);
        else if (leave == "post")
            QVERIFY(!g.grid.postPending());
        else
            QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {},
                              g.grid.visualRect(g.cell(2, 0)).center());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(boxes.texts(),
                 QStringList{"\"1O\" typed in Bow was not taken: Bow holds a whole number from "
                             "-2147483648 to 2147483647, or nothing when the cell is emptied."});
        QCOMPARE(g.query.rowValue(1, g.query.fieldIndex("BOWTYPE")).toInt(), 2);
        QCOMPARE(g.query.state(), db::DataSetState::Browse);
        if (!editorStays) {
            QVERIFY(!g.grid.viewport()->findChild<QLineEdit *>());
            QCOMPARE(g.grid.currentIndex(), g.cell(2, 0));
            return;
        }
        QVERIFY(editor);
        QCOMPARE(g.grid.viewport()->findChild<QLineEdit *>(), editor.data());
        QCOMPARE(QApplication::focusWidget(), editor.data());
        QCOMPARE(editor->text(), QString("1O"));
        QCOMPARE(editor->selectedText(), QString("1O")); // typing mends it
        QTest::keyClicks(editor, "10");
        ui::enterInEditor(editor);
        QVERIFY(g.grid.postPending());
        QCOMPARE(boxes.messages.size(), 1);
        QCOMPARE(g.query.rowValue(1, g.query.fieldIndex("BOWTYPE")).toInt(), 10);
    }

    void refusedPostCancelsTheRowAndSaysWhy_data()
    {
        QTest::addColumn<bool>("newRow");
        QTest::newRow("changed row") << false;
        QTest::newRow("new row") << true;
    }
    void refusedPostCancelsTheRowAndSaysWhy()
    {
        QFETCH(bool, newRow);
        ArcherGrid g(2);
        MessageCapture boxes;
        const int row = newRow ? 2 : 0;
        if (newRow) {
            g.grid.setCurrentIndex(g.cell(1, 0));
            QTest::keyClick(&g.grid, Qt::Key_Down);
        }
        g.grid.model()->setData(g.cell(row, 0), QString::fromUtf8("Wałęsa")); // Latin-1 cannot hold it
        g.grid.setCurrentIndex(g.cell(1, 0));
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY(boxes.texts().first().contains("NAME"));
        QCOMPARE(g.query.state(), db::DataSetState::Browse);
        QCOMPARE(g.grid.model()->rowCount(), 2);
        QCOMPARE(g.shown(0, 0), QString("Archer 0"));
        QCOMPARE(g.grid.currentIndex().row(), 1); // the move the user asked for
        // Nothing is retried afterwards.
        QVERIFY(g.query.locate("NAME", "Archer 0"));
        QVERIFY(g.grid.postPending());
        QCOMPARE(boxes.messages.size(), 1);
    }

    // Keeping refused rows: the row stays in edit as typed and the grid on it; a row left for good is dropped
    // with the error saying so.
    void refusedRowKeptUntilLeftForGood()
    {
        ArcherGrid g(2);
        g.grid.setKeepRefusedRow(true);
        MessageCapture boxes;
        g.grid.model()->setData(g.cell(0, 0), QString::fromUtf8("Wałęsa"));
        g.grid.setCurrentIndex(g.cell(1, 0));
        QCOMPARE(boxes.messages.size(), 1);
        QCOMPARE(g.query.state(), db::DataSetState::Edit);
        QCOMPARE(g.grid.currentIndex().row(), 0);
        QCOMPARE(g.shown(0, 0), QString::fromUtf8("Wałęsa"));
        QVERIFY(!g.grid.postPending());
        QCOMPARE(g.query.state(), db::DataSetState::Edit);
        QVERIFY(!g.grid.postOrDropPending());
        QCOMPARE(boxes.messages.size(), 3);
        QVERIFY(boxes.texts().last().endsWith("The row was not stored."));
        QCOMPARE(g.query.state(), db::DataSetState::Browse);
        QCOMPARE(g.shown(0, 0), QString("Archer 0"));
    }

    void deletingAsksFirst()
    {
        ArcherGrid g(2);
        MessageCapture boxes;
        g.grid.setCurrentIndex(g.cell(0, 0));
        QTest::keyClick(&g.grid, Qt::Key_Delete, Qt::ControlModifier); // answered No
        QCOMPARE(boxes.texts(), QStringList{"Delete record?"});
        QCOMPARE(g.grid.model()->rowCount(), 2);
        boxes.answer(ui::Answer::Yes);
        QTest::keyClick(&g.grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(g.grid.model()->rowCount(), 1);
        QCOMPARE(g.shown(0, 0), QString("Archer 1"));
        QCOMPARE(g.storedCount(), 1);
    }

    void readOnlyGridChangesNothing()
    {
        ArcherGrid g(1);
        g.grid.setReadOnly(true);
        QVERIFY(!(g.grid.model()->flags(g.cell(0, 0)) & Qt::ItemIsEditable));
        QTest::keyClick(&g.grid, Qt::Key_Insert);
        QTest::keyClick(&g.grid, Qt::Key_Down);
        QCOMPARE(g.query.state(), db::DataSetState::Browse);
        QCOMPARE(g.grid.model()->rowCount(), 1);
    }

    void selectedRowsAsBookmarksInTheirOrder()
    {
        ArcherGrid g(4);
        g.grid.setMultiSelect(true);
        QVERIFY(g.grid.selectedBookmarks().isEmpty());
        auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, modifiers,
                              g.grid.visualRect(g.cell(row, 0)).center());
        };
        click(3, {});
        click(1, Qt::ControlModifier);
        QCOMPARE(g.grid.selectedBookmarks(),
                 (QList<db::DataSet::Bookmark>{g.query.bookmarkOf(3), g.query.bookmarkOf(1)}));
        click(2, {}); // a plain click selects that row alone
        QCOMPARE(g.grid.selectedBookmarks(), QList<db::DataSet::Bookmark>{g.query.bookmarkOf(2)});
        click(0, Qt::ShiftModifier);
        QCOMPARE(g.grid.selectedBookmarks().size(), 3);
    }

    // A big table: opening shows the first rows only; the others come as the grid is scrolled to its end and
    // with the actions that reach them, and stand and edit there as any other.
    void rowsComeAsTheGridReachesThem()
    {
        ArcherGrid g;
        g.fill(3000);
        const int opened = g.grid.model()->rowCount();
        QVERIFY(opened > 20 && opened < 700);
        QCOMPARE(g.query.fetchedViewRowCount(), opened);

        QVERIFY(g.query.locate("ARCHERID", 700));
        QCOMPARE(g.grid.currentIndex().row(), 699);
        QCOMPARE(g.grid.model()->headerData(699, Qt::Vertical).toString(), QString("\u25B6"));

        const QList<int> maxima = g.scrollToTheEnd();
        QVERIFY(maxima.size() > 2); // the scroll bar grew as rows came
        QCOMPARE(g.grid.model()->rowCount(), 3000);
        QCOMPARE(g.shown(2999, 0), QString("Archer 3000"));
        QVERIFY(!g.grid.model()->canFetchMore({}));

        g.grid.model()->setData(g.cell(2000, 0), "Edited");
        QVERIFY(g.grid.postPending());
        QCOMPARE(g.grid.currentIndex().row(), 2000);
        QCOMPARE(g.query.fieldByName("NAME").asString(), QString("Edited"));
    }

    // A new row and a deletion fetch the rest first: the grid then counts every row, and the rows stand
    // where they should.
    void newAndDeletedRowsWhileRowsRemain()
    {
        ArcherGrid g;
        g.fill(1000);
        QVERIFY(g.grid.model()->rowCount() < 1000);
        g.grid.setCurrentIndex(g.cell(5, 0));
        QTest::keyClick(&g.grid, Qt::Key_Insert);
        QCOMPARE(g.grid.model()->rowCount(), 1001);
        QCOMPARE(g.grid.currentIndex().row(), 5);
        QCOMPARE(g.grid.model()->headerData(5, Qt::Vertical).toString(), QString("*"));
        QCOMPARE(g.shown(6, 0), QString("Archer 6"));
        QTest::keyClick(&g.grid, Qt::Key_Escape);
        QCOMPARE(g.grid.model()->rowCount(), 1000);

        g.transaction.commit();
        g.query.open();
        QVERIFY(g.grid.model()->rowCount() < 1000);
        MessageCapture boxes;
        boxes.answer(ui::Answer::Yes);
        g.grid.setCurrentIndex(g.cell(5, 0));
        QTest::keyClick(&g.grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(g.grid.model()->rowCount(), 999);
        QCOMPARE(g.shown(5, 0), QString("Archer 7"));
        QCOMPARE(g.shown(998, 0), QString("Archer 1000"));
    }

    // Cut while rows remain: painting, reading and scrolling what was fetched reach no server and raise
    // nothing; scrolling to the end says the connection was lost, once and after the event, and Ctrl+End then
    // reads every row again on a new connection.
    void lostConnectionReachesNoPaint()
    {
        ArcherGrid g;
        g.fill(20000);
        const int shown = g.grid.model()->rowCount();
        QVERIFY(shown < 20000);
        MessageCapture boxes;
        cutConnection(g.database);
        for (int row : {shown / 2, 0, shown - 2}) {
            g.grid.scrollTo(g.cell(row, 0));
            QVERIFY(!g.grid.grab().isNull());
            QCOMPARE(g.shown(row, 0), QStringLiteral("Archer %1").arg(row + 1));
        }
        QCOMPARE(g.shown(shown, 0), QString());
        QCoreApplication::processEvents();
        QCOMPARE(g.grid.model()->rowCount(), shown);
        QCOMPARE(g.query.fetchedViewRowCount(), shown);
        QVERIFY(g.database.connected()); // nothing met the cut
        QVERIFY(boxes.messages.isEmpty());

        // The client may still hold rows the server sent ahead; the loss shows where they end.
        g.scrollToTheEnd(&boxes);
        QVERIFY(!g.grid.grab().isNull());
        QCOMPARE(g.boxesInScroll, 0);
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY(boxes.texts().first().contains("was lost"));
        QVERIFY(g.grid.model()->rowCount() < 20000);

        QTest::keyClick(&g.grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(boxes.messages.size(), 1);
        QCOMPARE(g.grid.model()->rowCount(), 20000);
        QCOMPARE(g.grid.currentIndex().row(), 19999);
        QCOMPARE(g.query.fieldByName("NAME").asString(), QString("Archer 20000"));
    }

    // A row the server cannot give: the rows before it are shown, the error once, after the call.
    void failedFetchShownOnce()
    {
        ArcherGrid g;
        g.fill(1000);
        db::Query failing;
        failing.setDatabase(&g.database);
        failing.setSql({"select NAME, 1 / (ARCHERID - 600) as D from ARCHER", "ORDER BY ARCHERID"});
        failing.open();
        ui::DataGrid grid;
        grid.setColumns({{"NAME"}});
        grid.setDataSet(&failing);
        grid.show();
        MessageCapture boxes;
        for (int call = 0; call < 10 && grid.model()->canFetchMore({}); ++call)
            grid.model()->fetchMore({});
        QVERIFY(boxes.messages.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY(!grid.model()->canFetchMore({}));
        const int shown = grid.model()->rowCount();
        QVERIFY(shown > 256 && shown < 600);
        QCOMPARE(grid.model()->index(shown - 1, 0).data().toString(), QStringLiteral("Archer %1").arg(shown));
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(boxes.messages.size(), 1);
    }

    void followsTheDataSetOnceControlsAreBackOn()
    {
        ArcherGrid g(1);
        g.query.disableControls();
        for (const char *name : {"X", "Y"}) {
            g.query.append();
            g.query.fieldByName("NAME").setAsString(name);
            g.query.post();
        }
        QCOMPARE(g.grid.model()->rowCount(), 1); // not told yet
        g.query.enableControls();
        QCOMPARE(g.grid.model()->rowCount(), 3);
        QCOMPARE(g.shown(2, 0), QString("Y"));
        QCOMPARE(g.grid.currentIndex().row(), 2);
        g.transaction.commit(); // closes the dataset: the grid empties
        QCOMPARE(g.grid.model()->rowCount(), 0);
    }
};

TALLYX_TEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
