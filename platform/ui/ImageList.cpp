/*
 * Returns the icon at an index, or a null icon outside the list.
 */
#include "ImageList.h"

namespace ui {

QIcon ImageList::icon(int index) const
{
    return index >= 0 && index < count() ? m_icons.at(index) : QIcon();
}

} // namespace ui
