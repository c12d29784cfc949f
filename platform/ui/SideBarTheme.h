#pragma once
// The side bars' colours and measures (internal to the library).

#include <QColor>

namespace ui::theme {

inline constexpr QColor HeaderLeft{255, 255, 255};
inline constexpr QColor HeaderRight{198, 211, 247};
inline constexpr QColor Caption{33, 93, 198};
inline constexpr QColor Hot{66, 142, 255};
inline constexpr QColor Body{214, 223, 247};
inline constexpr QColor Border{255, 255, 255};
inline constexpr QColor Disabled{128, 128, 128};

inline constexpr int HeaderHeight = 25;
inline constexpr int HeaderIcon = 20;
inline constexpr int ItemIcon = 16;
inline constexpr int Gap = 6;

} // namespace ui::theme
