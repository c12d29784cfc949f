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
    // First, before any thread starts: every end of the run is RunEnd's, the signals' included.
    const RunEnd runEnd;
    ui::Application application(argc, argv);
    ui::setApplicationTitle(QStringLiteral("Tallyx Pro"));
    QApplication::setWindowIcon(TallyxIcon());
    // A point-entry window may outlive the main window on screen; the run ends with the main window.
    application.setQuitOnLastWindowClosed(false);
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
