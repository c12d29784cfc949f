// The grid's table model over a dataset.
#include "DataGrid.h"

#include "ErrorHandling.h"
#include "Field.h"
#include "MessageBoxes.h"

#include <QDateTime>
#include <QLocale>
#include <QScopedValueRollback>
#include <QWidget>

#include <cmath>
#include <limits>

namespace ui {

namespace {
// Rows fetched at a time: more than a grid shows.
constexpr int FetchBatch = 256;
} // namespace

// Builds combo entries from lines, each split at its first tab: "A\tActive" gives the parts "A"
// and "Active", a later tab stays in the second part, and a line without a tab uses the whole line
// for both parts.
QList<ComboItem> mappedItems(const QStringList &lines)
{
    QList<ComboItem> items;
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            items.append({line, line});
        else
            items.append({line.left(tab), line.mid(tab + 1)});
    }
    return items;
}

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

// Connections made for an earlier dataset are dropped first, so the model stops hearing the old
// one; passing null leaves it with no rows after the reload at the end.
void DataSetModel::setDataSet(db::DataSet *dataSet)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // Wraps each slot so that its signal is dropped while the dataset's controls are disabled,
        // and keeps the connection for the next call to disconnect.
        auto on = [this, dataSet](auto signal, auto slot) {
            m_connections.append(connect(dataSet, signal, this, [this, slot](auto... args) {
                if (!ignoring()) slot(args...);
            }));
        };
        on(&db::DataSet::opened, [this] { reload(); });
        on(&db::DataSet::closed, [this] { reset(); });
        // The dataset reports a data row: rows it fetched meanwhile are announced first, then the
        // row is mapped past a pending row before it is repainted.
        on(&db::DataSet::rowChanged, [this](int row) {
            catchUp();
            rowsChangedAt(viewRowOf(row));
        });
        on(&db::DataSet::pendingRowEdited, [this](int row) { rowsChangedAt(row); });
        on(&db::DataSet::rowInserted, [this](int row) {
            // The row about to be announced is left out of catchUp: with 10 rows known and 11
            // fetched after an insert, catchUp(1) adds none and the insert below makes 11. A
            // posted pending row adds no view row, so nothing is left out then.
            catchUp(m_pending == row ? 0 : 1);
            if (m_pending == row) { // the pending row was posted where it stood
                m_pending = -1;
                rowsChangedAt(row);
            } else {
                beginInsertRows({}, row, row);
                ++m_rows;
                endInsertRows();
            }
            // Every row below an insert moves, and the header carries the current and pending
            // markers, so all of it is repainted.
            emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
        });
        on(&db::DataSet::rowRemoved, [this](int row) {
            // catchUp(-1) still counts the removed row: with 10 known and 9 fetched, 9 + 1 - 10
            // leaves nothing to add before the removal.
            catchUp(-1);
            beginRemoveRows({}, row, row);
            --m_rows;
            endRemoveRows();
        });
        on(&db::DataSet::pendingRowBegun, [this](int row) {
            catchUp(1);
            beginInsertRows({}, row, row);
            ++m_rows;
            m_pending = row;
            endInsertRows();
            emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
            emit currentRowChanged(row);
        });
        // Once m_pending is cleared, currentViewRow falls back to the dataset's current row.
        on(&db::DataSet::pendingRowDropped, [this](int row) {
            catchUp(-1);
            beginRemoveRows({}, row, row);
            --m_rows;
            m_pending = -1;
            endRemoveRows();
            emit currentRowChanged(currentViewRow());
        });
        on(&db::DataSet::currentChanged, [this](int) {
            catchUp();
            emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
            emit currentRowChanged(currentViewRow());
        });
        // These two run even while controls are disabled: controlsEnabled reloads to take in
        // whatever the dropped signals would have told, and destroyed resets the view.
        m_connections.append(connect(dataSet, &db::DataSet::controlsEnabled, this, [this] { reload(); }));
        m_connections.append(connect(dataSet, &QObject::destroyed, this, [this] { reset(); }));
    }
    // Also runs without a dataset, so the view's rows and current row match the new state.
    reload();
}

// While true, dataset signals are dropped and the model neither fetches nor announces new rows.
bool DataSetModel::ignoring() const
{
    return m_dataSet && m_dataSet->controlsDisabled();
}

// m_rows and m_pending are taken again from the dataset; a closed or missing dataset leaves no
// rows and no pending row.
void DataSetModel::reset()
{
    beginResetModel();
    const bool open = m_dataSet && m_dataSet->active();
    m_rows = open ? m_dataSet->fetchedViewRowCount() : 0;
    m_pending = open ? m_dataSet->pendingRow() : -1;
    endResetModel();
    emit currentRowChanged(currentViewRow());
}

void DataSetModel::reload()
{
    // Fetching before the reset lets a freshly opened dataset show its first batch at once rather
    // than on the view's first fetchMore.
    readAhead();
    reset();
}

// Reads the next rows for the view. Qt asks at times of its own and the dataset's signals come inside other
// actions: an error is shown once the event that asked is done. The select gives nothing more after it (a
// lost connection drops it, the server ends it after an error), so it is shown once.
void DataSetModel::readAhead()
{
    if (!m_dataSet || !m_dataSet->active() || !m_dataSet->canFetchMore()) return;
    try {
        m_dataSet->fetchMore(FetchBatch);
    } catch (...) {
        // A parent that is not a widget gives null, and the message then goes by the active modal
        // or active window.
        showCurrentErrorLater(qobject_cast<const QWidget *>(parent()));
    }
}

// Appends the rows the dataset has fetched beyond what the view knows, leaving out `change` rows
// the caller inserts (+1) or removes (-1) itself: with 10 known and 266 fetched after an insert,
// catchUp(1) appends 255 rows at the end.
void DataSetModel::catchUp(int change)
{
    if (!m_dataSet || !m_dataSet->active() || ignoring()) return;
    const int more = m_dataSet->fetchedViewRowCount() - change - m_rows;
    if (more <= 0) return;
    beginInsertRows({}, m_rows, m_rows + more - 1);
    m_rows += more;
    endInsertRows();
}

// True when the dataset holds rows the view has not been told of or can still fetch from the
// server; a child index, a closed dataset or disabled controls give false.
bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->active() || ignoring()) return false;
    return m_dataSet->fetchedViewRowCount() > m_rows || m_dataSet->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    // While a lost connection's box is due, nothing connects again.
    if (!canFetchMore(parent) || connectionLossPending()) return;
    // readAhead shows its own errors and returns, so rows fetched before a failure are still
    // announced here.
    readAhead();
    catchUp();
}

void DataSetModel::fetchAllRows()
{
    if (!m_dataSet || !m_dataSet->active()) return;
    // The count is not used; catchUp then announces whatever rows the dataset holds after the
    // call.
    m_dataSet->recordCount();
    catchUp();
}

// A reset rather than column inserts, since the whole list, and with it columnCount, may change.
void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

// Only the first column bound to the field, compared without case, takes the items; its cells are
// repainted so the shown texts follow. False when no column has the field.
bool DataSetModel::setColumnItems(const QString &field, const QList<ComboItem> &items)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0) {
            m_columns[c].items = items;
            if (m_rows > 0) emit dataChanged(index(0, c), index(m_rows - 1, c));
            return true;
        }
    }
    return false;
}

// The flags of every cell change, so the whole grid is repainted; the same value again does
// nothing.
void DataSetModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly) return;
    m_readOnly = readOnly;
    if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

// The pending row wins over the dataset's current row, which otherwise goes through viewRowOf.
int DataSetModel::currentViewRow() const
{
    if (!m_dataSet || !m_dataSet->active()) return -1;
    if (m_dataSet->pendingRow() >= 0) return m_dataSet->pendingRow();
    return viewRowOf(m_dataSet->currentRow());
}

// Data rows at or after a pending row sit one lower in the view: with a pending row at 5, data row
// 5 shows at view row 6 and data row 4 stays at 4; a negative row gives -1.
int DataSetModel::viewRowOf(int dataRow) const
{
    if (dataRow < 0) return -1;
    return m_pending >= 0 && dataRow >= m_pending ? dataRow + 1 : dataRow;
}

// Rows outside what the view knows are skipped, so a -1 from viewRowOf paints nothing.
void DataSetModel::rowsChangedAt(int viewRow)
{
    if (viewRow >= 0 && viewRow < m_rows)
        emit dataChanged(index(viewRow, 0), index(viewRow, columnCount() - 1));
}

// -1 for a column outside the list or without an open dataset, otherwise the dataset's lookup of
// the column's field by name; an invalid index has column -1, so it gets -1 too.
int DataSetModel::fieldIndex(int column) const
{
    if (!m_dataSet || !m_dataSet->active() || column < 0 || column >= m_columns.size()) return -1;
    return m_dataSet->fieldIndex(m_columns[column].field);
}

// Only string fields give their size; any other type, or a column with no field, gives 0.
int DataSetModel::fieldSize(int column) const
{
    const int field = fieldIndex(column);
    if (field < 0) return 0;
    const db::ColumnInfo &info = m_dataSet->columns()[size_t(field)];
    return info.type == db::FieldType::String ? info.size : 0;
}

// Shows the text of the item whose value matches the stored one as a string; a value no item has
// is shown as it is, and a null value as empty text.
QString DataSetModel::comboText(int column, const QVariant &value) const
{
    if (value.isNull() || !value.isValid()) return {};
    const QString stored = value.toString();
    for (const ComboItem &item : m_columns[column].items) {
        if (item.value.toString() == stored) return item.text;
    }
    return stored;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    // fieldIndex can come before the validity test because it gives -1 for an invalid index's
    // column; field >= 0 also proves m_dataSet is set and open.
    const int field = fieldIndex(index.column());
    // Only rows fetched before: a paint never reaches the server.
    if (!index.isValid() || field < 0 || index.row() >= m_dataSet->fetchedViewRowCount()) return {};
    const QVariant value = m_dataSet->viewValue(index.row(), field);
    const GridColumn &column = m_columns[index.column()];
    // A check column answers only the check state role, so it shows no text and gives no edit
    // value; the other kinds show formatted text and give the raw value for editing.
    switch (column.editor) {
    case EditorKind::Check:
        if (role == Qt::CheckStateRole) return db::flagValue(value.toString()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case EditorKind::Combo:
        if (role == Qt::DisplayRole) return comboText(index.column(), value);
        break;
    // A stored 2026-06-13 14:30 shows as "13-06-2026": the time is not shown, and setData keeps it
    // when the same day is typed again.
    case EditorKind::Date:
        if (role == Qt::DisplayRole)
            return value.isNull() ? QString() : value.toDateTime().toString(QStringLiteral("dd-MM-yyyy"));
        break;
    case EditorKind::Text:
        if (role == Qt::DisplayRole) return value.toString();
        break;
    }
    return role == Qt::EditRole ? value : QVariant();
}

// A check column is checkable and never editable, any other column editable; a read-only grid or
// column leaves only selectable and enabled.
Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const GridColumn &column = m_columns[index.column()];
    if (m_readOnly || column.readOnly) return result;
    return result | (column.editor == EditorKind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size()) return {};
        return m_columns[section].title.isEmpty() ? m_columns[section].field : m_columns[section].title;
    }
    // The row indicator: the current row, and a new row not yet posted.
    if (section == m_pending) return QStringLiteral("*");
    return section == currentViewRow() ? QStringLiteral("\u25B6") : QString();
}

// Turns an edited value into what the field stores, or into null with `refusal` set when it does
// not fit; `column` must have a field and `refusal` must not be null. Empty typed text becomes
// null for numbers and dates.
QVariant DataSetModel::storedValue(int column, const QVariant &edited, QString *refusal) const
{
    const db::ColumnInfo &info = m_dataSet->columns()[size_t(fieldIndex(column))];
    if (m_columns[column].editor == EditorKind::Check)
        return edited.toInt() == Qt::Checked ? QStringLiteral("T") : QStringLiteral("F");
    if (info.type != db::FieldType::Integer && info.type != db::FieldType::Float &&
        info.type != db::FieldType::DateTime)
        return edited.toString();
    // A string comes from a text editor and is parsed here; any other value is converted by
    // QVariant.
    const bool typed = edited.typeId() == QMetaType::QString;
    const QString text = edited.toString().trimmed();
    if (edited.isNull() || (typed && text.isEmpty())) return {}; // an emptied cell
    QString holds;
    switch (info.type) {
    case db::FieldType::Integer: {
        // Sizes 2 and 4 take the 16- and 32-bit ranges, any other size the 64-bit one: "40000" in
        // a size-2 field is refused as not "a whole number from -32768 to 32767".
        const qint64 lowest = info.size == 2   ? std::numeric_limits<qint16>::min()
                              : info.size == 4 ? std::numeric_limits<qint32>::min()
                                               : std::numeric_limits<qint64>::min();
        const qint64 highest = info.size == 2   ? std::numeric_limits<qint16>::max()
                               : info.size == 4 ? std::numeric_limits<qint32>::max()
                                                : std::numeric_limits<qint64>::max();
        bool ok = false;
        const qint64 number = typed ? text.toLongLong(&ok, 10) : edited.toLongLong(&ok);
        if (ok && number >= lowest && number <= highest)
            return info.size == 8 ? QVariant(number) : QVariant(int(number));
        holds = QStringLiteral("a whole number from %1 to %2").arg(lowest).arg(highest);
        break;
    }
    case db::FieldType::Float: {
        bool ok = false;
        // The decimal comma is as good as the point.
        const double number =
            typed ? QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok)
                  : edited.toDouble(&ok);
        // Infinities and NaN are refused along with text that does not parse.
        if (ok && std::isfinite(number)) return number;
        holds = QStringLiteral("a number such as 12.5 or 12,5");
        break;
    }
    default: {
        // Days as the grid shows them (one or two digits for the day and the month), or as yyyy-mm-dd.
        QDateTime when;
        if (typed) {
            // "d-M-yyyy" takes "3-6-2026" as well as "03-06-2026"; "2026-06-03" fails it and is
            // tried as an ISO date. A typed day is stored at midnight UTC.
            QDate day = QDate::fromString(text, QStringLiteral("d-M-yyyy"));
            if (!day.isValid()) day = QDate::fromString(text, Qt::ISODate);
            if (day.isValid()) when = QDateTime(day, QTime(0, 0), Qt::UTC);
        } else {
            when = edited.toDateTime();
        }
        if (when.isValid()) return when;
        holds = QStringLiteral("a date written day-month-year, such as 13-06-2026");
        break;
    }
    }
    // The refusal names the column as its header shows it, the title or else the field name.
    const QString name = headerData(column, Qt::Horizontal).toString();
    *refusal = QStringLiteral("\"%1\" typed in %2 was not taken: %2 holds %3, or nothing when the cell is "
                              "emptied.")
                   .arg(edited.toString(), name, holds);
    return {};
}

void DataSetModel::showRefusal(const QString &refusal)
{
    // While its box is up, a second refusal shows nothing, so one bad entry brings one box; the
    // flag returns to false when showError returns or throws.
    if (m_showingRefusal) return;
    QScopedValueRollback showing(m_showingRefusal, true);
    showError(refusal);
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int field = fieldIndex(index.column());
    if (!index.isValid() || field < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    // A check column accepts only the check state role, any other column only the edit role.
    if (role != (m_columns[index.column()].editor == EditorKind::Check ? Qt::CheckStateRole : Qt::EditRole))
        return false;
    // Called from the view's own frames: an error is shown here and the value not taken.
    QString refusal;
    const QVariant stored = storedValue(index.column(), value, &refusal);
    if (!refusal.isEmpty()) {
        showRefusal(refusal);
        // Counts values not taken, both refusals here and errors caught below.
        ++m_refusedValues;
        return false;
    }
    try {
        // Editing a row other than the current one first posts or cancels the current row and
        // moves there; an error from that lands in the catch below.
        if (index.row() != currentViewRow()) moveToViewRow(index.row());
        const int row = currentViewRow();
        const QVariant current = m_dataSet->viewValue(row, field);
        // The grid edits days: the same day typed again keeps the time of day stored with it.
        const bool sameDay = m_dataSet->columns()[size_t(field)].type == db::FieldType::DateTime &&
                             !stored.isNull() && !current.isNull() &&
                             stored.toDateTime().date() == current.toDateTime().date();
        // A value equal to the stored one, both null or both not and the same as text or day,
        // leaves the row out of edit mode: with 13-06-2026 14:30 stored, typing 13-06-2026 changes
        // nothing.
        if (stored.isNull() == current.isNull() && (sameDay || stored.toString() == current.toString()))
            return true; // opened and left as it was: the row stays unchanged
        m_dataSet->edit();
        m_dataSet->field(field).setValue(stored);
        return true;
    } catch (...) {
        // After a lost connection the row cannot be edited until it is read again.
        showCurrentError(qobject_cast<const QWidget *>(QObject::parent()),
                         QStringLiteral("What was typed in the cell was not taken: type it again once the "
                                        "connection is back."));
    }
    // Reached only from the catch above.
    ++m_refusedValues;
    return false;
}

void DataSetModel::postCurrentRow()
{
    if (!m_dataSet || !m_dataSet->active()) return;
    if (m_keepRefused)
        m_dataSet->checkBrowseMode();
    else
        m_dataSet->postOrCancel();
}

void DataSetModel::moveToViewRow(int viewRow)
{
    // The pending row is where the dataset already stands, so moving to it does nothing.
    if (!m_dataSet || !m_dataSet->active() || viewRow == m_dataSet->pendingRow()) return;
    // The bookmark is taken before posting, since posting or cancelling may change the rows while
    // the bookmark still names the same data row.
    const db::DataSet::Bookmark target = m_dataSet->bookmarkOf(m_dataSet->dataRowOf(viewRow));
    if (m_keepRefused) {
        // A refused row keeps the grid on it.
        postCurrentRow();
        if (target) m_dataSet->gotoBookmark(target);
        return;
    }
    // A failed post still moves to the target, and its error is raised only after the move, for
    // the caller to show.
    std::exception_ptr refused;
    try {
        m_dataSet->postOrCancel();
    } catch (...) {
        refused = std::current_exception();
    }
    if (target) m_dataSet->gotoBookmark(target);
    if (refused) std::rethrow_exception(refused);
}

} // namespace ui
