#include "PendingWindows.h"

#include "MessageBoxes.h"

namespace {

void notAvailable(const char *window)
{
    ui::showMessage(QStringLiteral("The window \"%1\" is not available in this version of Tallyx.")
                        .arg(QLatin1String(window)));
}

} // namespace

void ShowCreatePrintouts()
{
    notAvailable("Create Printouts");
}
void ShowPrintDialog()
{
    notAvailable("Print");
}
