#pragma once
// The archer labels for the scorecards: one label per row of the data module's archer query, in its order,
// three across an A4 sheet. PrintLabels asks for the printer settings, then prints or previews; the settings
// chosen stay for the next printout of the run.

#include "LabelsReport.h"

#include <QObject>

#include <functional>
#include <memory>

class QPrinter;

class TfrmqrLabels : public QObject
{
    Q_OBJECT
public:
    explicit TfrmqrLabels(QObject *parent = nullptr);
    ~TfrmqrLabels() override;

    // The report's printer and its settings: 1 copy, no duplex, all pages, first paper bin at start.
    std::unique_ptr<QPrinter> qrLabels;

    // The texts of the archer query's current row; each look-up moves its query to the row it finds and
    // gives the empty text when none has the number. Errors are not caught.
    QString qrLblCountryPrint();
    QString qrLblBowTypePrint();
    QString qrLblShootingClassPrint();
    QString qrlblAgeClassPrint();

    // Every row of the archer query, from its first.
    QList<ArcherLabel> ReadLabels();
    // Produces the report on `printer`.
    void Print(QPrinter &printer);
};

// The labels form from the first printout to the end of the run; null before.
extern TfrmqrLabels *frmqrLabels;

// Shows the printer dialog; cancelled: nothing happens. Then previews (true) or prints the labels. A printout
// that fails is reported with the printer's or file's name and the reason.
void PrintLabels(bool preview);

// The printer dialog, run through a replaceable runner so tests can choose without a dialog on screen: true
// when the user confirmed (the printer then holds the choices).
using PrintDialogRunner = std::function<bool(QPrinter &printer)>;
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);
// The preview window: shows pages that `paint` produces on the printer it is given, until it is closed.
using PreviewRunner = std::function<void(QPrinter &printer, const std::function<void(QPrinter *)> &paint)>;
PreviewRunner SetPreviewRunner(PreviewRunner runner);
