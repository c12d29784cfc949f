/*
 * Converts between lane labels such as "12B" and rows of the range grid, and reads or checks the
 * range size from the competition row or the two edit fields. Lane numbers are parsed only by
 * laneNumber, which caps the value at the range's lane count or at MaxLanes, so the row arithmetic
 * cannot overflow.
 */
#include "RangeLanes.h"

#include "DataSet.h"

namespace {

constexpr int MaxLanes = 999;

bool isLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// Decimal digits only (no sign, blank or hexadecimal form) giving a number from 1 to `largest` (at most
// MaxLanes); 0 otherwise. The walk stops as soon as the number passes `largest`, so no text can overflow it.
int laneNumber(QStringView digits, int largest)
{
    if (digits.isEmpty()) return 0;
    int number = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        number = number * 10 + (c.unicode() - '0');
        if (number > largest) return 0;
    }
    return number;
}

} // namespace

bool RangeSize::valid() const
{
    return lanes >= 1 && lanes <= MaxLanes && isLetter(lastLetter);
}

int RangeSize::positions() const
{
    return PositionsPerLane(lastLetter);
}

int PositionsPerLane(QChar lastLetter)
{
    return isLetter(lastLetter) ? lastLetter.unicode() - 'A' + 1 : 0;
}

QString PositionLabel(int row, int positions)
{
    if (row < 1 || positions < 1) return {};
    // Example with 3 positions per lane: row 5 gives lane 4 / 3 + 1 = 2 and letter 'A' + 4 % 3 =
    // 'B', so the label is "2B".
    return QString::number((row - 1) / positions + 1) + QChar(u'A' + (row - 1) % positions);
}

int LaneRow(const QString &lane, const RangeSize &range)
{
    if (!range.valid() || lane.size() < 2) return -1;
    const QChar letter = lane.back();
    // Example: with a range of 10 lanes ending in 'C', "3D" fails here and "12B" fails at
    // laneNumber.
    if (!isLetter(letter) || letter > range.lastLetter) return -1;
    // The number is held to the range before it is multiplied: at most 999 lanes of 26 positions.
    const int number = laneNumber(QStringView(lane).chopped(1), range.lanes);
    if (number < 1) return -1;
    // This is the inverse of PositionLabel: "2B" with 3 positions gives 3 * 1 + 2 = 5.
    return range.positions() * (number - 1) + (letter.unicode() - 'A' + 1);
}

bool IsEvenLaneLabel(const QString &label)
{
    if (label.isEmpty()) return false;
    bool ok = false;
    // Unlike LaneRow, toInt accepts a sign, so "-2A" counts as even. "2" is chopped to an empty
    // text, fails the conversion and gives false.
    const int number = label.chopped(1).toInt(&ok);
    return ok && number % 2 == 0;
}

RangeSize StoredRange(db::DataSet &competition)
{
    if (!competition.active() || competition.isEmpty()) return {};
    const db::Field letter = competition.fieldByName(QStringLiteral("RANGELASTLETTER"));
    const db::Field lanes = competition.fieldByName(QStringLiteral("RANGENUMBERLANES"));
    if (letter.isNull() || lanes.isNull()) return {};
    const QString text = letter.asString();
    // Only the first character of the stored letter is used. An empty text gives a null QChar,
    // which valid() rejects.
    RangeSize range{lanes.asInteger(), text.isEmpty() ? QChar() : text.front()};
    return range.valid() ? range : RangeSize{};
}

RangeSize RangeFromEdits(const QString &numberText, const QString &letterText, QString &problem)
{
    problem.clear();
    // The edit is parsed with the same strict rule: "12" and "012" pass, while "+12" or "1000"
    // give 0 and the message.
    const int lanes = laneNumber(numberText, MaxLanes);
    if (lanes < 1) {
        problem = QStringLiteral("Enter the highest lane number: a whole number from 1 to 999.");
        return {};
    }
    if (letterText.size() != 1 || !isLetter(letterText.front())) {
        problem = QStringLiteral("Enter the highest lane letter: one letter from A to Z.");
        return {};
    }
    return {lanes, letterText.front()};
}
