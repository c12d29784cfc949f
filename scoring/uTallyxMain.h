#pragma once
// Tallyx's main window: side bars of actions from which every other window is opened, the Exit button and
// the status panel. It owns the run's competition header, opens one competition per run and binds the
// competition type's point-entry module.

#include "ImageList.h"
#include "PointEntry.h"

#include <QList>
#include <QWidget>

#include <memory>

class QAction;
class QFileDialog;
class QLabel;
class TContest;

namespace ui {
class ModalButton;
class SideBar;
class SideBarContainer;
} // namespace ui

class TfrmMainTallyx : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMainTallyx(QWidget *parent = nullptr);
    ~TfrmMainTallyx() override;

    ui::SideBarContainer *sbCompetition;
    ui::SideBar *xpbCompetition;
    ui::SideBar *xpbClasses;
    ui::SideBar *xpbArchers;
    ui::SideBarContainer *sbCompetition2;
    ui::SideBar *xpbPrintouts;
    ui::SideBar *xpbHelp;
    ui::ModalButton *dxBtnExit;
    QLabel *pnlStatus;
    QFileDialog *odOpenContest;
    ui::ImageList ImageList1;

    QAction *acNew;
    QAction *acOpen;
    QAction *acTools;
    QAction *acAdministration;
    QAction *acRangeLayout;
    QAction *acPoints;
    QAction *acCreatePrintouts;
    QAction *acPrint;
    QAction *acHelp;
    QAction *acAbout;
    QAction *acEditClasses;
    // The eleven actions, in the order above.
    QList<QAction *> ActionList1;

    // The run's competition header; never replaced.
    std::unique_ptr<TContest> Contest;
    // The point-entry module of the open competition: null until bound; never unloaded.
    void *PointModuleHandle = nullptr;
    TOpenFormPoints PointEntryProc = nullptr;
    // Where the point-entry modules are: the program folder's "types".
    QString TypesFolder;

    void FormCreate();
    // Opens the competition of the competition file `FileName`, or with an empty name the one the contest
    // already describes. Errors reach the caller; the window then stays as it was.
    void LoadCompetition(const QString &FileName);
    void ShowCompetitionStatus();

    void acNewExecute();
    void acOpenExecute();
    void acPointsExecute();
    void acEditClassesExecute();
    void acAboutExecute();
    void dxBtnExitClick();
    // The status "Disconnecting database....", painted, then both databases disconnected.
    void FormClose();
    // Disconnects both databases, painting nothing (the end when the display may be gone).
    void Disconnect();

signals:
    // The window has closed (after FormClose): the run ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *makeAction(const char *name, const char *category, const char *caption, int image, bool enabled);
    void buildSideBars();
    void wireActions();
    // Binds the module at `path` unless bound; the loader's reason when that fails.
    QString bindModule(const QString &path);
};

// The main window of the run.
extern TfrmMainTallyx *frmMainTallyx;
