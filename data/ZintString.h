#pragma once
// This computer's name, and values of the version block that the build embeds in each program file.

#include "tallyxdata_export.h"

#include <QString>

// The host name in full; empty when it cannot be had.
TALLYXDATA_EXPORT QString LocalComputerName();

// The value `Key` of the first translation's string table in the version block of the file `FileName`;
// empty when the file has no block, cannot be read, or its first table lacks the value.
TALLYXDATA_EXPORT QString GetVersionInfoString(const QString &FileName, const QString &Key);
