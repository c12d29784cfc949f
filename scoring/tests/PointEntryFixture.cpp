// A point-entry module for the tests: it records each call on the data module it is handed.

#include "PointEntry.h"
#include "uTallyxData.h"

#include <QString>

void OpenFormPoints(TdmTallyx *DataModule, const QString *Reserved1, const QString *Reserved2)
{
    DataModule->setProperty("fixtureCalls", DataModule->property("fixtureCalls").toInt() + 1);
    DataModule->setProperty("fixtureGotHostModule", DataModule == dmTallyx);
    DataModule->setProperty("fixtureReservedEmpty",
                            Reserved1 && Reserved2 && Reserved1->isEmpty() && Reserved2->isEmpty());
}
