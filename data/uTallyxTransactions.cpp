// The data module's archer list, the re-querying of the archer query, and the ends of its two transactions.

#include "uTallyxData.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

// The hourglass while the archer query is re-read; the default pointer again afterwards, also on an error.
class WaitCursor
{
public:
    WaitCursor() : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_shown;
};

} // namespace

void TdmTallyx::OpenArchers()
{
    if (!IBQryArcher.active())
        IBQryArcher.open();
    RebuildArcherList();
}

void TdmTallyx::RebuildArcherList()
{
    ArcherList->clear();
    IBQryArcher.setFiltered(false);
    for (IBQryArcher.first(); !IBQryArcher.eof(); IBQryArcher.next()) {
        auto archer = std::make_unique<TArcher>();
        archer->dataset = &IBQryArcher;
        archer->ReadArcherInDatabase(-1, false, this);
        ArcherList->add(std::move(archer));
    }
}

void TdmTallyx::ReplaceArcherStatement(const QString &SecondLine)
{
    if (IBQryArcher.state() == db::DataSetState::Edit || IBQryArcher.state() == db::DataSetState::Insert)
        IBQryArcher.post();
    IBQryArcher.close();
    // The order or condition comes from the system's own windows, which quote any value a user typed.
    IBQryArcher.setSql({QStringLiteral("Select * from ARCHER"), SecondLine});
    IBQryArcher.open();
}

void TdmTallyx::SortArchers(const QString &Order)
{
    WaitCursor wait;
    ReplaceArcherStatement(QStringLiteral("ORDER BY ") + Order);
    RebuildArcherList();
}

void TdmTallyx::FilterArchers(const QString &Condition)
{
    WaitCursor wait;
    ReplaceArcherStatement(QStringLiteral("WHERE ") + Condition);
}

void TdmTallyx::EndBaseClassesTransaction(bool Commit)
{
    if (!IBTransBaseClasses.active())
        return;
    if (Commit)
        IBTransBaseClasses.commitRetaining();
    else
        IBTransBaseClasses.rollbackRetaining();
}

void TdmTallyx::EndCompetitionTransaction(bool Commit)
{
    if (IBTransCompetition.active()) {
        if (Commit)
            IBTransCompetition.commit();
        else
            IBTransCompetition.rollback();
    }
    if (!IBQryCompetition.active())
        IBQryCompetition.open();
    ReopenClasses();
    ReopenCountries();
    OpenArchers();
    OpenPoints();
    OpenResultLists();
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
