/*
 * Implements a buffered dataset over a database cursor. Rows are fetched lazily into m_all, and
 * those that pass the filter go into m_rows, which the current index, bookmarks and view rows all
 * refer to. Editing moves through the Browse, Edit and Insert states, with m_buffer holding the
 * new values and m_old the values before the edit. Posting runs the insert, modify or delete SQL
 * with parameters read from both, along with a redo description. Most navigation and editing calls
 * first restore a lost connection and post or cancel a pending edit.
 */
#include "DataSet.h"

#include "Database.h"
#include "Exception.h"
#include "FbInternal.h"
#include "SqlText.h"
#include "Statement.h"
#include "Transaction.h"

#include <atomic>
#include <limits>

namespace db {

quint64 DataSet::nextOpenSerial()
{
    // The atomic counter keeps the numbers unique across threads within the process; the first
    // opening gets 1.
    static std::atomic<quint64> openings{0};
    return ++openings;
}

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet()
{
    m_cursor.reset();
    if (m_registered)
        m_registered->removeDataSet(this);
    if (m_database)
        m_database->impl()->dataSets.removeAll(this);
}

// Throws while open; guards settings the open cursor depends on, such as the database and the
// transaction.
void DataSet::checkInactive(const char *what) const
{
    if (active())
        throw DatabaseError(QStringLiteral("%1: cannot %2 while the dataset is open.")
                                .arg(objectName(), QLatin1String(what)));
}

void DataSet::checkActive() const
{
    if (!active())
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

void DataSet::setDatabase(Database *database)
{
    // Setting the same database again is a no-op, even while the dataset is open.
    if (m_database == database)
        return;
    checkInactive("change the database");
    if (m_database)
        m_database->impl()->dataSets.removeAll(this);
    // Membership in the database's dataSets list follows m_database: the dataset is removed from
    // the old database and appended to the new one.
    m_database = database;
    if (database)
        database->impl()->dataSets.append(this);
}

Database *DataSet::database() const { return m_database; }

Transaction *DataSet::transaction() const
{
    // An explicitly set transaction wins; otherwise the database's default is used, or null when
    // there is no database.
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->defaultTransaction() : nullptr;
}

void DataSet::setTransaction(Transaction *transaction)
{
    if (m_transaction == transaction)
        return;
    checkInactive("change the transaction");
    m_transaction = transaction;
}

Transaction &DataSet::runningTransaction()
{
    Transaction *t = transaction();
    if (!t)
        throw DatabaseError(QStringLiteral("%1: no transaction is assigned").arg(objectName()));
    // A transaction with no database is attached to this dataset's database before it starts.
    if (!t->database())
        t->setDatabase(m_database);
    t->ensureStarted();
    return *t;
}

void DataSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    // stateChanged fires only on an actual change of state.
    m_state = state;
    emit stateChanged(state);
}

void DataSet::startCursor()
{
    if (!m_database)
        throw DatabaseError(QStringLiteral("%1: no database is assigned").arg(objectName()));
    QString sql;
    try {
        beforeOpen();
        sql = selectSql();
        if (sql.trimmed().isEmpty())
            throw DatabaseError(QStringLiteral("%1: the statement is empty").arg(objectName()));
        m_database->connect();
    } catch (DatabaseError &error) {
        // As its transaction's start says it: a lost commit of it may still be undecided (Transaction.h).
        if (const Transaction *t = transaction(); t && t->commitUndecided()) error.setCommitUndecided();
        throw;
    }
    Transaction &t = runningTransaction();
    m_cursor = std::make_unique<Statement::Cursor>(t, sql, m_dialect);
    m_columns = m_cursor->columns();
    // The dataset registers with the transaction it actually reads through and leaves any earlier
    // one; reopening on the same transaction registers nothing new.
    if (m_registered != &t) {
        if (m_registered)
            m_registered->removeDataSet(this);
        t.addDataSet(this);
        m_registered = &t;
    }
}

void DataSet::open()
{
    // Opening an already open dataset only restores it after a lost connection; its rows are not
    // re-read.
    if (active()) {
        restoreIfLost();
        return;
    }
    // Row lists are cleared before the start, so a failed start leaves no stale rows behind.
    m_all.clear();
    m_rows.clear();
    try {
        startCursor();
    } catch (const ConnectionError &) {
        // Asked to be open: it is, and its next use reads it on a new connection.
        m_cursor.reset();
        m_columns.clear();
        m_current = 0;
        m_bof = m_eof = true;
        // m_lost marks the dataset for restoreIfLost to read again. It still gets a fresh opening
        // serial and the Browse state, and then the connection error propagates.
        m_lost = m_lostUnfinished = true;
        m_openSerial = nextOpenSerial();
        setState(DataSetState::Browse);
        throw;
    }
    m_modified = false;
    m_openSerial = nextOpenSerial();
    setState(DataSetState::Browse);
    // applyFilter fetches the first passing row, so the current row and m_eof are valid right
    // after opening.
    applyFilter();
    emit opened();
}

void DataSet::close()
{
    // The cursor and the lost flags are reset even when the dataset is already inactive.
    m_cursor.reset();
    m_lost = m_lostUnfinished = false;
    if (!active())
        return;
    m_buffer.clear();
    m_old.clear();
    m_modified = false;
    m_all.clear();
    m_rows.clear();
    m_current = 0;
    m_bof = m_eof = true;
    setState(DataSetState::Inactive);
    emit closed();
}

void DataSet::applyFilter()
{
    // Only rows already in m_all are filtered again; later rows are filtered as they are fetched.
    // One passing row is then fetched so that m_eof shows whether any row passes.
    m_rows.clear();
    for (const RowPtr &row : m_all) {
        if (passesFilter(*row))
            m_rows.push_back(row);
    }
    ensureRows(1);
    m_current = 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit currentChanged(currentRow());
}

bool DataSet::passesFilter(const Row &row) const
{
    // With filtering off or no filter set, every row passes.
    if (!m_filtered || !m_filter)
        return true;
    // The filter reads the row through the fields, as the current row.
    struct Probe
    {
        // m_probe points currentValue at the candidate row while the filter runs, and the guard
        // resets it to null even if the filter throws.
        const Row *&probe;
        ~Probe() { probe = nullptr; }
    } probe{m_probe};
    m_probe = &row;
    return m_filter(const_cast<DataSet &>(*this));
}

bool DataSet::fetchRow() const
{
    if (!m_cursor)
        return false;
    QVector<QVariant> values;
    // At the end of the cursor it is dropped, so later fetches return false at once and
    // canFetchMore reports false.
    if (!m_cursor->fetch(values)) {
        m_cursor.reset();
        return false;
    }
    // Each fetched row takes the next bookmark id and is kept in m_all whether or not it passes
    // the filter.
    auto row = std::make_shared<Row>(Row{m_nextBookmark++, std::move(values)});
    m_all.push_back(row);
    if (passesFilter(*row))
        m_rows.push_back(row);
    return true;
}

bool DataSet::ensureRows(int count) const
{
    // Fetches until count passing rows exist and returns false if the cursor ends first. For
    // example, with 3 passing rows, ensureRows(5) fetches until two more pass or the rows run out.
    while (int(m_rows.size()) < count) {
        if (!fetchRow())
            return false;
    }
    return true;
}

void DataSet::fetchAll() const
{
    while (fetchRow()) {
    }
}

int DataSet::fetchedCount() const
{
    // Counting reads every remaining row of the result.
    fetchAll();
    return int(m_rows.size());
}

int DataSet::recordCount() const
{
    restoreIfLost();
    return fetchedCount();
}

bool DataSet::isEmpty() const
{
    restoreIfLost();
    return !ensureRows(1);
}

int DataSet::viewRowCount() const
{
    // A pending insert counts as one extra view row.
    return fetchedCount() + (pendingRow() >= 0 ? 1 : 0);
}

void DataSet::setFilter(RowFilter filter)
{
    m_filter = std::move(filter);
    // A new filter takes effect at once only when the dataset is open and filtering is on. Views
    // are then told through opened, as after a reopen.
    if (active() && m_filtered) {
        restoreIfLost();
        checkBrowseMode();
        applyFilter();
        emit opened();
    }
}

void DataSet::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (active()) {
        restoreIfLost();
        checkBrowseMode();
        applyFilter();
        emit opened();
    }
}

void DataSet::setCurrent(int row)
{
    if (m_current == row)
        return;
    m_current = row;
    emit currentChanged(row);
}

void DataSet::first()
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    setCurrent(0);
    m_bof = true;
    // The dataset moves to row 0; m_eof is set only when no row passes.
    m_eof = m_rows.empty();
}

void DataSet::next()
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    // Moving on from row n needs n+2 rows fetched, that is one beyond. At the last row only m_eof
    // is set and the current row stays.
    if (ensureRows(m_current + 2)) {
        setCurrent(m_current + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    // At row 0, prior only sets m_bof.
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void DataSet::last()
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    // recordCount fetches every row; an empty set stays on row 0 with both flags set.
    setCurrent(std::max(0, recordCount() - 1));
    m_bof = m_rows.empty();
    m_eof = true;
}

void DataSet::moveTo(int row)
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    // A negative or unreachable row leaves the position unchanged and raises no error.
    if (row < 0 || !ensureRows(row + 1))
        return;
    setCurrent(row);
    m_bof = m_eof = false;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const ColumnInfo &column : m_columns)
        names << column.name;
    return names;
}

int DataSet::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // Names match case-insensitively; -1 means no such field.
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

Field DataSet::field(int index)
{
    restoreIfLost();
    return Field(this, index);
}

Field DataSet::fieldByName(const QString &name)
{
    restoreIfLost();
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return Field(this, index);
}

QVariant DataSet::currentValue(int index) const
{
    if (index < 0 || index >= fieldCount())
        return {};
    // Values come from the row being filtered first, then the edit buffer, then the current row.
    // Out-of-range indexes and an empty set give an invalid QVariant.
    if (m_probe)
        return m_probe->values.value(index);
    if (editing())
        return m_buffer.value(index);
    if (m_rows.empty())
        return {};
    return m_rows[size_t(m_current)]->values.value(index);
}

QVariant DataSet::rowValue(int row, int column) const
{
    if (row < 0 || !ensureRows(row + 1))
        return {};
    // Only the current row in Edit state reads from the buffer; a pending insert's values come
    // through viewValue.
    if (row == m_current && m_state == DataSetState::Edit)
        return m_buffer.value(column);
    return m_rows[size_t(row)]->values.value(column);
}

void DataSet::setCurrentValue(int index, const QVariant &value)
{
    if (!editing())
        throw DatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    m_buffer[index] = value;
    // Every set marks the row modified, even with an unchanged value, so checkBrowseMode will post
    // it.
    m_modified = true;
    // In Edit the changed row is the visible current row; in Insert it is the pending view row at
    // m_insertAt.
    if (m_state == DataSetState::Edit)
        emit rowChanged(m_current);
    else
        emit pendingRowEdited(m_insertAt);
}

bool DataSet::locate(const QString &keyFields, const QVariant &values, LocateOptions options)
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    QVector<int> indexes;
    // Key fields are separated by ';' and trimmed; an unknown name throws from fieldByName.
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        indexes << fieldByName(name.trimmed()).index();
    // A single key takes values as it is; several keys take it as a list, whose length must match
    // the number of keys.
    QVariantList wanted = indexes.size() == 1 ? QVariantList{values} : values.toList();
    if (wanted.size() != indexes.size())
        throw DatabaseError(QStringLiteral("%1: Locate got %2 values for %3 fields")
                                .arg(objectName())
                                .arg(wanted.size())
                                .arg(indexes.size()));
    const Qt::CaseSensitivity cs =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](const QVariant &have, const QVariant &want) {
        const bool haveNull = !have.isValid() || have.isNull();
        const bool wantNull = !want.isValid() || want.isNull();
        // Null matches only null.
        if (haveNull || wantNull)
            return haveNull && wantNull;
        const bool numeric = have.typeId() == QMetaType::Int || have.typeId() == QMetaType::LongLong ||
                             have.typeId() == QMetaType::Double;
        // Numeric columns compare as doubles. A text key is trimmed and parsed, so " 11 " matches
        // 11, and a key that cannot be parsed never matches.
        if (numeric && want.typeId() != QMetaType::QString)
            return have.toDouble() == want.toDouble();
        if (numeric) {
            bool ok = false;
            const double number = want.toString().trimmed().toDouble(&ok);
            return ok && have.toDouble() == number;
        }
        // For a datetime column, a key that is not a datetime is taken as a day count and
        // converted with dayCountToDateTime.
        if (have.typeId() == QMetaType::QDateTime) {
            const QDateTime when = want.typeId() == QMetaType::QDateTime ? want.toDateTime()
                                                                          : dayCountToDateTime(want.toDouble());
            return have.toDateTime() == when;
        }
        const QString text = have.toString();
        const QString key = want.toString();
        // PartialKey matches a prefix, so "Bo" matches "Bob"; the case option applies only to text
        // comparisons.
        if (options.testFlag(LocateOption::PartialKey))
            return text.startsWith(key, cs);
        return text.compare(key, cs) == 0;
    };
    // Searches from the first row, fetching as it goes, and makes the first match current. With no
    // match, the position is unchanged and the result is false.
    for (int row = 0; ensureRows(row + 1); ++row) {
        bool all = true;
        for (int k = 0; k < indexes.size() && all; ++k)
            all = matches(m_rows[size_t(row)]->values.value(indexes[k]), wanted[k]);
        if (all) {
            setCurrent(row);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

void DataSet::edit()
{
    restoreIfLost();
    checkActive();
    if (editing())
        return;
    // Editing an empty dataset starts an append instead.
    if (m_rows.empty()) {
        append();
        return;
    }
    // An empty modify statement makes the dataset read-only for editing.
    if (modifySql().isEmpty())
        throw DatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset.").arg(objectName()));
    // m_old keeps the values from before the edit; they feed the OLD_ parameters and the redo's
    // before values.
    m_old = m_rows[size_t(m_current)]->values;
    m_buffer = m_old;
    m_modified = false;
    setState(DataSetState::Edit);
}

void DataSet::append() { beginNew(true); }
void DataSet::insert() { beginNew(false); }

void DataSet::beginNew(bool atEnd)
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    if (insertSql().isEmpty())
        throw DatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset.").arg(objectName()));
    // A select that still runs could meet the new row again: the rest is fetched first.
    fetchAll();
    // Appending, or inserting into an empty set, puts the pending row after every row. Inserting
    // otherwise puts it at the current row, which moves down one place in the view.
    m_insertAt = atEnd || m_rows.empty() ? recordCount() : m_current;
    m_buffer = QVector<QVariant>(fieldCount());
    m_old = m_buffer;
    setState(DataSetState::Insert);
    try {
        // A key is drawn from the generator only when a generator is set, its field exists and the
        // field still holds null.
        if (!m_generator.isEmpty()) {
            const int key = fieldIndex(m_generatorField);
            if (key >= 0 && m_buffer[key].isNull()) {
                const Statement::Result r = Statement::run(
                    runningTransaction(),
                    QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(m_generator));
                m_buffer[key] = r.rows.at(0).value(0);
            }
        }
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        m_buffer.clear();
        setState(DataSetState::Browse);
        throw;
    }
    // Values set by onNewRecord do not count as changes, so an untouched new row is cancelled
    // rather than posted by checkBrowseMode.
    m_modified = false;
    emit pendingRowBegun(m_insertAt);
}

QVariant DataSet::parameter(const QString &name) const
{
    // OLD_NAME reads the value from before the edit. If NAME is not a field, the whole name is
    // looked up instead, and an unknown name gives an invalid QVariant.
    if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
        const int index = fieldIndex(name.mid(4));
        if (index >= 0)
            return m_old.value(index);
    }
    const int index = fieldIndex(name);
    return index < 0 ? QVariant() : m_buffer.value(index);
}

void DataSet::postRow()
{
    restartIfConflicted();
    restoreIfLost();
    checkActive();
    if (!editing())
        throw DatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    // beforePost runs before any fetch or statement, so it can still change the buffer or raise to
    // stop the post.
    if (beforePost)
        beforePost(*this);
    // The rest of the result is fetched first, so the open cursor cannot return the row being
    // written.
    fetchAll();
    const bool inserting = m_state == DataSetState::Insert;
    Statement::run(
        runningTransaction(), inserting ? insertSql() : modifySql(),
        [this](const QString &name) { return parameter(name); }, m_dialect,
        redoOf(inserting ? RowChange::Insert : RowChange::Modify));
    // Local rows change only after the statement succeeds. A failure leaves the dataset in Edit or
    // Insert with its buffer intact.
    if (inserting) {
        auto row = std::make_shared<Row>(Row{m_nextBookmark++, m_buffer});
        m_all.push_back(row);
        // The new row is placed in m_rows at the insert position without being checked against the
        // filter.
        m_rows.insert(m_rows.begin() + m_insertAt, row);
        m_current = m_insertAt;
    } else {
        m_rows[size_t(m_current)]->values = m_buffer;
    }
    m_buffer.clear();
    m_old.clear();
    m_modified = false;
    m_bof = m_eof = false;
    setState(DataSetState::Browse);
    if (inserting) {
        emit rowInserted(m_current);
        emit currentChanged(m_current);
    } else {
        emit rowChanged(m_current);
    }
}

Statement::Redo DataSet::redoOf(RowChange change) const
{
    using Kind = Statement::Redo::Kind;
    Statement::Redo redo;
    const Kind kind = change == RowChange::Insert   ? Kind::Insert
                      : change == RowChange::Modify ? Kind::Modify
                                                    : Kind::Delete;
    redo.kind = kind;
    // The refresh statement selects the row by the key's new values; it reads the row by its old key too.
    const QString rowSql = refreshSql();
    const QStringList keys = parseParameters(rowSql).parameters;
    const bool byFields =
        !keys.isEmpty() &&
        std::all_of(keys.begin(), keys.end(), [this](const QString &key) { return fieldIndex(key) >= 0; });
    if (byFields) {
        redo.rowSql = rowSql;
        for (const QString &key : keys) {
            const int index = fieldIndex(key);
            redo.keyBefore.insert(key, m_old.value(index));
            redo.keyAfter.insert(key, m_buffer.value(index));
        }
    }
    const QVector<QVariant> &typed = kind == Kind::Delete ? m_old : m_buffer;
    // The describing fields default to all fields; key fields are skipped because the key already
    // identifies the row.
    const QStringList described =
        m_describingFields.isEmpty() ? fieldNames() : m_describingFields.split(QLatin1Char(';'));
    for (const QString &name : described) {
        const int index = fieldIndex(name.trimmed());
        if (index < 0 || keys.contains(m_columns[size_t(index)].name, Qt::CaseInsensitive))
            continue; // named anyway
        redo.described << m_columns[size_t(index)].name;
        redo.typed.insert(m_columns[size_t(index)].name, typed.value(index));
    }
    // A delete records the whole old row as its before values.
    if (kind == Kind::Delete) {
        for (int index = 0; index < fieldCount(); ++index)
            redo.before.insert(m_columns[size_t(index)].name, m_old.value(index));
        return redo;
    }
    // Each field parameter of the insert or modify statement goes into after only once. For a
    // modify, only values that differ from m_old count, and these are also listed as changed along
    // with their before values.
    for (const QString &name : parseParameters(kind == Kind::Insert ? insertSql() : modifySql()).parameters) {
        const int index = fieldIndex(name);
        if (index < 0 || redo.after.contains(name)) continue;
        if (kind == Kind::Modify) {
            if (sameValue(m_buffer.value(index), m_old.value(index))) continue;
            redo.changed << name;
            redo.before.insert(name, m_old.value(index));
        }
        redo.after.insert(name, m_buffer.value(index));
    }
    return redo;
}

void DataSet::cancel()
{
    if (!editing())
        return;
    m_buffer.clear();
    m_old.clear();
    m_modified = false;
    const bool wasEdit = m_state == DataSetState::Edit;
    setState(DataSetState::Browse);
    // Views redraw the restored row through rowChanged, or remove the pending view row through
    // pendingRowDropped.
    if (wasEdit)
        emit rowChanged(m_current);
    else
        emit pendingRowDropped(m_insertAt);
}

void DataSet::checkBrowseMode()
{
    if (editing()) {
        // A modified buffer is posted, which may throw; an unmodified one is cancelled.
        if (m_modified)
            post();
        else
            cancel();
    }
}

void DataSet::deleteRecord()
{
    restartIfConflicted();
    restoreIfLost();
    checkActive();
    // Deleting a pending insert only cancels it; an edit in progress is discarded before the
    // delete.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    if (m_rows.empty())
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(objectName()));
    if (deleteSql().isEmpty())
        throw DatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset.").arg(objectName()));
    fetchAll();
    // The row pointer is kept so the row can still be found in m_all after its place in m_rows is
    // erased.
    const RowPtr row = m_rows[size_t(m_current)];
    m_old = row->values;
    m_buffer = row->values;
    try {
        Statement::run(
            runningTransaction(), deleteSql(), [this](const QString &name) { return parameter(name); },
            m_dialect, redoOf(RowChange::Delete));
    } catch (...) {
        // After a failed delete the buffers are cleared and the row stays.
        m_old.clear();
        m_buffer.clear();
        throw;
    }
    m_old.clear();
    m_buffer.clear();
    m_rows.erase(m_rows.begin() + m_current);
    m_all.erase(std::find(m_all.begin(), m_all.end(), row));
    const int removed = m_current;
    // Deleting the last row moves the current row back by one; for example, deleting row 4 of 5
    // leaves row 3 current.
    if (m_current >= recordCount())
        m_current = std::max(0, recordCount() - 1);
    m_eof = m_rows.empty();
    emit rowRemoved(removed);
    emit currentChanged(currentRow());
}

void DataSet::refresh()
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    const QString sql = refreshSql();
    // Nothing is read when there are no rows or no refresh statement. The buffer holds the row for
    // a moment so the statement's parameters come from it.
    if (m_rows.empty() || sql.isEmpty())
        return;
    Row &row = *m_rows[size_t(m_current)];
    m_buffer = row.values;
    Statement::Result result;
    try {
        result = Statement::run(runningTransaction(), sql, [this](const QString &name) { return parameter(name); },
                                m_dialect);
    } catch (...) {
        m_buffer.clear();
        throw;
    }
    m_buffer.clear();
    // If the row is no longer found, its values stay as they were; otherwise only columns named
    // like fields are overwritten.
    if (result.rows.empty())
        return;
    for (size_t c = 0; c < result.columns.size(); ++c) {
        const int index = fieldIndex(result.columns[c].name);
        if (index >= 0)
            row.values[index] = result.rows.front().value(int(c));
    }
    emit rowChanged(m_current);
}

void DataSet::setGenerator(const QString &field, const QString &generator)
{
    // Only a plain identifier is accepted, because the name is placed into the gen_id select; an
    // empty name turns key generation off.
    if (!generator.isEmpty() && !isPlainIdentifier(generator))
        throw DatabaseError(QStringLiteral("'%1' is not a generator name").arg(generator));
    m_generatorField = field;
    m_generator = generator;
}

DataSet::Bookmark DataSet::bookmark() const
{
    // An empty dataset gives 0.
    return m_rows.empty() ? 0 : m_rows[size_t(m_current)]->id;
}

bool DataSet::gotoBookmark(Bookmark bookmark)
{
    restoreIfLost();
    checkActive();
    checkBrowseMode();
    // Looks only among rows that are already fetched and pass the filter.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->id == bookmark) {
            setCurrent(int(i));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

DataSet::Bookmark DataSet::bookmarkOf(int row) const
{
    return row >= 0 && ensureRows(row + 1) ? m_rows[size_t(row)]->id : 0;
}

void DataSet::postOrCancel()
{
    if (!editing())
        return;
    if (!m_modified) {
        cancel();
        return;
    }
    try {
        post();
    } catch (...) {
        // A failed post cancels the edit before the error propagates, so the dataset ends up back
        // in Browse.
        cancel();
        throw;
    }
}

int DataSet::pendingRow() const { return m_state == DataSetState::Insert ? m_insertAt : -1; }

int DataSet::dataRowOf(int viewRow) const
{
    const int pending = pendingRow();
    if (viewRow < 0 || viewRow == pending)
        return -1;
    // View rows map to data rows around the pending insert. With a pending row at 2, view row 3 is
    // data row 2 and view row 2 has no data row.
    const int row = pending >= 0 && viewRow > pending ? viewRow - 1 : viewRow;
    return ensureRows(row + 1) ? row : -1;
}

int DataSet::fetchedViewRowCount() const
{
    return int(m_rows.size()) + (pendingRow() >= 0 ? 1 : 0);
}

bool DataSet::canFetchMore() const
{
    return m_cursor && !m_cursor->finished();
}

int DataSet::fetchMore(int count)
{
    const int before = int(m_rows.size());
    // The target is capped at the int maximum so before+count cannot overflow. The result is the
    // number of passing rows added.
    if (count > 0)
        ensureRows(count > std::numeric_limits<int>::max() - before ? std::numeric_limits<int>::max()
                                                                    : before + count);
    return int(m_rows.size()) - before;
}

QVariant DataSet::viewValue(int viewRow, int column) const
{
    if (viewRow >= 0 && viewRow == pendingRow())
        return m_buffer.value(column);
    return rowValue(dataRowOf(viewRow), column);
}

void DataSet::enableControls()
{
    // Each disable is matched by an enable, and controlsEnabled fires only when the count falls to
    // zero. Extra enables at zero are ignored.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        emit controlsEnabled();
}

} // namespace db
