#pragma once
// Duelmatch's point-entry window: the Olympic round, two rounds of 36 arrows.

#include "PointEntryForm.h"

class TfrmDuelmatch : public TPointEntryForm
{
    Q_OBJECT
public:
    explicit TfrmDuelmatch(TdmTallyx *dataModule);
};

extern const TPointEntryLayout DuelmatchLayout;
// The module's one window: null until the first call of OpenFormPoints, then alive until the process ends.
extern TfrmDuelmatch *frmDuelmatch;
