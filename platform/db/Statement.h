#pragma once
// Inside the dataset layer only: runs one statement with ":NAME" parameters in a transaction.

#include "Field.h"

#include <QVector>
#include <functional>
#include <vector>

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

// Starts the transaction when needed (connecting its database first), runs the statement and returns every
// row it selects. Errors are raised as DatabaseError and its subclasses.
// Statements are prepared in SQL dialect 1 unless a dialect is given; dialect 3 lets a statement name a
// column whose name is a reserved word in double quotes ("CROSS").
Result run(Transaction &transaction, const QString &sql, const ParameterSource &parameters = {}, int dialect = 1);

} // namespace Statement
} // namespace db
