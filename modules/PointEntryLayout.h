#pragma once
// What tells the two point-entry windows apart: rounds, sizes and positions. One window body is laid out from
// either description.

struct TPointEntryLayout
{
    const char *ObjectName; // the window's instance name
    const char *Caption;
    int Rounds;
    int Width; // the window's client width; the top and bottom panels span it
    int Height;
    int PriorLeft;
    int NextLeft;
    int TreeWidth;
    int RoundWidth;
    int RoundLefts[4];
    bool GrandTotal; // seTotal: the sum of the round totals, in the last round's panel
};

// Top of the tree and the round panels, and their height.
inline constexpr int RangeTop = 48;
inline constexpr int RangeHeight = 369;
inline constexpr int PanelHeight = 41;
inline constexpr int ArrowsPerRound = 36;
