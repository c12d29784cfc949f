#pragma once
// A buffered dataset: the rows of a select statement, fetched as the cursor needs them and then held in
// memory, one current row, and edits that reach the database through the dataset's modify, insert and delete
// statements. Moving to another row posts a changed row first, as does locating; an unchanged new row is
// dropped instead. The select stays open on the server until its last row is fetched or the dataset closes.
//
// A lost connection does not close a dataset: it stays open, keeps the rows it has read (views go on showing
// them) and a row being edited or inserted as typed. The next operation that needs the server (moving,
// locating, editing, posting, reading a field, counting the rows, opening) reads it again on a new connection
// in a new start of its transaction (which first makes again what a journaling transaction lost), with the
// statement it had, and stands on the row it stood on: the same key (the columns its update statements name
// as ":OLD_..."; every column without them), else the same row number. A row that was in edit is in edit
// there again, with the columns the user changed as typed; a new row is pending where it was; so the next
// post stores what the user typed. An open that meets a lost connection leaves the dataset open in the same
// way, to be read at its next use. Only close() (or an ending of its transaction) closes it. A journaling
// transaction begun anew after a conflict with another transaction leaves its datasets the same way.

#include "Field.h"
#include "tallyxdb_export.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IReferenceCounted;
}

namespace db {

class Database;
class Transaction;
namespace Statement {
class Cursor;
struct Redo;
}

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

class TALLYXDB_EXPORT DataSet : public QObject
{
    Q_OBJECT
public:
    using Bookmark = quint64;
    using Handler = std::function<void(DataSet &)>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    Database *database() const;
    void setDatabase(Database *database);
    // The dataset's transaction; when none is set, its database's default transaction.
    Transaction *transaction() const;
    void setTransaction(Transaction *transaction);

    // Opening connects the database and starts the transaction when needed; opening an open dataset reads it
    // again only when its connection was lost.
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    // Different for every opening of any dataset, so that a reader can tell whether rows are still the ones
    // it read: 0 while the dataset has never been open.
    quint64 openSerial() const { return m_openSerial; }
    void setActive(bool active) { active ? open() : close(); }
    DataSetState state() const { return m_state; }
    // A row in edit or being inserted.
    bool editing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool modified() const { return m_modified; }

    // Navigation. first() sets bof; next() on the last row sets eof and stays there; last() sets eof.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Fetches every remaining row.
    int recordCount() const;
    bool isEmpty() const;
    // The current row, from 0; -1 when there is none.
    int currentRow() const { return m_rows.empty() ? -1 : m_current; }
    void moveTo(int row);

    // Searches from the first row for one whose fields ("A;B") equal the values (one value or a list of
    // them). Found: it becomes the current row. Not found: the current row stays.
    bool locate(const QString &keyFields, const QVariant &values, LocateOptions options = {});

    int fieldCount() const { return int(m_columns.size()); }
    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const; // -1 when there is no such field
    Field fieldByName(const QString &name);
    Field field(int index);
    // A value of any row, for views over the dataset (the edited row shows its edit buffer). Like the other
    // view reads below it never reconnects: after a lost connection it gives the rows read before.
    QVariant rowValue(int row, int column) const;

    // Editing. Edit on an empty dataset begins a new row instead.
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void deleteRecord();
    // Reads the current row again through the refresh statement.
    void refresh();
    // Posts a changed row; drops an unchanged new row.
    void checkBrowseMode();

    // The SQL dialect of the dataset's statements: 1, or 3 where a statement quotes a reserved column name.
    int sqlDialect() const { return m_dialect; }
    void setSqlDialect(int dialect) { m_dialect = dialect; }

    // The fields that tell a user which row it is ("NAME;LANE"), beside its key, where a message names a row
    // (a change a journaling transaction could not make again); unset, every field but the key's.
    void setDescribingFields(const QString &fields) { m_describingFields = fields; }
    QString describingFields() const { return m_describingFields; }

    // A new row takes the key field's next generator value before the new-row handler runs.
    void setGenerator(const QString &field, const QString &generator);

    Handler onNewRecord;
    Handler beforePost;

    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark bookmark);
    // The bookmark of any row (0 for a row that does not exist), for views that select several rows.
    Bookmark bookmarkOf(int row) const;

    // Posts a changed row and drops an unchanged new row, as checkBrowseMode(); a row whose post fails is
    // cancelled before the error is raised, so that no later move or locate tries to post it again.
    void postOrCancel();

    // A new row being inserted, as views show it: at row pendingRow() among viewRowCount() rows; -1 and
    // recordCount() while nothing is inserted.
    int pendingRow() const;
    int viewRowCount() const;
    QVariant viewValue(int viewRow, int column) const;
    // The dataset row shown at a view row; -1 for the pending row or a row outside.
    int dataRowOf(int viewRow) const;

    // For views that show rows as they arrive. The view rows fetched so far, the pending row among them, and
    // whether the open select has rows left; neither reaches the server nor reads a lost dataset again, nor
    // do the view reads above for the rows counted here.
    int fetchedViewRowCount() const;
    bool canFetchMore() const;
    // Fetches up to `count` more rows that pass the filter from the open select; the number fetched. After a
    // lost connection it fetches nothing: the dataset's next action reads it again.
    int fetchMore(int count);

    // While disabled (counted), views ignore the dataset's signals; enabling it the last time tells them to
    // read it again (controlsEnabled).
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // A local row filter over the fetched rows; switched off, every row is seen.
    using RowFilter = std::function<bool(DataSet &)>;
    void setFilter(RowFilter filter);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

signals:
    void opened();
    void closed();
    void currentChanged(int row);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged(db::DataSetState state);
    // A new row was begun at the view row, a value of it changed, or it was dropped unposted; posting it
    // emits rowInserted() at the same row.
    void pendingRowBegun(int viewRow);
    void pendingRowEdited(int viewRow);
    void pendingRowDropped(int viewRow);
    void controlsEnabled();

protected:
    virtual QString selectSql() const = 0;
    virtual QString refreshSql() const { return {}; }
    virtual QString modifySql() const { return {}; }
    virtual QString insertSql() const { return {}; }
    virtual QString deleteSql() const { return {}; }
    // Called before open, for datasets that prepare their statements then.
    virtual void beforeOpen() {}
    void checkInactive(const char *what) const;

private:
    friend class Field;
    friend class Transaction;
    friend class Database;

    struct Row
    {
        Bookmark id;
        QVector<QVariant> values;
    };
    using RowPtr = std::shared_ptr<Row>;

    void setState(DataSetState state);
    void checkActive() const;
    QVariant currentValue(int index) const;
    void setCurrentValue(int index, const QVariant &value);
    QVariant parameter(const QString &name) const;
    void beginNew(bool atEnd);
    void applyFilter();
    void setCurrent(int row);
    Transaction &runningTransaction();
    // Fetching: one more row from the open select, until `count` rows pass the filter, or all of them.
    bool fetchRow() const;
    bool ensureRows(int count) const;
    void fetchAll() const;
    int fetchedCount() const;
    bool passesFilter(const Row &row) const;
    // Runs the select: the cursor, the columns, the transaction the dataset is registered with.
    void startCursor();
    // Different for every opening of any dataset.
    static quint64 nextOpenSerial();
    // After the connection was lost: drops the cursor (its handles to be released); the dataset stays open
    // with the rows it read and a row in edit or insert, to be read again at its next use.
    void abandon(std::vector<Firebird::IReferenceCounted *> &handles);
    // The same before its transaction is rolled back to begin anew: the cursor is closed on the server.
    void readAgainLater();
    void markLost(bool unfinished);
    // Before a change: a transaction that met another's change begins anew, and this dataset's rows (the row
    // in edit among them) are read again on the rows as committed now.
    void restartIfConflicted();
    // post() without its second try.
    void postRow();
    // How a journaling transaction makes a post or delete of the row in m_old and m_buffer again after a
    // loss.
    enum class RowChange
    {
        Insert,
        Modify,
        Delete
    };
    Statement::Redo redoOf(RowChange change) const;
    // Reads a dataset whose connection was lost again; does nothing otherwise. Const for the reads that count
    // rows, as fetching is.
    void restoreIfLost() const;
    void reopenLost();
    // The row in edit at the loss, in edit again on the data row read now (-1: it is gone).
    void resumeEdit(int row);
    static bool sameValue(const QVariant &a, const QVariant &b);
    // The columns that tell one row from another, and a row's values in them as one text.
    QVector<int> identityColumns() const;
    QString identityOf(const Row &row, const QVector<int> &columns) const;

    QPointer<Database> m_database;
    QPointer<Transaction> m_transaction;
    DataSetState m_state = DataSetState::Inactive;
    std::vector<ColumnInfo> m_columns;
    mutable std::unique_ptr<Statement::Cursor> m_cursor; // open while rows remain to be fetched
    mutable std::vector<RowPtr> m_all;                   // every fetched row
    mutable std::vector<RowPtr> m_rows;                  // the rows the filter lets through
    mutable const Row *m_probe = nullptr;                // the row the filter reads
    int m_current = 0;
    bool m_bof = true;
    bool m_eof = true;
    quint64 m_openSerial = 0;
    bool m_modified = false;
    QVector<QVariant> m_buffer; // the row being edited or inserted
    QVector<QVariant> m_old;    // its values when it was read
    int m_insertAt = 0;
    mutable Bookmark m_nextBookmark = 1;
    QString m_describingFields;
    QString m_generatorField;
    QString m_generator;
    RowFilter m_filter;
    bool m_filtered = false;
    Transaction *m_registered = nullptr;
    int m_dialect = 1;
    int m_controlsDisabled = 0;
    bool m_lost = false;           // open, but its connection or transaction was lost since it was read
    bool m_lostUnfinished = false; // and rows remained to be fetched then
};

} // namespace db

Q_DECLARE_OPERATORS_FOR_FLAGS(db::LocateOptions)
