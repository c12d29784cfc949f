/*
 * Builds the shared font from a list of fallback families and gives a window that font and the
 * background colour.
 */
#include "WindowStyle.h"

#include <QPalette>
#include <QWidget>

namespace ui {

QFont windowFont(qreal pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

void applyWindowStyle(QWidget *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, WindowColor);
    window->setPalette(palette);
    // Without this, the palette's Window colour is not painted.
    window->setAutoFillBackground(true);
    window->setFont(windowFont());
}

} // namespace ui
