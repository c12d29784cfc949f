#pragma once
// The size a picture is made for: as large as fits in a box, its proportions kept. Horlan and the picture
// program both use it, so pixels made for a box are the pixels the box shows. No Qt here.

#include <algorithm>
#include <cmath>

struct PixelSize
{
    int width = 0;
    int height = 0;
};

// The largest size of the proportions `naturalWidth` x `naturalHeight` within `box`, in whole pixels, at
// least one by one; none for a box or a picture of no size.
inline PixelSize FitPicture(double naturalWidth, double naturalHeight, PixelSize box)
{
    if (!(naturalWidth > 0) || !(naturalHeight > 0) || box.width <= 0 || box.height <= 0) return {};
    const double byHeight = box.height * naturalWidth / naturalHeight; // the width at the box's full height
    double width = box.width, height = box.height;
    if (byHeight <= box.width)
        width = byHeight;
    else
        height = box.width * naturalHeight / naturalWidth;
    return {std::clamp(int(std::lround(width)), 1, box.width),
            std::clamp(int(std::lround(height)), 1, box.height)};
}
