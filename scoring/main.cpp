// Tallyx: the application, the main window, the data module and the about box, in this order.

#include "ErrorHandling.h"
#include "MessageBoxes.h"
#include "TallyxImages.h"
#include "TerminationSignal.h"
#include "UAbout.h"
#include "uTallyxData.h"
#include "uTallyxMain.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    ui::Application application(argc, argv);
    ui::setApplicationTitle(QStringLiteral("Tallyx Pro"));
    QApplication::setWindowIcon(TallyxIcon());
    // A point-entry window may outlive the main window on screen; the run ends with the main window.
    application.setQuitOnLastWindowClosed(false);
    // The desktop (SIGTERM, at log-out) or the terminal (Ctrl+C, closed) ends the run: one attempt to store,
    // then the end at once, whatever boxes or dialogs are open; the watchdog ends it a few seconds later if
    // that attempt hangs.
    const TerminationSignal termination(
        [] {
            if (frmMainTallyx) frmMainTallyx->EndOnSignal();
            std::fflush(nullptr);
            std::_Exit(0);
        },
        std::chrono::seconds(5));

    frmMainTallyx = new TfrmMainTallyx;
    dmTallyx = new TdmTallyx;
    AboutBox = new TAboutBox;
    QObject::connect(frmMainTallyx, &TfrmMainTallyx::closed, &application, &QCoreApplication::quit);
    frmMainTallyx->show();
    const int result = application.exec();

    delete AboutBox;
    AboutBox = nullptr;
    delete dmTallyx;
    dmTallyx = nullptr;
    delete frmMainTallyx;
    return result;
}
