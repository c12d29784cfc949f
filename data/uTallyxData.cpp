/*
 * Sets up the data module that owns both database connections, their three transactions and every
 * dataset of a competition and its class template. The constructor joins each transaction to its
 * database and each query to its connection, transaction, update statements and select. It then
 * names key generators, the columns that describe rows in messages, and the archer hooks;
 * DataModuleCreate runs last. The open and reopen methods bring datasets up on demand. The
 * look-ups read text from the open class and country queries, and the archer hooks fill defaults
 * and split the lane before a row is posted.
 */
#include "uTallyxData.h"

#include "DataModuleStatements.h"
#include "TallyxSettings.h"
#include "ZintString.h"

#include <QCoreApplication>

// Null until the program that creates the module assigns it; nothing here sets it.
TdmTallyx *dmTallyx = nullptr;

namespace {

// Gives a query its object name, connection, transaction, update object and select in one call;
// each query of the constructor goes through it.
void wire(db::Query &query, const char *name, db::Database &database, db::Transaction &transaction,
          db::UpdateSql *update, const QStringList &sql)
{
    query.setObjectName(QLatin1String(name));
    query.setDatabase(&database);
    query.setTransaction(&transaction);
    query.setUpdateObject(update);
    query.setSql(sql);
}

// The user name and password are read from TallyxSettings when the module is constructed.
void wire(db::Database &database, const char *name, db::Transaction &defaultTransaction)
{
    database.setObjectName(QLatin1String(name));
    database.setUserName(TallyxSettings::databaseUser());
    database.setPassword(TallyxSettings::databasePassword());
    database.setDefaultTransaction(&defaultTransaction);
}

// A one-line select; e.g. "COUNTRY" gives "select * from COUNTRY", with the table name joined in
// as given.
QStringList selectAll(const char *table) { return {QStringLiteral("select * from ") + QLatin1String(table)}; }

} // namespace

// ComputerName starts at LocalComputerName, which the connection rule uses unless a test replaces
// the pointer.
TdmTallyx::TdmTallyx(QObject *parent) : QObject(parent), ComputerName(&LocalComputerName)
{
    setObjectName(QStringLiteral("dmTallyx"));
    namespace S = DataModuleStatements;

    IBTransCompetition.setObjectName(QStringLiteral("IBTransCompetition"));
    IBTransBaseClasses.setObjectName(QStringLiteral("IBTransBaseClasses"));
    IBTransPoints.setObjectName(QStringLiteral("IBTransPoints"));
    // A row held by another connection (or by the other transaction of this one) fails after a while instead
    // of freezing the window thread; a save then reports another user's change.
    for (db::Transaction *transaction : {&IBTransCompetition, &IBTransBaseClasses})
        transaction->setLockTimeout(LockTimeoutSeconds);
    IBTransPoints.setLockTimeout(PointsLockTimeoutSeconds);
    // IBTransCompetition and IBTransPoints both run on the competition connection;
    // IBTransBaseClasses alone runs on the template connection.
    IBTransCompetition.setDatabase(&IBDBCompetition);
    IBTransPoints.setDatabase(&IBDBCompetition);
    IBTransBaseClasses.setDatabase(&IBDBBaseClasses);
    // Each connection's default transaction is the one joined to its own database just above.
    wire(IBDBCompetition, "IBDBCompetition", IBTransCompetition);
    wire(IBDBBaseClasses, "IBDBBaseClasses", IBTransBaseClasses);

    // Each update object takes the row statements of its table from DataModuleStatements.
    setRowStatements(IBUpdSQLCompetition, S::Competition);
    setRowStatements(IBUpdSQLBaseAgeClass, S::BaseAgeClass);
    setRowStatements(IBUpdBaseShootingClass, S::BaseShootingClasses);
    setRowStatements(IBUpdBaseBowType, S::BaseBowTypes);
    setRowStatements(IBUpdSQLAgeClass, S::AgeClass);
    setRowStatements(IBUpdSQLShootingClass, S::ShootingClasses);
    setRowStatements(IBUpdSQLBowType, S::BowTypes);
    setRowStatements(IBUpdSQLCountry, S::Country);
    setRowStatements(IBUpdSQLArcher, S::Archer);
    setRowStatements(IBUpdSQLPoints, S::Points);
    setRowStatements(IBUpdSQLResultListsIndividual, S::ResultLists);
    // Both result-list queries share the ResultLists statements; they differ only in the APPLYTO
    // condition of their selects.
    setRowStatements(IBUpdSQLResultListsTeam, S::ResultLists);

    // Short names for the competition connection and transaction that most of the following
    // queries share.
    db::Database &competition = IBDBCompetition;
    db::Transaction &inCompetition = IBTransCompetition;
    wire(IBQryCompetition, "IBQryCompetition", competition, inCompetition, &IBUpdSQLCompetition,
         selectAll("COMPETITION"));
    wire(IBQryBaseAgeClass, "IBQryBaseAgeClass", IBDBBaseClasses, IBTransBaseClasses, &IBUpdSQLBaseAgeClass,
         selectAll("BASEAGECLASS"));
    wire(IBQryBaseShootingClass, "IBQryBaseShootingClass", IBDBBaseClasses, IBTransBaseClasses,
         &IBUpdBaseShootingClass, selectAll("BASESHOOTINGCLASSES"));
    wire(IBQryBaseBowType, "IBQryBaseBowType", IBDBBaseClasses, IBTransBaseClasses, &IBUpdBaseBowType,
         selectAll("BASEBOWTYPES"));
    wire(IBQryAgeClass, "IBQryAgeClass", competition, inCompetition, &IBUpdSQLAgeClass, selectAll("AGECLASS"));
    wire(IBQryShootingClass, "IBQryShootingClass", competition, inCompetition, &IBUpdSQLShootingClass,
         selectAll("SHOOTINGCLASSES"));
    wire(IBQryBowType, "IBQryBowType", competition, inCompetition, &IBUpdSQLBowType, selectAll("BOWTYPES"));
    wire(IBQryCountry, "IBQryCountry", competition, inCompetition, &IBUpdSQLCountry,
         {QStringLiteral("select * from COUNTRY"), QStringLiteral("ORDER BY NAME")});
    wire(IBQryArcher, "IBQryArcher", competition, inCompetition, &IBUpdSQLArcher, selectAll("ARCHER"));
    // The points query alone runs in IBTransPoints, with the shorter lock timeout set above.
    wire(IBQryPoints, "IBQryPoints", competition, IBTransPoints, &IBUpdSQLPoints, selectAll("POINTS"));
    // Its statements name the column "CROSS", a reserved word that only dialect 3 can quote.
    IBQryPoints.setSqlDialect(3);
    wire(IBQryResultListsIndividual, "IBQryResultListsIndividual", competition, inCompetition,
         &IBUpdSQLResultListsIndividual,
         {QStringLiteral("select * from RESULTLISTS"), QStringLiteral("WHERE APPLYTO = 'INDIVIDUAL'"),
          QStringLiteral("ORDER BY LISTNAME")});
    wire(IBQryResultListsTeam, "IBQryResultListsTeam", competition, inCompetition, &IBUpdSQLResultListsTeam,
         {QStringLiteral("select * from RESULTLISTS"), QStringLiteral("WHERE APPLYTO = 'TEAM'"),
          QStringLiteral("ORDER BY LISTNAME")});
    // No update object and no select yet: SelectResultListArchers gives it its statement each time
    // it is used.
    wire(IBQryArcherForResultLists, "IBQryArcherForResultLists", competition, inCompetition, nullptr, {});
    // The statement runner for DeleteCountry, in the competition transaction.
    IBSQLDelete.setObjectName(QStringLiteral("IBSQLDelete"));
    IBSQLDelete.setDatabase(&competition);
    IBSQLDelete.setTransaction(&inCompetition);

    // Each query with a numbered key names its key column and the generator for it; the template
    // and competition class queries name the same generators, each in its own database.
    IBQryBaseAgeClass.setGenerator(QStringLiteral("AGECLASSNO"), QStringLiteral("GEN_AGECLASS_ID"));
    IBQryBaseShootingClass.setGenerator(QStringLiteral("SHOOTINGCLASSNO"), QStringLiteral("GEN_SHOOTINGCLASSES_ID"));
    IBQryBaseBowType.setGenerator(QStringLiteral("TYPENO"), QStringLiteral("GEN_BOWTYPES_ID"));
    IBQryAgeClass.setGenerator(QStringLiteral("AGECLASSNO"), QStringLiteral("GEN_AGECLASS_ID"));
    IBQryShootingClass.setGenerator(QStringLiteral("SHOOTINGCLASSNO"), QStringLiteral("GEN_SHOOTINGCLASSES_ID"));
    IBQryBowType.setGenerator(QStringLiteral("TYPENO"), QStringLiteral("GEN_BOWTYPES_ID"));
    IBQryCountry.setGenerator(QStringLiteral("COUNTRYNUMBER"), QStringLiteral("GEN_COUNTRY_ID"));
    IBQryArcher.setGenerator(QStringLiteral("ARCHERID"), QStringLiteral("GEN_ARCHER_ID"));

    // How a message names a row that a lost connection's changes could not be made again on.
    IBQryArcher.setDescribingFields(QStringLiteral("NAME;LANE"));
    IBQryCountry.setDescribingFields(QStringLiteral("NAME"));
    IBQryCompetition.setDescribingFields(QStringLiteral("NAME"));
    for (db::Query *classes : {&IBQryBaseAgeClass, &IBQryBaseShootingClass, &IBQryBaseBowType, &IBQryAgeClass,
                               &IBQryShootingClass, &IBQryBowType})
        classes->setDescribingFields(QStringLiteral("DESCRIPTION"));
    // Result-list rows are named by APPLYTO, which their selects hold at INDIVIDUAL or TEAM.
    for (db::Query *lists : {&IBQryResultListsIndividual, &IBQryResultListsTeam})
        lists->setDescribingFields(QStringLiteral("APPLYTO"));

    // Both hooks go to the archer query only; IBQryArcherNewRecord also checks that the dataset it
    // gets is that query.
    IBQryArcher.onNewRecord = [this](db::DataSet &dataSet) { IBQryArcherNewRecord(dataSet); };
    IBQryArcher.beforePost = [this](db::DataSet &dataSet) { IBQryArcherBeforePost(dataSet); };

    // Runs after all wiring, so the connections it disconnects already have their names,
    // credentials and transactions.
    DataModuleCreate(this);
}

// Frees the archer list before the member datasets are destroyed.
TdmTallyx::~TdmTallyx() { DataModuleDestroy(this); }

void TdmTallyx::DataModuleCreate(QObject *)
{
    // Starts with an empty archer list for RebuildArcherList to fill.
    SetArcherList(std::make_unique<TArcherList>());
    BaseFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Base");
    // Both connections start closed; OpenBaseClasses and the opening of a competition connect
    // them.
    IBDBCompetition.disconnect();
    IBDBBaseClasses.disconnect();
}

void TdmTallyx::DataModuleDestroy(QObject *) { ArcherList.reset(); }

void TdmTallyx::SetArcherList(std::unique_ptr<TArcherList> value)
{
    // An equal pointer (both null, for one) leaves things as they are; any other value replaces
    // the list, freeing the one held before.
    if (value.get() != ArcherList.get())
        ArcherList = std::move(value);
}

void TdmTallyx::ReopenQuery(db::Query &query)
{
    // An open query is closed and opened again, so it runs its statement anew, then refreshed; a
    // closed one is only opened.
    if (query.active()) {
        query.close();
        query.open();
        query.refresh();
    } else {
        query.open();
    }
}

// Connects the template database on first use, then reopens its three class queries.
void TdmTallyx::OpenBaseClasses()
{
    if (!IBDBBaseClasses.connected()) {
        // The same names as the competition database, so that a server reached only as "localhost" serves both.
        if (const std::exception_ptr failure = ConnectByRule(IBDBBaseClasses, Contest->BaseFile))
            std::rethrow_exception(failure);
        IBDBBaseClasses.prepareCommitMarks(); // the class setup journals its changes here too
    }
    // Commits whatever the template transaction still holds before the class queries are closed
    // and opened again.
    if (IBTransBaseClasses.active())
        IBTransBaseClasses.commit();
    ReopenBaseAgeClasses();
    ReopenBaseShootingClasses();
    ReopenBaseBowTypes();
}

void TdmTallyx::ReopenBaseAgeClasses() { ReopenQuery(IBQryBaseAgeClass); }
void TdmTallyx::ReopenBaseShootingClasses() { ReopenQuery(IBQryBaseShootingClass); }
void TdmTallyx::ReopenBaseBowTypes() { ReopenQuery(IBQryBaseBowType); }
void TdmTallyx::ReopenAgeClasses() { ReopenQuery(IBQryAgeClass); }
void TdmTallyx::ReopenShootingClasses() { ReopenQuery(IBQryShootingClass); }
void TdmTallyx::ReopenBowTypes() { ReopenQuery(IBQryBowType); }
void TdmTallyx::ReopenCountries() { ReopenQuery(IBQryCountry); }

void TdmTallyx::ReopenClasses()
{
    ReopenAgeClasses();
    ReopenShootingClasses();
    ReopenBowTypes();
}

// Opens only when closed, so an open points query is not run again and keeps its current row;
// OpenResultLists does the same for both lists.
void TdmTallyx::OpenPoints()
{
    if (!IBQryPoints.active())
        IBQryPoints.open();
}

void TdmTallyx::OpenResultLists()
{
    if (!IBQryResultListsIndividual.active())
        IBQryResultListsIndividual.open();
    if (!IBQryResultListsTeam.active())
        IBQryResultListsTeam.open();
}

// Moves the query to the row whose number column holds the number and reads the text column there;
// e.g. BowTypeText(3) reads DESCRIPTION of the row with TYPENO 3.
QString TdmTallyx::LookUp(db::Query &query, const QString &numberColumn, const QString &textColumn, qint32 number)
{
    try {
        if (!query.active())
            return {};
        if (!query.locate(numberColumn, number))
            return {};
        return query.fieldByName(textColumn).asString();
    } catch (...) {
        // Any error raised while locating or reading, of whatever type, becomes this text instead
        // of reaching the caller.
        return QStringLiteral("Unknown");
    }
}

QString TdmTallyx::BowTypeText(qint32 Number)
{
    return LookUp(IBQryBowType, QStringLiteral("TYPENO"), QStringLiteral("DESCRIPTION"), Number);
}

QString TdmTallyx::AgeClassText(qint32 Number)
{
    return LookUp(IBQryAgeClass, QStringLiteral("AGECLASSNO"), QStringLiteral("DESCRIPTION"), Number);
}

QString TdmTallyx::ShootingClassText(qint32 Number)
{
    return LookUp(IBQryShootingClass, QStringLiteral("SHOOTINGCLASSNO"), QStringLiteral("DESCRIPTION"), Number);
}

QString TdmTallyx::CountryText(qint32 Number)
{
    return LookUp(IBQryCountry, QStringLiteral("COUNTRYNUMBER"), QStringLiteral("NAME"), Number);
}

void TdmTallyx::SplitLane(const QString &Lane, qint32 &Number, QString &Letters)
{
    // cut ends as the index of the last character that is not a digit, or stays 0 when no
    // character after the first is one.
    int cut = 0; // from 0 here
    for (int i = 0; i < Lane.size(); ++i) {
        if (!(Lane[i] >= QLatin1Char('0') && Lane[i] <= QLatin1Char('9')))
            cut = i;
    }
    // Everything from the last non-digit on is the letter part; for "12B" cut is 2, so Letters is
    // "B" and the number part "12".
    Letters = Lane.mid(cut);
    // The part before the cut must be an integer; for "12" or "B12" cut stays 0 and this part is
    // empty, and for "1A2B" it is "1A2".
    if (!TryStrToInt(Lane.left(cut), Number)) {
        Number = 0;
        Letters.clear();
    }
}

void TdmTallyx::IBQryArcherNewRecord(db::DataSet &DataSet)
{
    // Ignores any other dataset that reaches the hook.
    if (&DataSet != &IBQryArcher)
        return;
    // A new archer takes the country the country query currently stands on, or 0 when that query
    // is closed or has no rows.
    const qint32 country = IBQryCountry.active() && !IBQryCountry.isEmpty()
                               ? IBQryCountry.fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger()
                               : 0;
    DataSet.fieldByName(QStringLiteral("COUNTRYNUMBER")).setAsInteger(country);
    // Team and finals are switched on for every new archer; the flags are stored as the text "T".
    DataSet.fieldByName(QStringLiteral("ENABLETEAM")).setAsString(QStringLiteral("T"));
    DataSet.fieldByName(QStringLiteral("ENABLEFINALS")).setAsString(QStringLiteral("T"));
}

void TdmTallyx::IBQryArcherBeforePost(db::DataSet &DataSet)
{
    const QString lane = DataSet.fieldByName(QStringLiteral("LANE")).asString();
    // An empty lane leaves LANENO and LANELETTER as they are.
    if (lane.isEmpty())
        return;
    qint32 number = 0;
    QString letters;
    // E.g. lane "7C" stores LANENO 7 and LANELETTER "C".
    SplitLane(lane, number, letters);
    DataSet.fieldByName(QStringLiteral("LANENO")).setAsInteger(number);
    DataSet.fieldByName(QStringLiteral("LANELETTER")).setAsString(letters);
}

void TdmTallyx::SelectResultListArchers(const QString &Condition)
{
    // Closed first so the new statement is the one opened.
    IBQryArcherForResultLists.close();
    QStringList sql{QStringLiteral("SELECT * FROM ARCHER")};
    // The condition is put in as given after WHERE; e.g. "AGECLASSNO = 2" gives SELECT * FROM
    // ARCHER, WHERE AGECLASSNO = 2, ORDER BY NAME.
    if (!Condition.isEmpty())
        sql << QStringLiteral("WHERE ") + Condition;
    sql << QStringLiteral("ORDER BY NAME");
    IBQryArcherForResultLists.setSql(sql);
    IBQryArcherForResultLists.open();
}

void TdmTallyx::DeleteCountry(qint32 Number)
{
    // The number goes into the statement as quoted text; e.g. 5 gives COUNTRY.COUNTRYNUMBER = '5'.
    IBSQLDelete.setSql({QStringLiteral("DELETE FROM COUNTRY WHERE"),
                        QStringLiteral("COUNTRY.COUNTRYNUMBER = '%1'").arg(Number)});
    IBSQLDelete.execQuery();
}

int CompareArcherCountry(const TArcher *first, const TArcher *second)
{
    // Compares UTF-16 code unit values with case counted, so "a" sorts after "Z".
    const int order = QString::compare(first->Country, second->Country, Qt::CaseSensitive);
    // Clamps QString::compare's signed result to -1, 0 or 1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
