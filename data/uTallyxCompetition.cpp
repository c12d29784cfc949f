// Creating a competition database from the template, and opening a competition.

#include "TallyxSettings.h"
#include "TemplateCopy.h"
#include "uNetWorkError.h"
#include "uTallyxData.h"

#include <QFileInfo>

namespace {

void requireContest(const TContest *contest)
{
    if (!contest)
        throw Exception(QStringLiteral("No competition has been handed to the data module."));
}

constexpr int LoginRefused = 335544472; // isc_login: unknown user or wrong password

// The error being handled, raised again; a refused login first says where the credentials are set, then
// gives the server's own text.
[[noreturn]] void rethrowExplained()
{
    try {
        throw;
    } catch (const db::DatabaseError &error) {
        if (error.code() != LoginRefused) throw;
        throw db::DatabaseError(
            QStringLiteral("The database server refused Tallyx's user name or password: correct "
                           "%1, then try again.\r%2")
                .arg(TallyxSettings::credentialsPlace(), error.message()),
            error.code(), error.statement());
    }
}

} // namespace

std::exception_ptr TdmTallyx::ConnectByRule(db::Database &database, const QString &path)
{
    std::exception_ptr failure;
    // Read at each opening: a login corrected in the settings file serves the next try in the same run.
    database.setUserName(TallyxSettings::databaseUser());
    database.setPassword(TallyxSettings::databasePassword());
    auto attempt = [&](const QString &name) {
        // An open connection refuses another name; that error reaches the caller.
        database.setDatabaseName(name);
        m_attempts << name;
        try {
            database.connect();
            failure = nullptr;
        } catch (const db::DatabaseError &) {
            failure = std::current_exception();
        }
        return !failure;
    };
    if (!attempt(Contest->Server + QLatin1Char(':') + path) && IsThisComputer(Contest->Server))
        attempt(QStringLiteral("localhost:") + path);
    return failure;
}

bool TdmTallyx::IsThisComputer(const QString &server) const
{
    return server == (ComputerName ? ComputerName() : QString());
}

// A failed connection raises nothing here (the next open reports it); on this computer the dialog shows the
// error of the "localhost:" attempt first, naming the competition database also while a new one is made
// under another name.
void TdmTallyx::ConnectCompetition(const QString &path)
{
    const std::exception_ptr failure = ConnectByRule(IBDBCompetition, path);
    if (!failure || !IsThisComputer(Contest->Server))
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const db::DatabaseError &error) {
        ShowNetworkError(Contest->Server, Contest->CompetitionFile, error.className(), error.message());
    }
}

// After a failure: ends without writing what was begun and closes the connections, so that another
// competition can be opened in the same run.
void TdmTallyx::CloseCompetition(bool alsoTemplate)
{
    for (db::Transaction *transaction : {&IBTransCompetition, &IBTransPoints, &IBTransBaseClasses}) {
        if (transaction == &IBTransBaseClasses && !alsoTemplate)
            continue;
        try {
            if (transaction->active())
                transaction->rollback();
        } catch (...) {
            // The connection may be gone; disconnecting below drops it either way.
        }
    }
    try {
        IBDBCompetition.disconnect();
    } catch (...) {
    }
    if (alsoTemplate) {
        try {
            IBDBBaseClasses.disconnect();
        } catch (...) {
        }
        ArcherList->clear();
    }
}

int TdmTallyx::CompetitionConnectionCount()
{
    if (!QFileInfo::exists(Contest->CompetitionFile))
        return 0;
    db::Database probe;
    probe.setUserName(TallyxSettings::databaseUser());
    probe.setPassword(TallyxSettings::databasePassword());
    if (const std::exception_ptr failure = ConnectByRule(probe, Contest->CompetitionFile)) {
        try {
            std::rethrow_exception(failure);
        } catch (const db::ConnectionError &) {
            throw; // no server to ask: nothing may be replaced
        } catch (const db::DatabaseError &error) {
            if (error.code() == LoginRefused) rethrowExplained(); // the server was not asked either
            return 0; // not a database the server can open, so nobody uses it
        }
    }
    // The monitoring tables list the connections to this database; the server's own have a system flag.
    db::Transaction reader(&probe);
    db::Query count;
    count.setDatabase(&probe);
    count.setTransaction(&reader);
    count.setSql({QStringLiteral("select count(*) from MON$ATTACHMENTS a join MON$DATABASE d"),
                  QStringLiteral("on a.MON$ATTACHMENT_NAME = d.MON$DATABASE_NAME"),
                  QStringLiteral("where a.MON$ATTACHMENT_ID <> current_connection"),
                  QStringLiteral("and coalesce(a.MON$SYSTEM_FLAG, 0) = 0")});
    count.open();
    const int connections = count.field(0).asInteger();
    reader.commit();
    probe.disconnect();
    return connections;
}

void TdmTallyx::OpenCompetitionDatasets()
{
    ReopenClasses();
    ReopenCountries();
    OpenArchers();
    OpenPoints();
    OpenResultLists();
}

void TdmTallyx::RefuseCompetitionInUse()
{
    if (const int connections = CompetitionConnectionCount())
        throw ECompetitionInUseError(
            QStringLiteral(
                "The competition database \"%1\" is in use (%2 open connection(s): another Tallyx or a "
                "point-entry window). Close the competition there before creating a new one over it.")
                .arg(Contest->CompetitionFile)
                .arg(connections));
}

// The new database is made and filled under a temporary name and replaces what is at the path only when
// complete, so a failure leaves an earlier competition there as it was.
void TdmTallyx::CreateCompetitionDatabase()
{
    requireContest(Contest);
    m_attempts.clear();
    // A file renamed over a database in use would leave its users writing into the old, deleted file. Without
    // a template to copy the copy fails first, and the database at the path is not even opened.
    const QFileInfo base(Contest->BaseFile);
    if (base.isFile() && base.isReadable()) RefuseCompetitionInUse();
    m_attempts.clear();
    TemplateCopy copy(Contest->BaseFile, Contest->CompetitionFile);
    try {
        ConnectCompetition(copy.path());
        IBQryCompetition.open();
        // On an empty table this begins a new row.
        IBQryCompetition.edit();
        IBQryCompetition.fieldByName(QStringLiteral("NAME")).setAsString(Contest->Name);
        IBQryCompetition.fieldByName(QStringLiteral("PLACE")).setAsString(Contest->Place);
        IBQryCompetition.fieldByName(QStringLiteral("CONTESTTYPE")).setAsString(Contest->ContestType);
        IBQryCompetition.fieldByName(QStringLiteral("STARTDATE")).setAsDateTime(Contest->StartDate);
        IBQryCompetition.fieldByName(QStringLiteral("FINISHEDDATE")).setAsDateTime(Contest->FinishedDate);
        IBQryCompetition.post();
        IBTransCompetition.commit();
        IBDBCompetition.disconnect();
    } catch (const db::DatabaseError &error) {
        CloseCompetition(false);
        if (error.code() == LoginRefused) rethrowExplained();
        // The server names the copy's temporary file; say which database was being made.
        throw db::DatabaseError(
            QStringLiteral("Cannot make the competition database \"%1\" from the template "
                           "\"%2\".\r%3")
                .arg(Contest->CompetitionFile, Contest->BaseFile, error.message()),
            error.code(), error.statement());
    } catch (...) {
        CloseCompetition(false);
        throw;
    }
    // Asked again: somebody may have opened it while the copy was filled.
    RefuseCompetitionInUse();
    copy.commit();
}

void TdmTallyx::OpenCompetition()
{
    requireContest(Contest);
    m_attempts.clear();
    try {
        ConnectCompetition(Contest->CompetitionFile);
        IBQryCompetition.open();
        IBDBCompetition.prepareCommitMarks();
        Contest->Name = IBQryCompetition.fieldByName(QStringLiteral("NAME")).asString();
        Contest->Place = IBQryCompetition.fieldByName(QStringLiteral("PLACE")).asString();
        Contest->ContestType = IBQryCompetition.fieldByName(QStringLiteral("CONTESTTYPE")).asString();
        Contest->StartDate = IBQryCompetition.fieldByName(QStringLiteral("STARTDATE")).asDateTime();
        Contest->FinishedDate = IBQryCompetition.fieldByName(QStringLiteral("FINISHEDDATE")).asDateTime();
        OpenBaseClasses();
        OpenCompetitionDatasets();
    } catch (...) {
        CloseCompetition(true);
        rethrowExplained();
    }
}
