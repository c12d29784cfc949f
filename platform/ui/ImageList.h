#pragma once
// A list of pictures addressed by index, as the side bars and actions use them; -1 means no picture.

#include "tallyxui_export.h"

#include <QIcon>
#include <QList>

namespace ui {

class TALLYXUI_EXPORT ImageList
{
public:
    ImageList() = default;
    explicit ImageList(QList<QIcon> icons) : m_icons(std::move(icons)) {}

    int count() const { return int(m_icons.size()); }
    void append(const QIcon &icon) { m_icons.append(icon); }
    // The picture at `index`; a null icon for -1 or any index outside the list.
    QIcon icon(int index) const;

private:
    QList<QIcon> m_icons;
};

} // namespace ui
