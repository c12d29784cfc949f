#pragma once
// An X server of the test's own (Xvfb) on a display it picks itself, ended with the test by SIGTERM, so that
// it removes its lock (/tmp/.X<n>-lock) and socket as it goes.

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
