#include "XServer.h"

#include <QFile>
#include <QTest>

XServer::XServer()
{
    for (int n = 90; n < 190 && !server; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
        server = std::make_unique<ChildProcess>(
            QStringLiteral("/usr/bin/Xvfb"),
            QStringList{QStringLiteral(":%1").arg(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
            QTest::qWait(50);
        if (QFile::exists(socket)) name = QStringLiteral(":%1").arg(n);
    }
}
