// An archer's reading and writing: his ARCHER row and his arrows in POINTS.

#include "DataSet.h"
#include "Query.h"
#include "MessageBoxes.h"
#include "Transaction.h"
#include "uTallyxClasses.h"
#include "uTallyxData.h"

namespace {

QString messageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// Ends what the points query holds and narrows it to one archer's arrows.
void openArcherPoints(db::Query &points, qint32 archerID)
{
    db::Transaction *transaction = points.transaction();
    if (transaction && transaction->active())
        transaction->commit();
    points.close();
    points.setSql({QStringLiteral("SELECT * FROM POINTS"), QStringLiteral("WHERE ARCHERID = '%1'").arg(archerID),
                   QStringLiteral("ORDER BY ROUNDNO, ARROWNO")});
    points.open();
}

} // namespace

void TArcher::ReadArcherInDatabase(qint32 ArcherID, bool ReadPoints, TdmTallyx *dataModule)
{
    TdmTallyx *module = dataModule ? dataModule : dmTallyx;
    if (!dataset)
        throw ENoDataSetError(QStringLiteral("There is no table connected to the TArcher"));
    if (!dataset->active() || dataset->isEmpty())
        throw EEmptyDataSetError(QStringLiteral("The Archer table is empty"));
    try {
        if (ArcherID != -1)
            dataset->locate(QStringLiteral("ARCHERID"), ArcherID);
        ID = dataset->fieldByName(QStringLiteral("ARCHERID")).asInteger();
        Name = dataset->fieldByName(QStringLiteral("NAME")).asString();
        Lane = dataset->fieldByName(QStringLiteral("LANE")).asString();
        UserDefined1 = dataset->fieldByName(QStringLiteral("USERDEF1")).asString();
        UserDefined2 = dataset->fieldByName(QStringLiteral("USERDEF2")).asString();
        if (!module)
            throw Exception(QStringLiteral("There is no data module for the look-ups"));
        // Each look-up moves its own query, never this dataset.
        BowType = module->BowTypeText(dataset->fieldByName(QStringLiteral("BOWTYPE")).asInteger());
        AgeClass = module->AgeClassText(dataset->fieldByName(QStringLiteral("AGECLASSNO")).asInteger());
        ShootingClass = module->ShootingClassText(dataset->fieldByName(QStringLiteral("SHOOTINGCLASS")).asInteger());
        Country = module->CountryText(dataset->fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger());
        sex = dataset->fieldByName(QStringLiteral("SEX")).asString();
        canAdvanceToFinals = dataset->fieldByName(QStringLiteral("ENABLEFINALS")).asBoolean();
        canBeOnTeam = dataset->fieldByName(QStringLiteral("ENABLETEAM")).asBoolean();
        if (ReadPoints)
            ReadPointsInDatabase();
    } catch (const std::exception &error) {
        throw EArcherDBError(QStringLiteral("Unable to read in Archer table. ") + messageOf(error));
    }
}

void TArcher::ReadPointsInDatabase()
{
    if (!pointsDataset)
        throw ENoDataSetError(QStringLiteral("There is no points table connected to the TArcher"));
    Results.clear();
    openArcherPoints(*pointsDataset, ID);
    for (pointsDataset->first(); !pointsDataset->eof(); pointsDataset->next()) {
        auto arrow = std::make_unique<TArcheryPoint>();
        arrow->RoundNo = pointsDataset->fieldByName(QStringLiteral("ROUNDNO")).asInteger();
        arrow->ArrowNo = pointsDataset->fieldByName(QStringLiteral("ARROWNO")).asInteger();
        arrow->Cross = pointsDataset->fieldByName(QStringLiteral("CROSS")).asBoolean();
        arrow->Point = pointsDataset->fieldByName(QStringLiteral("POINT")).asInteger();
        arrow->EmptyScore = pointsDataset->fieldByName(QStringLiteral("EMPTYSCORE")).asBoolean();
        Results.add(std::move(arrow));
    }
    Results.sort(CompareArrowOrder);
    // The transaction stays open until the next read or save commits it.
    pointsDataset->close();
}

void TArcher::SaveLaneToDatabase()
{
    if (!dataset)
        throw ENoDataSetError(QStringLiteral("There is no database connected to the TArcher"));
    try {
        if (dataset->locate(QStringLiteral("ARCHERID"), ID)) {
            dataset->edit();
            dataset->fieldByName(QStringLiteral("LANE")).setAsString(Lane);
            dataset->post();
        }
    } catch (const db::DatabaseError &error) {
        // The refused row must not stay in edit, or the next archer's save would post it again.
        dataset->cancel();
        throw EArcherDBError(QStringLiteral("ArcherDBError: ") + error.message());
    }
}

void TArcher::savePoints()
{
    if (!pointsDataset)
        throw ENoDataSetError(QStringLiteral("There is no Pointstable connected to the TArcher"));
    db::Query &points = *pointsDataset;
    openArcherPoints(points, ID);
    for (const TArcheryPoint *arrow : Results) {
        if (points.locate(QStringLiteral("ROUNDNO;ARROWNO"), QVariantList{arrow->RoundNo, arrow->ArrowNo})) {
            points.edit();
        } else {
            points.append();
            points.fieldByName(QStringLiteral("ARCHERID")).setAsInteger(ID);
            points.fieldByName(QStringLiteral("ROUNDNO")).setAsInteger(arrow->RoundNo);
            points.fieldByName(QStringLiteral("ARROWNO")).setAsInteger(arrow->ArrowNo);
        }
        points.fieldByName(QStringLiteral("POINT")).setAsInteger(arrow->Point);
        points.fieldByName(QStringLiteral("CROSS")).setAsBoolean(arrow->Cross);
        points.fieldByName(QStringLiteral("EMPTYSCORE")).setAsBoolean(arrow->EmptyScore);
        try {
            points.post();
        } catch (const db::DatabaseError &error) {
            // The refused row is dropped, so that no later move of the cursor tries to post it again.
            points.cancel();
            if (error.message().contains(QLatin1String("deadlock"), Qt::CaseSensitive)) {
                // Another user changed the same arrows: undo everything this save wrote.
                points.transaction()->rollbackRetaining();
                throw EOtherUserError(QString());
            }
            ui::showMessage(QStringLiteral("halo ") + error.message());
        }
    }
    points.transaction()->commit();
    points.close();
}
