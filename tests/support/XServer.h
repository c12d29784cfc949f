#pragma once
// An X server of the test's own (Xvfb) on a free display, ended with the test.

#include "ChildProcess.h"

#include <QString>

#include <memory>

struct XServer
{
    XServer();
    // ":<n>"; empty when no server could be started.
    QString name;
    std::unique_ptr<ChildProcess> server;
};
