#include "uHorlanStrings.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <iterator>

namespace uHorlanStrings {
QString StartButtonStart, StartButtonChangeWave, StartButtonGetArrows, StopTimeButton, ResetWaveButton,
    ResetTimerButton, SetupButton, AboutButton, ExitButton;
QString BadPictureInAddError, AddWillBeRemoved, NoSoundFile, ApplicationRunsNoSound, CDError;
QString JudgeDisplay;
QString TournamentName, NoOfWaves, TotalTime, Seconds, Max, YellowShootingTime, RedWaitingTime, CDPlayer,
    ShowAdds, Adds, DeleteAddsButton, AddsButton, OKButton;
QString WholeNumbers, TotalLessThanYellow, RedLessThanFive, ChoosePicture;
} // namespace uHorlanStrings

namespace {

using namespace uHorlanStrings;

struct LanguageText
{
    const char *section;
    const char *key;
    const char *english;
    const char *danish; // UTF-8
    QString *text;
};

// In the order the keys are read.
const LanguageText languageTexts[] = {
    {"Main Window", "StartButtonStart", "Start", "Start", &StartButtonStart},
    {"Main Window", "StartButtonChangeWave", "Change wave", "Skift hold", &StartButtonChangeWave},
    {"Main Window", "StartButtonGetArrows", "Get Arrows", "Hent pile", &StartButtonGetArrows},
    {"Main Window", "StopTimeButton", "Stop Time", "Afbryd Tid", &StopTimeButton},
    {"Main Window", "ResetWaveButton", "Reset Wave", "Nulstil hold", &ResetWaveButton},
    {"Main Window", "ResetTimerButton", "Reset Timer", "Nulstil timer", &ResetTimerButton},
    {"Main Window", "SetupButton", "Setup", "Setup", &SetupButton},
    {"Main Window", "AboutButton", "About", "Om", &AboutButton},
    {"Main Window", "ExitButton", "Exit", "Afslut", &ExitButton},
    {"Error Messages", "BadPictureInAddError", "Could not open the specified add",
     "Fejl under åbning eller visning af reklamen", &BadPictureInAddError},
    {"Error Messages", "AddWillBeRemoved", "Add will be removed from the list !",
     "Pågældende filnavn bliver slettet fra listen!", &AddWillBeRemoved},
    {"Error Messages", "NoSoundFile", "Could not find:", "Kunne ikke finde: ", &NoSoundFile},
    {"Error Messages", "ApplicationRunsNoSound", "Application will run without the sound",
     "Applikationen kører videre men uden denne lyd", &ApplicationRunsNoSound},
    {"Error Messages", "CDError", "There is no cd, or the cd cannot be read",
     "Der er ingen cd i drevet, eller der er ingen cd-drev", &CDError},
    {"Judge", "JudgeDisplay", "J", "T.K", &JudgeDisplay},
    {"Setup Window", "TournamentName", "Tournament Name:", "Stævnets navn:", &TournamentName},
    {"Setup Window", "NoOfWaves", "Number of waves:", "Antal hold:", &NoOfWaves},
    {"Setup Window", "TotalTime", "Total shootingtime:", "Total skydetid:", &TotalTime},
    {"Setup Window", "Seconds", "Seconds", "Sekunder", &Seconds},
    {"Setup Window", "Max", "(Max 240)", "(Max 240)", &Max},
    {"Setup Window", "YellowShootingTime", "Yellow Shooting Time:", "Gult Skydetid:", &YellowShootingTime},
    {"Setup Window", "RedWaitingTime", "Red Waiting Time:", "Rød ventetid:", &RedWaitingTime},
    {"Setup Window", "CDPlayer", "CD Player:", "CD afspiller:", &CDPlayer},
    {"Setup Window", "ShowAdds", "Show Adds:", "Vis reklamer:", &ShowAdds},
    {"Setup Window", "Adds", "Adds:", "Reklamer:", &Adds},
    {"Setup Window", "DeleteAddsButton", "Delete", "Slet", &DeleteAddsButton},
    {"Setup Window", "AddsButton", "Adds", "Reklamer", &AddsButton},
    {"Setup Window", "OKButton", "OK", "OK", &OKButton},
    {"Error Messages", "WholeNumbers", "There must be whole numbers filled in",
     "Der skal være hele tal i felterne", &WholeNumbers},
    {"Error Messages", "TotalLessThanYellow", "The total time may not be less than yellow time",
     "Den totale skydetid må ikke være mindre end gul tid", &TotalLessThanYellow},
    {"Error Messages", "RedLessThanFive", "Red time cannot be less than five",
     "Rød tid må ikke være mindre end fem", &RedLessThanFive},
    {"Error Messages", "ChoosePicture", "Choose one or more pictures",
     "Du skal vælge et eller flere billeder", &ChoosePicture},
};
static_assert(std::size(languageTexts) == 32);

// Windows-1252 differs from ISO 8859-1 only in 0x80 to 0x9F; its five unassigned bytes keep their code
// points.
const char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar byte = uchar(bytes[i]);
        text[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// The file is written in Windows-1252; one saved as UTF-8 by a Linux editor is taken as UTF-8. Text in
// Windows-1252 with letters beyond ASCII is practically never valid UTF-8, so the test cannot mistake it.
QString decodeLanguageFile(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError()) return asUtf8;
    return decodeWindows1252(bytes);
}

// A value as an INI reader gives it: trimmed, and without one pair of enclosing quotes.
QString iniValue(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// The INI text's values: section and key compared without regard to letter case, the first of each counting.
class IniText
{
public:
    explicit IniText(const QString &text)
    {
        QString section;
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
            if (line.startsWith(QLatin1Char('['))) {
                const qsizetype close = line.indexOf(QLatin1Char(']'));
                section = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toLower();
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0) continue;
            const QString key = section + QLatin1Char('\n') + line.left(equals).trimmed().toLower();
            if (!values.contains(key)) values.insert(key, iniValue(line.mid(equals + 1)));
        }
    }

    QString readString(const QString &section, const QString &key, const QString &fallback) const
    {
        return values.value(section.toLower() + QLatin1Char('\n') + key.toLower(), fallback);
    }

private:
    QHash<QString, QString> values;
};

} // namespace

void LoadLanguageStrings()
{
    const QString fileName = ProgramFolder() + QStringLiteral("horlan.lng");
    if (!QFileInfo::exists(fileName)) {
        for (const LanguageText &row : languageTexts)
            *row.text = QString::fromUtf8(row.danish);
        return;
    }
    // A file that cannot be read gives what an empty one gives: the English texts.
    QFile file(fileName);
    const IniText ini(file.open(QIODevice::ReadOnly) ? decodeLanguageFile(file.readAll()) : QString());
    for (const LanguageText &row : languageTexts)
        *row.text =
            ini.readString(QLatin1String(row.section), QLatin1String(row.key), QLatin1String(row.english));
}
