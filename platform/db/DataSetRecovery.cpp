// A dataset after its connection or its transaction was lost: kept open with the rows it had read and a row
// in edit as typed, and read again where it stood by its next use.

#include "DataSet.h"

#include "Exception.h"
#include "FbInternal.h"
#include "SqlText.h"
#include "Statement.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QHash>

namespace db {

void DataSet::abandon(std::vector<Firebird::IReferenceCounted *> &handles)
{
    if (m_cursor) m_cursor->abandon(handles);
    readAgainLater();
}

void DataSet::readAgainLater()
{
    const bool unfinished = m_cursor != nullptr;
    m_cursor.reset();
    markLost(unfinished);
}

void DataSet::restartIfConflicted()
{
    if (Transaction *t = transaction()) t->restartIfConflicted();
}

// A conflict that comes back at once met a change another transaction committed after this one began (a row
// still held is waited for): a journaling snapshot, begun anew on the rows as committed now, posts the row
// over that change straight away. A later conflict may be a row held until the lock time-out, which is not
// waited for twice; the next post tries again.
void DataSet::post()
{
    constexpr qint64 conflictAtOnceMs = 500;
    QElapsedTimer clock;
    clock.start();
    try {
        postRow();
    } catch (const LockConflictError &) {
        const Transaction *t = transaction();
        if (clock.elapsed() >= conflictAtOnceMs || !t || !t->impl()->conflicted) throw;
        postRow();
    }
}

void DataSet::markLost(bool unfinished)
{
    if (!active()) return;
    // A row in edit or insert stays as typed: the server never had it, so the next post stores it.
    if (!m_lost) {
        m_lost = true;
        m_lostUnfinished = unfinished;
    }
}

void DataSet::restoreIfLost() const
{
    if (m_lost) const_cast<DataSet *>(this)->reopenLost();
}

QVector<int> DataSet::identityColumns() const
{
    for (const QString &sql : {deleteSql(), modifySql()}) {
        QVector<int> key;
        for (const QString &name : parseParameters(sql).parameters) {
            if (!name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) continue;
            const int index = fieldIndex(name.mid(4));
            if (index < 0) {
                key.clear();
                break;
            }
            if (!key.contains(index)) key << index;
        }
        if (!key.isEmpty()) return key;
    }
    QVector<int> all;
    for (int index = 0; index < fieldCount(); ++index)
        all << index;
    return all;
}

QString DataSet::identityOf(const Row &row, const QVector<int> &columns) const
{
    QStringList parts;
    for (const int index : columns) {
        const QVariant value = row.values.value(index);
        parts << (value.isNull() ? QStringLiteral("\x01") : value.toString());
    }
    return parts.join(QLatin1Char('\x1f'));
}

bool DataSet::sameValue(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
}

// The row that was in edit when the connection was lost, begun again on the row read now: the columns the
// user changed keep what was typed, the others take what the server holds now. A row that is gone is dropped,
// and the error says so.
void DataSet::resumeEdit(int row)
{
    if (row < 0) {
        cancel();
        throw DatabaseError(QStringLiteral("%1: the row being edited is no longer in the database; what was "
                                           "typed in it was not stored.")
                                .arg(objectName()));
    }
    const QVector<QVariant> now = m_rows[size_t(row)]->values;
    for (int i = 0; i < m_buffer.size() && i < now.size(); ++i) {
        if (sameValue(m_buffer[i], m_old.value(i))) m_buffer[i] = now[i];
    }
    m_old = now;
    emit rowChanged(m_current);
}

// The rows are read again to the depth they had been fetched to, and on until the row the dataset stood on
// turns up. Rows that are found again keep their bookmarks, so that views and their selections go on. A row
// in edit or insert is begun again there. A reading that fails leaves the dataset as it was, still to be read
// again.
void DataSet::reopenLost()
{
    std::vector<RowPtr> oldAll = std::move(m_all);
    std::vector<RowPtr> oldRows = std::move(m_rows);
    const std::vector<ColumnInfo> oldColumns = m_columns;
    const bool oldUnfinished = m_lostUnfinished;
    const int oldCurrent = m_current;
    const bool oldBof = m_bof;
    const bool oldEof = m_eof;
    const RowPtr oldRow =
        oldRows.empty() ? nullptr : oldRows[size_t(std::min<size_t>(m_current, oldRows.size() - 1))];
    // A new row that was appended is appended again; one inserted stays before the row it stood before.
    const bool appended = m_state == DataSetState::Insert && m_insertAt >= int(oldRows.size());
    m_all.clear();
    m_rows.clear();
    m_lost = false;
    int found = -1;
    try {
        startCursor();
        QMultiHash<QString, Bookmark> known;
        const bool sameColumns =
            oldColumns.size() == m_columns.size() &&
            std::equal(oldColumns.begin(), oldColumns.end(), m_columns.begin(),
                       [](const ColumnInfo &a, const ColumnInfo &b) { return a.name == b.name; });
        const QVector<int> key = sameColumns ? identityColumns() : QVector<int>();
        // Inserted in reverse, so that values() gives equal rows' bookmarks in their old order.
        for (auto row = oldAll.rbegin(); row != oldAll.rend() && !key.isEmpty(); ++row)
            known.insert(identityOf(**row, key), (*row)->id);
        auto adopt = [&](Row &row) {
            if (key.isEmpty()) return;
            const QString identity = identityOf(row, key);
            const auto mark = known.find(identity);
            if (mark == known.end()) return;
            row.id = mark.value();
            known.erase(mark);
        };
        auto findOld = [&] {
            for (size_t i = 0; oldRow && i < m_rows.size(); ++i) {
                if (m_rows[i]->id == oldRow->id) return int(i);
            }
            return -1;
        };
        while (m_all.size() < oldAll.size() && fetchRow())
            adopt(*m_all.back());
        bool seen = std::any_of(m_all.begin(), m_all.end(),
                                [&](const RowPtr &row) { return oldRow && row->id == oldRow->id; });
        while (!seen && oldRow && !key.isEmpty() && fetchRow()) {
            adopt(*m_all.back());
            seen = m_all.back()->id == oldRow->id;
        }
        found = findOld();
        if (m_rows.empty()) ensureRows(1);
        // As when it was begun: a select that still runs could meet the new row again.
        if (m_state == DataSetState::Insert) fetchAll();
    } catch (...) {
        m_cursor.reset();
        m_all = std::move(oldAll);
        m_rows = std::move(oldRows);
        m_columns = oldColumns;
        m_lost = true;
        m_lostUnfinished = oldUnfinished;
        m_current = oldCurrent;
        m_bof = oldBof;
        m_eof = oldEof;
        throw;
    }
    if (found >= 0) {
        m_current = found;
        m_bof = oldBof;
        m_eof = oldEof;
    } else if (!oldRow) {
        m_current = 0;
        m_bof = true;
        m_eof = m_rows.empty();
    } else {
        m_current = std::clamp(oldCurrent, 0, std::max(0, int(m_rows.size()) - 1));
        m_bof = m_rows.empty() || oldBof;
        m_eof = m_rows.empty() || oldEof;
    }
    m_lostUnfinished = false;
    m_openSerial = nextOpenSerial();
    if (m_state == DataSetState::Insert) m_insertAt = appended || found < 0 ? int(m_rows.size()) : found;
    emit opened();
    emit currentChanged(currentRow());
    if (m_state == DataSetState::Edit) resumeEdit(found);
}

} // namespace db
