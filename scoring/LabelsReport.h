#pragma once
// The archer labels' page layout: A4 portrait, margins top 3 mm, bottom 3 mm, left 10 mm, right 0 mm, three
// columns of 66.7 mm with labels 36 mm high, 8 down each column; a column is filled from top to bottom before
// the next, and a fourth column starts a new page.

#include <QList>
#include <QString>

class QPainter;
class QPrinter;

struct ArcherLabel
{
    QString lane;
    QString name;
    QString country;
    QString bowType;
    QString shootingClass;
    QString ageClass;
};

struct LabelPlace
{
    int page = 0; // from 0
    int column = 0;
    int row = 0;
};

constexpr int LabelsPerColumn = 8;
constexpr int LabelColumns = 3;
constexpr int LabelsPerPage = LabelsPerColumn * LabelColumns;

LabelPlace LabelPosition(int index);
// Pages that `labels` labels fill; an empty report is one empty page.
int LabelPages(int labels);

// Prints the labels on the printer's A4 pages, in device pixels, honouring its page range (from and to page,
// 0 for all) and repeating the document for copies the printer cannot make itself. A printer that cannot be
// opened or fails on a page raises an error naming it and the reason.
void PaintLabels(QPrinter &printer, const QList<ArcherLabel> &labels);

// Sets the report's paper: A4 portrait, the whole sheet addressable (the margins are the report's own).
void SetUpLabelPrinter(QPrinter &printer);

// "the printer "x"" or "the file "y"", for messages about a printout.
QString PrinterDescription(const QPrinter &printer);
