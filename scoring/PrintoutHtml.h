#pragma once
// The HTML files of the printouts: lines in windows-1252 ended by CR LF, the page head and foot every
// printout shares, the tables' opening line, and text from the database escaped. Files are written whole or
// not at all.

#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Text as windows-1252 bytes: U+0000 to U+00FF as the same byte (the databases' Latin-1 text, byte for
// byte), the other characters of the code page (€, Œ, “ ...) as their byte, anything else as "?".
QByteArray EncodeWindows1252(const QString &text);
// True when the character has a byte in windows-1252.
bool InWindows1252(QChar character);

// Text for the page: & < > as entities, characters outside windows-1252 as numeric references.
QString EscapeHtml(const QString &text);

// Writes lines to a device; a failed write raises an Exception naming `name` and the device's reason.
class HtmlOutput
{
public:
    HtmlOutput(QIODevice &device, QString name) : m_device(device), m_name(std::move(name)) {}
    // One line of markup, written as given, then CR LF.
    void line(const QString &text);
    // Markup with one "%s" (or "%d") replaced by escaped text.
    void line(const char *format, const QString &text);
    void line(const char *format, qint64 number);

private:
    QIODevice &m_device;
    QString m_name;
};

// What the page head shows besides the printout's title.
struct PageHead
{
    QString competition; // the competition's name
    QString dates;       // start date, or "start - finish"
    QString holder;      // the tournament holder's name
};

// The page head of the competition the data module holds, with the holder's name from the settings.
PageHead CurrentPageHead();
// The start date in the short date format, with " - " and the finish date when that is later.
QString DatesText(double startDate, double finishedDate);

// Page head: the title line, the name, the dates (followed by four line breaks when `longDates`, else two)
// and the tournament holder.
void WritePageHead(HtmlOutput &out, const QString &title, const PageHead &head, bool longDates);
void WritePageFoot(HtmlOutput &out);
// A header cell: its width in per cent and its caption.
struct HeaderCell
{
    int widthPercent;
    QString caption;
};
// The table's opening line and its header row.
void WriteTableHead(HtmlOutput &out, const QList<HeaderCell> &cells);
// The end of a result table and the three breaks after it.
void WriteResultTableEnd(HtmlOutput &out);

// Creates the file, lets `write` fill it and commits it: the file appears complete, or an Exception says
// why it could not be written (with its name) and any earlier file of that name is kept.
void WriteHtmlFile(const QString &fileName, const std::function<void(HtmlOutput &)> &write);
