#pragma once
// Metafiles (WMF, EMF) as drawings: checked, converted to SVG and read by librsvg. No Qt here (libwmf's and
// GLib's headers clash with it). Only the picture program and the picture tests convert in their own process:
// a converter or renderer can crash or hang on a file that passes every check, and the clock must not.

#include "SvgDrawing.h"

#include <memory>
#include <string>
#include <vector>

enum class MetafileKind
{
    Wmf,
    Emf
};

// The drawing of a metafile's bytes; null when it is refused. A failure that is this computer's fault and not
// the file's (libwmf cannot start without its fonts) is described in `setupFault` when given.
std::unique_ptr<SvgDrawing> DrawMetafile(MetafileKind kind, const std::vector<unsigned char> &bytes,
                                         std::string *setupFault = nullptr);
