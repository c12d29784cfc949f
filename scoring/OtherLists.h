#pragma once
// The plain lists of the printout dialog: the range layout, the country list and the class lists, written
// from the data module's queries row by row.

#include <QString>
#include <QStringList>

class HtmlOutput;
class TdmTallyx;
struct PageHead;

// Every position of the range, lane by lane and letter by letter, with the archer on it. Orders the data
// module's archer query by lane. Archers without a lane (a cleared lane keeps its old number and letter)
// stand on no position.
void WriteRangeLayoutHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head);
// Every country with its archers by name.
void WriteCountryListHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head);
// One section per individual list of these names that selects archers, the archers by name, no scores.
void WriteClassListsHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head, const QStringList &listNames);
