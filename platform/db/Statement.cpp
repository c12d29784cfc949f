/*
 * Runs SQL through the Firebird client interfaces in two ways: run executes a statement once and
 * collects every selected row, while Cursor keeps a result set open and hands rows out one at a
 * time. Both turn ":NAME" parameters into positional ones with parseParameters and fill the input
 * message through Parameters. Both then choose from the output column count and the statement type
 * whether to execute the statement or open a cursor. Client interfaces are released on the normal
 * path and in the exception handlers. Client errors leave through fb::raise together with the
 * statement text.
 */
#include "Statement.h"

#include "Exception.h"
#include "FbInternal.h"
#include "SqlText.h"
#include "StatementValues.h"

#include <QPointer>
#include <QScopeGuard>

#include <exception>

using namespace Firebird;

namespace db::Statement {

Result run(Transaction &transaction, const QString &sql, const ParameterSource &parameters, int dialect,
           const Redo &redo)
{
    Database *database = transaction.database();
    if (!database)
        throw DatabaseError(QStringLiteral("The transaction has no database."), 0, sql);
    // Pairs with noteConflict below: a lock conflict noted by an earlier failed change is acted on
    // here, before the transaction is started for this statement.
    transaction.restartIfConflicted();
    transaction.ensureStarted();
    // A statement that fails (its preparing included) leaves the transaction's work perhaps half done.
    const int unwinding = std::uncaught_exceptions();
    const auto markFailed = qScopeGuard([&transaction, unwinding] {
        if (std::uncaught_exceptions() > unwinding) transaction.impl()->failed = true;
    });
    ITransaction *tra = transaction.impl()->transaction;
    IAttachment *attachment = database->impl()->attachment;

    // Each name's index in parsed.parameters is its position in the input message, so a name used
    // twice fills two positions and the source is asked once for each.
    const ParsedSql parsed = parseParameters(sql);
    IStatement *statement = database->impl()->prepare(tra, parsed.text, sql, dialect);
    Result result;
    IMessageMetadata *in = nullptr;
    IMessageMetadata *out = nullptr;
    IResultSet *cursor = nullptr;
    bool changing = false;
    fb::Status status;
    try {
        in = statement->getInputMetadata(&status);
        Parameters values(in, attachment, tra);
        const bool journaling = transaction.impl()->journaling;
        // Only kept when journaling; a name that appears twice keeps its last value.
        QHash<QString, QVariant> given; // kept for the journal
        for (int i = 0; i < parsed.parameters.size(); ++i) {
            const QString &name = parsed.parameters[i];
            // With no source given, every parameter is bound as null.
            const QVariant value = parameters ? parameters(name) : QVariant();
            values.set(unsigned(i), value, name);
            if (journaling) given.insert(name, value);
        }
        out = statement->getOutputMetadata(&status);
        const unsigned count = out->getCount(&status);
        const unsigned kind = statement->getType(&status);
        // Only select and select-for-update statements that have columns open a cursor; every
        // other statement is executed once and returns an empty Result.
        if (count == 0 || (kind != isc_info_sql_stmt_select && kind != isc_info_sql_stmt_select_for_upd)) {
            // Set before execute, so that a lock conflict thrown by execute is noted below; a
            // failing select never notes one.
            changing = true;
            statement->execute(&status, tra, in, values.data(), nullptr, nullptr);
            // The entry is added only after execute has succeeded, and it keeps the ":NAME" text
            // with values by name, so it can be passed to run again.
            if (journaling) transaction.impl()->journal.push_back({sql, std::move(given), dialect, redo});
        } else {
            result.columns = columnsOf(out);
            // One buffer sized to the output message serves every row: fetchNext overwrites it and
            // readRow copies the values out before the next fetch.
            std::vector<unsigned char> buffer(out->getMessageLength(&status));
            cursor = statement->openCursor(&status, tra, in, values.data(), out, 0);
            while (cursor->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK)
                result.rows.push_back(readRow(out, buffer.data(), attachment, tra));
            cursor->close(&status); // releases the interface on success
            // Cleared so that the handlers below do not release the closed cursor a second time.
            cursor = nullptr;
        }
        in->release();
        out->release();
    } catch (const FbException &error) {
        if (cursor)
            cursor->release();
        if (in)
            in->release();
        if (out)
            out->release();
        // Another transaction changed the row since this one began, or held it: a journaling snapshot begins
        // anew before the next try, on the rows as committed then.
        if (changing && fb::isLockConflict(error)) transaction.impl()->noteConflict();
        // fb::raise throws the error as a DatabaseError with the statement text; markFailed still
        // sees that exception while unwinding and marks the transaction failed.
        fb::raise(error, sql, database);
    } catch (...) {
        if (cursor)
            cursor->release();
        if (in)
            in->release();
        if (out)
            out->release();
        // Errors that are not client errors, such as DatabaseError from Parameters::set for text
        // that is too long, pass on unchanged after the release.
        throw;
    }
    return result;
}

// Client handles of one cursor. The QPointer becomes null when the Database object is destroyed,
// so close can tell whether the server may still be asked to free anything.
struct Cursor::Handles
{
    QPointer<Database> database;
    QString sql;
    IAttachment *attachment = nullptr;
    ITransaction *transaction = nullptr;
    IStatement *statement = nullptr;
    IMessageMetadata *out = nullptr;
    IResultSet *cursor = nullptr;
    // The output message buffer that every fetch reuses.
    std::vector<unsigned char> buffer;

    // Drops every handle; `free` asks the server to free them, otherwise they are only released here.
    void clear(bool free)
    {
        fb::Status status;
        // When close or free throws, the pointer stays set and the release loop below drops the
        // handle instead, so each handle is dropped once on either path.
        if (cursor && free) {
            try {
                cursor->close(&status); // releases the interface on success
                cursor = nullptr;
            } catch (const FbException &) {
            }
        }
        if (statement && free) {
            try {
                statement->free(&status); // releases the interface on success
                statement = nullptr;
            } catch (const FbException &) {
            }
        }
        for (IReferenceCounted *handle : std::initializer_list<IReferenceCounted *>{cursor, statement, out}) {
            if (handle)
                handle->release();
        }
        cursor = nullptr;
        statement = nullptr;
        out = nullptr;
    }
};

// Prepares directly on the attachment instead of through the database's prepare used by run, and
// does not check for a noted conflict first.
Cursor::Cursor(Transaction &transaction, const QString &sql, int dialect) : d(std::make_unique<Handles>())
{
    Database *database = transaction.database();
    if (!database)
        throw DatabaseError(QStringLiteral("The transaction has no database."), 0, sql);
    transaction.ensureStarted();
    d->database = database;
    d->sql = sql;
    d->transaction = transaction.impl()->transaction;
    d->attachment = database->impl()->attachment;
    const ParsedSql parsed = parseParameters(sql);
    const QByteArray bytes = fb::toLatin1Checked(parsed.text, QStringLiteral("The statement"));
    IMessageMetadata *in = nullptr;
    fb::Status status;
    try {
        d->statement = d->attachment->prepare(&status, d->transaction, 0, bytes.constData(), unsigned(dialect),
                                              IStatement::PREPARE_PREFETCH_METADATA);
        // A dataset's select has no values of its own: any parameter in it is null.
        in = d->statement->getInputMetadata(&status);
        Parameters values(in, d->attachment, d->transaction);
        // Every parameter is bound as null.
        for (int i = 0; i < parsed.parameters.size(); ++i)
            values.set(unsigned(i), QVariant(), parsed.parameters[i]);
        d->out = d->statement->getOutputMetadata(&status);
        const unsigned kind = d->statement->getType(&status);
        if (d->out->getCount(&status) == 0 ||
            (kind != isc_info_sql_stmt_select && kind != isc_info_sql_stmt_select_for_upd)) {
            // Not a select: it runs once and gives no rows.
            d->statement->execute(&status, d->transaction, in, values.data(), nullptr, nullptr);
            in->release();
            // A statement that is not a select frees its handles at once and is marked finished,
            // so fetch returns false straight away and columns() stays empty.
            d->clear(true);
            m_finished = true;
            return;
        }
        m_columns = columnsOf(d->out);
        d->buffer.resize(d->out->getMessageLength(&status));
        d->cursor = d->statement->openCursor(&status, d->transaction, in, values.data(), d->out, 0);
        // Only the output metadata, the cursor and the buffer stay held for fetching.
        in->release();
    } catch (const FbException &error) {
        if (in)
            in->release();
        // Frees whatever was prepared before the error is raised.
        d->clear(true);
        fb::raise(error, sql, database);
    } catch (...) {
        if (in)
            in->release();
        d->clear(true);
        throw;
    }
}

// Runs after an explicit close or abandon too; with all handles already null, clear does nothing.
Cursor::~Cursor() { close(); }

void Cursor::close()
{
    m_finished = true;
    // The server is asked to close and free only while the Database object exists and is
    // connected; otherwise the handles are just released.
    d->clear(d->database && d->database->connected());
}

// Ownership of the handles passes to the caller's vector. With the pointers cleared, the later
// close in the destructor releases nothing.
void Cursor::abandon(std::vector<IReferenceCounted *> &handles)
{
    m_finished = true;
    for (IReferenceCounted *handle : std::initializer_list<IReferenceCounted *>{d->cursor, d->statement, d->out}) {
        if (handle)
            handles.push_back(handle);
    }
    d->cursor = nullptr;
    d->statement = nullptr;
    d->out = nullptr;
}

bool Cursor::fetch(Row &row)
{
    if (m_finished)
        return false;
    fb::Status status;
    try {
        // At the end of data the cursor closes itself, so its statement is freed as soon as the
        // last row has been read.
        if (d->cursor->fetchNext(&status, d->buffer.data()) != IStatus::RESULT_OK) {
            close();
            return false;
        }
        row = readRow(d->out, d->buffer.data(), d->attachment, d->transaction);
        return true;
    } catch (const FbException &error) {
        // Dropping a lost connection destroys this cursor: nothing of it is used after raise() begins.
        const QString sql = d->sql;
        Database *database = d->database;
        fb::raise(error, sql, database);
    }
}

} // namespace db::Statement
