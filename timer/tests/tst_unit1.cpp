// The countdown window driven tick by tick: digits, colours, sounds, captions, waves and interruptions;
// start-up notices, the setup's take-over, the CD error, the picture cycle, the digits' size.

#include "HorlanPicture.h"
#include "HorlanTestSupport.h"
#include "MetafileFixtures.h"
#include "PictureJob.h"
#include "ProgramFolder.h"
#include "TestEnd.h"
#include "ThdTimer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "uHorlanStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>

namespace {

const QColor red(255, 0, 0);
const QColor green(0, 128, 0);
const QColor yellow(255, 255, 0);

} // namespace

// Each test gets fresh windows from init and loses them in cleanup. The helpers reach the window
// only through the globals Form1 and Form2, which makeForms sets.
class tst_unit1 : public QObject
{
    Q_OBJECT

    SoundLog sounds;
    // A new log is made for every test before the forms exist. The tests read its messages and
    // texts() to see which notices were raised and of which kind.
    std::unique_ptr<MessageLog> messages;

    // The sound log is emptied before TForm1 is built, so the recording player handed to it logs
    // into a fresh list. Form2 is given Form1. The 24-hour interval keeps an enabled timer from
    // firing by itself during a test, so seconds advance through tick().
    void makeForms()
    {
        sounds = SoundLog();
        Form1 = new TForm1(std::make_unique<RecordingSound>(&sounds));
        Form2 = new TForm2(Form1);
        // Only the test's own calls tick.
        Form1->Timer1->setInterval(24 * 3600 * 1000);
    }
    // Form1 is deleted and both globals are nulled, so nothing later reaches the old windows
    // through them.
    void dropForms()
    {
        delete Form1;
        Form1 = nullptr;
        Form2 = nullptr;
    }

    // These helpers read the big countdown label (its text, its WindowText colour and whether it
    // is visible) and the Start button's caption.
    static QString digits() { return Form1->SekunderTilbage->text(); }
    static QColor colour() { return Form1->SekunderTilbage->palette().color(QPalette::WindowText); }
    static bool digitsShown() { return !Form1->SekunderTilbage->isHidden(); }
    static QString caption() { return Form1->StartKnap->text(); }
    // Folders are cut off so tests compare bare names such as "2dyt.wav", wherever the program
    // folder lies. The order of play is kept.
    QStringList soundNames() const
    {
        QStringList names;
        for (const QString &file : sounds.files)
            names << file.section(QLatin1Char('/'), -1);
        return names;
    }
    // One call of the timer's handler stands for one second. The tests call it directly instead of
    // waiting for the timer.
    static void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Form1->Timer1OldTimer();
    }
    // The values go into Form2's fields as uint8_t, so anything above 255 would wrap; the tests
    // stay within 0..255. TakeOverSetup then makes Form1 use them.
    static void setup(int total, int yellowTime, int redTime, int waves)
    {
        Form2->TotalTime = uint8_t(total);
        Form2->YellowShootingTime = uint8_t(yellowTime);
        Form2->RedWaitingTime = uint8_t(redTime);
        Form2->NoOfWaves = uint8_t(waves);
        Form1->TakeOverSetup();
    }
    // Three pictures in the setup's list, shown between ends: a bitmap, a broken file, a JPEG.
    static void listThreePictures(const QTemporaryDir &folder, QStringList *files)
    {
        *files = {folder.filePath("first.BMP"), folder.filePath("broken.jpg"), folder.filePath("third.jpeg")};
        // QVERIFY inside this helper returns from the helper only, which is why callers check
        // QTest::currentTestFailed() afterwards. Entries one and three are real images; entry two
        // is text under a picture extension.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(files->at(0), "BMP"));
        QVERIFY(image.save(files->at(2), "JPEG"));
        QFile bad(files->at(1));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        QVERIFY(bad.write("not a picture") > 0);
        bad.close();
        // Listing the files and ticking the pictures box is enough for the next setup() to start
        // making the first picture, which the callers then wait for with pictureSettles.
        Form2->ListBox_reklamer->addItems(*files);
        Form2->CheckBox_visReklamer->setChecked(true);
    }
    // Waits until the picture of the last Ready is shown, or reported.
    static void pictureSettles() { QTRY_VERIFY_WITH_TIMEOUT(!Form1->PictureBeingMade(), 30000); }
    // Ready is judged from the widgets alone: digits hidden, timer stopped, the Start caption back
    // to its start text, the setup and about buttons shown, and the stop-time button hidden.
    static bool isReady()
    {
        return !digitsShown() && !Form1->Timer1->Enabled() && caption() == uHorlanStrings::StartButtonStart &&
               !Form1->SetupKnap->isHidden() && !Form1->OmKnap->isHidden() &&
               Form1->Afbryd_TidKnap->isHidden();
    }

private slots:
    // Quitting on the last closed window is turned off, so the Afslut click in the setup test does
    // not end the test run. The program file is pointed at the built binary, and the absent
    // horlan.lng keeps the expected texts Danish.
    void initTestCase()
    {
        // The built program folder: the generated sounds, no horlan.lng, so Danish texts.
        QApplication::setQuitOnLastWindowClosed(false);
        SetProgramFile(QStringLiteral(HORLAN_PATH));
        QVERIFY(!QFile::exists(ProgramFolder() + QStringLiteral("horlan.lng")));
    }
    // The log exists before the forms, so a notice raised while they are built lands in it.
    void init()
    {
        messages = std::make_unique<MessageLog>();
        makeForms();
    }
    // The forms go first and the log after, so anything reported while the windows are deleted
    // still has a log to go to.
    void cleanup()
    {
        dropForms();
        messages.reset();
    }

    // Right after construction there is no notice, the captions are Danish, the timer runs at
    // time-critical priority, and 20 is the count held for the walk-up.
    void startsInReady()
    {
        QVERIFY(messages->messages.empty());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Varnholt "));
        QVERIFY(isReady());
        QVERIFY(Form1->CdAfspiller->isHidden());
        QCOMPARE(Form1->StartKnap->text(), QStringLiteral("Start"));
        QCOMPARE(Form1->Afbryd_TidKnap->text(), QStringLiteral("Afbryd Tid"));
        QCOMPARE(Form1->nulstilholdknap->text(), QStringLiteral("Nulstil hold"));
        QCOMPARE(Form1->nulstilleknap->text(), QStringLiteral("Nulstil timer"));
        QCOMPARE(Form1->OmKnap->text(), QStringLiteral("Om"));
        QCOMPARE(Form1->AfslutKnap->text(), QStringLiteral("Afslut"));
        QCOMPARE(Form1->Timer1->ThreadPriority(), tpTimeCritical);
        QCOMPARE(Form1->SecondsLeft, 20);
    }

    // Defaults give two waves of 140 seconds each. The first 20 seconds are a red walk-up; then
    // 120 shooting seconds count down, green above 30 and yellow from 30 down.
    void aDefaultEndSecondBySecond()
    {
        QTest::mouseClick(Form1->StartKnap, Qt::LeftButton);
        QStringList heard; // "<second> <file>"
        auto listen = [&](int second, qsizetype before) {
            for (qsizetype i = before; i < sounds.files.size(); ++i)
                heard << QStringLiteral("%1 %2").arg(second).arg(soundNames()[i]);
        };
        // Whatever the click itself plays counts as second 0.
        listen(0, 0);
        // Each pass ticks once, except at second 0, which is the state straight after the click,
        // and then checks the window at that second.
        for (int second = 0; second < 280; ++second) {
            if (second > 0) {
                const qsizetype before = sounds.files.size();
                tick();
                listen(second, before);
            }
            const int inWave = second % 140;
            // Worked values: second 0 shows 20, second 5 shows 15, second 20 shows 120 (green),
            // second 110 shows 30 (the first yellow), and second 165 is inWave 25, showing 115.
            const int shown = inWave == 0 ? 20 : inWave < 20 ? 20 - inWave : 140 - inWave;
            const QColor expected = inWave < 20 ? red : shown > 30 ? green : yellow;
            QVERIFY2(digitsShown(), qPrintable(QString::number(second)));
            QCOMPARE(digits(), QString::number(shown));
            QVERIFY2(colour() == expected, qPrintable(QStringLiteral("second %1").arg(second)));
            // "Skift hold" is the caption of every wave but the last, "Hent pile" that of the
            // last.
            QCOMPARE(caption(), second < 140 ? QStringLiteral("Skift hold") : QStringLiteral("Hent pile"));
            QVERIFY(!Form1->Afbryd_TidKnap->isHidden());
            QVERIFY(Form1->SetupKnap->isHidden() && Form1->OmKnap->isHidden());
        }
        // The 280th tick ends the second wave: 3dyt.wav sounds and the window returns to Ready.
        const qsizetype before = sounds.files.size();
        tick();
        listen(280, before);
        // 2dyt.wav sounds at each wave's start, 1dyt.wav when shooting begins 20 seconds in, and
        // 3dyt.wav at the end.
        QCOMPARE(heard,
                 (QStringList{"0 2dyt.wav", "20 1dyt.wav", "140 2dyt.wav", "160 1dyt.wav", "280 3dyt.wav"}));
        QVERIFY(isReady());
        // After the end WavesLeft is back at the full two, ready for the next start.
        QCOMPARE(Form1->WavesLeft, uint8_t(2));
    }

    // Start is pressed while the working directory is the temp folder. The recorded path is still
    // the program folder's absolute path, so the sound is not looked up relative to the current
    // directory.
    void soundsComeFromTheProgramFolder()
    {
        const QString elsewhere = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        Form1->StartKnapClick();
        QVERIFY(QDir::setCurrent(elsewhere));
        QCOMPARE(sounds.files,
                 QStringList{QFileInfo(QStringLiteral(HORLAN_PATH)).absolutePath() + "/2dyt.wav"});
    }

    // Each wave here is 20 walk-up seconds plus 120 shooting seconds, so 140 ticks carry the test
    // from one wave's first second to the next.
    void waveCaptions_data()
    {
        QTest::addColumn<int>("waves");
        QTest::addColumn<QStringList>("captions"); // of each wave, shown from its first second
        QTest::newRow("three waves") << 3 << QStringList{"Skift hold", "Skift hold", "Hent pile"};
        QTest::newRow("one wave") << 1 << QStringList{"Hent pile"};
    }
    // Every wave opens at 20 in red with its caption. After the last wave the window is in Ready,
    // having played one 2dyt.wav per wave and 3dyt.wav as the final sound.
    void waveCaptions()
    {
        QFETCH(int, waves);
        QFETCH(QStringList, captions);
        setup(120, 30, 20, waves);
        Form1->StartKnapClick();
        for (const QString &expected : captions) {
            QCOMPARE(caption(), expected);
            QCOMPARE(digits(), QStringLiteral("20"));
            QCOMPARE(colour(), red);
            tick(140);
        }
        QVERIFY(isReady());
        QCOMPARE(soundNames().count(QStringLiteral("2dyt.wav")), waves);
        QCOMPARE(soundNames().last(), QStringLiteral("3dyt.wav"));
    }

    // With zero waves the Start click ends at once: 3dyt.wav is the sole sound and Ready returns
    // without a tick.
    void zeroWaves()
    {
        setup(120, 30, 20, 0);
        Form1->StartKnapClick();
        QCOMPARE(soundNames(), QStringList{"3dyt.wav"});
        QVERIFY(isReady());
    }

    // Thirty ticks put the count 10 seconds into shooting, at 120 - 10 = 110. Start then jumps to
    // the last wave's walk-up at 20 with the timer still running. A Start during that walk-up ends
    // the round, giving 2dyt, 1dyt at second 20, 2dyt for the jump and 3dyt.
    void startDuringShooting()
    {
        Form1->StartKnapClick();
        tick(30);
        QCOMPARE(digits(), QStringLiteral("110"));
        Form1->StartKnapClick();
        QCOMPARE(digits(), QStringLiteral("20"));
        QCOMPARE(colour(), red);
        QCOMPARE(caption(), QStringLiteral("Hent pile"));
        QVERIFY2(Form1->Timer1->Enabled(), "the running timer goes on");
        tick();
        QCOMPARE(digits(), QStringLiteral("19"));
        Form1->StartKnapClick();
        QVERIFY(isReady());
        QCOMPARE(soundNames(), (QStringList{"2dyt.wav", "1dyt.wav", "2dyt.wav", "3dyt.wav"}));
    }

    // Stopping time 5 seconds into shooting shows "T.K", centred and red, stops the timer and
    // offers both reset buttons. Resetting the wave restores 20, right-aligned, with the Start
    // caption.
    void stopTimeThenResetWave()
    {
        Form1->StartKnapClick();
        tick(25);
        Form1->Afbryd_TidKnap->click();
        QCOMPARE(digits(), QStringLiteral("T.K"));
        QVERIFY(Form1->SekunderTilbage->alignment() & Qt::AlignHCenter);
        QCOMPARE(colour(), red);
        QVERIFY(!Form1->Timer1->Enabled());
        QVERIFY(Form1->Afbryd_TidKnap->isHidden());
        QVERIFY(!Form1->nulstilleknap->isHidden() && !Form1->nulstilholdknap->isHidden());
        QVERIFY(Form1->SetupKnap->isHidden());

        Form1->nulstilholdknap->click();
        QCOMPARE(digits(), QStringLiteral("20"));
        QVERIFY(Form1->SekunderTilbage->alignment() & Qt::AlignRight);
        QCOMPARE(caption(), QStringLiteral("Start"));
        QVERIFY(Form1->nulstilleknap->isHidden() && Form1->nulstilholdknap->isHidden());

        // The interrupted first wave runs again from its full walk-up, and two waves follow.
        sounds = SoundLog();
        // The log was emptied just before, so this comparison covers the rerun alone: both full
        // waves over 280 ticks.
        Form1->StartKnap->click();
        QCOMPARE(caption(), QStringLiteral("Skift hold"));
        QCOMPARE(digits(), QStringLiteral("20"));
        tick(280);
        QVERIFY(isReady());
        QCOMPARE(soundNames(), (QStringList{"2dyt.wav", "1dyt.wav", "2dyt.wav", "1dyt.wav", "3dyt.wav"}));
    }

    // 150 ticks is 10 seconds into the second wave. Resetting the timer from the stop goes back to
    // Ready with WavesLeft at 2, so the next Start begins the first wave again ("Skift hold").
    void stopTimeThenResetTimerOrStart()
    {
        Form1->StartKnapClick();
        tick(150); // second wave
        Form1->Afbryd_TidKnapClick();
        Form1->nulstilleknap->click();
        QVERIFY(isReady());
        QCOMPARE(Form1->WavesLeft, uint8_t(2));
        Form1->StartKnapClick();
        QCOMPARE(caption(), QStringLiteral("Skift hold"));

        // Start from the judge's stop goes on with the next wave.
        Form1->Afbryd_TidKnapClick();
        // Pressing Start after a stop in the first wave's walk-up moves to the last wave's walk-up
        // at 20, with the timer running and the reset button hidden again.
        Form1->StartKnap->click();
        QCOMPARE(caption(), QStringLiteral("Hent pile"));
        QCOMPARE(digits(), QStringLiteral("20"));
        QVERIFY(Form1->Timer1->Enabled());
        QVERIFY(Form1->nulstilleknap->isHidden());
    }

    // Each row runs one wave and gives the seconds at which green sounds, yellow first shows and
    // the end sounds.
    void timeArithmetic_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("yellowTime");
        QTest::addColumn<int>("redTime");
        QTest::addColumn<int>("greenAt");  // second of "1dyt.wav"
        QTest::addColumn<int>("yellowAt"); // first second ending yellow, -1 for none
        QTest::addColumn<int>("endAt");    // second of "3dyt.wav"
        // Defaults: green at 20, yellow at 20 + 120 - 30 = 110, end at 20 + 120 = 140.
        QTest::newRow("defaults") << 120 << 30 << 20 << 20 << 110 << 140;
        QTest::newRow("yellow equal to total") << 120 << 120 << 20 << 20 << 20 << 140;
        QTest::newRow("yellow 0") << 120 << 0 << 20 << 20 << -1 << 140;
        // With a total of 10 and a walk-up of 20, green is expected at 10 and the end at 20.
        // Yellow 5 shows from second 15.
        QTest::newRow("total below walk-up") << 10 << 5 << 20 << 10 << 15 << 20;
        QTest::newRow("all three 5") << 5 << 5 << 5 << 5 << 5 << 10;
        // A total of 255 must not wrap: the end falls at 20 + 255 = 275 and yellow at 275 - 30 =
        // 245.
        QTest::newRow("total 255 runs in full") << 255 << 30 << 20 << 20 << 245 << 275;
        // Total 1 with a walk-up of 5: green at 4, end at 5. Total 0 expects green and the end in
        // the same second, 5.
        QTest::newRow("total 1 does not stick at 1") << 1 << 0 << 5 << 4 << -1 << 5;
        QTest::newRow("total 0") << 0 << 0 << 5 << 5 << -1 << 5;
    }
    // Seconds are ticked one at a time, up to 600, until 3dyt.wav is heard, and the first second
    // of each event is recorded. At green the digits must already show the total, except when the
    // total is 0.
    void timeArithmetic()
    {
        QFETCH(int, total);
        QFETCH(int, yellowTime);
        QFETCH(int, redTime);
        QFETCH(int, greenAt);
        QFETCH(int, yellowAt);
        QFETCH(int, endAt);
        setup(total, yellowTime, redTime, 1);
        Form1->StartKnapClick();
        QCOMPARE(digits(), QString::number(redTime));
        int heardGreen = -1, sawYellow = -1, heardEnd = -1;
        for (int second = 1; second <= 600 && heardEnd < 0; ++second) {
            tick();
            if (heardGreen < 0 && soundNames().contains(QStringLiteral("1dyt.wav"))) {
                heardGreen = second;
                if (total > 0) QCOMPARE(digits(), QString::number(total));
            }
            if (sawYellow < 0 && colour() == yellow) sawYellow = second;
            if (soundNames().contains(QStringLiteral("3dyt.wav"))) heardEnd = second;
        }
        QCOMPARE(heardGreen, greenAt);
        QCOMPARE(sawYellow, yellowAt);
        QCOMPARE(heardEnd, endAt);
        QVERIFY(isReady());
    }

    // The row names count the spaces after the colon in the expected texts.
    void missingSoundNotices_data()
    {
        QTest::addColumn<QByteArray>("languageFile"); // empty: none
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("Danish, two blanks")
            << QByteArray()
            << QStringList{"Kunne ikke finde:  1dyt.wav\rApplikationen kører videre men uden denne lyd",
                           "Kunne ikke finde:  3dyt.wav\rApplikationen kører videre men uden denne lyd"};
        // Once a horlan.lng is present, even one holding only a comment line, the expected notices
        // are the English ones.
        QTest::newRow("English, one blank")
            << QByteArray("; English defaults\n")
            << QStringList{"Could not find: 1dyt.wav\rApplication will run without the sound",
                           "Could not find: 3dyt.wav\rApplication will run without the sound"};
    }
    // The temporary folder holds 2dyt.wav alone, so the forms built there should report 1dyt.wav
    // and 3dyt.wav, each as Information. The program file points there only while the forms are
    // made.
    void missingSoundNotices()
    {
        QFETCH(QByteArray, languageFile);
        QFETCH(QStringList, notices);
        dropForms();
        QTemporaryDir folder;
        QVERIFY(QFile::copy(ProgramFolder() + "2dyt.wav", folder.filePath("2dyt.wav")));
        if (!languageFile.isEmpty()) {
            QFile file(folder.filePath("horlan.lng"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(languageFile);
        }
        SetProgramFile(folder.filePath("horlan"));
        messages->messages.clear();
        makeForms();
        SetProgramFile(QStringLiteral(HORLAN_PATH));
        // The notices come out in the order of the expected list, 1dyt before 3dyt.
        QCOMPARE(messages->texts(), notices);
        for (const auto &message : messages->messages)
            QCOMPARE(message.first, TMessageKind::Information);
        // The program goes on, and the sounds still are asked for.
        Form1->StartKnapClick();
        QCOMPARE(soundNames(), QStringList{"2dyt.wav"});
        // The strings are reloaded with the program file back on the build, and the forms are
        // rebuilt from them, so texts read from the temporary folder do not carry into later
        // tests.
        dropForms();
        LoadLanguageStrings();
        makeForms();
    }

    // The setup dialog runs modally from the SetupKnap click, so the filling is queued with a
    // zero-delay single shot that runs inside the dialog's event loop. A failed QCOMPARE in the
    // lambda returns only from the lambda.
    void setupTakeOverAndTheCdError()
    {
        // A device name that cannot exist, together with CheckBox1 ticked, is expected to raise
        // the CD error on OK.
        Form1->CdAfspiller->setDeviceName(QStringLiteral("/nonexistent/cdrom"));
        Form1->show();
        QTimer::singleShot(0, [] {
            QCOMPARE(QApplication::activeModalWidget(), Form2);
            Form2->Staevnenavn->setText(QStringLiteral("Nordisk Mesterskab"));
            Form2->AntalHold->setText(QStringLiteral("3"));
            Form2->Skydetid->setText(QStringLiteral("240"));
            Form2->gul_tid->setText(QStringLiteral("30"));
            Form2->edRedWatingTime->setText(QStringLiteral("10"));
            Form2->CheckBox1->setChecked(true);
            Form2->Btn_ok->click();
        });
        Form1->SetupKnap->click();
        // The meet name is added to the title after " - ". The edits carry over to the total,
        // yellow and red times and the number of waves, and WavesLeft is set to the new wave
        // count.
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Varnholt - Nordisk Mesterskab"));
        QCOMPARE(int(Form1->TotalTime), 240);
        QCOMPARE(int(Form1->YellowShootingTime), 30);
        QCOMPARE(int(Form1->RedWaitingTime), 10);
        QCOMPARE(int(Form1->NoOfWaves), 3);
        QCOMPARE(int(Form1->WavesLeft), 3);
        // The CD error comes as one Error message and unticks CheckBox1. The player stays hidden
        // and closed.
        QCOMPARE(messages->texts(), QStringList{"Der er ingen cd i drevet, eller der er ingen cd-drev"});
        QCOMPARE(messages->messages[0].first, TMessageKind::Error);
        QVERIFY(!Form2->CheckBox1->isChecked());
        QVERIFY(Form1->CdAfspiller->isHidden());
        QVERIFY(!Form1->CdAfspiller->IsOpen());

        // The count shown is left alone; the next Start takes the new walk-up time.
        QCOMPARE(Form1->SecondsLeft, 20);
        // The next Start takes the new walk-up time of 10. The timer reset then returns to Ready
        // before the dialog opens again.
        Form1->StartKnapClick();
        QCOMPARE(digits(), QStringLiteral("10"));
        Form1->nulstilleknapClick();

        // Closed without OK: nothing is taken over, and the boxes return to what is in force.
        QTimer::singleShot(0, [] {
            // reject() closes the dialog without OK, so the title, the total and the pictures
            // setting stay as before, and the box shows the setting in force when the dialog is
            // opened again.
            Form2->Staevnenavn->setText(QStringLiteral("Ignored"));
            Form2->Skydetid->setText(QStringLiteral("60"));
            Form2->CheckBox_visReklamer->setChecked(true);
            Form2->reject();
        });
        Form1->SetupKnap->click();
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Varnholt - Nordisk Mesterskab"));
        QCOMPARE(int(Form1->TotalTime), 240);
        QVERIFY(!Form2->CheckBox_visReklamer->isChecked());
        QVERIFY(!Form1->ShowAds);

        // Afslut hides the window; the test run goes on because quitting on the last window was
        // turned off.
        Form1->AfslutKnap->click();
        QVERIFY(!Form1->isVisible());
    }

    // With zero waves each Start returns straight to Ready, and each Ready moves the picture cycle
    // on. After setup the first bitmap is shown centred with no message.
    void pictureCycleWithABrokenEntry()
    {
        QTemporaryDir folder;
        QStringList files;
        listThreePictures(folder, &files);
        if (QTest::currentTestFailed()) return;
        const QString first = files[0];
        setup(120, 30, 20, 0); // with no waves every Start returns to Ready
        pictureSettles();
        QCOMPARE(Form1->Billede->FileName(), first);
        QVERIFY(!Form1->Billede->isHidden());
        QVERIFY(Form1->Billede->Center());
        QVERIFY(messages->messages.empty());

        QStringList shown;
        // The first Ready shows first.BMP again. The second finds the broken file and leaves
        // first.BMP up. The last two go on over the two files left.
        for (int ready = 0; ready < 4; ++ready) {
            Form1->StartKnapClick();
            pictureSettles();
            shown << QFileInfo(Form1->Billede->FileName()).fileName();
        }
        QCOMPARE(shown, (QStringList{"first.BMP", "first.BMP", "third.jpeg", "first.BMP"}));
        // The broken file is reported once, as a Warning, and its entry is removed, leaving two
        // entries.
        QCOMPARE(messages->texts(), QStringList{"Fejl under åbning eller visning af reklamen\rPågældende "
                                                "filnavn bliver slettet fra listen!"});
        QCOMPARE(messages->messages[0].first, TMessageKind::Warning);
        QCOMPARE(Form2->ListBox_reklamer->count(), 2);

        // A wave hides the picture; Ready shows the next one.
        setup(120, 30, 20, 1);
        pictureSettles();
        // During the wave the picture is hidden; the 140 ticks end the wave, and Ready shows a
        // picture again.
        Form1->StartKnapClick();
        QVERIFY(Form1->Billede->isHidden());
        tick(140);
        QVERIFY(!Form1->Billede->isHidden());
        pictureSettles();
    }

    // "Get Arrows" in the last wave with a broken picture next, found broken while the archers shoot: the
    // warning box's event loop runs while the real timer ticks every 20 ms. The box opens in Ready, after the
    // end's signal, with the clock stopped; nothing sounds while it is open (not even a tick run from inside
    // it), and the failed entry itself leaves the list, also when the list has changed behind the box.
    void noSignalBehindAPictureWarning_data()
    {
        QTest::addColumn<bool>("listChangesBehindTheBox");
        QTest::newRow("list unchanged") << false;
        QTest::newRow("first entry removed behind the box") << true;
    }
    // In each row the broken entry must be the one removed, and the list must never drop below
    // what the setup still holds.
    void noSignalBehindAPictureWarning()
    {
        QFETCH(bool, listChangesBehindTheBox);
        QTemporaryDir folder;
        QStringList files;
        listThreePictures(folder, &files);
        if (QTest::currentTestFailed()) return;
        const QString first = files[0], third = files[2];
        QListWidget *list = Form2->ListBox_reklamer;
        setup(120, 30, 20, 1);
        pictureSettles();
        QCOMPARE(Form1->Billede->FileName(), first);

        // A 20 ms interval lets the real timer drive the countdown from here on.
        Form1->Timer1->setInterval(20);
        Form1->StartKnapClick();
        QCOMPARE(soundNames(), QStringList{"2dyt.wav"});
        QVERIFY(Form1->Timer1->Enabled());
        QTest::qWait(100);                     // a few real ticks into the walk-up
        QTRY_VERIFY(Form1->NextPictureMade()); // found broken while the archers shoot

        // The sink stands in for the message box. It counts calls, notes whether the timer was
        // running when the box opened, and collects every sound recorded while it is open.
        int warnings = 0;
        bool timerRanInBox = false;
        QStringList heardInBox;
        SetMessageSink([&](TMessageKind, const QString &) {
            ++warnings;
            timerRanInBox |= Form1->Timer1->Enabled();
            const qsizetype before = sounds.files.size();
            // Taking out row 0 while the box is open shifts every remaining row up by one.
            if (listChangesBehindTheBox) delete list->takeItem(0);
            // As long as a box stays open: long enough for the walk-up to end and the next wave to start.
            QTest::qWait(700);
            tick(25); // past the start of shooting
            heardInBox << sounds.files.mid(before);
        });
        // With one wave the caption is "Hent pile", and this click ends the round. It plays
        // 3dyt.wav and enters Ready, where the broken next picture is reported.
        QTest::mouseClick(Form1->StartKnap, Qt::LeftButton); // "Get Arrows"
        pictureSettles();
        SetMessageSink(nullptr);

        QCOMPARE(heardInBox, QStringList());
        QVERIFY(!timerRanInBox);
        QCOMPARE(warnings, 1);
        QStringList left;
        for (int row = 0; row < list->count(); ++row)
            left << list->item(row)->text();
        // If the first row was taken out behind the box, the broken entry also goes and the third
        // alone is left; otherwise the first and third remain.
        QCOMPARE(left, listChangesBehindTheBox ? QStringList{third} : (QStringList{first, third}));
        QCOMPARE(soundNames(), (QStringList{"2dyt.wav", "3dyt.wav"}));
        QVERIFY(isReady());
        // The failed picture leaves the first bitmap on screen, and AdIndex stays inside the
        // shortened list.
        QCOMPARE(Form1->Billede->FileName(), first);
        QVERIFY(Form1->AdIndex >= 0 && Form1->AdIndex < list->count());
    }

    // At the last wave's end the stop signal sounds first, while the digits still show and the picture area
    // still holds the last picture; the next picture, made while the archers shot, shows at once after it.
    void stopSignalBeforeTheNextPicture()
    {
        // A bitmap and a small metafile, made by the fixture helper, form the list. setup(2, 0, 2,
        // 1) gives a 2-second walk-up and 2 shooting seconds in one wave, so the sounds fall at 0,
        // 2 and 4.
        QTemporaryDir folder;
        const QString first = folder.filePath("first.bmp"), second = folder.filePath("second.emf");
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(first, "BMP"));
        QFile metafile(second);
        QVERIFY(metafile.open(QIODevice::WriteOnly));
        QVERIFY(metafile.write(smallEmf("27000000 18000000 01000000 00000000 ff000000 00000000"
                                        "25000000 0c000000 01000000"
                                        "2b000000 18000000 00000000 00000000 63000000 63000000"
                                        "0e000000 14000000 00000000 10000000 14000000",
                                        4)) > 0);
        metafile.close();
        Form2->ListBox_reklamer->addItems({first, second});
        Form2->CheckBox_visReklamer->setChecked(true);
        setup(2, 0, 2, 1);
        pictureSettles();
        QCOMPARE(Form1->Billede->FileName(), first);

        Form1->StartKnapClick();
        // The second picture is made during the round, before the end, so that the end has a
        // finished picture to show.
        QTRY_VERIFY_WITH_TIMEOUT(Form1->NextPictureMade(), 30000);
        QString pictureAtSignal;
        bool digitsAtSignal = false;
        // The hook runs as each sound is played. At 3dyt.wav it notes which picture was up and
        // whether the digits were still showing.
        sounds.onPlay = [&](const QString &fileName) {
            if (!fileName.endsWith(QLatin1String("3dyt.wav"))) return;
            pictureAtSignal = Form1->Billede->FileName();
            digitsAtSignal = digitsShown();
        };
        // Four ticks: 1dyt.wav after the second, 3dyt.wav after the fourth.
        tick(4);
        QCOMPARE(soundNames(), (QStringList{"2dyt.wav", "1dyt.wav", "3dyt.wav"}));
        QCOMPARE(pictureAtSignal, first);
        QVERIFY(digitsAtSignal);
        QVERIFY(isReady());
        QVERIFY(!Form1->PictureBeingMade());
        // Straight after the end, with no further wait, the already made metafile is on screen and
        // nothing was reported.
        QCOMPARE(Form1->Billede->FileName(), second);
        QVERIFY(messages->messages.empty());
    }

    // Pictures that abort or hang whatever draws them, shown between ends with the real timer: each end's
    // signals keep their seconds, nothing modal opens while the clock runs, the program lives on, and a
    // picture that cannot be shown is skipped after the end as a file that cannot be read is. Two ends run,
    // the second once the first end's picture is shown or skipped, or at once where a picture still being
    // made at the first end is to fail while the second runs.
    void hostilePicturesKeepTheClock_data()
    {
        // The metafiles listed after a bitmap, which the setup shows: the first end shows the first of them,
        // the second end the next entry.
        QTest::addColumn<QList<QByteArray>>("metafiles");
        // A non-empty program is written as a script and used in place of the picture program for
        // this row.
        QTest::addColumn<QByteArray>("program"); // in place of the picture program; empty: ours
        QTest::addColumn<int>("timeLimit");
        QTest::addColumn<bool>("backToBack");
        QTest::addColumn<bool>("shown");
        // Rows that should succeed keep the usual time limit. The never-ending program gets 2500
        // ms and starts the second end at once.
        const int usual = PictureTimeLimit();
        QTest::newRow("two text EMFs in a row")
            << QList<QByteArray>{textEmf("First", "DejaVu Sans", -40, true),
                                 textEmf("Second", "Liberation Serif", -30, true)}
            << QByteArray() << usual << false << true;
        QTest::newRow("font height of -4,000,000")
            << QList<QByteArray>{textEmf("Huge", "DejaVu Sans", -4000000, false, 1000, 500)} << QByteArray()
            << usual << false << false;
        // This script sends SIGABRT to its own process.
        QTest::newRow("picture program aborts")
            << QList<QByteArray>{textEmf("First", "DejaVu Sans", -40, false)}
            << QByteArray("#!/bin/sh\nkill -ABRT $$\n") << usual << false << false;
        QTest::newRow("picture program never ends")
            << QList<QByteArray>{textEmf("First", "DejaVu Sans", -40, false)}
            << QByteArray("#!/bin/sh\nexec sleep 986\n") << 2500 << true << false;
    }
    // The first entry is a bitmap that the setup shows. The metafiles follow it, named after their
    // index in the list: picture1.emf, picture2.emf.
    void hostilePicturesKeepTheClock()
    {
        QFETCH(QList<QByteArray>, metafiles);
        QFETCH(QByteArray, program);
        QFETCH(int, timeLimit);
        QFETCH(bool, backToBack);
        QFETCH(bool, shown);
        using Clock = std::chrono::steady_clock;
        QTemporaryDir folder;
        QStringList files{folder.filePath("first.bmp")};
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(files[0], "BMP"));
        for (const QByteArray &bytes : metafiles) {
            QFile file(folder.filePath(QStringLiteral("picture%1.emf").arg(files.size())));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(bytes) > 0);
            files << file.fileName();
        }
        Form2->ListBox_reklamer->addItems(files);
        Form2->CheckBox_visReklamer->setChecked(true);
        setup(2, 0, 2, 1);
        pictureSettles();
        QCOMPARE(Form1->Billede->FileName(), files[0]);
        // The script is made executable for its owner, as it must be for it to run as the picture
        // program.
        if (!program.isEmpty()) {
            QFile script(folder.filePath("fake-picture-program"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            QVERIFY(script.write(program) > 0);
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            SetPictureProgram(script.fileName());
        }
        const int usualLimit = PictureTimeLimit();
        SetPictureTimeLimit(timeLimit);
        // Ticks of 400 ms leave room to measure each signal's lateness against a third of a tick.
        const int interval = 400;
        Form1->Timer1->setInterval(interval);
        bool boxWhileRunning = false;
        // Any box raised while the timer is enabled or the digits show is flagged; every message
        // is still logged.
        SetMessageSink([&](TMessageKind kind, const QString &text) {
            boxWhileRunning |= Form1->Timer1->Enabled() || digitsShown();
            messages->messages.emplace_back(kind, text);
        });
        std::vector<Clock::time_point> starts;
        QString shownAfterFirstEnd;
        QEventLoop loop;
        QTimer watch;
        // Polled every 5 ms: the first end starts at the first Ready. The second starts at the
        // next Ready, once no picture is being made, or at once for backToBack. After two ends the
        // loop quits when no picture is being made. The 60-second single shot bounds the wait.
        connect(&watch, &QTimer::timeout, [&] {
            if (!isReady()) return;
            if (starts.size() == 0 || (starts.size() == 1 && (backToBack || !Form1->PictureBeingMade()))) {
                if (starts.size() == 1) shownAfterFirstEnd = Form1->Billede->FileName();
                starts.push_back(Clock::now());
                Form1->StartKnapClick();
            } else if (!Form1->PictureBeingMade()) {
                loop.quit();
            }
        });
        watch.start(5);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        watch.stop();
        // The logging sink, the picture program and the time limit are put back so later tests run
        // with the usual ones.
        SetMessageSink(
            [this](TMessageKind kind, const QString &text) { messages->messages.emplace_back(kind, text); });
        SetPictureProgram(QString());
        SetPictureTimeLimit(usualLimit);

        QCOMPARE(int(starts.size()), 2);
        QVERIFY(isReady() && !Form1->PictureBeingMade());
        QCOMPARE(soundNames(),
                 (QStringList{"2dyt.wav", "1dyt.wav", "3dyt.wav", "2dyt.wav", "1dyt.wav", "3dyt.wav"}));
        // Each signal within a third of a tick of its second: 2dyt at the start, 1dyt two ticks later, 3dyt
        // two ticks after that.
        for (int i = 0; i < 6; ++i) {
            // i / 3 picks the end and i % 3 the signal within it. For example, i = 4 is the second
            // end's 1dyt.wav, due 800 ms after that end's start. The allowed window is ±133.3 ms.
            const auto due = starts[size_t(i / 3)] + std::chrono::milliseconds((i % 3) * 2 * interval);
            const double late =
                std::chrono::duration<double, std::milli>(sounds.times[size_t(i)] - due).count();
            QVERIFY2(late > -interval / 3.0 && late < interval / 3.0,
                     qPrintable(QStringLiteral("%1 %2 ms from its second").arg(soundNames()[i]).arg(late)));
        }
        QVERIFY(!boxWhileRunning);
        QStringList left;
        for (int row = 0; row < Form2->ListBox_reklamer->count(); ++row)
            left << Form2->ListBox_reklamer->item(row)->text();
        // A shown row leaves the list untouched, with picture1.emf up after the first end and
        // picture2.emf after the second. A failed one gives one warning, leaves the bitmap alone
        // in the list and keeps it on screen.
        if (shown) {
            QVERIFY(messages->messages.empty());
            QCOMPARE(left, files);
            QCOMPARE(shownAfterFirstEnd, files[1]);
            QCOMPARE(Form1->Billede->FileName(), files[2]);
        } else {
            QCOMPARE(messages->texts(), QStringList{"Fejl under åbning eller visning af reklamen\rPågældende "
                                                    "filnavn bliver slettet fra listen!"});
            QCOMPARE(left, QStringList{files[0]});
            QCOMPARE(shownAfterFirstEnd, files[0]);
            QCOMPARE(Form1->Billede->FileName(), files[0]);
        }
        // The last picture still has pixels and the window can still be grabbed after the hostile
        // picture.
        QVERIFY(!Form1->Billede->Pixels().isNull());
        QVERIFY(!Form1->grab().isNull());
    }

    // The digits' point size tracks the window height: 273 at 485, 150 at 300, 416 at 700. At
    // width 900 the Afslut button keeps its 100-pixel distance from the right edge, while Start
    // stays at x 16. The 55-high panel spans the bottom.
    void digitsFollowTheWindowHeight()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCOMPARE(Form1->size(), QSize(644, 485));
        QCOMPARE(Form1->SekunderTilbage->font().pointSize(), 273);
        Form1->resize(644, 300);
        QCOMPARE(Form1->SekunderTilbage->font().pointSize(), 150);
        Form1->resize(900, 700);
        QCOMPARE(Form1->SekunderTilbage->font().pointSize(), 416);
        QCOMPARE(Form1->AfslutKnap->x(), 900 - (644 - 544));
        QCOMPARE(Form1->StartKnap->x(), 16);
        QCOMPARE(Form1->Panel1->geometry(), QRect(0, 700 - 55, 900, 55));
    }

    // The ticks add up: 0 shows the red walk-up at 20, then 20 more reach green 120, then 90 more
    // reach 30, the first yellow. Each shot is saved to the temp folder as horlan-<name>.png.
    void screenshotsOfTheThreeColours()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        Form1->StartKnapClick();
        const struct
        {
            int ticks;
            const char *name;
            QColor colour;
        } states[] = {{0, "red", red}, {20, "green", green}, {90, "yellow", yellow}};
        for (const auto &state : states) {
            tick(state.ticks);
            const QImage shot = Form1->grab().toImage().convertToFormat(QImage::Format_RGB32);
            shot.save(QDir::temp().filePath(QStringLiteral("horlan-%1.png").arg(QLatin1String(state.name))));
            // The digits in their colour cover most of the area above the buttons, against the right edge.
            QRect box;
            // The box is the bounding rectangle of every pixel exactly in the state's colour.
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (QColor(shot.pixel(x, y)) == state.colour) box |= QRect(x, y, 1, 1);
            // The area above the 55-pixel button panel. The digits must fill over half its height
            // and over a third of the width, reach within 40 pixels of the right edge and stay
            // above the panel, on a black background.
            const int area = shot.height() - 55;
            QVERIFY2(box.height() > area / 2,
                     qPrintable(QStringLiteral("%1: %2 high").arg(state.name).arg(box.height())));
            QVERIFY2(box.width() > shot.width() / 3,
                     qPrintable(QStringLiteral("%1: %2 wide").arg(state.name).arg(box.width())));
            QVERIFY2(box.right() > shot.width() - 40, state.name);
            QVERIFY(box.bottom() < area);
            QCOMPARE(QColor(shot.pixel(2, 2)), QColor(Qt::black));
        }
    }
};

TALLYX_TEST_MAIN(tst_unit1)
#include "tst_unit1.moc"
