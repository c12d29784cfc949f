#include "XServer.h"

XServer::XServer()
    : server(std::make_unique<ChildProcess>(
          QStringLiteral("/usr/bin/Xvfb"),
          QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}))
{
    // The server takes the first free display and writes its number once it takes connections.
    if (!server->started() || !server->waitForOutput("\n", 10000)) return;
    bool number = false;
    const int display = server->output().trimmed().toInt(&number);
    if (number) name = QStringLiteral(":%1").arg(display);
}
