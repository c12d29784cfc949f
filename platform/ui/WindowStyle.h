#pragma once
// The look every window of Tallyx and the point-entry modules shares: one background colour, one font.

#include "tallyxui_export.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace ui {

// The windows' background, 14985086 as a Windows colour value (0x00BBGGRR): red 126, green 167, blue 228.
inline constexpr QColor WindowColor{126, 167, 228};

// Our stand-in for "MS Sans Serif": Liberation Sans (Arial's metrics), else the system's sans serif.
TALLYXUI_EXPORT QFont windowFont(qreal pointSize = 8);

// Gives a window the background colour and the window font; its children inherit both.
TALLYXUI_EXPORT void applyWindowStyle(QWidget *window);

} // namespace ui
