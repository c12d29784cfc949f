#pragma once
// The body of a module's OpenFormPoints, for either window class.

#include "uTallyxData.h"

#include <QString>

// The host's data module, replaced by every call of OpenFormPoints.
extern TdmTallyx *HostDataModule;

// Makes the module's window on the first call (its creation step's errors are shown, the window is made all
// the same), then shows it without blocking, or brings it to the front when it is visible already.
template <class Window>
void OpenPointEntryWindow(Window *&window, TdmTallyx *DataModule, const QString *Reserved1,
                          const QString *Reserved2)
{
    HostDataModule = DataModule;
    const QString first = Reserved1 ? *Reserved1 : QString();
    const QString second = Reserved2 ? *Reserved2 : QString();
    if (!window)
        window = new Window(HostDataModule);
    else
        window->SetHostDataModule(HostDataModule);
    window->SetParameters(first, second);
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    window->show();
}
