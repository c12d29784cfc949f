#pragma once
// The class setup dialog: the template's bow types, shooting classes and age classes above, the competition's
// below, each editable in its grid; "Selected" and "All" copy template descriptions the competition does not
// have yet. What is done here waits in the two transactions until OK commits both before the dialog closes
// (it stays open with what was done when that fails); the caller then ends them with the dialog's result.

#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;
namespace ui {
class DataGrid;
class ModalButton;
} // namespace ui

class TfrmClassSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmClassSetup(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *Label1;
    ui::DataGrid *wwdbgBaseBowTypes;
    ui::DataGrid *wwdbgBaseShootingClass;
    ui::DataGrid *wwdbgBaseAgeClass;
    QPushButton *dxbBowTypeImportSelected;
    QPushButton *dxbBowTypeImportAll;
    QPushButton *dxbShootingClassImportSelected;
    QPushButton *dxbShootingClassImportAll;
    QPushButton *dxbAgeClassImportSelected;
    QPushButton *dxbAgeClassImportAll;
    QFrame *Panel2;
    QLabel *Label2;
    ui::DataGrid *wwdbgBowTypes;
    ui::DataGrid *wwdbgShootingclass;
    ui::DataGrid *wwdbgAgeclass;
    ui::ModalButton *dxbOK;

    // Copies the source grid's descriptions (all rows, or the selected ones in their order) that the target
    // lacks, compared without regard to case. A row the database refuses is cancelled and ends the import.
    void ImportClasses(bool all, ui::DataGrid *source, ui::DataGrid *target);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<ui::DataGrid *> grids() const;
    // OK: stores both databases' changes; false, with the reason shown, when it could not.
    bool storeChanges();

    bool m_lossTold = false; // an OK told of a lost connection
};

extern TfrmClassSetup *frmClassSetup;

// Shows the dialog; true when it was closed with OK. An error opening the template database or committing
// earlier work ends it before the dialog is shown.
bool ShowClassSetup();
