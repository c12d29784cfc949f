#include "uTableBrowser.h"

#include "DataGrid.h"
#include "ErrorHandling.h"
#include "MessageBoxes.h"
#include "WindowStyle.h"
#include "uTallyxData.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

QList<ui::GridColumn> columnsOf(const db::DataSet &table)
{
    QList<ui::GridColumn> columns;
    for (const db::ColumnInfo &column : table.columns()) {
        const int chars = column.type == db::FieldType::String ? column.size : 12;
        columns.append(ui::GridColumn(
            column.name, column.name, std::clamp(std::max(chars, int(column.name.size())), 4, 40),
            column.type == db::FieldType::DateTime ? ui::EditorKind::Date : ui::EditorKind::Text));
    }
    return columns;
}

} // namespace

TfrmTableBrowser::TfrmTableBrowser(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmTableBrowser"));
    setWindowTitle(QStringLiteral("Table Browser"));
    ui::applyWindowStyle(this);
    setGeometry(244, 184, 600, 377);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    wwdbgTable = new ui::DataGrid(Panel3);
    wwdbgTable->setObjectName(QStringLiteral("wwdbgTable"));
    wwdbgTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    wwdbgTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wwdbgTable->horizontalHeader()->setSectionsClickable(false);
    // A post the database refuses stays in edit, so it can be tried again.
    wwdbgTable->setKeepRefusedRow(true);
    QPalette palette = wwdbgTable->palette();
    palette.setColor(QPalette::Base, ui::WindowColor);
    wwdbgTable->setPalette(palette);
    auto *grid = new QVBoxLayout(Panel3);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(wwdbgTable);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Panel3, 1);
    window->addWidget(Panel1);

    IBTransTableBrowser.setObjectName(QStringLiteral("IBTransTableBrowser"));
    IBTransTableBrowser.setDatabase(&dmTallyx->IBDBCompetition);
    // Two browsers, or a browser and Tallyx's own work, waiting on each other's rows would otherwise wait
    // for ever on the one window thread.
    IBTransTableBrowser.setLockTimeout(BrowserLockTimeout);
    IBTable1.setObjectName(QStringLiteral("IBTable1"));
    IBTable1.setDatabase(&dmTallyx->IBDBCompetition);
    IBTable1.setTransaction(&IBTransTableBrowser);
}

TfrmTableBrowser::~TfrmTableBrowser()
{
    IBTable1.close();
}

void TfrmTableBrowser::SetTable(const QString &TableName)
{
    setWindowTitle(QStringLiteral("Table Browser - %1").arg(TableName));
    IBTable1.setTableName(TableName);
    IBTable1.open();
    wwdbgTable->setColumns(columnsOf(IBTable1));
    wwdbgTable->setDataSet(&IBTable1);
}

bool TfrmTableBrowser::CommitPosted()
{
    if (!IBTransTableBrowser.active()) return true;
    try {
        IBTransTableBrowser.commit();
        return true;
    } catch (const std::exception &error) {
        ui::showError(QStringLiteral("The changes made in the table browser were not stored.\r%1")
                          .arg(QString::fromUtf8(error.what())));
    }
    return false;
}

void TfrmTableBrowser::FormClose()
{
    deleteLater();
}

void TfrmTableBrowser::closeEvent(QCloseEvent *event)
{
    if (!CommitPosted()) {
        // The browser stays, showing what the database holds; closing it again closes it.
        ui::runGuarded([this] { IBTable1.open(); });
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
