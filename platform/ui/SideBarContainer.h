#pragma once
// A scroll box for side bars: it stacks them from the top at its full width and scrolls vertically when they
// are taller than it is. Its background is the window's.

#include "tallyxui_export.h"

#include <QScrollArea>

class QVBoxLayout;

namespace ui {

class SideBar;

class TALLYXUI_EXPORT SideBarContainer : public QScrollArea
{
    Q_OBJECT
public:
    explicit SideBarContainer(QWidget *parent = nullptr);

    // Takes the bar over and puts it below the others.
    SideBar *addBar(SideBar *bar);
    SideBar *insertBar(int index, SideBar *bar);
    QList<SideBar *> bars() const;

private:
    QVBoxLayout *m_layout;
};

} // namespace ui
