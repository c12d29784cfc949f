/*
 * Prints the labels report for a seeded competition into PDF files and reads the files back with
 * the pdftotext and pdfinfo tools to check page count, layout and text. PrintTo replaces the
 * printer dialog with a function that either cancels or points the printer at a PDF file, and puts
 * the previous function back when it goes out of scope, so tests scope it around the PrintLabels
 * calls it should answer. Tests that change the report's copy count or print range set them back
 * so later tests in the same run start from one copy and all pages. LabelPosition and LabelPages
 * are also checked directly for a grid of 8 rows by 3 columns, 24 labels to a page.
 */
#include "MessageCapture.h"
#include "OpenCompetition.h"
#include "TestEnd.h"
#include "uLabels.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 25 archers on lanes 1A to 25A; the last has no bow type, archer 3 a country without a row.
QStringList twentyFiveArchers()
{
    // The lookup tables get one row each, number 1, which the update below gives to every archer.
    QStringList seed{"insert into BOWTYPES (TYPENO, DESCRIPTION) values (1, 'Recurve')",
                     "insert into AGECLASS (AGECLASSNO, DESCRIPTION) values (1, 'Senior')",
                     "insert into SHOOTINGCLASSES (SHOOTINGCLASSNO, DESCRIPTION) values (1, 'Outdoor')"};
    // Archer 3 alone gets country 7; every other archer gets country 1. The lane text is the id
    // followed by A.
    for (int id = 1; id <= 25; ++id)
        seed << archerRow(id, id == 3 ? 7 : 1, QStringLiteral("Archer %1").arg(id),
                          QStringLiteral("%1A").arg(id));
    // LANENO is set from ARCHERID, so lanes run 1 to 25 in id order. Archer 25 is then moved to
    // bow type 0, which has no row among the seeded bow types, so its label shows an empty Bow
    // Type.
    seed << "update ARCHER set LANENO = ARCHERID, LANELETTER = 'A', BOWTYPE = 1, AGECLASSNO = 1, "
            "SHOOTINGCLASS = 1"
         << "update ARCHER set BOWTYPE = 0 where ARCHERID = 25";
    return seed;
}

// The text of one page of a PDF, laid out as printed.
QString pageText(const QString &pdf, int page)
{
    QProcess tool;
    // The -f and -l options limit the text to the one page, and "-" sends it to standard output.
    tool.start("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    // On failure the error text is returned in place of the page, so a content check fails and
    // shows why.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + tool.readAllStandardError();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Returns -1 when pdfinfo fails or prints no Pages line, so any comparison with a real count
// fails.
int pageCount(const QString &pdf)
{
    QProcess tool;
    tool.start("pdfinfo", {pdf});
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return -1;
    const QString info = QString::fromUtf8(tool.readAllStandardOutput());
    const QRegularExpressionMatch match = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// While it lives, the printer dialog confirms with a PDF file (or is cancelled) and notes what it offered.
class PrintTo
{
public:
    explicit PrintTo(const QString &pdf)
    {
        // The lambda captures pdf by value, so the runner does not depend on the caller's string.
        m_previous = SetPrintDialogRunner([this, pdf](QPrinter &printer) {
            // The copy count is recorded before cancelling, so a cancelled dialog still shows what
            // it offered.
            offeredCopies << printer.copyCount();
            // An empty file name stands for the user cancelling the dialog.
            if (pdf.isEmpty()) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }
    // Restoring the runner here keeps a replaced dialog from reaching later tests.
    ~PrintTo() { SetPrintDialogRunner(std::move(m_previous)); }
    QList<int> offeredCopies;

private:
    PrintDialogRunner m_previous;
};

} // namespace

class TestLabels : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void positions()
    {
        // Labels fill a column of 8 rows before the next column: index 8 is column 1, row 0; index
        // 23 is column 2, the last of three.
        QCOMPARE(LabelPosition(0).column, 0);
        QCOMPARE(LabelPosition(7).row, 7);
        QCOMPARE(LabelPosition(8).column, 1);
        QCOMPARE(LabelPosition(8).row, 0);
        QCOMPARE(LabelPosition(23).column, 2);
        // Index 24 is the first label of the second page, back in column 0.
        QCOMPARE(LabelPosition(24).page, 1);
        QCOMPARE(LabelPosition(24).column, 0);
        // Zero labels still give one page; 24 fit on one, 25 need two.
        QCOMPARE(LabelPages(0), 1);
        QCOMPARE(LabelPages(24), 1);
        QCOMPARE(LabelPages(25), 2);
    }

    // 24 labels on the first page, down the columns from the left; the 25th alone on the second.
    void twentyFiveLabelsOnTwoPages()
    {
        OpenCompetition c(twentyFiveArchers());
        // Sorting by lane makes label order match archer ids, which the column checks below rely
        // on.
        dmTallyx->SortArchers("LANENO, LANELETTER");
        const QString pdf = dir.filePath("labels.pdf");
        PrintTo print(pdf);
        MessageCapture messages;
        PrintLabels(false);
        // No message may be shown while printing.
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(pageCount(pdf), 2);
        const QString first = pageText(pdf, 1);
        QCOMPARE(first.count("Lane:"), 24);
        QCOMPARE(first.count("Shooting Class:"), 24);
        // Dropping empty lines makes the first entry the top row of labels: lanes 1A, 9A and 17A,
        // one from each column.
        const QStringList lines = first.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(QRegularExpression("Lane: 1A\\s+Lane: 9A\\s+Lane: 17A").match(lines.value(0)).hasMatch(),
                 qPrintable(lines.value(0)));
        // The eighth row holds archers 8, 16 and 24, the last label of each column.
        QVERIFY2(first.contains(
                     QRegularExpression("Name:\\s+Archer 8\\s+Name:\\s+Archer 16\\s+Name:\\s+Archer 24")),
                 qPrintable(first));
        QVERIFY(first.contains(QRegularExpression("Bow Type:\\s+Recurve")));
        QVERIFY(first.contains(QRegularExpression("Age Class:\\s+Senior")));
        // Archer 3's country has no row: nothing after "Country: ".
        QCOMPARE(first.count(QRegularExpression("Country:\\s+Denmark")), 23);
        const QString second = pageText(pdf, 2);
        QCOMPARE(second.count("Lane:"), 1);
        QVERIFY(second.contains("Lane: 25A"));
        // Archer 25, on page two, has only white space up to the end of the Bow Type line.
        QVERIFY(second.contains(QRegularExpression("Bow Type:\\s*\\n")));
    }

    void cancelPrintsNothingAndSettingsStay()
    {
        OpenCompetition c(twentyFiveArchers());
        const QString pdf = dir.filePath("again.pdf");
        {
            // An empty file name makes the printer dialog cancel.
            PrintTo cancel{QString()};
            PrintLabels(false);
            // The dialog was shown exactly once before cancelling.
            QCOMPARE(cancel.offeredCopies.size(), 1);
        }
        QVERIFY(!QFile::exists(pdf));
        // Two copies are chosen on the report itself; the next printer dialog must offer them.
        frmqrLabels->qrLabels->setCopyCount(2);
        PrintTo print(pdf);
        PrintLabels(false);
        // The copies chosen before are offered again; a PDF holds them as repeated pages.
        QCOMPARE(print.offeredCopies, QList<int>{2});
        // Two pages printed twice give four PDF pages.
        QCOMPARE(pageCount(pdf), 4);
        // Set back so later tests print one copy.
        frmqrLabels->qrLabels->setCopyCount(1);
    }

    void pageRangeChosen()
    {
        OpenCompetition c(twentyFiveArchers());
        dmTallyx->SortArchers("LANENO, LANELETTER");
        const QString pdf = dir.filePath("second.pdf");
        // Only page 2 is chosen, which holds the 25th label alone.
        frmqrLabels->qrLabels->setPrintRange(QPrinter::PageRange);
        frmqrLabels->qrLabels->setFromTo(2, 2);
        PrintTo print(pdf);
        PrintLabels(false);
        // Reset before the checks, so a failing check cannot leave the range set for later tests.
        frmqrLabels->qrLabels->setPrintRange(QPrinter::AllPages);
        QCOMPARE(pageCount(pdf), 1);
        QVERIFY(pageText(pdf, 1).contains("Lane: 25A"));
    }

    void emptyQueryGivesOneEmptyPage()
    {
        // No seed rows: the query returns no archers.
        OpenCompetition c({});
        const QString pdf = dir.filePath("empty.pdf");
        PrintTo print(pdf);
        PrintLabels(false);
        // LabelPages(0) is 1, so an empty report still gives one page, with no labels on it.
        QCOMPARE(pageCount(pdf), 1);
        QVERIFY(!pageText(pdf, 1).contains("Lane:"));
    }

    void previewPaintsTheLabels()
    {
        OpenCompetition c(twentyFiveArchers());
        const QString pdf = dir.filePath("preview.pdf");
        PrintTo print(pdf);
        int shown = 0;
        // The preview is replaced by a function that counts its calls and paints straight onto the
        // printer that PrintTo pointed at the PDF file.
        const PreviewRunner previous =
            SetPreviewRunner([&](QPrinter &printer, const std::function<void(QPrinter *)> &paint) {
                ++shown;
                paint(&printer);
            });
        // True asks for the preview path of PrintLabels.
        PrintLabels(true);
        // Restored before the checks, so a failing check leaves the preview as it was.
        SetPreviewRunner(previous);
        QCOMPARE(shown, 1);
        QCOMPARE(pageCount(pdf), 2);
    }

    // A printout that cannot be written says where and why.
    void failedPrintoutNamesFileAndReason()
    {
        OpenCompetition c(twentyFiveArchers());
        // The folder does not exist, so the PDF file cannot be created.
        const QString pdf = dir.filePath("no-such-folder/labels.pdf");
        PrintTo print(pdf);
        try {
            PrintLabels(false);
            QFAIL("no error");
        } catch (const Exception &error) {
            // The message starts with the file's full path in quotes, followed by the operating
            // system's reason.
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("The labels could not be printed on the file \"%1\": ").arg(pdf)),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains("No such file or directory"), qPrintable(error.message()));
        }
    }
};

TALLYX_TEST_MAIN(TestLabels)
#include "tst_labels.moc"
