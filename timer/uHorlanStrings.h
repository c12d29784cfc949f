#pragma once
// The language texts of Horlan, read once at start-up from horlan.lng in the program folder.

#include <QString>

namespace uHorlanStrings {
// Main Window
extern QString StartButtonStart;
extern QString StartButtonChangeWave;
extern QString StartButtonGetArrows;
extern QString StopTimeButton;
extern QString ResetWaveButton;
extern QString ResetTimerButton;
extern QString SetupButton;
extern QString AboutButton;
extern QString ExitButton;
// Error Messages
extern QString BadPictureInAddError;
extern QString AddWillBeRemoved;
extern QString NoSoundFile;
extern QString ApplicationRunsNoSound;
extern QString CDError;
// Judge
extern QString JudgeDisplay;
// Setup Window
extern QString TournamentName;
extern QString NoOfWaves;
extern QString TotalTime;
extern QString Seconds;
extern QString Max;
extern QString YellowShootingTime;
extern QString RedWaitingTime;
extern QString CDPlayer;
extern QString ShowAdds;
extern QString Adds;
extern QString DeleteAddsButton;
extern QString AddsButton;
extern QString OKButton;
// Error Messages
extern QString WholeNumbers;
extern QString TotalLessThanYellow;
extern QString RedLessThanFive;
extern QString ChoosePicture;
extern QString NumberOutOfRange;
} // namespace uHorlanStrings

// Fills the texts from horlan.lng: the file's values, English for keys it lacks, and the built-in Danish
// texts when there is no file.
void LoadLanguageStrings();
