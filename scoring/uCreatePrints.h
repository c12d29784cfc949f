#pragma once
// The result-list manager: the individual and team result-list definitions, created and deleted in the
// competition transaction, which OK commits and Cancel rolls back as a whole.

#include <QDialog>

class QLabel;
class QListWidget;
class QWidget;

namespace db {
class Query;
}
namespace ui {
class ModalButton;
}

class TfrmCreatePrints : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCreatePrints(QWidget *parent = nullptr);

    QWidget *pnlIndividual;
    QLabel *lblIndividual;
    QListWidget *lbIndividual;
    ui::ModalButton *dxbtnNewIndividual;
    ui::ModalButton *dxbtnDeleteIndividual;
    QWidget *pnlTeams;
    QLabel *Label1;
    QListWidget *lbTeam;
    ui::ModalButton *dxbtnNewTeam;
    ui::ModalButton *dxbtnDeleteTeam;
    QWidget *pnlButton;
    ui::ModalButton *dxBtnOK;
    ui::ModalButton *dxBtnCancel;

    void FillIndividualLists();
    void FillTeamLists();
    void dxbtnNewIndividualClick();
    void dxbtnNewTeamClick();
    void dxbtnDeleteIndividualClick();
    void dxbtnDeleteTeamClick();

private:
    void newList(QListWidget *box, db::Query &query, const QString &applyTo);
    void deleteList(QListWidget *box, db::Query &query);
};

// The manager while ShowCreatePrintouts runs; null otherwise.
extern TfrmCreatePrints *frmCreatePrints;

// The main window's Create Printouts.
void ShowCreatePrintouts();

// Adds a name to a list box whose items are sorted without regard to letter case.
void AddSortedName(QListWidget *box, const QString &name);
