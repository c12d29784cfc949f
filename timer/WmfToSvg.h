#pragma once
// Windows metafiles to SVG through libwmf. This pair of files includes no Qt: libwmf's headers define U8, U16
// and U32, which clash with Qt's.

#include <string>
#include <vector>

// The SVG text of a metafile given as its bytes (with or without the placeable header); empty when libwmf
// cannot read or play it. When the fault is this computer's and not the metafile's (libwmf cannot start
// without its fonts), `setupFault` (when given) says so and what to install.
std::string WmfToSvg(const std::vector<unsigned char> &wmf, std::string *setupFault = nullptr);
