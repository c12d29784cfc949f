/*
 * Builds and runs the result-list manager: two side-by-side panels, each with a list box of
 * result-list names sorted without regard to case and its own New and Delete buttons.
 * ShowCreatePrintouts runs the dialog through ShowInCompetitionTransaction. It fills both boxes
 * from the data module's individual and team result-list queries and gives a decision that is true
 * only for QDialog::Accepted. New and Delete change a query row first and touch the box only after
 * that succeeds, so each box mirrors the names its query stores. Names are unique across both
 * kinds: an individual list may not reuse a team list's name, and the reverse.
 */
#include "uCreatePrints.h"
#include "CompetitionDialog.h"

#include "MessageBoxes.h"
#include "ModalButton.h"
#include "Query.h"
#include "WindowStyle.h"
#include "uResultListsCreator.h"
#include "uTallyxData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <exception>

TfrmCreatePrints *frmCreatePrints = nullptr;

namespace {

// Linear, case-insensitive match against every item's text, so "Indoor" and "INDOOR" count as the
// same name.
bool holdsName(const QListWidget *box, const QString &name)
{
    for (int i = 0; i < box->count(); ++i) {
        if (QString::compare(box->item(i)->text(), name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Each button is parented to its panel, held at 75 pixels wide and set not to become the default
// button on focus, so Enter does not press it.
ui::ModalButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *result = new ui::ModalButton(text, parent);
    result->setObjectName(QLatin1String(name));
    result->setAutoDefault(false);
    result->setFixedWidth(75);
    return result;
}

// A panel of one kind: caption, list box and its New and Delete buttons to the right.
QWidget *listPanel(QWidget *parent, QLabel *&label, const QString &caption, QListWidget *&box,
                   const char *boxName, ui::ModalButton *&newButton, const char *newName,
                   ui::ModalButton *&deleteButton, const char *deleteName)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QVBoxLayout(panel);
    label = new QLabel(caption, panel);
    box = new QListWidget(panel);
    box->setObjectName(QLatin1String(boxName));
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    newButton = button(QStringLiteral("New"), newName, panel);
    deleteButton = button(QStringLiteral("Delete"), deleteName, panel);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(newButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(box);
    row->addLayout(buttons);
    layout->addWidget(label);
    layout->addLayout(row);
    return panel;
}

} // namespace

// Scans from the top past every item that sorts at or before `name` and inserts there, which keeps
// the box ordered only if it already was. Example: with items "alpha" and "Delta", the name
// "charlie" passes "alpha" but not "Delta", so it goes in at row 1. An equal name goes after its
// existing twins.
void AddSortedName(QListWidget *box, const QString &name)
{
    int at = 0;
    while (at < box->count() && QString::compare(box->item(at)->text(), name, Qt::CaseInsensitive) <= 0)
        ++at;
    box->insertItem(at, name);
}

TfrmCreatePrints::TfrmCreatePrints(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreatePrints"));
    setWindowTitle(QStringLiteral("Create Printouts"));
    ui::applyWindowStyle(this);
    resize(624, 453);

    pnlIndividual =
        listPanel(this, lblIndividual, QStringLiteral("Individual Resultlists"), lbIndividual, "lbIndividual",
                  dxbtnNewIndividual, "dxbtnNewIndividual", dxbtnDeleteIndividual, "dxbtnDeleteIndividual");
    pnlIndividual->setObjectName(QStringLiteral("pnlIndividual"));
    pnlTeams = listPanel(this, Label1, QStringLiteral("Team Resultlists"), lbTeam, "lbTeam", dxbtnNewTeam,
                         "dxbtnNewTeam", dxbtnDeleteTeam, "dxbtnDeleteTeam");
    pnlTeams->setObjectName(QStringLiteral("pnlTeams"));
    // The team panel is held at 312 pixels, so the individual panel takes the rest of the width.
    pnlTeams->setFixedWidth(312);

    pnlButton = new QWidget(this);
    pnlButton->setObjectName(QStringLiteral("pnlButton"));
    pnlButton->setFixedHeight(41);
    dxBtnOK = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, pnlButton);
    dxBtnOK->setObjectName(QStringLiteral("dxBtnOK"));
    dxBtnOK->setAutoDefault(false);
    dxBtnCancel = new ui::ModalButton(QStringLiteral("Cancel"), QDialog::Rejected, pnlButton);
    dxBtnCancel->setObjectName(QStringLiteral("dxBtnCancel"));
    dxBtnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(pnlButton);
    buttons->addStretch();
    buttons->addWidget(dxBtnOK);
    buttons->addWidget(dxBtnCancel);

    auto *panels = new QHBoxLayout;
    panels->addWidget(pnlIndividual);
    panels->addWidget(pnlTeams);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(panels);
    layout->addWidget(pnlButton);

    dxbtnNewIndividual->setOnClick([this] { dxbtnNewIndividualClick(); });
    dxbtnNewTeam->setOnClick([this] { dxbtnNewTeamClick(); });
    dxbtnDeleteIndividual->setOnClick([this] { dxbtnDeleteIndividualClick(); });
    dxbtnDeleteTeam->setOnClick([this] { dxbtnDeleteTeamClick(); });
}

void TfrmCreatePrints::FillIndividualLists()
{
    // Walks the query from its first row to its end, leaving its cursor at eof. It adds to what
    // the box already holds rather than replacing it.
    db::Query &query = dmTallyx->IBQryResultListsIndividual;
    for (query.first(); !query.eof(); query.next())
        AddSortedName(lbIndividual, query.fieldByName(QStringLiteral("LISTNAME")).asString());
}

void TfrmCreatePrints::FillTeamLists()
{
    db::Query &query = dmTallyx->IBQryResultListsTeam;
    for (query.first(); !query.eof(); query.next())
        AddSortedName(lbTeam, query.fieldByName(QStringLiteral("LISTNAME")).asString());
}

void TfrmCreatePrints::newList(QListWidget *box, db::Query &query, const QString &applyTo)
{
    QString name, filter;
    // Cancel in the values dialog leaves both query and box untouched. The duplicate check looks
    // in both boxes, not only in the one being added to.
    if (EditResultListValues(name, filter) != QDialog::Accepted) return;
    if (holdsName(lbIndividual, name) || holdsName(lbTeam, name)) {
        ui::showMessage(QStringLiteral("You cannot have two resultlists with the same name!"));
        return;
    }
    try {
        query.append();
        query.fieldByName(QStringLiteral("LISTNAME")).setAsString(name);
        query.fieldByName(QStringLiteral("LISTFILTER")).setAsString(filter);
        query.fieldByName(QStringLiteral("APPLYTO")).setAsString(applyTo);
        query.post();
    } catch (...) {
        // A refused row is not kept pending, where the next move of the cursor would post it again.
        if (query.state() == db::DataSetState::Insert) query.cancel();
        // The error goes on to the caller, and the name is not added to the box.
        throw;
    }
    // Only a stored list is shown.
    AddSortedName(box, name);
}

void TfrmCreatePrints::deleteList(QListWidget *box, db::Query &query)
{
    // A current item that is no longer selected does nothing, so Delete acts only on a visible
    // selection.
    QListWidgetItem *selected = box->currentItem();
    if (!selected || !selected->isSelected()) return;
    const QString name = selected->text();
    if (!ui::askYesNo(QStringLiteral("Are you sure you want to delete this resultlist: \"%1\" ?").arg(name)))
        return;
    // When no row has that name, the query and the box stay as they were.
    if (!query.locate(QStringLiteral("LISTNAME"), name)) return;
    query.deleteRecord();
    // The item leaves the box only after its row was deleted; takeItem hands the item over, and it
    // is then freed.
    delete box->takeItem(box->row(selected));
}

void TfrmCreatePrints::dxbtnNewIndividualClick()
{
    // APPLYTO records which kind a row is: INDIVIDUAL here, TEAM for the team panel.
    newList(lbIndividual, dmTallyx->IBQryResultListsIndividual, QStringLiteral("INDIVIDUAL"));
}

void TfrmCreatePrints::dxbtnNewTeamClick()
{
    newList(lbTeam, dmTallyx->IBQryResultListsTeam, QStringLiteral("TEAM"));
}

void TfrmCreatePrints::dxbtnDeleteIndividualClick()
{
    deleteList(lbIndividual, dmTallyx->IBQryResultListsIndividual);
}

void TfrmCreatePrints::dxbtnDeleteTeamClick()
{
    deleteList(lbTeam, dmTallyx->IBQryResultListsTeam);
}

void ShowCreatePrintouts()
{
    ShowInCompetitionTransaction<TfrmCreatePrints>(
        frmCreatePrints,
        [](TfrmCreatePrints &dialog) {
            dialog.FillIndividualLists();
            dialog.FillTeamLists();
        },
        [](int result) { return result == QDialog::Accepted; });
}
