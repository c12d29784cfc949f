#pragma once
// The one export of a point-entry module (types/<ContestType>.trn), as Tallyx calls it and the modules define
// it.
//
// A module defines exactly this function; the declaration below gives it default visibility and C linkage, so
// its symbol is plainly "OpenFormPoints":
//
//     #include "PointEntry.h"
//     void OpenFormPoints(TdmTallyx *DataModule, const QString *Reserved1, const QString *Reserved2) { ... }
//
// DataModule is the host's dmTallyx; the module works on it and keeps it for later calls. Reserved1 and
// Reserved2 point to texts the host passes empty and owns; a module may read them during the call only (null
// reads as empty). Nothing is returned. An error the module does not catch leaves the call as a C++ exception
// and reaches the host's handler: host and modules share one C++ runtime through the tallyxdata library.

class QString;
class TdmTallyx;

#define TALLYX_POINT_ENTRY_SYMBOL "OpenFormPoints"

extern "C" {

using TOpenFormPoints = void (*)(TdmTallyx *DataModule, const QString *Reserved1, const QString *Reserved2);

__attribute__((visibility("default"))) void OpenFormPoints(TdmTallyx *DataModule, const QString *Reserved1,
                                                           const QString *Reserved2);
}
