// The Greenrange module (types/Greenrange.trn): the outdoor FITA round.

#include "PointEntry.h"
#include "PointEntryModule.h"
#include "uFieldrunCompetition.h"

TdmTallyx *HostDataModule = nullptr;

void OpenFormPoints(TdmTallyx *DataModule, const QString *Reserved1, const QString *Reserved2)
{
    OpenPointEntryWindow(frmFieldrunCompetition, DataModule, Reserved1, Reserved2);
}
