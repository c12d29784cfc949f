// Creating a competition database from the template, and opening a competition.

#include "TemplateCopy.h"
#include "uNetWorkError.h"
#include "uTallyxData.h"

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

void TdmTallyx::CreateCompetitionDatabase()
{
    requireContest(Contest);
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
        ReopenClasses();
        ReopenCountries();
        OpenArchers();
        OpenPoints();
        OpenResultLists();
    } catch (...) {
        CloseCompetition(true);
        throw;
    }
}
