// The Duelmatch module (types/Duelmatch.trn): the Olympic round.

#include "PointEntry.h"
#include "PointEntryModule.h"
#include "uDuelmatch.h"

TdmTallyx *HostDataModule = nullptr;

void OpenFormPoints(TdmTallyx *DataModule, const QString *Reserved1, const QString *Reserved2)
{
    OpenPointEntryWindow(frmDuelmatch, DataModule, Reserved1, Reserved2);
}
