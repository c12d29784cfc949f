// The data module's archer list, the re-querying of the archer query, and the ends of its two transactions.

#include "uTallyxData.h"

#include "WaitCursor.h"

#include <vector>

void TdmTallyx::OpenArchers()
{
    if (!IBQryArcher.active())
        IBQryArcher.open();
    RebuildArcherList();
}

// The new list replaces the old one only when every archer was read: a rebuild that fails keeps the list.
void TdmTallyx::RebuildArcherList()
{
    std::vector<std::unique_ptr<TArcher>> archers;
    IBQryArcher.setFiltered(false);
    for (IBQryArcher.first(); !IBQryArcher.eof(); IBQryArcher.next()) {
        auto archer = std::make_unique<TArcher>();
        archer->dataset = &IBQryArcher;
        archer->ReadArcherInDatabase(-1, false, this);
        archers.push_back(std::move(archer));
    }
    ArcherList->clear();
    for (auto &archer : archers)
        ArcherList->add(std::move(archer));
}

void TdmTallyx::ReplaceArcherStatement(const QString &SecondLine)
{
    if (IBQryArcher.editing()) IBQryArcher.post();
    IBQryArcher.close();
    // The order or condition comes from the system's own windows, which quote any value a user typed.
    IBQryArcher.setSql({QStringLiteral("Select * from ARCHER"), SecondLine});
    IBQryArcher.open();
}

void TdmTallyx::SortArchers(const QString &Order)
{
    ui::WaitCursor wait;
    ReplaceArcherStatement(QStringLiteral("ORDER BY ") + Order);
    RebuildArcherList();
}

void TdmTallyx::FilterArchers(const QString &Condition)
{
    ui::WaitCursor wait;
    ReplaceArcherStatement(QStringLiteral("WHERE ") + Condition);
}

void TdmTallyx::EndBaseClassesTransaction(bool Commit)
{
    // Changes a lost connection took are ended too: committing makes them again first.
    if (!IBTransBaseClasses.active() && !IBTransBaseClasses.hasLostChanges()) return;
    if (Commit)
        IBTransBaseClasses.commitRetaining();
    else
        IBTransBaseClasses.rollbackRetaining();
}

// A commit that fails goes on before anything is reopened: the datasets keep the rows they showed and the
// archer list stays, to be read again at their next use, so the windows go on showing what was done there. A
// rollback closes the datasets, so they are reopened also when it fails (a lost connection is connected again
// on reopening); should reopening fail too, the rollback's error is the one reported and the archer list
// stays.
void TdmTallyx::EndCompetitionTransaction(bool Commit)
{
    std::exception_ptr failure;
    if (IBTransCompetition.active() || IBTransCompetition.hasLostChanges()) {
        if (Commit) {
            IBTransCompetition.commit();
        } else {
            try {
                IBTransCompetition.rollback();
            } catch (const db::DatabaseError &) {
                failure = std::current_exception();
            }
        }
    }
    try {
        if (!IBQryCompetition.active())
            IBQryCompetition.open();
        OpenCompetitionDatasets();
    } catch (...) {
        if (!failure)
            throw;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TdmTallyx::CopyMissingDescriptions(db::DataSet &Source, db::DataSet &Target)
{
    for (Source.first(); !Source.eof(); Source.next()) {
        const QString description = Source.fieldByName(QStringLiteral("DESCRIPTION")).asString();
        if (Target.locate(QStringLiteral("DESCRIPTION"), description, db::LocateOption::CaseInsensitive))
            continue;
        Target.append();
        Target.fieldByName(QStringLiteral("DESCRIPTION")).setAsString(description);
        Target.post();
    }
}

void TdmTallyx::CopyBaseClasses()
{
    CopyMissingDescriptions(IBQryBaseAgeClass, IBQryAgeClass);
    CopyMissingDescriptions(IBQryBaseShootingClass, IBQryShootingClass);
    CopyMissingDescriptions(IBQryBaseBowType, IBQryBowType);
    EndCompetitionTransaction(true);
}
