#pragma once
// The printout dialog: individual and team result lists, the range layout, country and class lists as HTML
// files, and the archer labels. Made for one opening and released after it.

#include <QDialog>

class QAction;
class QCheckBox;
class QFileDialog;
class QLabel;
class QListWidget;
class QStackedWidget;
class QWidget;

namespace ui {
class ModalButton;
class SideBar;
class SideBarContainer;
} // namespace ui

class TfrmPrint : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrint(QWidget *parent = nullptr);

    ui::SideBarContainer *sbxBars;
    ui::SideBar *xpbPrintResultLists;
    ui::SideBar *xpbPrintOtherLists;
    QAction *acIndividualResultList;
    QAction *acTeamResultList;
    QAction *acLists;
    QAction *Labels;
    QStackedWidget *pcPrint;
    QWidget *tsIndividualResultlist;
    QWidget *tsTeamResultList;
    QWidget *tsLists;
    QWidget *tsLabels;
    QCheckBox *cbIndividualCheckAll;
    QListWidget *clbIndividualResultList;
    QCheckBox *cbTeamCheckAll;
    QListWidget *clbTeamResultList;
    QCheckBox *cbxMultipleTeams;
    QCheckBox *cbx3ArchersPerTeam;
    QCheckBox *cbOtherListsCheckAll;
    QListWidget *clbOtherLists;
    QLabel *Label1;
    QListWidget *clbLabels;
    QCheckBox *cbPreviewLabels;
    ui::ModalButton *dxBtnPrint;
    ui::ModalButton *dxBtnClose;
    QFileDialog *sdHTML;

    // The page chosen in a side bar; null until one is.
    QWidget *ActivePage() const { return m_active; }

    void FillPrintIndividualLists();
    void FillPrintTeamLists();
    void acIndividualResultListExecute();
    void acTeamResultListExecute();
    void acListsExecute();
    void LabelsExecute();
    void dxBtnPrintClick();

private:
    void showPage(QWidget *page);
    // The file chosen in the save dialog; empty when cancelled.
    QString chooseFile(const QString &title);
    void printLists();

    QWidget *m_active = nullptr;
};

// The dialog while ShowPrintDialog runs; null otherwise.
extern TfrmPrint *frmPrint;

// The main window's Print.
void ShowPrintDialog();

// The texts of the checked items of a check list, from index `from` on.
QStringList CheckedItems(const QListWidget *list, int from = 0);
