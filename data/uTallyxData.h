#pragma once
// The data module: both database connections, their transactions and datasets, the open competition's header
// and the archer list. One instance, dmTallyx, lives for the whole run; the point-entry modules work on it
// too.
//
// After a lost connection (the server or the network gone; the dataset layer's DataSet.h and Transaction.h
// say how):
// - Every window: the first action that meets the loss shows one message, "The connection to the database
//   server "<server/port>" was lost.", what the window keeps, what its next action does, then the server's
//   text; each later action that cannot connect again says so once ("... is still lost."), and keys pressed
//   before a loss box opened do not connect again. Its datasets stay open with the rows shown (a row being
//   typed stays as typed) and are read again on a new connection, where they stood, by the next action.
// - Journaling windows, whose transaction keeps what it changed until it ends: the administration
//   (IBTransCompetition), the class setup (IBTransBaseClasses and IBTransCompetition) and the table browser
//   (its own). Each of their commits writes a mark of itself in the same transaction, in both databases
//   (opening a competition makes the table of marks where the competition or the template lacks it). After a
//   commit whose answer was lost the next start reads the mark: a commit that landed is done, and nothing is
//   made again or said, whatever other users changed since. Otherwise (also when the connection was lost
//   before OK) the posted changes are made again, in order, each against its row as the server holds it
//   then: a changed column that still holds its old value takes the window's; one that holds the window's
//   value stays; one that holds a third value keeps it (another user's). A new row whose key is taken is not
//   stored unless that row holds the window's values; a deleted row that another user changed stays. A
//   statement (a country's delete) runs again. A change the server refuses for good is left out. The next OK
//   (or the browser's close) then names every change left out in one message instead of committing: the row
//   by its key and as typed (an archer by name and lane, a country by name, a class by description), the
//   column, the value kept and the value typed here; the window stays open with the rest made, and OK again
//   stores it. A row another user holds (or a lost commit the server is still ending) is tried again at the
//   next start. When OK cannot commit, the window stays open with its changes and says why. Where the
//   connection went after the commit was sent (its answer lost, db::DatabaseError::commitUndecided()), it
//   says that the work may not have been stored, not that it was not, and that the next OK (or close) finds
//   out what reached the database and stores only what is missing, nothing twice; so do its later failures
//   until a start has read whether the commit landed. A connection lost once OK's commit was answered (as the
//   datasets are read again) leaves nothing unstored: the window closes, and the next action tells of it.
// - The point-entry window (IBTransPoints, not journaling): a store that meets the loss says the arrows were
//   not stored (may not have been, where the commit's answer was lost) and keeps the values shown; the next
//   move or close stores them, an arrow that holds its value already being left as it is. As Tallyx closes,
//   such a store is tried once more at once; if it still fails, one question whether to close anyway.
// - The range layout stores its lanes in one transaction at OK: on a failure nothing is stored, the dialog
//   stays as the user left it and names the archer and the cause.
// - Exit drops lost connections without a word; disconnecting commits what runs, but rolls back a transaction
//   in which a statement failed. At the end of the process (exit(), the display gone) the point-entry window
//   stores once from the main event loop, and the dataset layer releases every cursor before the database
//   client shuts down (ProcessEnd.h).

#include "Database.h"
#include "Query.h"
#include "SqlStatement.h"
#include "Transaction.h"
#include "tallyxdata_export.h"
#include "uTallyxClasses.h"

#include <QObject>
#include <QStringList>
#include <exception>
#include <memory>

// Creation over a competition database that another connection still uses.
class TALLYXDATA_EXPORT ECompetitionInUseError : public Exception
{
public:
    using Exception::Exception;
};

class TALLYXDATA_EXPORT TdmTallyx : public QObject
{
    Q_OBJECT
public:
    explicit TdmTallyx(QObject *parent = nullptr);
    ~TdmTallyx() override;

    // Components. Declared connections first, then transactions, then statements and datasets, so that the
    // datasets go first when the module is destroyed.
    db::Database IBDBCompetition;
    db::Database IBDBBaseClasses;
    db::Transaction IBTransCompetition;
    db::Transaction IBTransBaseClasses;
    db::Transaction IBTransPoints;

    db::UpdateSql IBUpdSQLCompetition;
    db::UpdateSql IBUpdSQLBaseAgeClass;
    db::UpdateSql IBUpdBaseShootingClass;
    db::UpdateSql IBUpdBaseBowType;
    db::UpdateSql IBUpdSQLAgeClass;
    db::UpdateSql IBUpdSQLShootingClass;
    db::UpdateSql IBUpdSQLBowType;
    db::UpdateSql IBUpdSQLCountry;
    db::UpdateSql IBUpdSQLArcher;
    db::UpdateSql IBUpdSQLPoints;
    db::UpdateSql IBUpdSQLResultListsIndividual;
    db::UpdateSql IBUpdSQLResultListsTeam;

    db::Query IBQryCompetition;
    db::Query IBQryBaseAgeClass;
    db::Query IBQryBaseShootingClass;
    db::Query IBQryBaseBowType;
    db::Query IBQryAgeClass;
    db::Query IBQryShootingClass;
    db::Query IBQryBowType;
    db::Query IBQryCountry;
    db::Query IBQryArcher;
    db::Query IBQryPoints;
    db::Query IBQryResultListsIndividual;
    db::Query IBQryArcherForResultLists;
    db::SqlStatement IBSQLDelete;
    db::Query IBQryResultListsTeam;

    // How long a transaction of the module waits for a row another transaction holds.
    static constexpr int LockTimeoutSeconds = 10;
    // A store of arrows waits this long in all: another scorer's store holds its rows for milliseconds, so a
    // longer wait is for a program that holds them uncommitted, and would only freeze the point entry.
    static constexpr int PointsLockTimeoutSeconds = 3;

    // The open competition's header, owned by the main window.
    TContest *Contest = nullptr;
    // One archer per row of IBQryArcher as it stood at the last rebuild; owns its archers.
    std::unique_ptr<TArcherList> ArcherList;
    // The template folder: Base in the program folder.
    QString BaseFolder;

    void DataModuleCreate(QObject *Sender);
    void DataModuleDestroy(QObject *Sender);
    void SetContest(TContest *value) { Contest = value; }
    // Takes the list over; the list held before is freed with its archers.
    void SetArcherList(std::unique_ptr<TArcherList> value);

    void OpenBaseClasses();
    void ReopenBaseAgeClasses();
    void ReopenBaseShootingClasses();
    void ReopenBaseBowTypes();
    void ReopenClasses();
    void ReopenAgeClasses();
    void ReopenShootingClasses();
    void ReopenBowTypes();
    void ReopenCountries();
    void OpenPoints();
    void OpenResultLists();

    // Look-ups: the row's text, empty when the query is closed or has no such row, "Unknown" on an error.
    // A hit moves the query's current row to it.
    QString BowTypeText(qint32 Number);
    QString AgeClassText(qint32 Number);
    QString ShootingClassText(qint32 Number);
    QString CountryText(qint32 Number);

    // "12B" gives 12 and "B"; a lane without a letter or whose number part is not an integer gives 0 and "".
    static void SplitLane(const QString &Lane, qint32 &Number, QString &Letters);

    void IBQryArcherNewRecord(db::DataSet &DataSet);
    void IBQryArcherBeforePost(db::DataSet &DataSet);

    // The archers of a result list ordered by name; an empty condition selects every archer.
    void SelectResultListArchers(const QString &Condition);
    // Deletes the country row in the competition transaction; the caller ends the transaction.
    void DeleteCountry(qint32 Number);

    void OpenArchers();
    void RebuildArcherList();
    void SortArchers(const QString &Order);
    void FilterArchers(const QString &Condition);
    void EndBaseClassesTransaction(bool Commit);
    void EndCompetitionTransaction(bool Commit);
    void CopyMissingDescriptions(db::DataSet &Source, db::DataSet &Target);
    void CopyBaseClasses();

    // A new competition database from the template, with the contest's header; left closed. A database at
    // the path that any connection still uses is not replaced (ECompetitionInUseError); a failed creation
    // leaves what is at the path as it was.
    void CreateCompetitionDatabase();
    // Connects both databases, completes the contest and opens the datasets. A failure closes what it opened.
    void OpenCompetition();

    // The connection names tried since the last opening or creation began, in order, both databases.
    QStringList ConnectionAttempts() const { return m_attempts; }
    // This computer's name as the connection rule sees it (replaceable for tests).
    QString (*ComputerName)() = nullptr;

private:
    // "<server>:<path>", then "localhost:<path>" when the server is this computer; the last attempt's
    // error, or none when connected.
    std::exception_ptr ConnectByRule(db::Database &database, const QString &path);
    bool IsThisComputer(const QString &server) const;
    void ConnectCompetition(const QString &path);
    // Classes, countries, archers (with the list), points and result lists, as opening and every ending of
    // the competition transaction reopen them.
    void OpenCompetitionDatasets();
    // The number of connections to an existing competition database at the contest's path, as the server
    // counts them; 0 when no database is there.
    int CompetitionConnectionCount();
    void RefuseCompetitionInUse();
    void CloseCompetition(bool alsoTemplate);
    static void ReopenQuery(db::Query &Query);
    static QString LookUp(db::Query &Query, const QString &NumberColumn, const QString &TextColumn, qint32 Number);
    void ReplaceArcherStatement(const QString &SecondLine);

    QStringList m_attempts;
};

// Set by the program that creates the data module.
TALLYXDATA_EXPORT extern TdmTallyx *dmTallyx;

// By country name as byte strings: -1, 0 or 1, ascending.
TALLYXDATA_EXPORT int CompareArcherCountry(const TArcher *first, const TArcher *second);
