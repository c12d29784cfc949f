/*
 * Entry points for windows the main window can open. Each one only shows a message box naming the
 * window. ShowClassSetup then throws ui::Abort, so it never returns a value.
 */
#include "PendingWindows.h"

#include "ErrorHandling.h"
#include "MessageBoxes.h"

namespace {

void notAvailable(const char *window)
{
    ui::showMessage(QStringLiteral("The window \"%1\" is not available in this version of Tallyx.")
                        .arg(QLatin1String(window)));
}

} // namespace

void ShowToolbox()
{
    notAvailable("Tools");
}
void ShowAdministration()
{
    notAvailable("Administration");
}
void ShowRangeLayout()
{
    notAvailable("Range Layout");
}

bool ShowClassSetup()
{
    notAvailable("Edit Classes");
    throw ui::Abort();
}
