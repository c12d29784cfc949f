// How long Horlan's end lasts against the wall clock: runs the countdown window through a default end (two
// waves, 280 ticks) with the real threaded timer, once on the machine as it is and once with busy processes
// on every core, and prints each end's length beside its wall-clock target and the difference.
//   horlan_drift [--seconds N] [--busy N] [--idle-only | --load-only]
//     --seconds N  stop after N ticks (default 280, a full end); the target is then N seconds
//     --busy N     busy processes for the loaded run (default three per core)

#include "HorlanSound.h"
#include "MessageBoxes.h"
#include "ThdTimer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start, Clock::time_point at)
{
    return std::chrono::duration<double>(at - start).count();
}

struct Signal
{
    Clock::time_point at;
    QString file;
};

class TimedSound : public THorlanSound
{
public:
    explicit TimedSound(std::vector<Signal> *played) : played(played) {}
    void Play(const QString &fileName) override
    {
        played->push_back({Clock::now(), fileName.section(QLatin1Char('/'), -1)});
    }

private:
    std::vector<Signal> *played;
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
        std::printf("  thread %s: %s, nice %s\n", qPrintable(task), name, fields[16].constData());
    }
}

// Processes that keep a core busy until they are killed, or until this program ends.
class BusyProcesses
{
public:
    explicit BusyProcesses(int count)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                // Ordinary processes, not the window thread's raised priority they were forked with.
                setpriority(PRIO_PROCESS, 0, 0);
                if (getppid() != parent) _exit(0);
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0) children.push_back(child);
        }
    }
    ~BusyProcesses()
    {
        for (pid_t child : children)
            kill(child, SIGKILL);
        for (pid_t child : children)
            waitpid(child, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses &) = delete;
    BusyProcesses &operator=(const BusyProcesses &) = delete;
    size_t size() const { return children.size(); }
    // How the first of them that ended did ("signal 11"), empty while all run: a run without its load is
    // no measurement under load.
    std::string ended() const
    {
        for (const pid_t child : children) {
            // Looked at, not reaped: the destructor reaps them all.
            siginfo_t info = {};
            if (waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != child)
                continue;
            return info.si_code == CLD_EXITED ? "exit code " + std::to_string(info.si_status)
                                              : "signal " + std::to_string(info.si_status);
        }
        return {};
    }

private:
    std::vector<pid_t> children;
};

struct EndResult
{
    double length = 0; // seconds from Start to the end's last tick (its closing signal for a full end)
    double worstLate = 0, periodMin = 1e9, periodMax = 0;
    int ticks = 0, lateTicks = 0; // lateTicks: more than 20 ms behind their second
};

EndResult runEnd(int seconds, bool printSignals)
{
    std::vector<Signal> played;
    Form1 = new TForm1(std::make_unique<TimedSound>(&played));
    Form2 = new TForm2(Form1);
    Form1->show();

    QEventLoop loop;
    Clock::time_point start;
    std::vector<Clock::time_point> ticks;
    Form1->Timer1->OnTimer = [&](TThreadedTimer *) {
        ticks.push_back(Clock::now());
        Form1->Timer1OldTimer();
        if (int(ticks.size()) >= seconds || Form1->SekunderTilbage->isHidden()) loop.quit();
    };
    QTimer::singleShot(0, [&] {
        start = Clock::now();
        Form1->StartKnapClick();
    });
    QTimer::singleShot(0, [] { reportScheduling(); });
    loop.exec();

    EndResult result;
    result.ticks = int(ticks.size());
    Clock::time_point end = ticks.empty() ? start : ticks.back();
    for (const Signal &signal : played)
        if (signal.file == QLatin1String("3dyt.wav")) end = signal.at;
    result.length = secondsSince(start, end);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double late = secondsSince(start, ticks[i]) - double(i + 1);
        result.worstLate = std::max(result.worstLate, late);
        if (late > 0.020) ++result.lateTicks;
        if (i == 0) continue;
        const double period = secondsSince(ticks[i - 1], ticks[i]);
        result.periodMin = std::min(result.periodMin, period);
        result.periodMax = std::max(result.periodMax, period);
    }
    if (printSignals)
        for (const Signal &signal : played)
            std::printf("  signal %s at %.3f s\n", qPrintable(signal.file), secondsSince(start, signal.at));
    delete Form1;
    Form1 = nullptr;
    Form2 = nullptr;
    return result;
}

void report(const char *name, int seconds, const EndResult &result)
{
    const double differenceMs = (result.length - seconds) * 1000;
    std::printf(
        "%s: %d ticks, end lasted %.4f s; wall-clock target %d.0000 s; difference %+.1f ms (goal within "
        "20 ms: %s)\n",
        name, result.ticks, result.length, seconds, differenceMs,
        std::abs(differenceMs) <= 20 ? "met" : "MISSED");
    if (result.ticks > 1)
        std::printf(
            "  tick period min %.3f ms, max %.3f ms; latest tick %.3f ms behind its second; %d ticks more "
            "than 20 ms behind\n",
            result.periodMin * 1000, result.periodMax * 1000, result.worstLate * 1000, result.lateTicks);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    int seconds = 280;
    int busy = 3 * int(std::max(1u, std::thread::hardware_concurrency()));
    bool idle = true, loaded = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc) {
            busy = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--idle-only") == 0) {
            loaded = false;
        } else if (std::strcmp(argv[i], "--load-only") == 0) {
            idle = false;
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--busy N] [--idle-only | --load-only]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    SetMessageSink([](TMessageKind, const QString &) {}); // no sound files needed beside the benchmark

    if (idle) {
        std::printf("Idle run: %d ticks of a default end (interval 1000 ms)...\n", seconds);
        std::fflush(stdout);
        report("idle", seconds, runEnd(seconds, true));
    }
    if (loaded) {
        const BusyProcesses load(busy);
        std::printf("Loaded run: %d ticks with %zu busy processes on %u cores...\n", seconds, load.size(),
                    std::thread::hardware_concurrency());
        std::fflush(stdout);
        const EndResult result = runEnd(seconds, true);
        if (const std::string how = load.ended(); !how.empty()) {
            std::fprintf(stderr, "A busy process ended during the loaded run (%s): it is no measurement.\n",
                         how.c_str());
            return 1;
        }
        report("loaded", seconds, result);
    }
    return 0;
}
