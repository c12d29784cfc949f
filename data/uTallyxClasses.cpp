/*
 * Resets and summarises the records declared in the header: it clears contest and archer fields,
 * builds an archer's export line, and tallies its arrows into totals, ring counts and per-round
 * sums. The archer list's helpers walk every archer to find one, store lanes or undo lane edits.
 * Free comparison functions give the sort orders for ranking, team totals, lanes and arrows. The
 * text and key helpers check integer input as it is parsed or typed.
 */
#include "uTallyxClasses.h"

#include "DataSet.h"
#include "uTallyxData.h"

#include <QLocale>
#include <QStringList>

void TContest::Clear()
{
    ContestType.clear();
    Name.clear();
    Place.clear();
    StartDate = 0;
    FinishedDate = 0;
    CompetitionFile.clear();
    Server.clear();
    BaseFile.clear();
}

TArcher::~TArcher() = default;

void TArcher::Clear()
{
    ID = -1;
    Name.clear();
    Lane.clear();
    oldLane.clear();
    Country.clear();
    BowType.clear();
    AgeClass.clear();
    ShootingClass.clear();
    UserDefined1.clear();
    UserDefined2.clear();
    sex.clear();
    canAdvanceToFinals = false;
    canBeOnTeam = false;
    Results.clear();
}

QString TArcher::asString() const
{
    // Empty fields still keep their separators, so an archer with every text empty gives eight
    // semicolons.
    return QStringList{Lane, Name, Country, ShootingClass, AgeClass, BowType, sex, UserDefined1, UserDefined2}.join(
        QLatin1Char(';'));
}

void TArcher::FillStatistics()
{
    TotalPoints = Hits = Crosses = 0;
    Tens = Nines = Eights = Sevens = Sixes = Fives = Fours = Threes = Twos = Ones = 0;
    // Every caller fills a freshly read archer; starting the round sums afresh keeps a second call right too.
    RoundPoints.clear();
    // Indexed by Point - 1, so a 10 lands in Tens and a 1 in Ones; a point outside 1..10 adds to
    // the total and its round sum but to no ring count.
    qint32 *const counters[] = {&Ones, &Twos, &Threes, &Fours, &Fives, &Sixes, &Sevens, &Eights, &Nines, &Tens};
    for (const TArcheryPoint *arrow : Results) {
        TotalPoints += arrow->Point;
        if (arrow->Point > 0)
            ++Hits;
        // Crosses count the flag alone, whatever the arrow's point.
        if (arrow->Cross)
            ++Crosses;
        if (arrow->Point >= 1 && arrow->Point <= 10)
            ++*counters[arrow->Point - 1];
        // Round sums are kept in order of each round's first arrow, found by linear search: arrows
        // (round 1, 9), (round 2, 10), (round 1, 7) give round 1 = 16, then round 2 = 10.
        TRoundPoints *round = nullptr;
        for (TRoundPoints *candidate : RoundPoints) {
            if (candidate->RoundNo == arrow->RoundNo) {
                round = candidate;
                break;
            }
        }
        if (round) {
            round->Points += arrow->Point;
        } else {
            auto added = std::make_unique<TRoundPoints>();
            added->RoundNo = arrow->RoundNo;
            added->Points = arrow->Point;
            RoundPoints.add(std::move(added));
        }
    }
}

TArcher *TArcherList::FindByID(qint32 ArcherID) const
{
    for (TArcher *archer : *this) {
        if (archer->ID == ArcherID)
            return archer;
    }
    return nullptr;
}

void TArcherList::SaveLanes()
{
    for (TArcher *archer : *this)
        archer->SaveLaneToDatabase();
}

void TArcherList::CancelRangeChanges()
{
    // Only Lane goes back to oldLane; nothing is written to the database here.
    for (TArcher *archer : *this)
        archer->cancelRangeChange();
}

int CompareArcherRanking(const TArcher *first, const TArcher *second)
{
    // Each step subtracts first from second so the higher value sorts first: totals 540 and 552
    // give 12, putting the second archer ahead.
    if (first->TotalPoints != second->TotalPoints)
        return second->TotalPoints - first->TotalPoints;
    if (first->Hits != second->Hits)
        return second->Hits - first->Hits;
    if (first->Tens != second->Tens)
        return second->Tens - first->Tens;
    if (first->Crosses != second->Crosses)
        return second->Crosses - first->Crosses;
    return second->Nines - first->Nines;
}

// The higher TeamTotal goes first, by the same reversed difference.
int CompareTeamTotal(const TCountry *first, const TCountry *second) { return second->TeamTotal - first->TeamTotal; }

int CompareArcherLane(const TArcher *first, const TArcher *second)
{
    qint32 firstNumber = 0, secondNumber = 0;
    QString firstLetters, secondLetters;
    TdmTallyx::SplitLane(first->Lane, firstNumber, firstLetters);
    TdmTallyx::SplitLane(second->Lane, secondNumber, secondLetters);
    // Compared, not subtracted: lane numbers span the whole integer range ("$80000000A" is the lowest).
    if (firstNumber != secondNumber) return firstNumber < secondNumber ? -1 : 1;
    // Latin-1 text: comparing UTF-16 code units orders as the bytes do.
    const int order = QString::compare(firstLetters, secondLetters, Qt::CaseSensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int CompareArrowOrder(const TArcheryPoint *first, const TArcheryPoint *second)
{
    // Round 2 arrow 1 gives -2 against round 2 arrow 3, so it goes first.
    if (first->RoundNo != second->RoundNo)
        return first->RoundNo - second->RoundNo;
    return first->ArrowNo - second->ArrowNo;
}

bool TryStrToInt(const QString &text, qint32 &value)
{
    int i = 0;
    const int n = text.size();
    // Only spaces are skipped; a tab or a trailing blank fails later as a non-digit.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    // The hex marker comes after the sign, so "-$10" is accepted and "$-10" is not.
    if (i < n && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is not a number.
    if (i == n)
        return false;
    const int digits = n - i;
    // Leading zeros count toward the eight-digit limit, so "$000000001" fails.
    if (hex && digits > 8)
        return false;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        // Stops a long decimal string before the qint64 could overflow; the exact 32-bit bounds
        // are checked after the loop.
        if (magnitude > qint64(1) << 32)
            return false;
    }
    if (hex) {
        // Eight hexadecimal digits fill the 32 bits, sign bit included.
        const quint32 bits = quint32(magnitude);
        // The sign negates the bit pattern: "-$1" gives 0xFFFFFFFF, that is -1, and "$FFFFFFFF" is
        // -1 as well.
        value = qint32(negative ? 0U - bits : bits);
        return true;
    }
    // A negative number may reach 2^31 in magnitude, so "-2147483648" is accepted and "2147483648"
    // is not.
    if (negative ? magnitude > (qint64(1) << 31) : magnitude > (qint64(1) << 31) - 1)
        return false;
    value = qint32(negative ? -magnitude : magnitude);
    return true;
}

bool IsInteger(const QString &text)
{
    qint32 ignored = 0;
    return TryStrToInt(text, ignored);
}

void FilterLetterKey(QObject *, QChar &Key)
{
    // Lowercase ASCII letters are raised to capitals before the check, so 'b' is kept as 'B'.
    if (Key >= QLatin1Char('a') && Key <= QLatin1Char('z'))
        Key = QChar(Key.unicode() - 'a' + 'A');
    // Backspace (8) passes; any other key outside A to Z, accented letters included, is dropped.
    if (Key.unicode() != 8 && !(Key >= QLatin1Char('A') && Key <= QLatin1Char('Z')))
        Key = QChar(0);
}

void FilterNumberKey(QObject *, QChar &Key, bool IntegersOnly)
{
    if (Key.unicode() == 8 || (Key >= QLatin1Char('0') && Key <= QLatin1Char('9')))
        return;
    // The current default locale's decimal separator also passes when fractions are allowed.
    if (!IntegersOnly && QLocale().decimalPoint() == QString(Key))
        return;
    Key = QChar(0);
}
