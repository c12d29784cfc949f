/*
 * Stacks bars in a vertical layout inside a resizable scroll area. A stretch is kept as the
 * layout's last item, so the bars gather at the top.
 */
#include "SideBarContainer.h"

#include "SideBar.h"

#include <QVBoxLayout>

namespace ui {

SideBarContainer::SideBarContainer(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    // The content takes the viewport's width, so only vertical scrolling occurs.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(12);
    m_layout->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

SideBar *SideBarContainer::addBar(SideBar *bar)
{
    // This is the stretch's index, so a new bar goes just above it.
    return insertBar(m_layout->count() - 1, bar);
}

SideBar *SideBarContainer::insertBar(int index, SideBar *bar)
{
    // The stretch stays last, so the bars keep to the top.
    m_layout->insertWidget(qBound(0, index, m_layout->count() - 1), bar);
    return bar;
}

QList<SideBar *> SideBarContainer::bars() const
{
    QList<SideBar *> result;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *bar = qobject_cast<SideBar *>(m_layout->itemAt(i)->widget()))
            result.append(bar);
    return result;
}

} // namespace ui
