/*
 * Prints the scorecard labels. PrintLabels makes the labels form once, parented to the
 * application, and runs the printer dialog on the form's printer. It then either paints straight
 * onto that printer or opens a preview that calls Print on every repaint. Each Print reads the
 * labels afresh from the archer query, resolving each row's country, bow type, shooting class and
 * age class by locating its number in the matching look-up query.
 */
#include "uLabels.h"

#include "ErrorHandling.h"
#include "uTallyxData.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

TfrmqrLabels *frmqrLabels = nullptr;

namespace {

// Function-local statics that stay empty until a Set function stores a runner; while a runner is
// empty, the real Qt dialog is used.
PrintDialogRunner &printDialogRunner()
{
    static PrintDialogRunner runner;
    return runner;
}

PreviewRunner &previewRunner()
{
    static PreviewRunner runner;
    return runner;
}

bool runPrintDialog(QPrinter &printer)
{
    if (printDialogRunner()) return printDialogRunner()(printer);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    // A page range can be entered, bounded to pages 1 through 9999.
    dialog.setMinMax(1, 9999);
    return dialog.exec() == QDialog::Accepted;
}

void runPreview(QPrinter &printer, const std::function<void(QPrinter *)> &paint)
{
    if (previewRunner()) {
        previewRunner()(printer, paint);
        return;
    }
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    preview.setWindowTitle(QStringLiteral("Labels for scorecards"));
    // A failure shows in the usual error box; the preview stays open with what it has.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter *target) { ui::runGuarded([&] { paint(target); }); });
    preview.exec();
}

// Takes the integer in `archerColumn` of the archer query's current row and moves `query` to the
// row whose `numberColumn` equals it. Example: an archer with COUNTRYNUMBER 7 yields the NAME of
// country 7; when no row has the number, the result is an empty string.
QString lookUp(db::Query &query, const QString &numberColumn, const QString &textColumn,
               const QString &archerColumn)
{
    const qint32 number = dmTallyx->IBQryArcher.fieldByName(archerColumn).asInteger();
    if (!query.locate(numberColumn, number)) return {};
    return query.fieldByName(textColumn).asString();
}

} // namespace

TfrmqrLabels::TfrmqrLabels(QObject *parent)
    : QObject(parent), qrLabels(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmqrLabels"));
    SetUpLabelPrinter(*qrLabels);
    qrLabels->setCopyCount(1);
    qrLabels->setDuplex(QPrinter::DuplexNone);
    qrLabels->setPrintRange(QPrinter::AllPages);
    qrLabels->setPaperSource(QPrinter::OnlyOne);
    qrLabels->setDocName(QStringLiteral("Labels for scorecards"));
}

TfrmqrLabels::~TfrmqrLabels() = default;

QString TfrmqrLabels::qrLblCountryPrint()
{
    return lookUp(dmTallyx->IBQryCountry, QStringLiteral("COUNTRYNUMBER"), QStringLiteral("NAME"),
                  QStringLiteral("COUNTRYNUMBER"));
}

QString TfrmqrLabels::qrLblBowTypePrint()
{
    return lookUp(dmTallyx->IBQryBowType, QStringLiteral("TYPENO"), QStringLiteral("DESCRIPTION"),
                  QStringLiteral("BOWTYPE"));
}

QString TfrmqrLabels::qrLblShootingClassPrint()
{
    return lookUp(dmTallyx->IBQryShootingClass, QStringLiteral("SHOOTINGCLASSNO"),
                  QStringLiteral("DESCRIPTION"), QStringLiteral("SHOOTINGCLASS"));
}

QString TfrmqrLabels::qrlblAgeClassPrint()
{
    return lookUp(dmTallyx->IBQryAgeClass, QStringLiteral("AGECLASSNO"), QStringLiteral("DESCRIPTION"),
                  QStringLiteral("AGECLASSNO"));
}

QList<ArcherLabel> TfrmqrLabels::ReadLabels()
{
    QList<ArcherLabel> labels;
    db::Query &archers = dmTallyx->IBQryArcher;
    if (!archers.active()) return labels;
    // Leaves the archer cursor at eof, and each row also moves the four look-up queries.
    for (archers.first(); !archers.eof(); archers.next()) {
        ArcherLabel label;
        label.lane = archers.fieldByName(QStringLiteral("LANE")).asString();
        label.name = archers.fieldByName(QStringLiteral("NAME")).asString();
        label.country = qrLblCountryPrint();
        label.bowType = qrLblBowTypePrint();
        label.shootingClass = qrLblShootingClassPrint();
        label.ageClass = qrlblAgeClassPrint();
        labels.append(label);
    }
    return labels;
}

void TfrmqrLabels::Print(QPrinter &printer)
{
    PaintLabels(printer, ReadLabels());
}

void PrintLabels(bool preview)
{
    // The application owns the form, so it lives until the run ends.
    if (!frmqrLabels) frmqrLabels = new TfrmqrLabels(QCoreApplication::instance());
    QPrinter &printer = *frmqrLabels->qrLabels;
    if (!runPrintDialog(printer)) return;
    if (preview)
        runPreview(printer, [](QPrinter *target) { frmqrLabels->Print(*target); });
    else
        frmqrLabels->Print(printer);
}

PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner)
{
    // Returns the runner it replaces, so a test can put the previous one back when it is done.
    return std::exchange(printDialogRunner(), std::move(runner));
}

PreviewRunner SetPreviewRunner(PreviewRunner runner)
{
    return std::exchange(previewRunner(), std::move(runner));
}
