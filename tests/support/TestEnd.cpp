#include "TestEnd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// What runs in the signal handler uses system calls only (no allocation, no locks): it may have interrupted
// any of them.

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The test's own folder; set before the handler is put in, empty when it has none.
char ownFolder[4096];
std::atomic<bool> ending{false};

long long milliseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void sleepMilliseconds(long count)
{
    timespec left = {0, count * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// A decimal number at `text`, up to the first character that is not a digit; -1 when there is none.
long long number(const char *text)
{
    if (*text < '0' || *text > '9') return -1;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + (*text - '0');
    return value;
}

// The running children of this process (ended ones waiting to be reaped are over): `each` is called for
// every one; their number is returned.
template <typename Each> int forEachChild(Each each)
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return 0;
    const pid_t self = ::getpid();
    int count = 0;
    char entries[4096];
    for (ssize_t size; (size = ::getdents64(proc, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            at += entry->d_reclen;
            const long long pid = number(entry->d_name);
            if (pid <= 0) continue;
            // "<pid> (<name>) <state> <parent> ...", where the name may hold blanks and parentheses.
            char path[64] = "/proc/";
            std::memcpy(path + 6, entry->d_name, std::min<size_t>(std::strlen(entry->d_name), 40));
            std::strcat(path, "/stat");
            const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
            if (stat < 0) continue;
            char text[512];
            const ssize_t length = ::read(stat, text, sizeof text - 1);
            ::close(stat);
            if (length <= 0) continue;
            text[length] = '\0';
            const char *name = std::strrchr(text, ')');
            if (!name || std::strlen(name) < 5) continue;
            const char state = name[2];
            if (number(name + 4) != self || state == 'Z' || state == 'X') continue;
            ++count;
            each(pid_t(pid));
        }
    }
    ::close(proc);
    return count;
}

// To the child, and to the process group it leads (a child that made a session of its own).
void signalChild(pid_t pid, int signal)
{
    if (::getpgid(pid) == pid) ::kill(-pid, signal);
    ::kill(pid, signal);
}

// Asks every child to end, then kills those still running after ChildEndLimit. A child's own children come
// to this process (a subreaper) when their parent ends, and are asked and killed in turn.
void endChildren()
{
    pid_t asked[256];
    int askedCount = 0;
    const long long askedUntil = milliseconds() + ChildEndLimit.count();
    for (;;) {
        const int running = forEachChild([&](pid_t pid) {
            for (int i = 0; i < askedCount; ++i)
                if (asked[i] == pid) return;
            signalChild(pid, SIGTERM);
            if (askedCount < int(std::size(asked))) asked[askedCount++] = pid;
        });
        if (running == 0) return;
        if (milliseconds() >= askedUntil) break;
        sleepMilliseconds(10);
    }
    const long long killedUntil = milliseconds() + 2000;
    while (forEachChild([](pid_t pid) { signalChild(pid, SIGKILL); }) > 0 && milliseconds() < killedUntil)
        sleepMilliseconds(10);
}

// Removes the folder `name` (in the folder `at`) with everything in it; false when it stays.
bool removeTree(int at, const char *name)
{
    const int folder = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        // Passes while one removes something: entries removed during a pass may hide others from it.
        for (bool removed = true; removed;) {
            removed = false;
            ::lseek(folder, 0, SEEK_SET);
            char entries[2048];
            for (ssize_t size; (size = ::getdents64(folder, entries, sizeof entries)) > 0;) {
                for (ssize_t position = 0; position < size;) {
                    const auto *entry = reinterpret_cast<const dirent64 *>(entries + position);
                    position += entry->d_reclen;
                    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
                    if (entry->d_type == DT_DIR)
                        removed |= removeTree(folder, entry->d_name);
                    else if (::unlinkat(folder, entry->d_name, 0) == 0)
                        removed = true;
                    else if (errno == EISDIR)
                        removed |= removeTree(folder, entry->d_name);
                }
            }
        }
        ::close(folder);
    }
    return ::unlinkat(at, name, AT_REMOVEDIR) == 0;
}

void endTest()
{
    endChildren();
    if (ownFolder[0]) removeTree(AT_FDCWD, ownFolder);
}

void onEndSignal(int signal)
{
    // A second signal, on another thread, while the end runs: the end goes on.
    if (ending.exchange(true)) return;
    endTest();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void atExit()
{
    if (!ending.exchange(true)) endTest();
}

// Takes the end signals that are at their default action; one inherited as ignored (nohup) stays so.
void takeEndSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Orphaned children's children come to this process, so that its end finds them.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        struct sigaction action = {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : EndSignals)
            sigaddset(&action.sa_mask, signal);
        for (const int signal : EndSignals) {
            struct sigaction current = {};
            ::sigaction(signal, nullptr, &current);
            if (current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO))
                ::sigaction(signal, &action, nullptr);
        }
    });
}

// A folder of the test's own in the shared one, with the shared one's permissions (the database server
// enters and writes it), and its temporary files in a folder inside it.
void makeOwnFolder()
{
    const char *shared = std::getenv("TALLYX_TEST_DBDIR");
    struct stat status = {};
    if (!shared || !*shared || ::stat(shared, &status) != 0) return;
    std::snprintf(ownFolder, sizeof ownFolder, "%s/%s-%d", shared, program_invocation_short_name,
                  int(::getpid()));
    if (::mkdir(ownFolder, 0700) != 0) {
        std::perror(ownFolder);
        ownFolder[0] = '\0';
        return;
    }
    ::chmod(ownFolder, status.st_mode & 07777);
    ::setenv("TALLYX_TEST_DBDIR", ownFolder, 1);
    char temporary[sizeof ownFolder + 8];
    std::snprintf(temporary, sizeof temporary, "%s/tmp", ownFolder);
    if (::mkdir(temporary, 0700) == 0) ::setenv("TMPDIR", temporary, 1);
}

} // namespace

void beginTest(int &argc, char **&argv)
{
    static std::once_flag once;
    std::call_once(once, [] {
        makeOwnFolder();
        std::atexit(atExit);
        takeEndSignals();
    });
    static std::vector<char *> arguments;
    static char noCrashHandler[] = "-nocrashhandler";
    arguments.assign(argv, argv + argc);
    if (std::none_of(arguments.begin(), arguments.end(),
                     [](const char *argument) { return !std::strcmp(argument, noCrashHandler); }))
        arguments.insert(arguments.begin() + std::min(argc, 1), noCrashHandler);
    argc = int(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
}

void endChildrenOnSignals()
{
    takeEndSignals();
}
