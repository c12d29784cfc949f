#pragma once
// Inside the dataset layer only: runs one statement with ":NAME" parameters in a transaction.

#include "Field.h"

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

// How a journaling transaction makes a change again after a loss (Transaction.h): a plain statement as it
// ran; a dataset's new row, with `existsSql` (a select of the row by its key, from the new values) telling
// whether the lost transaction had been committed after all; a dataset's changed row, with only the columns
// in `changed` written again.
struct Redo
{
    enum class Kind
    {
        Plain,
        Insert,
        Modify
    };
    Kind kind = Kind::Plain;
    QStringList changed;
    QString existsSql;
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
