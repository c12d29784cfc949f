#pragma once
// Lane arithmetic of the range: lanes 1 to N, each with the positions A up to a last letter. A position is
// named by its lane label ("12B"); row r (from 1) of the range grid is lane ((r - 1) div P) + 1 with letter
// 'A' + ((r - 1) mod P), P being the number of positions per lane.

#include <QChar>
#include <QString>

namespace db {
class DataSet;
}

// The size of a range: the highest lane number and the last position letter.
struct RangeSize
{
    int lanes = 0;
    QChar lastLetter;

    // At least one lane of at most 999, and a last letter from A to Z.
    bool valid() const;
    int positions() const;
    bool operator==(const RangeSize &other) const = default;
};

// Positions per lane for a last letter from A to Z (A = 1 ... Z = 26); 0 for any other character.
int PositionsPerLane(QChar lastLetter);

// The label of range row `row` (from 1) with `positions` letters per lane.
QString PositionLabel(int row, int positions);

// The range row of a lane label, or -1 when the label is no position of the range: not a whole number from 1
// to the range's lanes (decimal digits only, leading zeros allowed) followed by exactly one letter from A to
// the range's last letter. An unusable range has no positions.
int LaneRow(const QString &lane, const RangeSize &range);

// True when the label without its last character is a whole number and that number is even.
bool IsEvenLaneLabel(const QString &label);

// The range stored in the current row of the competition query. A range with a null column, a last letter
// outside A to Z or a lane count outside 1 to 999 counts as none (lanes 0, no letter).
RangeSize StoredRange(db::DataSet &competition);

// The range the two edits describe; on a refusal the message to show and an invalid size.
RangeSize RangeFromEdits(const QString &numberText, const QString &letterText, QString &problem);
