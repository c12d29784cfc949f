#include "DateTime.h"

#include <cmath>

namespace {
const QDate epoch(1899, 12, 30);
constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
} // namespace

namespace db {

QDateTime dayCountToDateTime(TDateTime value)
{
    // The integral part counts days (negative before the epoch); the fraction is always the time of day.
    const double days = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - days) * msPerDay);
    if (ms >= msPerDay)
        ms = msPerDay - 1;
    return QDateTime(epoch.addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

TDateTime dateTimeToDayCount(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const double days = double(epoch.daysTo(value.date()));
    const double fraction = double(value.time().msecsSinceStartOfDay()) / msPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

} // namespace db
