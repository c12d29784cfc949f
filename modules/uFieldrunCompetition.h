#pragma once
// Greenrange's point-entry window: the outdoor FITA round, four rounds of 36 arrows with a grand total.

#include "PointEntryForm.h"

class TfrmFieldrunCompetition : public TPointEntryForm
{
    Q_OBJECT
public:
    explicit TfrmFieldrunCompetition(TdmTallyx *dataModule);
};

extern const TPointEntryLayout FieldrunCompetitionLayout;
// The module's one window: null until the first call of OpenFormPoints, then alive until the process ends.
extern TfrmFieldrunCompetition *frmFieldrunCompetition;
