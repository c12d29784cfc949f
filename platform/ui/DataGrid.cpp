// The data grid: the view over a DataSetModel and its cell editors.
#include "DataGrid.h"

#include "ComboPicker.h"
#include "ErrorHandling.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ui {

namespace {

// An editor's value as the user sees it, to tell whether he changed it since it was opened.
QVariant editorValue(const QWidget *editor)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(editor)) return edit->text();
    if (auto *date = qobject_cast<const QDateTimeEdit *>(editor)) return date->dateTime();
    if (auto *combo = qobject_cast<const QComboBox *>(editor)) return combo->currentIndex();
    return {};
}

const char *const ShownValue = "shownValue";

// The editors of the columns' kinds; remembers the open one so the grid can commit it.
class DataGridDelegate : public QStyledItemDelegate
{
public:
    explicit DataGridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QPointer<QWidget> openEditor;
    QPersistentModelIndex openIndex;

    // Text the open editor's column cannot hold is refused before it reaches the row: the box says why, and
    // the editor stays open on the text, selected, to be mended or taken back with Escape. True when refused.
    bool refuseTyped()
    {
        auto *edit = qobject_cast<QLineEdit *>(openEditor.data());
        if (!edit || !openIndex.isValid()) return false;
        DataSetModel *model = m_grid->dataModel();
        if (model->fieldIndex(openIndex.column()) < 0) return false;
        QString refusal;
        model->storedValue(openIndex.column(), edit->text(), &refusal);
        if (refusal.isEmpty()) return false;
        const QPointer<QLineEdit> kept = edit;
        model->showRefusal(refusal);
        if (kept) {
            kept->setFocus();
            kept->selectAll();
        }
        return true;
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The refusal's box takes the focus: the editor neither hands its text over again nor closes.
        if (event->type() == QEvent::FocusOut && m_grid->dataModel()->showingRefusal()) return false;
        if (event->type() == QEvent::KeyPress && object == openEditor) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (refuseTyped()) return true;
                break;
            default:
                break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        const DataSetModel *model = m_grid->dataModel();
        const GridColumn &column = model->columns().at(index.column());
        QWidget *editor = nullptr;
        switch (column.editor) {
        case EditorKind::Check:
            return nullptr;
        case EditorKind::Text: {
            auto *edit = new QLineEdit(parent);
            if (const int size = model->fieldSize(index.column()); size > 0) edit->setMaxLength(size);
            editor = edit;
            break;
        }
        case EditorKind::Date: {
            auto *edit = new QDateTimeEdit(parent);
            edit->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
            edit->setCalendarPopup(true);
            editor = edit;
            break;
        }
        case EditorKind::Combo: {
            auto *combo = new ComboPicker(parent); // not editable: only its items can be picked
            combo->setMaxVisibleItems(column.visibleItems);
            for (const ComboItem &item : column.items)
                combo->addItem(item.text, item.value);
            editor = combo;
            break;
        }
        }
        Q_UNUSED(option);
        const_cast<DataGridDelegate *>(this)->openEditor = editor;
        const_cast<DataGridDelegate *>(this)->openIndex = index;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            edit->setText(value.toString());
        } else if (auto *date = qobject_cast<QDateTimeEdit *>(editor)) {
            date->setDateTime(value.isNull() ? QDateTime(QDate::currentDate(), QTime()) : value.toDateTime());
        } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            int found = -1;
            for (int i = 0; i < combo->count() && found < 0; ++i) {
                if (combo->itemData(i).toString() == value.toString()) found = i;
            }
            combo->setCurrentIndex(found);
        }
        editor->setProperty(ShownValue, editorValue(editor));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            model->setData(index, edit->text());
        else if (auto *date = qobject_cast<QDateTimeEdit *>(editor))
            model->setData(index, date->dateTime());
        else if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->currentIndex() >= 0)
            model->setData(index, combo->currentData());
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == openEditor) const_cast<DataGridDelegate *>(this)->openEditor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    DataGrid *m_grid;
};

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setItemDelegate(new DataGridDelegate(this));
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    setSelectionMode(SingleSelection);
    setWordWrap(true);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
    connect(m_model, &DataSetModel::currentRowChanged, this, &DataGrid::followDataSet);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

void DataGrid::setDataSet(db::DataSet *dataSet)
{
    m_model->setDataSet(dataSet);
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    const int charWidth = fontMetrics().averageCharWidth();
    for (int c = 0; c < columns.size(); ++c) {
        const QString title = m_model->headerData(c, Qt::Horizontal).toString();
        const int titleWidth = fontMetrics().horizontalAdvance(title) + 12;
        setColumnWidth(c, std::max(columns[c].width * charWidth + 8, titleWidth));
    }
}

void DataGrid::setReadOnly(bool readOnly)
{
    if (readOnly) postPending();
    m_model->setReadOnly(readOnly);
}

void DataGrid::setMultiSelect(bool multiSelect)
{
    setSelectionMode(multiSelect ? ExtendedSelection : SingleSelection);
    setSelectionBehavior(multiSelect ? SelectRows : SelectItems);
}

QList<db::DataSet::Bookmark> DataGrid::selectedBookmarks() const
{
    QList<db::DataSet::Bookmark> marks;
    const db::DataSet *ds = dataSet();
    if (!ds || !ds->active()) return marks;
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        const db::DataSet::Bookmark mark = ds->bookmarkOf(ds->dataRowOf(index.row()));
        if (mark && !marks.contains(mark)) marks.append(mark);
    }
    return marks;
}

bool DataGrid::editable() const
{
    return !isReadOnly() && dataSet() && dataSet()->active();
}

bool DataGrid::commitEditor()
{
    auto *delegate = static_cast<DataGridDelegate *>(itemDelegate());
    const int refused = m_model->refusedValues();
    if (QWidget *editor = delegate->openEditor; editor && state() == EditingState) {
        if (delegate->refuseTyped()) return false;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return m_model->refusedValues() == refused;
}

std::optional<DataGrid::TypedValue> DataGrid::typedValue() const
{
    const auto *delegate = static_cast<const DataGridDelegate *>(itemDelegate());
    const QWidget *editor = delegate->openEditor;
    if (!editor || state() != EditingState || editorValue(editor) == editor->property(ShownValue))
        return std::nullopt;
    QVariant value;
    if (auto *edit = qobject_cast<const QLineEdit *>(editor))
        value = edit->text();
    else if (auto *date = qobject_cast<const QDateTimeEdit *>(editor))
        value = date->dateTime();
    else if (auto *combo = qobject_cast<const QComboBox *>(editor))
        value = combo->currentData();
    return TypedValue{currentIndex().column(), value};
}

bool DataGrid::postPending()
{
    return post(false);
}

bool DataGrid::postOrDropPending()
{
    return post(true);
}

bool DataGrid::post(bool dropRefused)
{
    if (!commitEditor()) return false;
    db::DataSet *ds = dataSet();
    if (!ds || !ds->active()) return true;
    try {
        if (dropRefused)
            ds->postOrCancel();
        else
            m_model->postCurrentRow();
        return true;
    } catch (...) {
        // Where refused rows are kept, one dropped after all is said to be.
        if (dropRefused && m_model->keepsRefusedRow()) {
            const QString text = currentErrorText(this);
            if (!text.isEmpty()) showError(text + QStringLiteral("\n\nThe row was not stored."));
        } else {
            showCurrentError(this);
        }
        return false;
    }
}

void DataGrid::dropPending()
{
    auto *delegate = static_cast<DataGridDelegate *>(itemDelegate());
    if (QWidget *editor = delegate->openEditor; editor && state() == EditingState)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    if (dataSet() && dataSet()->active()) dataSet()->cancel();
}

void DataGrid::appendRow()
{
    db::DataSet *ds = dataSet();
    if (!editable() || (ds->pendingRow() >= 0 && !ds->modified())) return;
    if (postPending()) runGuarded([ds] { ds->append(); }, this);
}

void DataGrid::insertRow()
{
    db::DataSet *ds = dataSet();
    if (!editable() || (ds->pendingRow() >= 0 && !ds->modified())) return;
    if (postPending()) runGuarded([ds] { ds->insert(); }, this);
}

bool DataGrid::deleteRow()
{
    db::DataSet *ds = dataSet();
    if (!editable() || ds->viewRowCount() == 0) return false;
    if (ds->pendingRow() >= 0) {
        ds->cancel();
        return true;
    }
    if (!askYesNo(QStringLiteral("Delete record?"), MessageKind::Information)) return false;
    return runGuarded([ds] { ds->deleteRecord(); }, this);
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Escape in an editor left as it was shown drops the row's changes, as Escape outside an editor does.
    const bool dropRow = hint == QAbstractItemDelegate::RevertModelCache && editor &&
                         editorValue(editor) == editor->property(ShownValue);
    QTableView::closeEditor(editor, hint);
    if (dropRow && dataSet() && dataSet()->active() && dataSet()->state() != db::DataSetState::Browse)
        dataSet()->cancel();
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid()) m_column = current.column();
    if (!m_syncing && current.isValid() && current.row() != previous.row()) moveGuarded(current.row());
}

void DataGrid::moveGuarded(int viewRow)
{
    bool moved = false;
    // While a lost connection's box is due, a move would connect again: the grid stays where it was.
    if (!connectionLossPending()) {
        QScopedValueRollback guard(m_syncing, true);
        moved = runGuarded([&] { m_model->moveToViewRow(viewRow); }, this);
    }
    followDataSet(m_model->currentViewRow());
    // A key that moved the cursor selects the cell it moved to once this returns: the kept row is selected
    // again after that.
    if (!moved)
        QMetaObject::invokeMethod(
            this, [this] { followDataSet(m_model->currentViewRow()); }, Qt::QueuedConnection);
}

void DataGrid::followDataSet(int viewRow)
{
    if (m_syncing || viewRow < 0 || viewRow >= m_model->rowCount() || m_model->columnCount() == 0) return;
    QScopedValueRollback guard(m_syncing, true);
    // A dataset read again (after a lost connection) resets the view's current cell: the grid stays in the
    // column the user was in.
    const int column = currentIndex().isValid() ? currentIndex().column() : m_column;
    const QModelIndex target = m_model->index(viewRow, std::clamp(column, 0, m_model->columnCount() - 1));
    if (target != currentIndex())
        selectionModel()->setCurrentIndex(target, isMultiSelect() ? QItemSelectionModel::NoUpdate
                                                                  : QItemSelectionModel::ClearAndSelect);
    else if (!isMultiSelect() && !selectionModel()->isSelected(target))
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void DataGrid::focusMoved(QWidget *now)
{
    // A new row left untouched goes when the focus leaves the grid for another control of the program.
    db::DataSet *ds = dataSet();
    if (!now || !ds || ds->pendingRow() < 0 || ds->modified()) return;
    // A combo's list is a window of its own, but still the grid's.
    for (QWidget *w = now; w; w = w->parentWidget()) {
        if (w == this) return;
    }
    ds->cancel();
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Keys pressed before a lost connection's box opened would each connect again and bring a box of their
    // own; they are dropped until the box is closed.
    if (connectionLossPending()) {
        event->accept();
        return;
    }
    if (state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
        if (editable() && currentIndex().row() == m_model->rowCount() - 1) {
            appendRow();
            return;
        }
        break;
    case Qt::Key_End:
        // To the last row of all.
        if (ctrl && !runGuarded([this] { m_model->fetchAllRows(); }, this)) return;
        break;
    case Qt::Key_Insert:
        insertRow();
        return;
    case Qt::Key_Delete:
        if (ctrl) {
            deleteRow();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (dataSet() && dataSet()->active() && dataSet()->state() != db::DataSetState::Browse) {
            dataSet()->cancel();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken here, so Enter in a grid never presses a dialog's button.
        if (currentIndex().isValid() && (m_model->flags(currentIndex()) & Qt::ItemIsEditable))
            edit(currentIndex());
        return;
    default:
        // Typing in a combo's cell opens its picker, which takes the key.
        if (typedIntoCombo(event)) return;
        // Typing into an empty grid begins its first row.
        if (m_model->rowCount() == 0 && editable() && !event->text().trimmed().isEmpty() && !ctrl) {
            appendRow();
            if (currentIndex().isValid()) edit(currentIndex(), AnyKeyPressed, event);
            return;
        }
        break;
    }
    QTableView::keyPressEvent(event);
}

bool DataGrid::typedIntoCombo(QKeyEvent *event)
{
    const QModelIndex cell = currentIndex();
    if (!cell.isValid() || event->text().trimmed().isEmpty() || (event->modifiers() & Qt::ControlModifier) ||
        m_model->columns().at(cell.column()).editor != EditorKind::Combo ||
        !(m_model->flags(cell) & Qt::ItemIsEditable))
        return false;
    return edit(cell, AnyKeyPressed, event);
}

void DataGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // The grid shows where the dataset stands.
    followDataSet(m_model->currentViewRow());
}

} // namespace ui
