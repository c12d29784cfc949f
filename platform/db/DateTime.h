#pragma once
// Date-times as day counts: days since 30 December 1899, the fraction the time of day, 0 meaning no date.

#include "tallyxdb_export.h"

#include <QDateTime>

using TDateTime = double;

namespace db {
TALLYXDB_EXPORT QDateTime dayCountToDateTime(TDateTime value);
TALLYXDB_EXPORT TDateTime dateTimeToDayCount(const QDateTime &value);
} // namespace db
