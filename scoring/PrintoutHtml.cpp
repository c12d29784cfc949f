/*
 * Writes the printouts' HTML. Text is encoded to windows-1252 one character per byte; EscapeHtml
 * first turns characters the code page lacks into numeric references. HtmlOutput::line encodes
 * each line, appends CR LF and throws on a short write; its format overloads put one value into a
 * fixed markup template. WriteHtmlFile wraps a QSaveFile so the callback's lines reach the file
 * only when the commit succeeds. The head, table and foot writers are called from inside that
 * callback.
 */
#include "PrintoutHtml.h"

#include "Exception.h"
#include "TallyxSettings.h"
#include "uTallyxData.h"

#include <QLocale>
#include <QSaveFile>

namespace {

// Bytes 0x80 to 0x9F of windows-1252; 0 where the code page has no character.
constexpr char16_t HighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a character, or -1.
int byteOf(QChar character)
{
    const char16_t code = character.unicode();
    // U+0000 to U+00FF map to the same byte, so 0x80 to 0x9F are kept as raw bytes too. Only
    // higher code points are searched in the table: a code equal to entry i gives byte 0x80 + i.
    // The table's zero entries never match, since code 0 returns here.
    if (code <= 0xFF) return code;
    for (int i = 0; i < 32; ++i) {
        if (HighControls[i] == code) return 0x80 + i;
    }
    return -1;
}

QString filled(const char *format, const QString &value)
{
    QString text = QString::fromLatin1(format);
    // Only the first placeholder is replaced, and "%s" is tried before "%d". A format with neither
    // comes back unchanged. The value is inserted literally, so a "%" inside it is never read as a
    // placeholder.
    qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at < 0) at = text.indexOf(QLatin1String("%d"));
    if (at >= 0) text.replace(at, 2, value);
    return text;
}

} // namespace

bool InWindows1252(QChar character)
{
    return byteOf(character) >= 0;
}

QByteArray EncodeWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar character : text) {
        const int byte = byteOf(character);
        // Markup passed straight to line() is not escaped, so characters outside the code page can
        // reach here and become '?'.
        bytes.append(byte >= 0 ? char(byte) : '?');
    }
    return bytes;
}

QString EscapeHtml(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text[i];
        if (character == QLatin1Char('&'))
            result += QLatin1String("&amp;");
        else if (character == QLatin1Char('<'))
            result += QLatin1String("&lt;");
        else if (character == QLatin1Char('>'))
            result += QLatin1String("&gt;");
        else if (InWindows1252(character))
            result += character;
        else if (character.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            result += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(character, text[++i]));
        else
            result += QStringLiteral("&#%1;").arg(character.unicode());
    }
    return result;
}

void HtmlOutput::line(const QString &text)
{
    const QByteArray bytes = EncodeWindows1252(text) + "\r\n";
    // write() returns -1 on error, or fewer bytes than asked; both count as a failure.
    if (m_device.write(bytes) != bytes.size())
        throw Exception(
            QStringLiteral("Cannot write the file \"%1\": %2").arg(m_name, m_device.errorString()));
}

void HtmlOutput::line(const char *format, const QString &text)
{
    line(filled(format, EscapeHtml(text)));
}

void HtmlOutput::line(const char *format, qint64 number)
{
    // QString::number uses no locale grouping and yields only digits and a sign, so the value
    // needs no escaping.
    line(filled(format, QString::number(number)));
}

QString DatesText(double startDate, double finishedDate)
{
    const QLocale locale;
    // db::dayCountToDateTime turns the stored day count into a date and the time part is dropped.
    // A default QLocale follows the system locale.
    QString text = locale.toString(db::dayCountToDateTime(startDate).date(), QLocale::ShortFormat);
    // A finish date that is equal to or earlier than the start date shows the start date alone.
    if (finishedDate > startDate)
        text += QStringLiteral(" - ") +
                locale.toString(db::dayCountToDateTime(finishedDate).date(), QLocale::ShortFormat);
    return text;
}

PageHead CurrentPageHead()
{
    PageHead head;
    // With no data module or no competition loaded, the name and dates stay empty; the holder
    // comes from the settings either way.
    if (dmTallyx && dmTallyx->Contest) {
        head.competition = dmTallyx->Contest->Name;
        head.dates = DatesText(dmTallyx->Contest->StartDate, dmTallyx->Contest->FinishedDate);
    }
    head.holder = TallyxSettings::tournamentHolder();
    return head;
}

void WritePageHead(HtmlOutput &out, const QString &title, const PageHead &head, bool longDates)
{
    out.line("<BIG><BIG><BIG><BIG>%s</BIG></BIG></BIG></BIG><br><br>", title);
    out.line("<BIG><BIG>%s</BIG></BIG><br><br>", head.competition);
    out.line(longDates ? "<BIG><BIG>%s</BIG></BIG><br><br><br><br>" : "<BIG><BIG>%s</BIG></BIG><br><br>",
             head.dates);
    out.line("<BIG><BIG>Tournament holder: %s</BIG></BIG><br><br>", head.holder);
}

void WritePageFoot(HtmlOutput &out)
{
    out.line(QStringLiteral("Created by Varnholt Tallyx Pro - <a href=\"https://www.example.org\" "
                            "target=\"_blank\">www.example.org </a>"));
}

void WriteTableHead(HtmlOutput &out, const QList<HeaderCell> &cells)
{
    out.line(QStringLiteral("<table cellspacing=\"\" cellpadding =\"3\" width=\"100%\" border = \"2\">"));
    out.line(QStringLiteral("<tr>"));
    for (const HeaderCell &cell : cells)
        out.line(
            QStringLiteral("<th bgcolor=\"#02a7ca\" background=\"\" bordercolor=\"\" WIDTH=\"%1%\">%2</th>")
                .arg(cell.widthPercent)
                .arg(cell.caption));
    out.line(QStringLiteral("</tr>"));
}

void WriteResultTableEnd(HtmlOutput &out)
{
    out.line(QStringLiteral("</table>"));
    for (int i = 0; i < 3; ++i)
        out.line(QStringLiteral("<br>"));
}

void WriteHtmlFile(const QString &fileName, const std::function<void(HtmlOutput &)> &write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(
            QStringLiteral("Cannot create the file \"%1\": %2").arg(fileName, file.errorString()));
    HtmlOutput out(file, fileName);
    // If write throws, the QSaveFile is destroyed without a commit: the partial temporary file is
    // discarded and any existing file is left as it was.
    write(out);
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
}
