// Making again what a journaling transaction lost where its commit did not land (or cannot be told to have):
// each change of the journal decided on its own against its row as the server holds it now.

#include "Transaction.h"

#include "DateTime.h"
#include "Exception.h"
#include "FbInternal.h"
#include "SqlText.h"
#include "Statement.h"

#include <QSet>
#include <cmath>
#include <functional>
#include <utility>

namespace db {
namespace {

using Change = Transaction::Impl::Change;
using Kind = Statement::Redo::Kind;
using Values = QHash<QString, QVariant>;

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Whether the server's value `held` of `column` is what storing `given` there gives: numbers to the column's
// precision, texts without the blanks a fixed-width column pads them with, date-times to the millisecond.
bool holds(const QVariant &held, const ColumnInfo &column, const QVariant &given)
{
    if (isNull(held) || isNull(given)) return isNull(held) && isNull(given);
    switch (column.type) {
    case FieldType::Integer:
    case FieldType::Float: {
        bool ok = true;
        double number = 0;
        if (given.typeId() == QMetaType::QString)
            number = given.toString().trimmed().toDouble(&ok);
        else if (given.typeId() == QMetaType::Bool)
            number = given.toBool() ? 1 : 0;
        else
            number = given.toDouble(&ok);
        if (!ok) return false;
        const double value = held.toDouble();
        if (column.type == FieldType::Integer) return std::llround(number) == std::llround(value);
        if (column.scale < 0)
            return std::fabs(value - number) <= std::pow(10.0, column.scale) / 2 * (1 + 1e-9);
        // A single-precision column keeps about seven digits.
        return std::fabs(value - number) <= 1e-6 * std::max(std::fabs(value), std::fabs(number));
    }
    case FieldType::DateTime: {
        QDateTime when;
        switch (given.typeId()) {
        case QMetaType::QDateTime:
            when = given.toDateTime();
            break;
        case QMetaType::QDate:
            when = QDateTime(given.toDate(), QTime(0, 0));
            break;
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            when = dayCountToDateTime(given.toDouble());
            break;
        default:
            when = QDateTime::fromString(given.toString(), Qt::ISODate);
        }
        const QDateTime stored = held.toDateTime();
        return when.isValid() && stored.date() == when.date() && stored.time() == when.time();
    }
    case FieldType::Boolean:
        return held.toBool() == given.toBool();
    case FieldType::Blob:
        return held.toByteArray() == given.toByteArray();
    case FieldType::String:
        break;
    }
    auto unpadded = [](QString text) {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };
    return unpadded(held.toString()) == unpadded(given.toString());
}

// A value as a message shows it.
QString shown(const QVariant &value)
{
    if (isNull(value)) return QStringLiteral("no value");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::QString) return QStringLiteral("\"%1\"").arg(value.toString());
    return value.toString();
}

// The columns that tell which row it is, with their values, as a message names them: those without a value
// are left out.
QString described(const QStringList &columns, const std::function<QVariant(const QString &)> &value)
{
    QStringList parts;
    for (const QString &column : columns) {
        const QVariant v = value(column);
        if (!isNull(v)) parts << QStringLiteral("%1 %2").arg(column.toUpper(), shown(v));
    }
    return parts.join(QLatin1String(", "));
}

// The value of `name` among values kept by parameter or column name, whichever letter case.
const QVariant *valueOf(const Values &values, const QString &name)
{
    const auto exact = values.constFind(name);
    if (exact != values.cend()) return &exact.value();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return &it.value();
    }
    return nullptr;
}

// One row as the server holds it now.
struct Row
{
    bool found = false;
    std::vector<ColumnInfo> columns;
    Statement::Row values;

    int index(const QString &name) const
    {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        }
        return -1;
    }
    // True also for a column the row does not show: nothing tells otherwise.
    bool holds(const QString &name, const QVariant &given) const
    {
        const int i = index(name);
        return i < 0 || db::holds(values.value(i), columns[size_t(i)], given);
    }
    QVariant value(const QString &name) const { return values.value(index(name)); }
};

class Replay
{
public:
    Replay(Transaction &transaction, const std::vector<Change> &journal)
        : m_transaction(transaction), m_journal(journal)
    {
    }
    void run();
    QStringList leftOut() const { return m_leftOut; }

private:
    // What the journal does to a row after one of its changes: the values its later changes leave there (by
    // parameter name), and whether one of them deletes it.
    struct Later
    {
        Values values;
        bool deleted = false;
    };
    Later later(size_t at, Values key) const;
    void insert(const Change &change, size_t at);
    void modify(const Change &change, size_t at);
    void remove(const Change &change);
    Row read(const Change &change, const Values &key);
    // Runs the statement (with `redo` into the journal again); a statement the server refuses for good is
    // left out and named, and false returned.
    bool make(const Change &change, const QString &sql, const Statement::Redo &redo);
    // Runs `work` for the change; what the server refuses for good (not a lost connection, not a row another
    // transaction holds) leaves the change out, named with the server's message, and gives false.
    bool leftOutOnRefusal(const Change &change, const std::function<void()> &work);
    QString rowName(const Change &change, const Values &key) const;
    QString identity(const Change &change, const Values &key) const;
    // Named once per `what` (a row, or a row's column): the last change of it says what was typed here last.
    // An empty `what` is named every time.
    void leaveOut(const QString &what, const QString &text);

    Transaction &m_transaction;
    const std::vector<Change> &m_journal;
    QStringList m_leftOut;
    QHash<QString, int> m_leftOutAt;
    QSet<QString> m_notStored; // new rows left out: their later changes go with them
};

void Replay::run()
{
    for (size_t at = 0; at < m_journal.size(); ++at) {
        const Change &change = m_journal[at];
        const Statement::Redo &redo = change.redo;
        if (redo.rowSql.isEmpty() || redo.kind == Kind::Plain) {
            // Nothing tells whether it landed: it runs again, a changed row writing only the columns changed.
            make(change, redo.kind == Kind::Modify ? keepAssignments(change.sql, redo.changed) : change.sql,
                 redo);
            continue;
        }
        if (m_notStored.contains(
                identity(change, redo.kind == Kind::Insert ? redo.keyAfter : redo.keyBefore)))
            continue;
        // A row that cannot be read leaves the change out rather than made blindly.
        leftOutOnRefusal(change, [&] {
            if (redo.kind == Kind::Insert)
                insert(change, at);
            else if (redo.kind == Kind::Modify)
                modify(change, at);
            else
                remove(change);
        });
    }
}

Replay::Later Replay::later(size_t at, Values key) const
{
    Later result;
    const Change &change = m_journal[at];
    for (size_t next = at + 1; next < m_journal.size(); ++next) {
        const Statement::Redo &redo = m_journal[next].redo;
        if (redo.rowSql != change.redo.rowSql ||
            identity(m_journal[next], redo.keyBefore) != identity(change, key))
            continue;
        if (redo.kind == Kind::Delete) {
            result.deleted = true;
            break;
        }
        if (redo.kind != Kind::Modify) continue;
        for (const QString &name : redo.changed)
            result.values.insert(name, redo.after.value(name));
        key = redo.keyAfter;
    }
    return result;
}

// A new row whose key is taken is the window's own only when it holds the window's values, as inserted or as
// the journal's later changes left it: the lost commit had landed. Otherwise another user's row stays, and
// the new row is left out with the changes made to it later.
void Replay::insert(const Change &change, size_t at)
{
    const Statement::Redo &redo = change.redo;
    const Row now = read(change, redo.keyAfter);
    if (!now.found) {
        if (!make(change, change.sql, redo)) m_notStored.insert(identity(change, redo.keyAfter));
        return;
    }
    const Later later = this->later(at, redo.keyAfter);
    // Whether a column does not hold the window's value, as the journal left it or as inserted.
    auto differs = [&](bool asLeft) {
        for (const ColumnInfo &column : now.columns) {
            const QVariant *typed = valueOf(redo.after, column.name);
            if (!typed) continue;
            const QVariant *last = asLeft ? valueOf(later.values, column.name) : nullptr;
            if (!now.holds(column.name, last ? *last : *typed)) return true;
        }
        return false;
    };
    if (!differs(true) || !differs(false)) return;
    m_notStored.insert(identity(change, redo.keyAfter));
    const QString theirs = described(redo.described, [&](const QString &name) { return now.value(name); });
    leaveOut(
        identity(change, redo.keyAfter),
        QStringLiteral("%1: another user stored a row with this key meanwhile%2, which was kept; the row "
                       "typed here was not stored.")
            .arg(rowName(change, redo.keyAfter),
                 theirs.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(theirs)));
}

// Each column the window changed: where the row still holds the value it had before, the window's value is
// written; where it holds the window's value (or what the journal's later changes put there), the change had
// landed; where it holds a third value, another user changed it meanwhile and that value stays.
void Replay::modify(const Change &change, size_t at)
{
    const Statement::Redo &redo = change.redo;
    const Later later = this->later(at, redo.keyAfter);
    auto typedLast = [&](const QString &name) {
        const QVariant *last = valueOf(later.values, name);
        return last ? *last : redo.after.value(name);
    };
    const Row now = read(change, redo.keyBefore);
    if (!now.found) {
        // Moved to its new key by the lost commit, deleted by it later, or deleted by another user.
        if (identity(change, redo.keyAfter) != identity(change, redo.keyBefore)) {
            const Row moved = read(change, redo.keyAfter);
            if (moved.found &&
                std::all_of(redo.changed.cbegin(), redo.changed.cend(), [&](const QString &name) {
                    return moved.holds(name, redo.after.value(name)) || moved.holds(name, typedLast(name));
                }))
                return;
        }
        if (later.deleted) return;
        QStringList typed;
        for (const QString &name : redo.changed)
            typed << QStringLiteral("%1 %2").arg(name.toUpper(), shown(typedLast(name)));
        leaveOut(
            identity(change, redo.keyBefore),
            QStringLiteral("%1: another user deleted the row meanwhile; what was typed here (%2) was not "
                           "stored.")
                .arg(rowName(change, redo.keyBefore), typed.join(QLatin1String(", "))));
        return;
    }
    QStringList write;
    for (const QString &name : redo.changed) {
        if (now.index(name) < 0 || now.holds(name, redo.before.value(name))) {
            write << name;
        } else if (!now.holds(name, redo.after.value(name)) && !now.holds(name, typedLast(name))) {
            leaveOut(identity(change, redo.keyBefore) + QLatin1Char('\x1f') + name.toUpper(),
                     QStringLiteral("%1, %2: another user stored %3 meanwhile, which was kept; %4 typed here "
                                    "was not stored.")
                         .arg(rowName(change, redo.keyBefore), name.toUpper(), shown(now.value(name)),
                              shown(typedLast(name))));
        }
    }
    if (write.isEmpty()) return;
    Statement::Redo written = redo;
    written.changed = write;
    make(change, keepAssignments(change.sql, write), written);
}

// A deleted row that is gone has landed (or another user deleted it too); one that another user changed
// meanwhile stays.
void Replay::remove(const Change &change)
{
    const Statement::Redo &redo = change.redo;
    const Row now = read(change, redo.keyBefore);
    if (!now.found) return;
    // The first column in the row's order that another user changed.
    for (const ColumnInfo &column : now.columns) {
        const QVariant *read = valueOf(redo.before, column.name);
        if (!read || now.holds(column.name, *read)) continue;
        leaveOut(
            identity(change, redo.keyBefore),
            QStringLiteral("%1: another user changed the row meanwhile (%2 %3), which was kept; it was not "
                           "deleted.")
                .arg(rowName(change, redo.keyBefore), column.name.toUpper(), shown(now.value(column.name))));
        return;
    }
    make(change, change.sql, redo);
}

Row Replay::read(const Change &change, const Values &key)
{
    Row row;
    const Statement::Result result = Statement::run(
        m_transaction, change.redo.rowSql, [&key](const QString &name) { return key.value(name); },
        change.dialect);
    row.found = !result.rows.empty();
    row.columns = result.columns;
    if (row.found) row.values = result.rows.front();
    return row;
}

bool Replay::make(const Change &change, const QString &sql, const Statement::Redo &redo)
{
    if (sql.isEmpty()) return true;
    return leftOutOnRefusal(change, [&] {
        Statement::run(
            m_transaction, sql, [&change](const QString &name) { return change.values.value(name); },
            change.dialect, redo);
    });
}

bool Replay::leftOutOnRefusal(const Change &change, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const ConnectionError &) {
        throw;
    } catch (const LockConflictError &) {
        // Another transaction holds the row: the next start tries again.
        throw;
    } catch (const DatabaseError &error) {
        // A statement that fails leaves the transaction's other changes as they were.
        if (!m_transaction.active()) throw;
        const Statement::Redo &redo = change.redo;
        const Values &key = redo.kind == Kind::Insert ? redo.keyAfter : redo.keyBefore;
        leaveOut({}, redo.kind != Kind::Plain
                         ? QStringLiteral("%1: %2").arg(rowName(change, key), error.message())
                         : error.message());
        return false;
    }
}

QString Replay::rowName(const Change &change, const Values &key) const
{
    const Statement::Redo &redo = change.redo;
    QStringList parts = parseParameters(redo.rowSql).parameters;
    parts.removeDuplicates();
    for (QString &name : parts)
        name =
            QStringLiteral("%1 %2").arg(name.toUpper(), isNull(key.value(name)) ? QStringLiteral("no value")
                                                                                : key.value(name).toString());
    QString text = targetTable(change.sql);
    if (!parts.isEmpty()) text += QStringLiteral(" with ") + parts.join(QLatin1String(", "));
    const QString typed =
        described(redo.described, [&](const QString &name) { return redo.typed.value(name); });
    if (!typed.isEmpty()) text += QStringLiteral(" (%1)").arg(typed);
    return text;
}

QString Replay::identity(const Change &change, const Values &key) const
{
    QStringList parts{change.redo.rowSql};
    for (const QString &name : parseParameters(change.redo.rowSql).parameters) {
        const QVariant value = key.value(name);
        parts << (isNull(value) ? QStringLiteral("\x01") : value.toString());
    }
    return parts.join(QLatin1Char('\x1f'));
}

void Replay::leaveOut(const QString &what, const QString &text)
{
    if (what.isEmpty()) {
        m_leftOut << text;
        return;
    }
    const auto known = m_leftOutAt.constFind(what);
    if (known != m_leftOutAt.cend()) {
        m_leftOut[known.value()] = text;
        return;
    }
    m_leftOutAt.insert(what, int(m_leftOut.size()));
    m_leftOut << text;
}

} // namespace

// The changes the transaction lost, made again in the new one in their order, each decided on its own
// (Replay above). Should the connection be lost again meanwhile, or another transaction hold a row, the new
// transaction is dropped and the changes stay for the next start. What is left out (another user's change of
// the same row, a change the server refuses for good) is kept to be named by the next commit, so that a
// journal can never keep the transaction from starting, and no reading that starts it loses the message.
void Transaction::redoLostChanges()
{
    std::vector<Impl::Change> lost = std::move(d->journal);
    d->journal.clear(); // each change goes back into the journal as it runs again
    Replay replay(*this, lost);
    try {
        replay.run();
    } catch (...) {
        abandonAfterFailure();
        d->journal = std::move(lost);
        throw; // a restart stays one for the next try
    }
    const bool restarted = std::exchange(d->restarted, false);
    // What failed in the replay is left out whole and named: it marks nothing half done.
    d->failed = false;
    if (replay.leftOut().isEmpty()) return;
    d->leftOut += replay.leftOut();
    d->leftOutAfterRestart = restarted;
}

void Transaction::raiseLeftOut()
{
    if (d->leftOut.isEmpty()) return;
    const QStringList leftOut = std::exchange(d->leftOut, {});
    constexpr int shownAtMost = 10;
    // The count first: the text reads on its own and after a window's "...was not stored: ".
    QString message =
        d->leftOutAfterRestart
            ? QStringLiteral("%1 of the changes made here could not be made again after another "
                             "user changed the same rows:")
                  .arg(leftOut.size())
            : QStringLiteral("%1 of the changes made before the connection was lost could not be "
                             "made again:")
                  .arg(leftOut.size());
    for (const QString &line : leftOut.mid(0, shownAtMost))
        message += QLatin1Char('\r') + line;
    if (leftOut.size() > shownAtMost)
        message += QStringLiteral("\rand %1 more.").arg(leftOut.size() - shownAtMost);
    message += QStringLiteral("\rThe other changes are in place.");
    throw DatabaseError(message);
}

} // namespace db
