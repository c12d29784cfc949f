#pragma once
// A plain message box with an OK button. Routed through one replaceable handler so that tests can record the
// text instead of blocking on a modal box.

#include "tallyxdata_export.h"

#include <QString>
#include <functional>

using ShowMessageHandler = std::function<void(const QString &text)>;

TALLYXDATA_EXPORT void ShowMessage(const QString &text);
// Installs a handler (an empty one restores the message box) and returns the one it replaces.
TALLYXDATA_EXPORT ShowMessageHandler SetShowMessageHandler(ShowMessageHandler handler);
