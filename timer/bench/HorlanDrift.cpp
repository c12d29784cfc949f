// How far Horlan's tick drifts from the wall clock: runs the countdown window through a default end (two
// waves, 280 s) with the real threaded timer and reports when each tick and each sound signal came.
//   horlan_drift [--seconds N]   stop after N ticks (default 280, a full end)

#include "HorlanSound.h"
#include "MessageBoxes.h"
#include "ThdTimer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QElapsedTimer wallClock;

struct Signal
{
    qint64 atNs;
    QString file;
};
std::vector<Signal> signalsPlayed;

class TimedSound : public THorlanSound
{
public:
    void Play(const QString &fileName) override
    {
        signalsPlayed.push_back({wallClock.nsecsElapsed(), fileName.section(QLatin1Char('/'), -1)});
    }
};

// Scheduling of this process's threads other than the ordinary ones, as the kernel reports it.
void reportScheduling()
{
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The fields after the command's name start with the third; nice is the 19th, the policy the 41st.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() <= 38 || (fields[38] == "0" && fields[16] == "0")) continue;
        const int policy = fields[38].toInt();
        const char *name = policy == 1   ? "real-time FIFO"
                           : policy == 2 ? "real-time RR"
                           : policy == 5 ? "idle"
                                         : "normal";
        std::printf("thread %s: %s, nice %s\n", qPrintable(task), name, fields[16].constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    int seconds = 280;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    SetMessageSink([](TMessageKind, const QString &) {}); // no sound files needed beside the benchmark

    Form1 = new TForm1(std::make_unique<TimedSound>());
    Form2 = new TForm2(Form1);
    Form1->show();

    std::vector<qint64> ticks;
    Form1->Timer1->OnTimer = [&](TThreadedTimer *) {
        ticks.push_back(wallClock.nsecsElapsed());
        Form1->Timer1OldTimer();
        if (int(ticks.size()) >= seconds || Form1->SekunderTilbage->isHidden()) app.quit();
    };
    std::printf("Running %d ticks of a default end (interval %u ms)...\n", seconds,
                Form1->Timer1->Interval());
    std::fflush(stdout);
    QTimer::singleShot(0, [] {
        wallClock.start();
        Form1->StartKnapClick();
    });
    QTimer::singleShot(0, [] { reportScheduling(); });
    app.exec();

    double worstLate = 0, periodSum = 0, periodMin = 1e9, periodMax = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double drift = (ticks[i] - qint64(i + 1) * 1000000000LL) / 1e6;
        worstLate = std::max(worstLate, drift);
        if (i > 0) {
            const double period = (ticks[i] - ticks[i - 1]) / 1e6;
            periodSum += period;
            periodMin = std::min(periodMin, period);
            periodMax = std::max(periodMax, period);
        }
    }
    if (ticks.empty()) return 1;
    const double finalDrift = (ticks.back() - qint64(ticks.size()) * 1000000000LL) / 1e6;
    std::printf("ticks: %zu\n", ticks.size());
    std::printf("drift of the last tick from the wall clock: %+.3f ms (%.4f ms per tick)\n", finalDrift,
                finalDrift / double(ticks.size()));
    if (ticks.size() > 1)
        std::printf("period: mean %.3f ms, min %.3f ms, max %.3f ms\n", periodSum / double(ticks.size() - 1),
                    periodMin, periodMax);
    std::printf("largest lateness of a tick: %.3f ms\n", worstLate);
    for (const Signal &signal : signalsPlayed)
        std::printf("signal %s at %.3f s\n", qPrintable(signal.file), signal.atNs / 1e9);
    delete Form1;
    return 0;
}
