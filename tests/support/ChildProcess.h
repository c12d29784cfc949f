#pragma once
// A process a test starts, whose end is told exactly: the exit code, or the signal that ended it (a crash is
// seen only there). Its standard output is read by the test; its error output is kept too and passed on to
// the test's.
//
// It starts with no signal blocked, and never outlives the test: it gets SIGTERM when the thread that started
// it ends, however that ends (SIGKILL included), and ends with the test as TestEnd.h says (also in a test's
// child that starts children of its own).

#include "TestEnd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

class ChildProcess
{
public:
    // Starts `program` with `arguments`; `environment` entries ("NAME=value") are added to the test's own.
    ChildProcess(const QString &program, const QStringList &arguments, const QStringList &environment = {});
    // A child still running is asked to end (SIGTERM, to its process group too should it lead one), and
    // killed after ChildEndLimit.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Waits until the child has written `line` as a line of its standard output.
    bool waitForLine(const QByteArray &line, int milliseconds);
    // Waits until its standard output holds `text` anywhere.
    bool waitForOutput(const QByteArray &text, int milliseconds);
    QByteArray output() const { return m_output; }
    // What it wrote to its error output so far (as far as read: after waitForLine or waitForEnd).
    QByteArray errorOutput() const { return m_errorOutput; }
    void sendSignal(int signal) const;
    // Waits for the end; false when it did not end in time.
    bool waitForEnd(int milliseconds);
    bool ended() const { return m_ended; }
    // Ended by exit(), with that code; or by a signal, that one (0 otherwise).
    bool exited() const;
    int exitCode() const;
    int endSignal() const;
    // "exit code 0", "signal 11 (Segmentation fault)", "still running".
    QString endText() const;

private:
    void readAvailable();
    bool waitFor(const std::function<bool()> &written, int milliseconds);

    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    QByteArray m_output;
    QByteArray m_errorOutput;
    bool m_ended = false;
    int m_status = 0;
};

// A test program that runs itself as its children, each in a mode of its own: the environment entry that
// gives a child its mode, and the mode this program was given (empty in the test itself).
QString childModeEntry(const QString &mode);
QString childMode();

// main() of such a program: the application object first, then `runChild(mode)` in a child, the test class's
// slots otherwise.
#define TALLYX_TEST_MAIN_WITH_CHILDREN(Application, TestClass, runChild)                                     \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        Application application(argc, argv);                                                                 \
        if (const QString mode = childMode(); !mode.isEmpty()) return runChild(mode);                        \
        int testArgc = argc;                                                                                 \
        char **testArgv = argv;                                                                              \
        beginTest(testArgc, testArgv);                                                                       \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, testArgc, testArgv);                                                      \
    }
