// The language file: Danish without it, English for missing keys, Windows-1252 text.

#include "ProgramFolder.h"
#include "uHorlanStrings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace uHorlanStrings;

namespace {

// Every text with its English default and Danish built-in, in the order of the file's keys.
struct Expected
{
    const QString *text;
    const char *english;
    const char *danish;
};

const Expected allTexts[] = {
    {&StartButtonStart, "Start", "Start"},
    {&StartButtonChangeWave, "Change wave", "Skift hold"},
    {&StartButtonGetArrows, "Get Arrows", "Hent pile"},
    {&StopTimeButton, "Stop Time", "Afbryd Tid"},
    {&ResetWaveButton, "Reset Wave", "Nulstil hold"},
    {&ResetTimerButton, "Reset Timer", "Nulstil timer"},
    {&SetupButton, "Setup", "Setup"},
    {&AboutButton, "About", "Om"},
    {&ExitButton, "Exit", "Afslut"},
    {&BadPictureInAddError, "Could not open the specified add",
     "Fejl under åbning eller visning af reklamen"},
    {&AddWillBeRemoved, "Add will be removed from the list !",
     "Pågældende filnavn bliver slettet fra listen!"},
    {&NoSoundFile, "Could not find:", "Kunne ikke finde: "},
    {&ApplicationRunsNoSound, "Application will run without the sound",
     "Applikationen kører videre men uden denne lyd"},
    {&CDError, "There is no cd, or the cd cannot be read",
     "Der er ingen cd i drevet, eller der er ingen cd-drev"},
    {&JudgeDisplay, "J", "T.K"},
    {&TournamentName, "Tournament Name:", "Stævnets navn:"},
    {&NoOfWaves, "Number of waves:", "Antal hold:"},
    {&TotalTime, "Total shootingtime:", "Total skydetid:"},
    {&Seconds, "Seconds", "Sekunder"},
    {&Max, "(Max 240)", "(Max 240)"},
    {&YellowShootingTime, "Yellow Shooting Time:", "Gult Skydetid:"},
    {&RedWaitingTime, "Red Waiting Time:", "Rød ventetid:"},
    {&CDPlayer, "CD Player:", "CD afspiller:"},
    {&ShowAdds, "Show Adds:", "Vis reklamer:"},
    {&Adds, "Adds:", "Reklamer:"},
    {&DeleteAddsButton, "Delete", "Slet"},
    {&AddsButton, "Adds", "Reklamer"},
    {&OKButton, "OK", "OK"},
    {&WholeNumbers, "There must be whole numbers filled in", "Der skal være hele tal i felterne"},
    {&TotalLessThanYellow, "The total time may not be less than yellow time",
     "Den totale skydetid må ikke være mindre end gul tid"},
    {&RedLessThanFive, "Red time cannot be less than five", "Rød tid må ikke være mindre end fem"},
    {&ChoosePicture, "Choose one or more pictures", "Du skal vælge et eller flere billeder"},
};
static_assert(std::size(allTexts) == 32);

} // namespace

class tst_horlanstrings : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    void writeLanguageFile(const QByteArray &bytes)
    {
        QFile file(folder.filePath(QStringLiteral("horlan.lng")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        SetProgramFile(folder.filePath(QStringLiteral("horlan")));
    }
    void init() { QFile::remove(folder.filePath(QStringLiteral("horlan.lng"))); }

    void withoutFileAllDanish()
    {
        LoadLanguageStrings();
        for (const Expected &row : allTexts)
            QCOMPARE(*row.text, QString::fromUtf8(row.danish));
    }

    void emptyFileAllEnglish()
    {
        writeLanguageFile(QByteArray());
        LoadLanguageStrings();
        for (const Expected &row : allTexts)
            QCOMPARE(*row.text, QString::fromUtf8(row.english));
    }

    void shippedEnglishFileMatchesTheDefaults()
    {
        QFile shipped(QStringLiteral(HORLAN_SOURCE_DIR "/horlan-english.lng"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        writeLanguageFile(shipped.readAll());
        for (QString *text : {&StartButtonStart, &JudgeDisplay, &ChoosePicture})
            text->clear();
        LoadLanguageStrings();
        for (const Expected &row : allTexts)
            QCOMPARE(*row.text, QString::fromUtf8(row.english));
    }

    void fileValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("judge");
        QTest::addColumn<QString>("stop");

        QTest::newRow("only the judge's text") << QByteArray("[Judge]\r\nJudgeDisplay=DOMMER\r\n") << "DOMMER"
                                               << "Stop Time";
        QTest::newRow("key under the wrong section")
            << QByteArray("[Main Window]\nJudgeDisplay=X\n[Judge]\nStopTimeButton=Y\n") << "J"
            << "Stop Time";
        QTest::newRow("present with an empty value") << QByteArray("[Judge]\nJudgeDisplay=\n") << ""
                                                     << "Stop Time";
        QTest::newRow("letter case, blanks and quotes as an INI reader takes them")
            << QByteArray("  [ judge ]\n  judgedisplay =  \"T K\"  \n[MAIN WINDOW]\nSTOPTIMEBUTTON= Halt \n")
            << "T K"
            << "Halt";
        QTest::newRow("comments and the first of two values")
            << QByteArray("; a comment\n[Judge]\n;JudgeDisplay=no\nJudgeDisplay=A\nJudgeDisplay=B\n") << "A"
            << "Stop Time";
        QTest::newRow("Windows-1252 letters")
            << QByteArray("[Judge]\nJudgeDisplay=\xC6\xD8\xC5 \xE6\xF8\xE5 \x80\n") << "ÆØÅ æøå €"
            << "Stop Time";
        QTest::newRow("a file saved as UTF-8")
            << QByteArray("[Judge]\nJudgeDisplay=Dommer på banen\n") << "Dommer på banen"
            << "Stop Time";
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF[Judge]\nJudgeDisplay=\xC3\xB8\n") << "ø"
            << "Stop Time";
    }
    void fileValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, judge);
        QFETCH(QString, stop);
        writeLanguageFile(file);
        LoadLanguageStrings();
        QCOMPARE(JudgeDisplay, judge);
        QCOMPARE(StopTimeButton, stop);
        QCOMPARE(ChoosePicture, QStringLiteral("Choose one or more pictures"));
    }
};

QTEST_GUILESS_MAIN(tst_horlanstrings)
#include "tst_horlanstrings.moc"
