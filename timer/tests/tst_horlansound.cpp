// The sound signals the build writes into the program folder: two blasts, one, three.

#include "HorlanSound.h"
#include "TestEnd.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>
#include <QtTest>

namespace {

// The number of blasts in a 16-bit mono PCM wave file: runs of loud 10 ms windows; -1 when it is not one.
int countBlasts(const QString &fileName, double *seconds)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
        qFromLittleEndian<quint16>(bytes.constData() + 20) != 1 ||
        qFromLittleEndian<quint16>(bytes.constData() + 22) != 1 ||
        qFromLittleEndian<quint16>(bytes.constData() + 34) != 16 || bytes.mid(36, 4) != "data")
        return -1;
    const quint32 rate = qFromLittleEndian<quint32>(bytes.constData() + 24);
    const quint32 dataBytes = qFromLittleEndian<quint32>(bytes.constData() + 40);
    if (44 + qsizetype(dataBytes) != bytes.size()) return -1;
    const auto *samples = reinterpret_cast<const uchar *>(bytes.constData() + 44);
    const quint32 count = dataBytes / 2, window = rate / 100;
    *seconds = double(count) / rate;
    int blasts = 0;
    bool loud = false;
    for (quint32 start = 0; start + window <= count; start += window) {
        int peak = 0;
        for (quint32 i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(samples + 2 * i))));
        const bool nowLoud = peak > 8000;
        if (nowLoud && !loud) ++blasts;
        loud = nowLoud;
    }
    return blasts;
}

} // namespace

class tst_horlansound : public QObject
{
    Q_OBJECT

private slots:
    void blastCounts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("blasts");
        QTest::newRow("start of shooting") << "1dyt.wav" << 1;
        QTest::newRow("to the line") << "2dyt.wav" << 2;
        QTest::newRow("collect arrows") << "3dyt.wav" << 3;
    }
    void blastCounts()
    {
        QFETCH(QString, file);
        QFETCH(int, blasts);
        double seconds = 0;
        QCOMPARE(countBlasts(QStringLiteral(HORLAN_PROGRAM_DIR "/") + file, &seconds), blasts);
        // Short enough to end well before the next signal can come (a walk-up lasts at least 5 s).
        QVERIFY(seconds > 0.5 && seconds < 4.5);
    }

    void playsWithoutASoundDevice()
    {
        // No sound server, wherever the test runs: a range computer may have none.
        qputenv("PULSE_SERVER", "unix:/nonexistent/horlan-test");
        QVERIFY(QMediaDevices::audioOutputs().isEmpty());

        TEffectSound sound;
        const QString folder = QStringLiteral(HORLAN_PROGRAM_DIR "/");
        const QString walkUp = folder + "2dyt.wav", shooting = folder + "1dyt.wav",
                      missing = folder + "missing.wav";
        // Loaded ahead, as while the window opens; a sound still loading when the program ends can hang Qt
        // Multimedia's exit, so a failure here must not leave one loading.
        for (const QString &file : {walkUp, shooting, missing})
            sound.Prepare(file);
        QTest::qWait(300);
        QVERIFY(!sound.IsPlaying(walkUp));
        QElapsedTimer clock;
        clock.start();
        sound.Play(walkUp);
        QVERIFY(sound.IsPlaying(walkUp));
        QTest::qWait(200); // sounding nowhere, but sounding
        QVERIFY(sound.IsPlaying(walkUp));

        // A new signal cuts off the one sounding.
        sound.Play(shooting);
        QVERIFY(sound.IsPlaying(shooting));
        QVERIFY(!sound.IsPlaying(walkUp));

        // A file that cannot be played stays silent, and the next signal sounds as usual.
        sound.Play(missing);
        QVERIFY(!sound.IsPlaying(shooting));
        QTRY_VERIFY(!sound.IsPlaying(missing));
        sound.Play(walkUp);
        QVERIFY(sound.IsPlaying(walkUp));

        // Nothing waited for a device: the calls and the wait above took about its 200 ms.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }
};

TALLYX_TEST_GUILESS_MAIN(tst_horlansound)
#include "tst_horlansound.moc"
