/*
 * Prints archer labels in a fixed grid onto a QPrinter. PaintLabels works out the pages to print
 * from the printer's range and copy settings. It places each label through LabelPosition, in
 * millimetres scaled to the printer's resolution. paintLabel then draws the captions and the
 * archer's values from one static table of elements. A printer that will not open, or that reports
 * an error at the end, raises an Exception whose text comes from PrinterDescription and reasonFor.
 */
#include "LabelsReport.h"

#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace {

// Lengths in millimetres, turned into device pixels by pixelsPerMm; ElementHeight is the band each
// text line gets.
constexpr double LeftMargin = 10.0;
constexpr double TopMargin = 3.0;
constexpr double ColumnWidth = 66.7;
constexpr double LabelHeight = 36.0;
constexpr double ElementHeight = 4.5;

QFont arial(int points, bool bold = false, bool underline = false)
{
    QFont font;
    // Liberation Sans is used where Arial is not installed.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSize(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

struct Element
{
    double left;
    double top;
    QFont font;
    // A member pointer into ArcherLabel, so one table serves every label.
    QString ArcherLabel::*value; // null: fixed text
    const char *text;
};

const QList<Element> &elements()
{
    static const QList<Element> list{
        {2.1, 2.9, arial(10, true), nullptr, "Lane: "},
        {14.8, 2.9, arial(10, false, true), &ArcherLabel::lane, nullptr},
        {2.1, 11.9, arial(8, true), nullptr, "Name: "},
        {14.8, 11.9, arial(8), &ArcherLabel::name, nullptr},
        {2.1, 17.2, arial(8, true), nullptr, "Country: "},
        {19.1, 16.9, arial(8), &ArcherLabel::country, nullptr},
        {2.1, 22.5, arial(8, true), nullptr, "Bow Type: "},
        {27.5, 22.5, arial(8), &ArcherLabel::bowType, nullptr},
        {2.1, 26.7, arial(8, true), nullptr, "Shooting Class:"},
        {27.5, 26.7, arial(8), &ArcherLabel::shootingClass, nullptr},
        {2.1, 31.0, arial(8, true), nullptr, "Age Class:"},
        {27.5, 31.0, arial(8), &ArcherLabel::ageClass, nullptr},
    };
    return list;
}

// Why a printer would not open: for a file, what the file system says about writing it.
QString reasonFor(const QPrinter &printer)
{
    const QString file = printer.outputFileName();
    if (file.isEmpty()) return QStringLiteral("the printer could not be opened");
    QFile probe(file);
    // Append keeps an existing file's contents while probing for the file system's error text.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) return probe.errorString();
    return QStringLiteral("the file could not be written");
}

[[noreturn]] void fail(const QPrinter &printer, const QString &reason)
{
    throw Exception(QStringLiteral("The labels could not be printed on %1: %2.")
                        .arg(PrinterDescription(printer), reason));
}

void paintLabel(QPainter &painter, const QRectF &label, double pixelsPerMm, const ArcherLabel &archer)
{
    painter.fillRect(label, Qt::white);
    // Clipping to the label keeps a long value from painting into the neighbouring label.
    painter.setClipRect(label);
    for (const Element &element : elements()) {
        painter.setFont(element.font);
        const QRectF box(label.left() + element.left * pixelsPerMm, label.top() + element.top * pixelsPerMm,
                         label.right() - (label.left() + element.left * pixelsPerMm),
                         ElementHeight * pixelsPerMm);
        const QString text = element.value ? archer.*element.value : QLatin1String(element.text);
        // One line, cut at the label's edge: the band never grows.
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter.setClipping(false);
}

} // namespace

// Labels fill a column before the next. Example: index 30 gives page 1 and position 6 on it, so
// column 0, row 6; index 10 gives page 0, column 1, row 2.
LabelPlace LabelPosition(int index)
{
    const int onPage = index % LabelsPerPage;
    return {index / LabelsPerPage, onPage / LabelsPerColumn, onPage % LabelsPerColumn};
}

int LabelPages(int labels)
{
    // Rounds up: 24 labels are one page, 25 are two.
    return labels == 0 ? 1 : (labels + LabelsPerPage - 1) / LabelsPerPage;
}

void SetUpLabelPrinter(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
}

QString PrinterDescription(const QPrinter &printer)
{
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("the file \"%1\"").arg(printer.outputFileName());
    return QStringLiteral("the printer \"%1\"").arg(printer.printerName());
}

void PaintLabels(QPrinter &printer, const QList<ArcherLabel> &labels)
{
    const int pages = LabelPages(int(labels.size()));
    // Out-of-range settings are pulled into 1..pages. With 3 pages, a from page of 5 prints only
    // page 3, and a to page below the from page prints that from page alone.
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int first = range ? std::min(printer.fromPage(), pages) : 1;
    const int last = range && printer.toPage() > 0 ? std::clamp(printer.toPage(), first, pages) : pages;
    // When the printer makes copies itself the document is painted once; otherwise it is repeated
    // copyCount times, at least once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);

    QPainter painter;
    if (!painter.begin(&printer)) fail(printer, reasonFor(printer));
    // resolution() is in dots per inch; at 300 dpi one millimetre is about 11.81 pixels, so a
    // column is about 788 pixels wide.
    const double pixelsPerMm = printer.resolution() / 25.4;
    bool firstPage = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = first; page <= last; ++page) {
            // A new page starts before every page but the first, across copies too, so the copies
            // follow one another in one document.
            if (!firstPage && !printer.newPage())
                fail(printer, QStringLiteral("a new page could not be started"));
            firstPage = false;
            // The last page may hold fewer labels; with no labels the single page stays blank.
            for (int index = (page - 1) * LabelsPerPage;
                 index < std::min(int(labels.size()), page * LabelsPerPage); ++index) {
                const LabelPlace place = LabelPosition(index);
                const QRectF label((LeftMargin + place.column * ColumnWidth) * pixelsPerMm,
                                   (TopMargin + place.row * LabelHeight) * pixelsPerMm,
                                   ColumnWidth * pixelsPerMm, LabelHeight * pixelsPerMm);
                paintLabel(painter, label, pixelsPerMm, labels[index]);
            }
        }
    }
    // Failures while painting show only when the painter ends or in the printer's state, so both
    // are checked here.
    if (!painter.end() || printer.printerState() == QPrinter::Error) fail(printer, reasonFor(printer));
}
