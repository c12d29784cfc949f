// The language file: Danish without it, English for missing keys, Windows-1252 text.

#include "ProgramFolder.h"
#include "TestEnd.h"
#include "uHorlanStrings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace uHorlanStrings;

namespace {

// Returns ru_maxrss, the process's peak resident size, which Linux reports in KiB. Being a
// high-water mark, the difference across a load shows only growth above the earlier peak, so the
// bounds below are upper limits on new peaks, not on every allocation.
long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every text with its English default and Danish built-in, in the order of the file's keys.
struct Expected
{
    // Points at the live global that LoadLanguageStrings overwrites, so each loop reads the value
    // left by the latest load.
    const QString *text;
    const char *english;
    const char *danish;
};

// Drives the all-keys checks of three tests; the static_assert ties the row count to 33, so
// removing or adding a row without changing that count stops the build.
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

    // Truncate makes the file hold exactly these bytes even where one already exists.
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
        // The tests rely on the loader finding horlan.lng beside this program path, so every
        // language file written here goes into the temporary folder.
        SetProgramFile(folder.filePath(QStringLiteral("horlan")));
    }
    // Runs before every test function and every data row, so no test sees a language file left by
    // another.
    void init() { QFile::remove(folder.filePath(QStringLiteral("horlan.lng"))); }

    void withoutFileAllDanish()
    {
        // With no file the Danish built-ins are used.
        LoadLanguageStrings();
        for (const Expected &row : allTexts)
            QCOMPARE(*row.text, QString::fromUtf8(row.danish));
    }

    void emptyFileAllEnglish()
    {
        // A file that exists but is empty switches every text to its English default: the file's
        // presence, not its content, picks the base language.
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
        // Blanks the first, a middle and the last text, so a load that left values untouched could
        // not pass on defaults from earlier tests.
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

        // CRLF line ends, as written on Windows.
        QTest::newRow("only the judge's text") << QByteArray("[Judge]\r\nJudgeDisplay=DOMMER\r\n") << "DOMMER"
                                               << "Stop Time";
        // Keys count only under their own section: JudgeDisplay belongs to [Judge], StopTimeButton
        // to [Main Window], so both rows fall back to English.
        QTest::newRow("key under the wrong section")
            << QByteArray("[Main Window]\nJudgeDisplay=X\n[Judge]\nStopTimeButton=Y\n") << "J"
            << "Stop Time";
        // An empty value is still present and gives "", not the English default.
        QTest::newRow("present with an empty value") << QByteArray("[Judge]\nJudgeDisplay=\n") << ""
                                                     << "Stop Time";
        // Section and key names match regardless of letter case, blanks around names and values
        // are trimmed, and surrounding double quotes are removed.
        QTest::newRow("letter case, blanks and quotes as an INI reader takes them")
            << QByteArray("  [ judge ]\n  judgedisplay =  \"T K\"  \n[MAIN WINDOW]\nSTOPTIMEBUTTON= Halt \n")
            << "T K"
            << "Halt";
        // Lines starting with ';' are skipped, and of two values for one key the first wins.
        QTest::newRow("comments and the first of two values")
            << QByteArray("; a comment\n[Judge]\n;JudgeDisplay=no\nJudgeDisplay=A\nJudgeDisplay=B\n") << "A"
            << "Stop Time";
        // Bytes that are not valid UTF-8 are read as Windows-1252.
        QTest::newRow("Windows-1252 letters")
            << QByteArray("[Judge]\nJudgeDisplay=\xC6\xD8\xC5 \xE6\xF8\xE5 \x80\n") << "ÆØÅ æøå €"
            << "Stop Time";
        QTest::newRow("a file saved as UTF-8")
            << QByteArray("[Judge]\nJudgeDisplay=Dommer på banen\n") << "Dommer på banen"
            << "Stop Time";
        // The byte order mark is skipped, so the section header still matches.
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF[Judge]\nJudgeDisplay=\xC3\xB8\n") << "ø"
            << "Stop Time";
        // 300 characters is the longest value accepted; 301 falls back to English.
        QTest::newRow("300 characters are taken")
            << QByteArray("[Judge]\nJudgeDisplay=" + QByteArray(300, 'x') + "\n") << QString(300, u'x')
            << "Stop Time";
        QTest::newRow("301 characters give the English text")
            << QByteArray("[Judge]\nJudgeDisplay=" + QByteArray(301, 'x') + "\n") << "J"
            << "Stop Time";
        // The limit counts characters, not bytes: 300 'ø' are 600 bytes in UTF-8 and are still
        // taken.
        QTest::newRow("300 letters of two bytes in UTF-8 are taken")
            << QByteArray("[Judge]\nJudgeDisplay=" + QString(300, u'ø').toUtf8() + "\n") << QString(300, u'ø')
            << "Stop Time";
        // A refused value still counts as the key's first occurrence, so the later "B" is not used
        // either.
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
        // A key absent from the file keeps its English default.
        QCOMPARE(ChoosePicture, QStringLiteral("Choose one or more pictures"));
    }

    // A value of 900 KiB on one line, within the part of the file that is read: loading reads past it in
    // bounded memory, gives the English text for its key and still finds the keys after it.
    void aHugeValueIsRefused()
    {
        // 900 KiB lies inside the first MiB, so the line is read through rather than cut off by
        // the read limit.
        writeLanguageFile("[Main Window]\r\nStartButtonStart=" + QByteArray(900 * 1024, 'W') +
                          "\r\nExitButton=Quit\r\n[Judge]\r\nJudgeDisplay=D\r\n");
        const long peakBefore = peakMemoryKiB();
        LoadLanguageStrings();
        const long grewKiB = peakMemoryKiB() - peakBefore;
        QCOMPARE(StartButtonStart, QStringLiteral("Start"));
        QCOMPARE(ExitButton, QStringLiteral("Quit"));
        QCOMPARE(JudgeDisplay, QStringLiteral("D"));
        QCOMPARE(StopTimeButton, QStringLiteral("Stop Time"));
        // Holding the line would cost its 900 KiB several times over.
        QVERIFY2(grewKiB < 1024, qPrintable(QString::number(grewKiB)));
    }

    // A 50 MB file, written here piece by piece: only its first MiB is read, so the keys beyond it give
    // their English texts, in little time and memory.
    void onlyTheStartOfAHugeFileIsRead()
    {
        {
            // The inner block closes the file before loading starts.
            QFile file(folder.filePath(QStringLiteral("horlan.lng")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write("[Main Window]\r\nExitButton=Quit\r\nStartButtonStart=") > 0);
            // One 1 MiB piece written 50 times, so the test itself never holds the whole file.
            const QByteArray piece(1024 * 1024, 'W');
            for (int megabyte = 0; megabyte < 50; ++megabyte)
                QVERIFY(file.write(piece) == piece.size());
            QVERIFY(file.write("\r\n[Judge]\r\nJudgeDisplay=D\r\n") > 0);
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
        QCOMPARE(ExitButton, QStringLiteral("Quit"));
        // This value runs past the first MiB and is never completed, so it gives English;
        // JudgeDisplay lies wholly beyond and gives "J".
        QCOMPARE(StartButtonStart, QStringLiteral("Start"));
        QCOMPARE(JudgeDisplay, QStringLiteral("J"));
        // A 16 MiB bound, far below the 50 MB a whole read would take.
        QVERIFY2(grewKiB < 16 * 1024, qPrintable(QString::number(grewKiB)));
        // Generous: reading a MiB from the page cache takes a few milliseconds.
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    }

    // A language file that never ends, or never comes: start-up goes on with what it has read.
    void aFileThatNeverEndsIsNotWaitedFor_data()
    {
        // "zero" is a symbolic link to /dev/zero; "pipe" and "writer" are FIFOs, the latter with
        // the test holding a write end.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("written"); // by the pipe's writer, which stays open
        QTest::addColumn<QString>("judge");
        // /dev/zero yields zero bytes without end, so only a bounded read finishes.
        QTest::newRow("a link to /dev/zero") << "zero" << QByteArray() << "J";
        // A blocking open of a FIFO for reading waits until some writer opens it.
        QTest::newRow("a pipe without a writer") << "pipe" << QByteArray() << "J";
        QTest::newRow("a pipe whose writer writes nothing") << "writer" << QByteArray() << "J";
        // The write end stays open, so after these bytes the reader gets no end-of-file.
        QTest::newRow("a pipe whose writer stops")
            << "writer" << QByteArray("[Judge]\nJudgeDisplay=P\n") << "P";
    }
    void aFileThatNeverEndsIsNotWaitedFor()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, written);
        QFETCH(QString, judge);
        const QString name = folder.filePath(QStringLiteral("horlan.lng"));
        const QByteArray path = QFile::encodeName(name);
        if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), name));
        else
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        int writer = -1; // reads and writes, so it is a writer that never blocks here
        if (kind == QLatin1String("writer")) {
            // On Linux opening a FIFO read-write succeeds at once; O_NONBLOCK keeps the write from
            // waiting.
            writer = ::open(path.constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(writer >= 0);
            // These few bytes fit in the pipe's buffer, so the write completes whole.
            QCOMPARE(::write(writer, written.constData(), size_t(written.size())), ssize_t(written.size()));
        }

        // Shared so the detached thread keeps the promise alive even when the test function
        // returns first.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> loaded = done->get_future();
        // Detached because a load stuck on a pipe cannot be cancelled; the test only waits two
        // seconds for it.
        std::thread([done] {
            LoadLanguageStrings();
            done->set_value();
        }).detach();
        const bool prompt = loaded.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        // Nothing can end a read from /dev/zero, so that kind is not waited for here.
        if (!prompt && kind != QLatin1String("zero")) {
            // Lets a reading that waits on the pipe end, so that it cannot change the texts later.
            const int unblock = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0) ::close(unblock);
            // With the last writer gone the reader sees end-of-file and returns.
            if (writer >= 0) ::close(writer);
            writer = -1;
            // Waits so the thread's text changes finish before the comparisons below and the next
            // data row.
            loaded.wait();
        }
        // The prompt path closes the writer only after loading, so the reader never saw
        // end-of-file before.
        if (writer >= 0) ::close(writer);
        QVERIFY(prompt);
        // In the "writer stops" row "P" comes from the bytes written before the writer fell
        // silent.
        QCOMPARE(JudgeDisplay, judge);
        QCOMPARE(StopTimeButton, QStringLiteral("Stop Time"));
    }
};

TALLYX_TEST_GUILESS_MAIN(tst_horlanstrings)
#include "tst_horlanstrings.moc"
