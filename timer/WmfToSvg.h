#pragma once
// Windows metafiles to SVG through libwmf. This pair of files includes no Qt: libwmf's headers define U8, U16
// and U32, which clash with Qt's.

#include <string>
#include <vector>

// The SVG text of a metafile given as its bytes (with or without the placeable header); empty when libwmf
// cannot read or play it. When the fault is this computer's and not the metafile's (libwmf cannot start
// without its fonts), `setupFault` (when given) says so and what to install.
std::string WmfToSvg(const std::vector<unsigned char> &wmf, std::string *setupFault = nullptr);

// The checks around libwmf, which trusts the numbers it reads and finds. Whether a placeable header, when the
// metafile starts with one, is whole and gives units per inch: libwmf divides by them, for its box and for
// its display size, and turns the infinite size it gets without them into an unsigned number. No other
// metafile we could make gives libwmf a box that is not a finite number.
bool WmfPlaceableHeaderIsSound(const std::vector<unsigned char> &wmf);

// libwmf's box of a scanned metafile.
struct WmfBox
{
    double left, top, right, bottom;
};

// The box's width and height in whole units, the size drawn at when libwmf gives no display size; false when
// a side has no length that an unsigned number holds.
bool WmfBoxSides(const WmfBox &box, unsigned int *width, unsigned int *height);
