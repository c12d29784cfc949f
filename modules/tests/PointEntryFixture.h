#pragma once
// What the point-entry tests share: a competition with archers on the range, the window's edits by round and
// arrow, typing like a scorer, and the arrows as another user reads them.

#include "CompetitionFixture.h"
#include "PointEntryForm.h"

#include <QStringList>

TPointEdit *pointEdit(TPointEntryForm &form, int round, int arrow);
// Clicks into the edit and types the keys (Enter as "\r").
void typeInto(TPointEdit *edit, const QString &keys);
// The stored arrows of one archer as "round/arrow=value" with X, M or "" as the window shows them.
QStringList storedArrows(SideConnection &side, int archer, bool withEmpty = false);
int storedCount(SideConnection &side, int archer);
// Another data module on the same competition: a second scorer.
void openSecondScorer(TdmTallyx &dm, TContest &contest, const CompetitionFixture &first);
