#pragma once
// The windows the main window opens that this version does not have yet. Each entry point has the name and
// signature its window will have; until then it says so in a plain message box. A window that arrives
// replaces its entry here by its own unit.

void ShowToolbox();
void ShowAdministration();
void ShowRangeLayout();

// The class setup's result (true: closed with OK). Without the window nothing was shown, so it ends the
// caller's handler silently (ui::Abort) and the caller ends no transaction.
bool ShowClassSetup();
