#include "uTableBrowser.h"

#include "DataGrid.h"
#include "ErrorHandling.h"
#include "Exception.h"
#include "MessageBoxes.h"
#include "StoreFailure.h"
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
    ui::setConnectionLossNote(this, QStringLiteral("The browser keeps its rows and the changes made in it."));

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
    // What was posted is kept until it is stored, so that a lost connection loses none of it.
    IBTransTableBrowser.setJournaling(true);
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

bool TfrmTableBrowser::StorePosted()
{
    m_storeFailure.clear();
    m_storeUndecided = false;
    // A value the row could not take was shown with its reason; nothing is stored.
    if (!wwdbgTable->commitEditor()) return false;
    db::Database &database = dmTallyx->IBDBCompetition;
    db::Transaction &transaction = IBTransTableBrowser;
    // The row in edit is posted into the browser's transaction, then everything is committed; retaining, so
    // that the grid goes on showing the rows should the changes stay unstored.
    auto store = [&] {
        IBTable1.checkBrowseMode();
        if (transaction.active() || transaction.hasLostChanges()) transaction.commitRetaining();
    };
    const bool connected = database.connected();
    try {
        try {
            store();
        } catch (const db::ConnectionError &) {
            // This store found the connection lost; the row in edit and the transaction's changes are kept,
            // and trying again connects again and makes them first. A connection that could not be made
            // again is not tried twice at once.
            if (!connected) throw;
            store();
        }
        return true;
    } catch (...) {
        // A commit whose answer was lost may have stored the changes; the row in edit never reached it.
        m_storeUndecided = StoreUndecided();
        const QString notStored =
            IBTable1.editing()
                ? (m_storeUndecided
                       ? QStringLiteral("The row being edited in the table browser on %1 was not "
                                        "stored, and the changes posted before it may not have "
                                        "been: %2")
                       : QStringLiteral("The row being edited in the table browser on %1 was not "
                                        "stored, nor the changes posted before it: %2"))
            : m_storeUndecided
                ? QStringLiteral("The changes made in the table browser on %1 may not have been stored: %2")
                : QStringLiteral("The changes made in the table browser on %1 were not stored: %2");
        m_storeFailure = notStored.arg(IBTable1.tableName(), StoreFailureReason());
    }
    return false;
}

void TfrmTableBrowser::FormClose()
{
    deleteLater();
}

void TfrmTableBrowser::closeEvent(QCloseEvent *event)
{
    if (!StorePosted()) {
        if (m_storeFailure.isEmpty()) { // said already
            event->ignore();
            return;
        }
        const bool rowLeft = IBTable1.editing();
        const QString keeps = rowLeft ? QStringLiteral("The browser keeps the row as typed and the changes.")
                                      : QStringLiteral("The browser keeps the changes.");
        const QString otherwise = rowLeft
                                      ? QStringLiteral("press Escape in the grid to drop the row, or close "
                                                       "the tool box to give everything up")
                                      : QStringLiteral("close the tool box to give them up");
        ui::showError(
            m_storeFailure +
            (m_storeUndecided
                 ? QStringLiteral(
                       "\n\nThe connection went after the database was asked to store the changes, "
                       "before any answer came: they may be stored already. %1 Close it again once "
                       "the cause is mended: that finds out what reached the database and stores "
                       "only what is missing, nothing twice. Or %2; what reached the database "
                       "stays.")
                 : QStringLiteral("\n\n%1 Close it again to store them once the cause is mended, or %2."))
                .arg(keeps, otherwise));
        if (rowLeft) wwdbgTable->setFocus(); // where Escape drops the row
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
