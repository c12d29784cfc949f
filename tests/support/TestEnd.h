#pragma once
// The end of a test program: however it ends but by SIGKILL, it ends every process it started (their own
// children too) and removes the files it made.
//
// beginTest(), first in main(), gives the test a folder of its own inside the shared database folder
// (TALLYX_TEST_DBDIR is set to it, so its throwaway databases, private servers and temporary files go there,
// and so do its children's) and takes SIGTERM, SIGINT and SIGHUP. On one of them, and at exit(), the test's
// children are asked to end (SIGTERM, to them and to the process groups they lead), then killed after
// ChildEndLimit; their own children, which come to the test when their parents end, likewise; then the
// folder goes and the signal ends the test as its default action would.
//
// It also adds -nocrashhandler to the arguments: Qt Test's crash handler takes these signals over whatever
// was set before (Qt 6.4) and runs a debugger on the test first, seconds to a minute while the children run
// on. A crash is seen in the exit status; run the test under gdb for its stack.
//
// A test killed by SIGKILL can do none of this: its children get SIGTERM from the kernel (ChildProcess), a
// child that changes its user (a private server) does not, and scripts/test.sh ends whatever still carries
// its run's folder in its environment and removes that folder when it ends.

#include <QtTest/qtest.h>

#include <chrono>

// How long the children have to end by SIGTERM before they are killed.
inline constexpr std::chrono::milliseconds ChildEndLimit{3000};

// Before the application object; `argc` and `argv` become the arguments for QTest::qExec.
void beginTest(int &argc, char **&argv);

// For a program that starts processes without beginTest() (a test's child, in a mode of its own): its
// children end with it on the signals that it leaves at their default action.
void endChildrenOnSignals();

// main() of a test program, as QTEST_MAIN and QTEST_GUILESS_MAIN.
#define TALLYX_TEST_MAIN(TestObject) QTEST_MAIN_WRAPPER(TestObject, beginTest(argc, argv); QTEST_MAIN_SETUP())
#define TALLYX_TEST_GUILESS_MAIN(TestObject)                                                                 \
    QTEST_MAIN_WRAPPER(TestObject, beginTest(argc, argv); QTEST_QAPP_SETUP(QCoreApplication))
