// Tallyx: the application, the main window, the data module and the about box, in this order.

#include "ErrorHandling.h"
#include "MessageBoxes.h"
#include "RunEnd.h"
#include "TallyxImages.h"
#include "UAbout.h"
#include "uTallyxData.h"
#include "uTallyxMain.h"

int main(int argc, char **argv)
{
    ui::Application application(argc, argv);
    ui::setApplicationTitle(QStringLiteral("Tallyx Pro"));
    QApplication::setWindowIcon(TallyxIcon());
    // A point-entry window may outlive the main window on screen; the run ends with the main window.
    application.setQuitOnLastWindowClosed(false);
    // The desktop (SIGTERM, at log-out), the terminal (Ctrl+C, closed) or a display that goes ends the run:
    // one attempt to store, then the end within seconds, whatever boxes or dialogs are open.
    const RunEnd runEnd;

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
