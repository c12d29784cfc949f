#pragma once
// A table browser: a plain editable grid on one table of the competition database, in a transaction of its
// own beside the data module's. Closing the browser, or the tool box that opened it, posts the row in edit
// and commits it with the rows posted before; a browser freed otherwise (an error unwinding) rolls them back.
// The transaction keeps what was posted until it is stored, so a lost connection loses none of it: closing
// connects again and stores it, and while it cannot be stored the browser stays open with it.

#include "Table.h"
#include "Transaction.h"

#include <QWidget>

namespace ui {
class DataGrid;
}

// How long a browser waits for a row that another transaction holds before the post is refused.
constexpr int BrowserLockTimeout = 3;

class TfrmTableBrowser : public QWidget
{
    Q_OBJECT
public:
    // A window of its own, freed after it closes or with its owner.
    explicit TfrmTableBrowser(QWidget *owner = nullptr);
    ~TfrmTableBrowser() override;

    QWidget *Panel1;
    QWidget *Panel3;
    ui::DataGrid *wwdbgTable;
    // Declared before the table, so that the table is closed (a row in edit dropped) before the
    // transaction ends.
    db::Transaction IBTransTableBrowser;
    db::Table IBTable1;

    // Binds the browser to a table and opens it.
    void SetTable(const QString &TableName);
    // Posts the row in edit and stores it with what was posted before; a store that found the connection lost
    // is tried once more on a new one. False when it cannot be stored now: the browser keeps the changes (a
    // refused row stays in edit as typed) and shows them, and StoreFailure() says what was not stored and
    // why. Shows nothing itself, but where the open cell editor's value could not be taken into its row:
    // the grid has shown why, and StoreFailure() is empty.
    bool StorePosted();
    QString StoreFailure() const { return m_storeFailure; }
    // The failed store sent its commit and lost the answer: the changes may be stored already.
    bool StoreFailureUndecided() const { return m_storeUndecided; }
    // Frees the browser once its close has finished.
    void FormClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_storeFailure;
    bool m_storeUndecided = false;
};
