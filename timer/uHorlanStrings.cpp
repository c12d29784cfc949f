/*
 * Holds Horlan's 33 interface and message texts as global strings and fills them all from one
 * table. Each table row ties an ini section and key to an English text, a Danish text and the
 * global it sets. LoadLanguageStrings uses the built-in Danish texts when horlan.lng is absent
 * from the program folder. Otherwise it reads all the keys in one pass and falls back to English
 * for each key without a usable value. The globals keep their values until the next load, so a
 * window shows the texts present when it is built.
 */
#include "uHorlanStrings.h"

#include "IniValues.h"
#include "ProgramFolder.h"

#include <QFileInfo>

#include <iterator>

namespace uHorlanStrings {
// Empty until LoadLanguageStrings has run.
QString StartButtonStart, StartButtonChangeWave, StartButtonGetArrows, StopTimeButton, ResetWaveButton,
    ResetTimerButton, SetupButton, AboutButton, ExitButton;
QString BadPictureInAddError, AddWillBeRemoved, NoSoundFile, ApplicationRunsNoSound, CDError;
QString JudgeDisplay;
QString TournamentName, NoOfWaves, TotalTime, Seconds, Max, YellowShootingTime, RedWaitingTime, CDPlayer,
    ShowAdds, Adds, DeleteAddsButton, AddsButton, OKButton;
QString WholeNumbers, TotalLessThanYellow, RedLessThanFive, ChoosePicture, NumberOutOfRange;
} // namespace uHorlanStrings

namespace {

using namespace uHorlanStrings;

struct LanguageText
{
    const char *section;
    const char *key;
    const char *english;
    const char *danish; // UTF-8
    // Points at the global in uHorlanStrings that this row fills.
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
    {"Error Messages", "NumberOutOfRange", "The numbers must be whole numbers from 0 to 255",
     "Tallene skal være hele tal fra 0 til 255", &NumberOutOfRange},
};
// The count matches the 33 globals defined above, so a row that is dropped or added without its
// global fails to compile.
static_assert(std::size(languageTexts) == 33);

// Far beyond any caption or message; a longer value is a damaged file and gives the English text.
constexpr qsizetype maxTextLength = 300;
// A language file is a few kilobytes; what lies beyond this is not read, so that a device or a pipe in its
// place cannot hold up the start.
constexpr qint64 maxFileBytes = 1024 * 1024;

} // namespace

void LoadLanguageStrings()
{
    // ProgramFolder() ends with a separator, so the file name is appended directly.
    const QString fileName = ProgramFolder() + QStringLiteral("horlan.lng");
    // Only existence is tested. A file that is present but cannot be read goes on to the English
    // fallback.
    if (!QFileInfo::exists(fileName)) {
        // The Danish texts are stored as UTF-8 and must be decoded as such.
        for (const LanguageText &row : languageTexts)
            *row.text = QString::fromUtf8(row.danish);
        return;
    }
    // A file that cannot be read gives what an empty one gives: the English texts.
    std::vector<TIniKey> keys;
    // The keys are built in table order, so values[i] belongs to row i.
    for (const LanguageText &row : languageTexts)
        keys.push_back({QLatin1String(row.section), QLatin1String(row.key)});
    const std::vector<std::optional<QString>> values =
        ReadIniValues(fileName, keys, maxTextLength, maxFileBytes);
    // Indexes values for every row, relying on ReadIniValues returning one entry per key. An entry
    // without a value gets the row's English text.
    for (size_t i = 0; i < std::size(languageTexts); ++i)
        *languageTexts[i].text = values[i].value_or(QLatin1String(languageTexts[i].english));
}
