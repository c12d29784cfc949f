#pragma once
// For tests of modal windows: runs steps once the next modal dialog is shown, in its own event loop.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

// Runs `steps` as soon as the active modal dialog is `dialog()` (looked up then, for dialogs made on demand).
// Whatever the steps leave open is closed by its close box afterwards, so a failed check never hangs a test.
inline void whenShown(std::function<QDialog *()> dialog, std::function<void()> steps)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, steps] {
        QDialog *shown = dialog();
        if (!shown || !shown->isVisible() || QApplication::activeModalWidget() != shown) return;
        timer->stop();
        timer->deleteLater();
        shown->activateWindow();
        if (!QTest::qWaitForWindowActive(shown))
            qWarning("the dialog's window is not active");
        steps();
        for (int i = 0; i < 3 && shown->isVisible(); ++i)
            shown->close();
    });
    timer->start();
}
