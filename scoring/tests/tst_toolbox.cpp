/*
 * Tests the toolbox window's archer export and its table bar. Each export test opens a competition
 * from SQL statements, builds a fresh toolbox and replaces the file dialog with a PickFile that
 * picks a given path or cancels. It then triggers the export action and reads the written file
 * back as raw bytes. The tests cover field quoting, the exact layout of the range lines, a
 * header-only file when no range is laid out, a cancel that leaves the archer sort alone, and a
 * failed write that shows one error and leaves no file.
 */
#include "ArcherExport.h"
#include "FileDialogs.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "OpenCompetition.h"
#include "SideBar.h"
#include "SideBarItem.h"
#include "TestEnd.h"
#include "uToolBox.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// While it lives, file dialogs pick `fileName` (or are cancelled when it is empty).
class PickFile
{
public:
    explicit PickFile(const QString &fileName)
    {
        // The stored previous runner is put back by the destructor. Returning false stands for a
        // cancelled dialog, and true for a chosen file.
        m_previous = SetFileDialogRunner([this, fileName](QFileDialog &dialog) {
            ++shown;
            title = dialog.windowTitle();
            filters = dialog.nameFilters();
            if (fileName.isEmpty()) return false;
            dialog.selectFile(fileName);
            return true;
        });
    }
    ~PickFile() { SetFileDialogRunner(std::move(m_previous)); }
    int shown = 0;
    QString title;
    QStringList filters;

private:
    FileDialogRunner m_previous;
};

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives the text "missing" rather than empty bytes, so a
    // comparison with an expected header-only or empty result still fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// Gives country 1 a name with non-ASCII letters and one bow type, age class and shooting class,
// each numbered 1, so exported rows can show a description for each of them.
const QStringList ClassesAndCountry{
    "update COUNTRY set NAME = 'Danmark \u00c6\u00d8' where COUNTRYNUMBER = 1",
    "insert into BOWTYPES (TYPENO, DESCRIPTION) values (1, 'Recurve')",
    "insert into AGECLASS (AGECLASSNO, DESCRIPTION) values (1, 'Senior')",
    "insert into SHOOTINGCLASSES (SHOOTINGCLASSNO, DESCRIPTION) values (1, 'Outdoor')"};

} // namespace

class TestToolbox : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Each call builds its own toolbox, and the PickFile lives only around the trigger. The export
    // therefore runs inside trigger(), and exactly one dialog with the export title must appear.
    void runExport(const QString &fileName)
    {
        TfrmToolbox toolbox;
        PickFile pick(fileName);
        toolbox.acExport->trigger();
        QCOMPARE(pick.shown, 1);
        QCOMPARE(pick.title, "Export Archers to file");
    }

private slots:
    // Only a semicolon, a double quote, a line feed or a carriage return make a field quoted.
    // Inside the quotes each double quote is doubled, so the "Arrow" becomes "the ""Arrow""" with
    // quotes around it.
    void quoting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Hans Hansen"
                               << "Hans Hansen";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma and blank stay") << "a, b "
                                              << "a, b ";
        QTest::newRow("semicolon") << "Bo;Bo"
                                   << "\"Bo;Bo\"";
        QTest::newRow("quote") << "the \"Arrow\""
                               << "\"the \"\"Arrow\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
    }
    void quoting()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(ExportField(value), field);
    }

    // A range of 3 lanes and B with gaps: positions without an archer are short lines; archers off the range,
    // on a small letter or second on a shared lane are missing; special characters are quoted.
    void exportFileByteForByte()
    {
        // With letters A to B and 3 lanes there are six positions, 1A to 3B. SortArchers("NAME")
        // puts Cy before Di on the shared lane 3A, so Di is dropped. 9A is beyond lane 3, 2a has a
        // small letter, Gu has no lane and 01B is not 1B, so 1B stays a short line. Only archers 1
        // to 3 get the classes.
        OpenCompetition c(ClassesAndCountry +
                          QStringList{"update COMPETITION set RANGELASTLETTER = 'B', RANGENUMBERLANES = 3",
                                      archerRow(1, 1, "Ann \u00c5se", "1A", "U1", "U2"),
                                      archerRow(2, 1, "Bo;Bo", "2B", "say \"hi\"", ""),
                                      archerRow(3, 1, "Cy", "3A"), archerRow(4, 1, "Di", "3A"),
                                      archerRow(5, 1, "Ed", "9A"), archerRow(6, 1, "Fi", "2a"),
                                      archerRow(7, 1, "Gu", ""), archerRow(8, 7, "Hu", "01B"),
                                      "update ARCHER set BOWTYPE = 1, AGECLASSNO = 1, SHOOTINGCLASS = 1 "
                                      "where ARCHERID < 4"});
        dmTallyx->SortArchers("NAME");
        const QString fileName = dir.filePath("field.csv");
        MessageCapture messages;
        runExport(fileName);
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('|')));
        // Fields are joined by ';' with no blanks, and lines end in CR LF. Empty user fields still
        // produce their separators, as the trailing ';' on the Bo;Bo row and the ';;' on Cy's row
        // show.
        const QByteArray expected =
            "LaneNo; laneLetter; Lane; Name; Country; Shootingclass; Ageclass; Bowtype; Sex; UserDef1; "
            "UserDef2\r\n"
            "1;A;1A;Ann \xc5se;Danmark \xc6\xd8;Outdoor;Senior;Recurve;M;U1;U2\r\n"
            "1;B\r\n"
            "2;A\r\n"
            "2;B;2B;\"Bo;Bo\";Danmark \xc6\xd8;Outdoor;Senior;Recurve;M;\"say \"\"hi\"\"\";\r\n"
            "3;A;3A;Cy;Danmark \xc6\xd8;Outdoor;Senior;Recurve;M;;\r\n"
            "3;B\r\n";
        QCOMPARE(fileBytes(fileName), expected);
        // The archer query now selects every archer unordered, and the list is in lane order.
        QCOMPARE(dmTallyx->IBQryArcher.sql(), QStringList{"SELECT * FROM ARCHER"});
        // All eight archers stay in the list after the export, and Ed, on lane 9A, comes last in
        // lane order.
        QCOMPARE(dmTallyx->ArcherList->count(), 8);
        QCOMPARE(dmTallyx->ArcherList->last()->Name, "Ed");
    }

    // Each row spoils the range in one way: no values, an empty last letter, a letter below A, or
    // zero lanes. The archer on 1A must then not appear.
    void noRangeGivesHeaderAlone_data()
    {
        QTest::addColumn<QString>("range");
        QTest::newRow("never laid out")
            << "update COMPETITION set RANGELASTLETTER = null, RANGENUMBERLANES = null";
        QTest::newRow("empty letter") << "update COMPETITION set RANGELASTLETTER = '', RANGENUMBERLANES = 3";
        QTest::newRow("below A") << "update COMPETITION set RANGELASTLETTER = '1', RANGENUMBERLANES = 3";
        QTest::newRow("no lanes") << "update COMPETITION set RANGELASTLETTER = 'B', RANGENUMBERLANES = 0";
    }
    void noRangeGivesHeaderAlone()
    {
        QFETCH(QString, range);
        OpenCompetition c({range, archerRow(1, 1, "Ann", "1A")});
        const QString fileName = dir.filePath("header.csv");
        runExport(fileName);
        QCOMPARE(fileBytes(fileName), ExportHeader.toLatin1() + "\r\n");
    }

    void cancelledExportChangesNothing()
    {
        OpenCompetition c({archerRow(1, 1, "Ann", "1A"), archerRow(2, 1, "Bo", "")});
        dmTallyx->SortArchers("NAME DESC");
        // An empty name makes PickFile cancel. The NAME DESC ordering and the list sorted by it
        // must survive, so nothing is reordered unless a file is chosen.
        runExport(QString());
        QCOMPARE(dmTallyx->IBQryArcher.sql().value(1), "ORDER BY NAME DESC");
        QCOMPARE(dmTallyx->ArcherList->first()->Name, "Bo");
    }

    // A file that cannot be written is reported with its name and the reason, and nothing is left behind.
    void failedWriteIsShown()
    {
        OpenCompetition c({"update COMPETITION set RANGELASTLETTER = 'A', RANGENUMBERLANES = 1"});
        MessageCapture messages;
        const QString fileName = dir.filePath("missing-folder/field.csv");
        runExport(fileName);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].kind, ui::MessageKind::Error);
        // The dialog may give the folder with its links resolved.
        QVERIFY2(QRegularExpression(QStringLiteral("^The file \".*/missing-folder/field.csv\" could not be "
                                                   "written: No such file or directory$"))
                     .match(messages.texts()[0])
                     .hasMatch(),
                 qPrintable(messages.texts()[0]));
        QVERIFY(!QFile::exists(fileName));
    }

    void tableBarListsTheTables()
    {
        // An empty statement list is enough here: the bar lists eleven tables in alphabetical
        // order, each with image index 14.
        OpenCompetition c({});
        TfrmToolbox toolbox;
        toolbox.FillTableBar();
        QStringList captions;
        for (const ui::SideBarItem *item : toolbox.xpbToolsDatabase->items()) {
            captions << item->caption();
            QCOMPARE(item->imageIndex(), 14);
        }
        QCOMPARE(captions, QStringList({"AGECLASS", "ARCHER", "BASEAGECLASS", "BASEBOWTYPES",
                                        "BASESHOOTINGCLASSES", "BOWTYPES", "COMPETITION", "COUNTRY", "POINTS",
                                        "RESULTLISTS", "SHOOTINGCLASSES"}));
        QCOMPARE(toolbox.windowTitle(), "Tallyx Pro Tools");
        QCOMPARE(toolbox.xpbToolsArchers->items().value(0)->caption(), "Export to Excel");
    }
};

TALLYX_TEST_MAIN(TestToolbox)
#include "tst_toolbox.moc"
