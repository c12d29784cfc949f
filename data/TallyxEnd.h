#pragma once
// A window that holds typed work when Tallyx ends: the point-entry window of a module. Tallyx finds such
// windows among its top-level windows and calls them through this interface (the ends of a run, and what each
// stores and says: scoring/RunEnd.h). Host and modules share it through this library, so the cast that finds
// it works across them.

#include "tallyxdata_export.h"

#include <QString>

class TALLYXDATA_EXPORT TStoresAsTallyxEnds
{
public:
    virtual ~TStoresAsTallyxEnds();

    // What the window holds that is not stored yet, as one message ("The arrows typed for Carl (ID 12) were
    // not stored."); empty when nothing.
    virtual QString NotStored() const = 0;
    // Stores what the window holds, once, as Tallyx ends. Nothing is shown: a failure is returned instead; a
    // store that meets a lost connection is tried once more at once. With `close` the window is then closed
    // as its user closes it (hidden; a failed store keeps it open); without, it is left as it is and not
    // painted (its display may be gone). Empty when nothing is left unstored; else what was not stored, and
    // why, as one message ("The arrows of Carl (ID 12) were not stored: ...").
    virtual QString StoreAsTallyxEnds(bool close) = 0;
    // What NotStored() or the last StoreAsTallyxEnds() named may be stored already: a store's commit was sent
    // and its answer lost.
    virtual bool MayBeStored() const { return false; }
};
