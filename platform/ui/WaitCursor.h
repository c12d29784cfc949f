#pragma once
// The hourglass while a handler works; the default pointer comes back when it ends, also on an error. Without a
// GUI application (a console run) it does nothing.

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace ui {

class WaitCursor
{
public:
    WaitCursor() : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_shown;
};

} // namespace ui
