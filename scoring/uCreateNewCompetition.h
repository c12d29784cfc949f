#pragma once
// The new-competition dialog: name, place, dates and type of a new competition and where its competition
// file goes. OK fills the run's contest, writes the competition file and creates the competition database.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class TContest;

namespace ui {
class ModalButton;
}

class TfrmCreateNewCompetition : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCreateNewCompetition(QWidget *parent = nullptr);

    QLineEdit *edCompetitionName;
    QLineEdit *edCompetitionPlace;
    QDateEdit *dtpFrom;
    QDateEdit *dtpTo;
    QComboBox *cbxCompetitionTypes;
    QLineEdit *edTX1File;
    ui::ModalButton *dxBtnSave;
    QCheckBox *dxcbOpenCompetition;
    QCheckBox *dxcbImportBaseClasses;
    ui::ModalButton *dxBtnOK;
    ui::ModalButton *dxBtnCancel;
    QFileDialog *sdTX1File;

    // The main window's contest, filled by OK; not owned.
    TContest *Contest = nullptr;
    // Where the point-entry modules are, whose names are the competition types.
    QString TypesFolder;

    void FillCompetitionTypes();
    void dxBtnSaveClick();
    void dxBtnOKClick();
};

// The dialog while ShowCreateNewCompetition runs; null otherwise.
extern TfrmCreateNewCompetition *frmCreateNewCompetition;

// Runs a fresh dialog for `Contest` with the types found in `TypesFolder`: the modal result
// (QDialog::Accepted for OK) and the final states of "Open Competition" and "Import Base Classes".
int ShowCreateNewCompetition(TContest *Contest, bool &OpenChecked, bool &ImportChecked,
                             const QString &TypesFolder);

// The competition database's path for a competition file: its extension replaced by ".fdb", or ".fdb"
// appended when it has none.
QString CompetitionDatabasePath(const QString &competitionFile);
