#pragma once
// The records the system passes around: the competition header, archers with their arrows and statistics,
// teams, and the errors of an archer's database work. Tallyx and the point-entry modules share these very
// classes through this library.

#include "DateTime.h"
#include "Exception.h"
#include "TObjectList.h"
#include "tallyxdata_export.h"

#include <QChar>
#include <QString>

#include <vector>

class QObject;
class TdmTallyx;
namespace db {
class DataSet;
class Query;
} // namespace db

// The open competition's header.
class TALLYXDATA_EXPORT TContest
{
public:
    QString ContestType;
    QString Name;
    QString Place;
    TDateTime StartDate = 0;
    TDateTime FinishedDate = 0;
    QString CompetitionFile;
    QString Server;
    QString BaseFile;

    void Clear();
    void setContestType(const QString &value) { ContestType = value; }
    void setName(const QString &value) { Name = value; }
    void setPlace(const QString &value) { Place = value; }
    void setStartDate(TDateTime value) { StartDate = value; }
    void setFinishedDate(TDateTime value) { FinishedDate = value; }
    void setCompetitionFile(const QString &value) { CompetitionFile = value; }
    void setServer(const QString &value) { Server = value; }
    void setBaseFile(const QString &value) { BaseFile = value; }
};

// One arrow.
class TALLYXDATA_EXPORT TArcheryPoint
{
public:
    bool Cross = false;
    qint32 Point = 0;
    qint32 ArrowNo = 0;
    qint32 RoundNo = 0;
    bool EmptyScore = false;

    void setCross(bool value) { Cross = value; }
    void setPoint(qint32 value) { Point = value; }
    void setArrowNo(qint32 value) { ArrowNo = value; }
    void setRoundNo(qint32 value) { RoundNo = value; }
    void setEmptyScore(bool value) { EmptyScore = value; }
};

// One round's sum of one archer.
class TALLYXDATA_EXPORT TRoundPoints
{
public:
    qint32 Points = 0;
    qint32 RoundNo = 0;

    void setPoints(qint32 value) { Points = value; }
    void setRoundNo(qint32 value) { RoundNo = value; }
};

using TArcheryPointList = TObjectList<TArcheryPoint>;

// What one store of an archer's arrows did (TArcher::savePoints).
struct TSavePointsReport
{
    int Written = 0;     // rows inserted or updated
    int Unchanged = 0;   // rows already holding the arrow's values, not written again
    int Dropped = 0;     // rows the server refused; shown once as "halo " and the server's message
    int TakenOver = 0;   // arrows not changed here since loading that took another user's stored value
    // Each arrow changed here and by another user since loading (the value here won): what the other user had
    // stored, and the value written over it.
    struct Replacement
    {
        TArcheryPoint Stored;
        TArcheryPoint Written;
    };
    std::vector<Replacement> Replaced;
};
using TRoundPointsList = TObjectList<TRoundPoints>;

// One archer. The datasets are borrowed; the arrows and round sums belong to the archer.
class TALLYXDATA_EXPORT TArcher
{
public:
    TArcher() = default;
    TArcher(const TArcher &) = delete;
    TArcher &operator=(const TArcher &) = delete;
    virtual ~TArcher();

    // Storage in the one declared order that host and modules share.
    bool canAdvanceToFinals = false;
    bool canBeOnTeam = false;
    QString Name;
    QString AgeClass;
    QString oldLane;
    QString ShootingClass;
    QString BowType;
    QString Country;
    QString Lane;
    qint32 ID = 0;
    db::DataSet *dataset = nullptr;
    QString UserDefined2;
    QString UserDefined1;
    QString sex;
    TArcheryPointList Results;
    db::Query *pointsDataset = nullptr;
    qint32 Crosses = 0;
    qint32 Ones = 0;
    qint32 Sevens = 0;
    qint32 Fours = 0;
    qint32 Threes = 0;
    qint32 Hits = 0;
    qint32 Sixes = 0;
    qint32 Nines = 0;
    qint32 Eights = 0;
    qint32 Twos = 0;
    qint32 Fives = 0;
    qint32 Tens = 0;
    qint32 TotalPoints = 0;
    TRoundPointsList RoundPoints;

private:
    // The rows written; a store that fails is rolled back whole before the error goes on.
    TSavePointsReport writePoints(const std::vector<TArcheryPoint> *Loaded);
    TSavePointsReport writePointRows(const std::vector<TArcheryPoint> *Loaded);
    // The opening of pointsDataset whose rows ReadPointsInDatabase left for archer m_pointsReadFor.
    quint64 m_pointsRead = 0;
    qint32 m_pointsReadFor = 0;

public:

    // ID -1, texts empty, flags false, arrows freed; datasets, statistics and round sums stay.
    void Clear();
    void ClearResults() { Results.clear(); }
    void cancelRangeChange() { Lane = oldLane; }
    // The semicolon export line: Lane;Name;Country;ShootingClass;AgeClass;BowType;sex;UserDefined1;UserDefined2
    QString asString() const;

    // Reads the archer from `dataset` (-1: its current row, otherwise the row with that ARCHERID), with the
    // look-ups of `dataModule` (the global data module when none is given), and the arrows when asked to.
    void ReadArcherInDatabase(qint32 ArcherID, bool ReadPoints, TdmTallyx *dataModule = nullptr);
    void ReadPointsInDatabase();
    void SaveLaneToDatabase();
    // Writes the arrows of `Results` to POINTS, matched by round and arrow number; rows that already hold an
    // arrow's values are not written again. With `Loaded` (the arrows as they were read when the archer was
    // shown), an arrow still equal to its loaded value keeps what another user stored meanwhile (and takes
    // it into `Results` when the rows had to be read again); an arrow absent from `Loaded` counts as loaded
    // empty. Right after ReadPointsInDatabase the rows it read are written in place, in the transaction they
    // were read in; only when another user has written one of them since are they read again.
    TSavePointsReport savePoints(const std::vector<TArcheryPoint> *Loaded = nullptr);
    void FillStatistics();

    void setID(qint32 value) { ID = value; }
    void setName(const QString &value) { Name = value; }
    void setLane(const QString &value) { Lane = value; }
    void setOldLane(const QString &value) { oldLane = value; }
    void setCountry(const QString &value) { Country = value; }
    void setBowType(const QString &value) { BowType = value; }
    void setAgeClass(const QString &value) { AgeClass = value; }
    void setShootingClass(const QString &value) { ShootingClass = value; }
    void setCanAdvanceToFinals(bool value) { canAdvanceToFinals = value; }
    void setCanBeOnTeam(bool value) { canBeOnTeam = value; }
    void setUserDefined1(const QString &value) { UserDefined1 = value; }
    void setUserDefined2(const QString &value) { UserDefined2 = value; }
    void setSex(const QString &value) { sex = value; }
    void setDataset(db::DataSet *value) { dataset = value; }
    void setPointsDataset(db::Query *value) { pointsDataset = value; }
    // The lists are taken over; the arrows or round sums held before are freed.
    void setResults(TArcheryPointList value) { Results = std::move(value); }
    void setRoundPoints(TRoundPointsList value) { RoundPoints = std::move(value); }
    void setTotalPoints(qint32 value) { TotalPoints = value; }
    void setHits(qint32 value) { Hits = value; }
    void setCrosses(qint32 value) { Crosses = value; }
    void setTens(qint32 value) { Tens = value; }
    void setNines(qint32 value) { Nines = value; }
    void setEights(qint32 value) { Eights = value; }
    void setSevens(qint32 value) { Sevens = value; }
    void setSixes(qint32 value) { Sixes = value; }
    void setFives(qint32 value) { Fives = value; }
    void setFours(qint32 value) { Fours = value; }
    void setThrees(qint32 value) { Threes = value; }
    void setTwos(qint32 value) { Twos = value; }
    void setOnes(qint32 value) { Ones = value; }
};

// The data module's owning list of archers.
class TALLYXDATA_EXPORT TArcherList : public TObjectList<TArcher>
{
public:
    // The first archer with this ID, or null.
    TArcher *FindByID(qint32 ArcherID) const;
    // Writes every archer's lane, in list order; the first error ends the walk.
    void SaveLanes();
    void CancelRangeChanges();
};

// One team of a team result list.
class TALLYXDATA_EXPORT TCountry
{
public:
    qint32 Archer1Points = 0;
    qint32 Archer3Points = 0;
    qint32 Archer2Points = 0;
    QString Archer1Name;
    QString Archer2Name;
    QString Archer3Name;
    QString TeamName;
    qint32 CountryNumber = 0;
    qint32 TeamTotal = 0;

    void setArcher1Points(qint32 value) { Archer1Points = value; }
    void setArcher2Points(qint32 value) { Archer2Points = value; }
    void setArcher3Points(qint32 value) { Archer3Points = value; }
    void setArcher1Name(const QString &value) { Archer1Name = value; }
    void setArcher2Name(const QString &value) { Archer2Name = value; }
    void setArcher3Name(const QString &value) { Archer3Name = value; }
    void setTeamName(const QString &value) { TeamName = value; }
    void setCountryNumber(qint32 value) { CountryNumber = value; }
    void setTeamTotal(qint32 value) { TeamTotal = value; }
};

// Errors of an archer's database work.
class TALLYXDATA_EXPORT EArcherError : public Exception
{
public:
    using Exception::Exception;
};
class TALLYXDATA_EXPORT ENoDataSetError : public EArcherError
{
public:
    using EArcherError::EArcherError;
};
class TALLYXDATA_EXPORT EEmptyDataSetError : public EArcherError
{
public:
    using EArcherError::EArcherError;
};
class TALLYXDATA_EXPORT EArcherDBError : public EArcherError
{
public:
    using EArcherError::EArcherError;
};
// Another user's concurrent change blocked an arrow's row; the message is empty.
class TALLYXDATA_EXPORT EOtherUserError : public EArcherError
{
public:
    using EArcherError::EArcherError;
};
// Of those: another user or program held one of the archer's arrow rows changed and not committed for the
// whole of the points transaction's lock wait (a store of another scorer holds its rows for milliseconds
// only); the message is empty.
class TALLYXDATA_EXPORT EPointsInUseError : public EOtherUserError
{
public:
    using EOtherUserError::EOtherUserError;
};

// Sort comparisons: negative when the first goes first, 0 when equal for this order, positive otherwise.
// By score: total, hits, tens, X count, nines, each descending. 0 means a tie.
TALLYXDATA_EXPORT int CompareArcherRanking(const TArcher *first, const TArcher *second);
TALLYXDATA_EXPORT int CompareTeamTotal(const TCountry *first, const TCountry *second);
// By lane number, then the lane's letters as byte strings.
TALLYXDATA_EXPORT int CompareArcherLane(const TArcher *first, const TArcher *second);
// By round, then arrow, ascending.
TALLYXDATA_EXPORT int CompareArrowOrder(const TArcheryPoint *first, const TArcheryPoint *second);

// True when the whole text is an integer: leading blanks, an optional sign, then decimal digits within 32 bits
// or a hexadecimal prefix ($, x, X, 0x, 0X) and one to eight hexadecimal digits.
TALLYXDATA_EXPORT bool IsInteger(const QString &text);
// The same conversion; false leaves `value` alone.
TALLYXDATA_EXPORT bool TryStrToInt(const QString &text, qint32 &value);

// Key-press filters: a dropped key becomes the null character.
TALLYXDATA_EXPORT void FilterLetterKey(QObject *Sender, QChar &Key);
TALLYXDATA_EXPORT void FilterNumberKey(QObject *Sender, QChar &Key, bool IntegersOnly);
