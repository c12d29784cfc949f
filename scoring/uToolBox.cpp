/*
 * Builds the tool box dialog: two side bars in scroll boxes, one holding the archer export action
 * and one listing the competition database's tables, above a Close button. Clicking a table asks
 * first, then opens a table browser as a child of the dialog. The export reruns the shared archer
 * query, rebuilds and lane-sorts dmTallyx's archer list and writes it to the chosen file. done()
 * checks every child browser's store result before the dialog may close. ShowToolbox creates the
 * dialog, fills its table bar, runs it modally and deletes it on every way out, and the browsers
 * go with it.
 */
#include "uToolBox.h"

#include "ArcherExport.h"
#include "ArcherSorting.h"
#include "ErrorHandling.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "SideBar.h"
#include "SideBarItem.h"
#include "TallyxImages.h"
#include "WindowStyle.h"
#include "uTableBrowser.h"
#include "uTallyxData.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

TfrmToolbox *frmToolbox = nullptr;

namespace {

// Wraps a side bar in a borderless box that scrolls only vertically; widgetResizable lets the
// inner column follow the box's width, and the stretch under the bar keeps the bar at the top when
// the box is taller than it.
QScrollArea *scrollBox(const char *name, ui::SideBar *bar, QWidget *parent)
{
    auto *box = new QScrollArea(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::NoFrame);
    box->setWidgetResizable(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inside = new QWidget;
    inside->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(bar);
    column->addStretch(1);
    box->setWidget(inside);
    // Neither the viewport nor the inner widget fills its background, so the box paints nothing of
    // its own behind the bar.
    box->viewport()->setAutoFillBackground(false);
    inside->setStyleSheet(QString());
    return box;
}

} // namespace

TfrmToolbox::TfrmToolbox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmToolbox"));
    setWindowTitle(QStringLiteral("Tallyx Pro Tools"));
    ui::applyWindowStyle(this);
    setGeometry(331, 190, 441, 266);
    ui::setConnectionLossNote(
        this, QStringLiteral("The tool box keeps its browsers and the changes made in them."));
    ImageList1 = ToolBoxImageList();

    acExport = new QAction(QStringLiteral("Export to Excel"), this);
    acExport->setObjectName(QStringLiteral("acExport"));
    acExport->setProperty("category", QStringLiteral("ArcherTools"));
    acExport->setToolTip(QStringLiteral("Exports archers to semicolon separated file"));
    acExport->setIcon(ImageList1.icon(imgExport));
    connect(acExport, &QAction::triggered, this, ui::guarded([this] { acExportExecute(); }));

    xpbToolsArchers = new ui::SideBar(QStringLiteral("Archers"));
    xpbToolsArchers->setObjectName(QStringLiteral("xpbToolsArchers"));
    xpbToolsArchers->setIcon(SideBarIcon(BarIcon::Archers));
    xpbToolsArchers->addActionItem(acExport);
    xpbToolsDatabase = new ui::SideBar(QStringLiteral("Database"));
    xpbToolsDatabase->setObjectName(QStringLiteral("xpbToolsDatabase"));
    xpbToolsDatabase->setIcon(SideBarIcon(BarIcon::Competition));
    xpbToolsDatabase->setItemColor(QColor(0, 81, 231));
    QFont header = ui::windowFont(10);
    header.setBold(true);
    xpbToolsDatabase->setHeaderFont(header);
    xpbToolsDatabase->setImages(ImageList1);
    // Item clicks reach TableItemClick with the clicked item; the items themselves are added later
    // by FillTableBar.
    connect(xpbToolsDatabase, &ui::SideBar::itemClicked, this,
            ui::guarded([this](ui::SideBarItem *item) { TableItemClick(item); }));
    ScrollBox1 = scrollBox("ScrollBox1", xpbToolsArchers, this);
    ScrollBox2 = scrollBox("ScrollBox2", xpbToolsDatabase, this);

    dxBtnClose = new ui::ModalButton(QStringLiteral("Close"), QDialog::Accepted, this);
    dxBtnClose->setObjectName(QStringLiteral("dxBtnClose"));
    dxBtnClose->setFixedSize(75, 25);

    sdExportToExcel = new QFileDialog(this);
    sdExportToExcel->setObjectName(QStringLiteral("sdExportToExcel"));
    sdExportToExcel->setWindowTitle(QStringLiteral("Export Archers to file"));
    SetUpFileDialog(*sdExportToExcel, QFileDialog::AcceptSave,
                    QStringLiteral("Semicolon separated file, Excel (*.csv)"), QStringLiteral("csv"));
    sdExportToExcel->setOption(QFileDialog::HideNameFilterDetails);

    auto *bars = new QHBoxLayout;
    bars->setSpacing(0);
    bars->addWidget(ScrollBox1, 1);
    bars->addWidget(ScrollBox2, 1);
    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 8, 8);
    window->addLayout(bars, 1);
    window->addWidget(dxBtnClose, 0, Qt::AlignRight);
}

// Called once, right after ShowToolbox creates the dialog; a second call would add every table
// again. Each item gets 0 and the table image.
void TfrmToolbox::FillTableBar()
{
    for (const QString &table : dmTallyx->IBDBCompetition.tableNames())
        xpbToolsDatabase->addItem(table, 0, imgTable);
}

void TfrmToolbox::TableItemClick(ui::SideBarItem *item)
{
    // With no item there is no table to open.
    if (!item) return;
    if (!ui::askYesNo(
            QStringLiteral("Messing directly in the database can result in inconsistent data !\rYou "
                           "should only do this if you are realy sure !\rDo you want to continue ?")))
        return;
    // A browser whose table does not open stays hidden and goes with the tool box.
    auto *browser = new TfrmTableBrowser(this);
    // The caption is the table name exactly as FillTableBar added it.
    browser->SetTable(item->caption());
    browser->show();
}

void TfrmToolbox::acExportExecute()
{
    const QString fileName = RunFileDialog(*sdExportToExcel);
    // An empty name ends the export before anything is queried or written.
    if (fileName.isEmpty()) return;
    db::Query &archers = dmTallyx->IBQryArcher;
    // The shared archer query is closed and reopened on every ARCHER row before the list is
    // rebuilt, so whatever SQL it held before is replaced.
    archers.close();
    archers.setSql({QStringLiteral("SELECT * FROM ARCHER")});
    archers.open();
    dmTallyx->RebuildArcherList();
    // Stable sort: archers that CompareArcherLane ranks equal keep their order from the rebuilt
    // list.
    StableSort(*dmTallyx->ArcherList, CompareArcherLane);
    const RangeSize range = StoredRange(dmTallyx->IBQryCompetition);
    WriteExportFile(fileName, ExportBytes(ExportLines(*dmTallyx->ArcherList, range)));
}

void TfrmToolbox::done(int result)
{
    // Each child browser that did not store its changes adds one message, either its own failure
    // text or a generic one naming its table. For example, one stored browser and one failed
    // browser on ARCHER with empty failure text give the single message about ARCHER. undecided
    // records whether any failure's commit outcome is unknown, which picks the question's wording.
    QStringList failures;
    bool undecided = false;
    for (TfrmTableBrowser *browser : findChildren<TfrmTableBrowser *>()) {
        if (browser->StorePosted()) continue;
        undecided = undecided || browser->StoreFailureUndecided();
        failures << (browser->StoreFailure().isEmpty()
                         ? QStringLiteral("A value typed in the table browser on %1 was not taken.")
                               .arg(browser->IBTable1.tableName())
                         : browser->StoreFailure());
    }
    // With no failures the dialog closes without asking.
    if (!failures.isEmpty()) {
        // What a commit whose answer was lost stored stays stored.
        const QString question =
            failures.join(QStringLiteral("\n\n")) +
            (undecided
                 ? QStringLiteral("\n\nClose the tool box anyway? What of these changes did not reach the "
                                  "database will be lost.")
                 : QStringLiteral("\n\nClose the tool box anyway? These changes will be lost."));
        // Yes: the browsers are freed with the tool box, which rolls back what they hold.
        if (!ui::askYesNo(question, ui::MessageKind::Warning, ui::Answer::No)) return;
    }
    // Reached only when every browser stored or the user answered Yes; a No returns above and
    // leaves the dialog and its browsers open.
    QDialog::done(result);
}

// The dialog is created only while frmToolbox is null, and the guard deletes it and nulls the
// pointer when exec returns or throws, so each call starts with a fresh dialog and a freshly
// filled table bar.
void ShowToolbox()
{
    // The browsers belong to the tool box: they go with it, also after an error.
    const auto release = qScopeGuard([] {
        delete frmToolbox;
        frmToolbox = nullptr;
    });
    if (!frmToolbox) {
        frmToolbox = new TfrmToolbox;
        frmToolbox->FillTableBar();
    }
    frmToolbox->exec();
}
