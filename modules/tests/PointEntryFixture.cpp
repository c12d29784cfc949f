/*
 * Helpers that the point-entry tests share. They find a window's point edit by round and arrow,
 * type keys into an edit the way a scorer would, and read an archer's POINTS rows back as text
 * through a side connection. They also point a second data module at the same competition and base
 * files on the local server.
 */
#include "PointEntryFixture.h"

#include "ZintString.h"
#include "uStandardGUIClasses.h"

#include <QtTest>

TPointEdit *pointEdit(TPointEntryForm &form, int round, int arrow)
{
    // Edits lie in round and arrow order. With 36 arrows per round, round 2 arrow 5 is index 36 +
    // 4 = 40. QList::value returns nullptr for an index outside the list.
    return form.FPointEdits.value((round - 1) * ArrowsPerRound + arrow - 1);
}

void typeInto(TPointEdit *edit, const QString &keys)
{
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    // Enter moves the focus on: the next keys go where it went.
    QWidget *target = edit;
    // Each key goes to the current target. Only Enter changes the target, to whatever widget took
    // focus after it, so "7\r7" fills arrow 1 and then arrow 2.
    for (QChar key : keys) {
        if (key == QLatin1Char('\r')) {
            QTest::keyClick(target, Qt::Key_Return);
            if (QApplication::focusWidget()) target = QApplication::focusWidget();
        } else if (key == QLatin1Char('\b')) {
            QTest::keyClick(target, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(target, QString(key));
        }
    }
}

QStringList storedArrows(SideConnection &side, int archer, bool withEmpty)
{
    QStringList arrows;
    const int count = storedCount(side, archer);
    // The count is read first, then one row is fetched at a time with offset, in round and arrow
    // order. Empty rows are still fetched and skipped only when withEmpty is false.
    for (int i = 0; i < count; ++i) {
        const QVariantList row = side.row(
            QString("select ROUNDNO, ARROWNO, POINT, \"CROSS\", EMPTYSCORE from POINTS where ARCHERID = %1 "
                    "order by ROUNDNO, ARROWNO offset %2 rows fetch next 1 rows only")
                .arg(archer)
                .arg(i));
        const bool empty = row[4].toString() == "T";
        if (empty && !withEmpty) continue;
        // CROSS 'T' wins and gives X. Otherwise an empty flag gives "", point 0 gives M, and any
        // other point gives its number.
        const QString value = row[3].toString() == "T" ? "X"
                              : empty                  ? ""
                              : row[2].toInt() == 0    ? "M"
                                                       : QString::number(row[2].toInt());
        arrows << QString("%1/%2=%3").arg(row[0].toInt()).arg(row[1].toInt()).arg(value);
    }
    return arrows;
}

int storedCount(SideConnection &side, int archer)
{
    return side.value(QString("select count(*) from POINTS where ARCHERID = %1").arg(archer)).toInt();
}

// The contest points at the first fixture's competition and base files on the local computer, so
// both data modules work on the same database.
void openSecondScorer(TdmTallyx &dm, TContest &contest, const CompetitionFixture &first)
{
    contest.Server = LocalComputerName();
    contest.CompetitionFile = first.competitionFile.path();
    contest.BaseFile = first.baseFile.path();
    dm.SetContest(&contest);
    dm.OpenCompetition();
}
