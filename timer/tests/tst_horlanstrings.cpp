// The language file: Danish without it, English for missing keys, Windows-1252 text.

#include "ProgramFolder.h"
#include "uHorlanStrings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using namespace uHorlanStrings;

namespace {

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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
    {&NumberOutOfRange, "The numbers must be whole numbers from 0 to 255",
     "Tallene skal være hele tal fra 0 til 255"},
};
static_assert(std::size(allTexts) == 33);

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
        QTest::newRow("300 characters are taken")
            << QByteArray("[Judge]\nJudgeDisplay=" + QByteArray(300, 'x') + "\n") << QString(300, u'x')
            << "Stop Time";
        QTest::newRow("301 characters give the English text")
            << QByteArray("[Judge]\nJudgeDisplay=" + QByteArray(301, 'x') + "\n") << "J"
            << "Stop Time";
        QTest::newRow("300 letters of two bytes in UTF-8 are taken")
            << QByteArray("[Judge]\nJudgeDisplay=" + QString(300, u'ø').toUtf8() + "\n") << QString(300, u'ø')
            << "Stop Time";
        QTest::newRow("an overlong first value is not replaced by a second")
            << QByteArray("[Judge]\nJudgeDisplay=" + QByteArray(5000, 'x') + "\nJudgeDisplay=B\n") << "J"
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

    // A 50 MB value on one line, written here piece by piece: loading reads past it in bounded memory and
    // little time, gives the English text for its key and still finds the keys after it.
    void aHugeValueIsRefused()
    {
        {
            QFile file(folder.filePath(QStringLiteral("horlan.lng")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write("[Main Window]\r\nStartButtonStart=") > 0);
            const QByteArray piece(1024 * 1024, 'W');
            for (int megabyte = 0; megabyte < 50; ++megabyte)
                QVERIFY(file.write(piece) == piece.size());
            QVERIFY(file.write("\r\nExitButton=Quit\r\n[Judge]\r\nJudgeDisplay=D\r\n") > 0);
            QVERIFY(file.flush());
            QVERIFY(file.size() > 50 * 1024 * 1024);
        }
        const long peakBefore = peakMemoryKiB();
        QElapsedTimer clock;
        clock.start();
        LoadLanguageStrings();
        const qint64 took = clock.elapsed();
        const long grewKiB = peakMemoryKiB() - peakBefore;
        qInfo("loading took %lld ms; peak memory grew by %ld KiB", took, grewKiB);
        QCOMPARE(StartButtonStart, QStringLiteral("Start"));
        QCOMPARE(ExitButton, QStringLiteral("Quit"));
        QCOMPARE(JudgeDisplay, QStringLiteral("D"));
        QCOMPARE(StopTimeButton, QStringLiteral("Stop Time"));
        // Holding the line would cost its 50 MB several times over.
        QVERIFY2(grewKiB < 16 * 1024, qPrintable(QString::number(grewKiB)));
        // Generous: reading 50 MB from the page cache takes a fraction of this.
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
    }
};

QTEST_GUILESS_MAIN(tst_horlanstrings)
#include "tst_horlanstrings.moc"
