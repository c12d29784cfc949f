// Creating a competition database from the template, and opening a competition.

#include "TallyxSettings.h"
#include "TemplateCopy.h"
#include "uNetWorkError.h"
#include "uTallyxData.h"

#include <QFile>
#include <QFileInfo>

namespace {

void requireContest(const TContest *contest)
{
    if (!contest)
        throw Exception(QStringLiteral("No competition has been handed to the data module."));
}

} // namespace

std::exception_ptr TdmTallyx::ConnectByRule(db::Database &database, const QString &path)
{
    std::exception_ptr failure;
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
// error of the "localhost:" attempt first.
void TdmTallyx::ConnectCompetition()
{
    const std::exception_ptr failure = ConnectByRule(IBDBCompetition, Contest->CompetitionFile);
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
        } catch (const db::DatabaseError &) {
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

void TdmTallyx::CreateCompetitionDatabase()
{
    requireContest(Contest);
    m_attempts.clear();
    // A file renamed over a database in use would leave its users writing into the old, deleted file. Without
    // a template to copy the copy fails first, and the database at the path is not even opened.
    const QFileInfo base(Contest->BaseFile);
    if (const int connections = base.isFile() && base.isReadable() ? CompetitionConnectionCount() : 0)
        throw ECompetitionInUseError(
            QStringLiteral("The competition database \"%1\" is in use (%2 open connection(s): another Tallyx or a "
                           "point-entry window). Close the competition there before creating a new one over it.")
                .arg(Contest->CompetitionFile)
                .arg(connections));
    m_attempts.clear();
    CopyTemplateDatabase(Contest->BaseFile, Contest->CompetitionFile);
    try {
        ConnectCompetition();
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
    } catch (...) {
        CloseCompetition(false);
        QFile::remove(Contest->CompetitionFile);
        throw;
    }
}

void TdmTallyx::OpenCompetition()
{
    requireContest(Contest);
    m_attempts.clear();
    try {
        ConnectCompetition();
        IBQryCompetition.open();
        Contest->Name = IBQryCompetition.fieldByName(QStringLiteral("NAME")).asString();
        Contest->Place = IBQryCompetition.fieldByName(QStringLiteral("PLACE")).asString();
        Contest->ContestType = IBQryCompetition.fieldByName(QStringLiteral("CONTESTTYPE")).asString();
        Contest->StartDate = IBQryCompetition.fieldByName(QStringLiteral("STARTDATE")).asDateTime();
        Contest->FinishedDate = IBQryCompetition.fieldByName(QStringLiteral("FINISHEDDATE")).asDateTime();
        OpenBaseClasses();
        OpenCompetitionDatasets();
    } catch (...) {
        CloseCompetition(true);
        throw;
    }
}
