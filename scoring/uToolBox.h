#pragma once
// The tool box: under "Archers" the export of the archers by range position to a semicolon-separated file,
// under "Database" one entry per table of the competition database, each opening a table browser.

#include "ImageList.h"

#include <QDialog>

class QAction;
class QFileDialog;
class QScrollArea;

namespace ui {
class ModalButton;
class SideBar;
class SideBarItem;
} // namespace ui

class TfrmToolbox : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmToolbox(QWidget *parent = nullptr);

    ui::ModalButton *dxBtnClose;
    QScrollArea *ScrollBox1;
    ui::SideBar *xpbToolsArchers;
    QScrollArea *ScrollBox2;
    ui::SideBar *xpbToolsDatabase;
    QAction *acExport;
    ui::ImageList ImageList1;
    QFileDialog *sdExportToExcel;

    // One item per table of the competition database, in name order.
    void FillTableBar();
    // Asks, then opens a browser on the item's table beside the tool box.
    void TableItemClick(ui::SideBarItem *item);
    void acExportExecute();

protected:
    // Closing the tool box stores what its browsers posted, and the rows they have in edit, before they go
    // with it. Changes that cannot be stored are given up only when the user says so; otherwise the tool box
    // and the browsers stay open.
    void done(int result) override;
};

// The tool box while ShowToolbox runs; null otherwise.
extern TfrmToolbox *frmToolbox;

// Shows the tool box modally; closing it also closes the table browsers it opened.
void ShowToolbox();
