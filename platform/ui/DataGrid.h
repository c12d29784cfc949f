#pragma once
// A data grid over a db::DataSet: the dataset's rows as a table, edited in place. The grid posts a changed
// row when the current row changes, appends a new row below the last one (Down) and inserts one (Insert),
// deletes the current row after asking (Ctrl+Delete), and drops a new row that was left untouched when it
// loses the focus. A post the database refuses shows the error and cancels the row, so nothing is retried
// behind the user's back; a grid that keeps refused rows leaves the row in edit instead, with what was typed,
// until it is corrected (and posted by the next move) or dropped (Escape, also in a cell editor left as it
// was shown; in a changed one Escape takes back that cell only). Rows are fetched as the grid is scrolled to
// its end; Ctrl+End fetches the rest and goes to the last row. Text a number or date cell cannot hold is
// refused with a box naming the column and the text, and the row keeps its value: Enter, Tab and a post
// leave the editor open on the text to be mended, a move elsewhere closes it.
//
//     auto *grid = new ui::DataGrid(this);
//     grid->setColumns({{"NAME", "Name", 30},
//                       {"SEX", "Sex", 10, ui::EditorKind::Combo, ui::mappedItems({"Male\tM", "Female\tF"}),
//                       2},
//                       {"ENABLETEAM", "Team", 4, ui::EditorKind::Check}});
//     grid->setDataSet(&dmTallyx->IBQryArcher);         // may be set before or after it is opened
//     grid->setMultiSelect(true);                        // rows picked with Ctrl and Shift
//     for (db::DataSet::Bookmark mark : grid->selectedBookmarks()) ...
//     if (!grid->postPending()) return;                  // before a window closes

#include "DataSet.h"
#include "tallyxui_export.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QTableView>

#include <optional>

namespace ui {

// The cell editor of a column. Text is limited to the column's size; Check shows a flag ("T"/"F") as a check
// box; Combo shows the text mapped to the stored value and offers only its items.
enum class EditorKind
{
    Text,
    Date,
    Check,
    Combo
};

struct ComboItem
{
    QString text;   // shown
    QVariant value; // stored
};

// Items given as "shown text<TAB>stored value" lines; a line without a tab stores its own text.
TALLYXUI_EXPORT QList<ComboItem> mappedItems(const QStringList &lines);

struct GridColumn
{
    GridColumn(QString field, QString title = {}, int width = 10, EditorKind editor = EditorKind::Text,
               QList<ComboItem> items = {}, int visibleItems = 8)
        : field(std::move(field)), title(std::move(title)), width(width), editor(editor),
          items(std::move(items)), visibleItems(visibleItems)
    {
    }

    QString field;          // the dataset's field, matched without regard to case
    QString title;          // the header; the field's name when empty
    int width;              // in characters
    EditorKind editor;      //
    QList<ComboItem> items; // Combo only
    int visibleItems;       // Combo: items its list shows at a time
    bool readOnly = false;
};

// The table model behind the grid: one row per fetched dataset row plus the pending new row at its place; it
// follows the dataset's signals, ignoring them while the dataset's controls are disabled and reading it again
// after. Nothing Qt calls to paint or lay out the grid reaches the server: the rows come with the dataset's
// actions (opening reads the first ones, moving and locating the rows they pass) and as the view is scrolled
// to its end (fetchMore()).
class TALLYXUI_EXPORT DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);

    db::DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet *dataSet);
    const QList<GridColumn> &columns() const { return m_columns; }
    void setColumns(const QList<GridColumn> &columns);
    // Refills a combo column's items; false when no column shows the field.
    bool setColumnItems(const QString &field, const QList<ComboItem> &items);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Off (the default): a row whose post the database refuses is cancelled. On: it stays in edit, with what
    // was typed, and the grid stays on it, so the post can be tried again (after another user's lock is gone).
    bool keepsRefusedRow() const { return m_keepRefused; }
    void setKeepRefusedRow(bool keep) { m_keepRefused = keep; }
    // Posts a changed row as the setting above says.
    void postCurrentRow();
    // The values handed to setData() so far that were refused, their error shown.
    int refusedValues() const { return m_refusedValues; }
    // The value a column stores for what its editor gave. Text in a number or date column is read as the
    // grid shows such values, and an emptied cell holds nothing (null); text the column cannot hold is
    // refused: `refusal` then says why, naming the column and the text, and the value is null.
    QVariant storedValue(int column, const QVariant &edited, QString *refusal) const;
    // Shows a refusal of storedValue() in an error box. The box takes the focus from the cell's editor, which
    // would hand the same text over again: while it is up, nothing more is shown (showingRefusal()).
    void showRefusal(const QString &refusal);
    bool showingRefusal() const { return m_showingRefusal; }

    // The row the dataset is on, as the view counts rows (the pending row while inserting); -1 when none.
    int currentViewRow() const;
    // The dataset's field index of a column, -1 when the field is missing or the dataset closed.
    int fieldIndex(int column) const;
    // The characters a text column holds; 0 when unknown.
    int fieldSize(int column) const;
    // The shown text of a stored value in a combo column (the value itself when no item maps it).
    QString comboText(int column, const QVariant &value) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Qt's view asks for more rows as it reaches the last one. canFetchMore() never reaches the server; an
    // error fetchMore() meets is shown after the event that asked, never inside it.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // For an action that needs every row (Ctrl+End): a lost dataset is read again first; errors are raised.
    void fetchAllRows();

    // Makes the view row the dataset's current row, posting the row left first. A refused post cancels that
    // row and raises the error; the move is then still made. Keeping refused rows, the row stays in edit and
    // the move is not made.
    void moveToViewRow(int viewRow);

signals:
    // The dataset's current row moved (as a view row).
    void currentRowChanged(int viewRow);

private:
    void reset();
    // reset() after the dataset was opened or set, with the first rows read ahead.
    void reload();
    void readAhead();
    // Tells the view of the rows the dataset fetched since, at the end; `change` is the change of the row
    // count the signal being handled reports itself.
    void catchUp(int change = 0);
    bool ignoring() const;
    int viewRowOf(int dataRow) const;
    void rowsChangedAt(int viewRow);

    QPointer<db::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn> m_columns;
    bool m_readOnly = false;
    bool m_keepRefused = false;
    int m_rows = 0;     // as the view was last told
    int m_pending = -1; // the pending row as the view was last told
    int m_refusedValues = 0;
    bool m_showingRefusal = false;
};

class TALLYXUI_EXPORT DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    db::DataSet *dataSet() const { return m_model->dataSet(); }
    void setDataSet(db::DataSet *dataSet);
    // Columns in order, with their titles, widths (characters) and editors.
    void setColumns(const QList<GridColumn> &columns);
    bool setColumnItems(const QString &field, const QList<ComboItem> &items)
    {
        return m_model->setColumnItems(field, items);
    }
    DataSetModel *dataModel() const { return m_model; }

    // A read-only grid shows and moves, and edits, appends, inserts and deletes nothing.
    bool isReadOnly() const { return m_model->isReadOnly(); }
    void setReadOnly(bool readOnly);
    // See DataSetModel::setKeepRefusedRow.
    void setKeepRefusedRow(bool keep) { m_model->setKeepRefusedRow(keep); }
    // Several rows can be selected (Ctrl toggles, Shift extends, a plain click selects one).
    bool isMultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void setMultiSelect(bool multiSelect);
    // The selected rows' bookmarks, in the order they were selected; the pending row has none.
    QList<db::DataSet::Bookmark> selectedBookmarks() const;

    // Commits the open cell editor and posts the current row (an untouched new row is dropped). A refused
    // post shows the error: false; the row is cancelled, or stays in edit when the grid keeps refused rows.
    // A value the open editor could not give to its row (its error shown) posts nothing: false.
    bool postPending();
    // The same for a row the user leaves for good (another selection, a window closing with OK): a refused
    // row is dropped even where the grid keeps refused rows, and the error says so.
    bool postOrDropPending();
    // Closes the open cell editor without taking its value and cancels the current row's changes.
    void dropPending();
    // Gives the open cell editor's value to the row, posting nothing; false when the row refused it (after a
    // lost connection the row cannot be edited until it is read again), its error shown. Text its column
    // cannot hold leaves the editor open on it.
    bool commitEditor();
    // What the open cell editor holds when it was changed since it opened: its column and the value it would
    // give the row. Nothing is given to the row, and nothing reaches the server or is shown.
    struct TypedValue
    {
        int column;
        QVariant value;
    };
    std::optional<TypedValue> typedValue() const;
    // Grid commands, as the keys do them; each posts the row it leaves.
    void appendRow();
    void insertRow();
    // Asks "Delete record?" first; true when the row was deleted.
    bool deleteRow();

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void followDataSet(int viewRow);
    void focusMoved(QWidget *now);
    bool post(bool dropRefused);
    void moveGuarded(int viewRow);
    bool typedIntoCombo(QKeyEvent *event);
    bool editable() const;

    DataSetModel *m_model;
    bool m_syncing = false;
    int m_column = 0; // the column of the last current cell
};

} // namespace ui
