#pragma once
// Inside the dataset layer only: runs one statement with ":NAME" parameters in a transaction.

#include "Field.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IReferenceCounted;
}

namespace db {

class Transaction;

namespace Statement {

using Row = QVector<QVariant>;
// Gives the value of a named parameter.
using ParameterSource = std::function<QVariant(const QString &name)>;

struct Result
{
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
};

// How a journaling transaction makes a change again after a loss (Transaction.h). A plain statement runs
// again as it ran. A dataset's change is decided against its row as the server holds it then, read by
// `rowSql` (the dataset's select of one row by its key's parameters; without it the change runs again as it
// ran, a changed row writing only the columns changed): a new row with its values `after`; a changed row with
// the parameters of the columns changed, their values `before` and `after` the change; a deleted row with
// its values `before`. `keyBefore` and `keyAfter` give the key's parameters the row's key before and after
// the change. Values are by the statements' parameters, which are named after the columns. `described` names
// the columns that tell a user which row it is (DataSet::describingFields), `typed` their values as typed
// here (as read, for a deleted row): messages name the row by its key and by them.
struct Redo
{
    enum class Kind
    {
        Plain,
        Insert,
        Modify,
        Delete
    };
    Kind kind = Kind::Plain;
    QString rowSql;
    QHash<QString, QVariant> keyBefore;
    QHash<QString, QVariant> keyAfter;
    QStringList changed;
    QHash<QString, QVariant> before;
    QHash<QString, QVariant> after;
    QStringList described;
    QHash<QString, QVariant> typed;
};

// Starts the transaction when needed (connecting its database first), runs the statement and returns every
// row it selects. Errors are raised as DatabaseError and its subclasses. A journaling transaction keeps a
// statement that changes data with its values and `redo`.
// Statements are prepared in SQL dialect 1 unless a dialect is given; dialect 3 lets a statement name a
// column whose name is a reserved word in double quotes ("CROSS").
Result run(Transaction &transaction, const QString &sql, const ParameterSource &parameters = {},
           int dialect = 1, const Redo &redo = {});

// An open select whose rows are fetched one by one, on a statement of its own that is freed when the cursor
// closes (so that any number of cursors and statements may run side by side). A hard end of its transaction
// must close it first; the retaining forms keep it usable.
class Cursor
{
public:
    Cursor(Transaction &transaction, const QString &sql, int dialect);
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    // The next row; false at the end, when the cursor has closed itself.
    bool fetch(Row &row);
    bool finished() const { return m_finished; }
    // For a connection that is gone: closes without asking the server and hands over the handles to release.
    void abandon(std::vector<Firebird::IReferenceCounted *> &handles);

private:
    void close();

    struct Handles;
    std::unique_ptr<Handles> d;
    std::vector<ColumnInfo> m_columns;
    bool m_finished = false;
};

} // namespace Statement
} // namespace db
