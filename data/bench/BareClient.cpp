/*
 * Wraps the Firebird client interfaces in three classes. A Connection owns the status wrapper and
 * the attachment; a Transaction and a Cursor borrow the connection's status and attachment, so
 * they must be destroyed before their connection. Each Connection helper starts its own
 * transaction and commits it before returning. Outside the destructors, each FbException is turned
 * by fail into a std::runtime_error carrying the formatted status text, while the destructors
 * swallow such errors.
 */
#include "BareClient.h"

#include "ProcessEnd.h"
#include "TallyxSettings.h"

#include <firebird/Interface.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Firebird;

namespace bare {
namespace {

IMaster *master() { return fb_get_master_interface(); }

[[noreturn]] void fail(const FbException &error)
{
    char buffer[1024];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, error.getStatus());
    throw std::runtime_error(buffer);
}

} // namespace

struct Connection::Impl
{
    // One status wrapper per connection, shared by its transactions and cursors through a pointer.
    ThrowStatusWrapper status{master()->getStatus()};
    IAttachment *attachment = nullptr;
};

struct Transaction::Impl
{
    ThrowStatusWrapper *status = nullptr;
    ITransaction *transaction = nullptr;
};

struct Cursor::Impl
{
    ThrowStatusWrapper *status = nullptr;
    IStatement *statement = nullptr;
    IResultSet *cursor = nullptr;
    IMessageMetadata *meta = nullptr;
    std::vector<unsigned char> buffer;
    // Set once a fetch finds no row; next then returns false without touching the freed cursor.
    bool atEnd = false;

    // Closes the cursor and frees the statement, as a dataset does at the end of its rows.
    void finish()
    {
        if (cursor) cursor->close(status);
        // Each pointer is cleared once released, so a second call, as from the destructor after
        // the end was reached, does nothing.
        cursor = nullptr;
        if (meta) meta->release();
        meta = nullptr;
        if (statement) statement->free(status);
        statement = nullptr;
    }
};

Connection::Connection(const QString &name) : d(new Impl)
{
    try {
        IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&d->status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&d->status, isc_dpb_user_name, TallyxSettings::databaseUser().toUtf8().constData());
        dpb->insertString(&d->status, isc_dpb_password, TallyxSettings::databasePassword().toUtf8().constData());
        dpb->insertString(&d->status, isc_dpb_lc_ctype, "ISO8859_1");
        IProvider *provider = master()->getDispatcher();
        {
            // As the dataset layer connects: the client's own signal handlers never run.
            const db::ClientSignalsKept signalsKept;
            d->attachment =
                provider->attachDatabase(&d->status, name.toUtf8().constData(),
                                         dpb->getBufferLength(&d->status), dpb->getBuffer(&d->status));
        }
        // The dispatcher and the parameter builder are needed only for attaching.
        provider->release();
        dpb->dispose();
    } catch (const FbException &error) {
        fail(error);
    }
}

Connection::~Connection()
{
    // Detach errors are swallowed so the destructor never throws; the status is disposed only
    // after detach has used it.
    try {
        if (d->attachment)
            d->attachment->detach(&d->status);
    } catch (const FbException &) {
    }
    d->status.dispose();
    delete d;
}

long long Connection::fetchAll(const QStringList &selects)
{
    long long rows = 0;
    try {
        // One transaction for all the selects; the 3 passed with each is the SQL dialect.
        ITransaction *transaction = d->attachment->startTransaction(&d->status, 0, nullptr);
        for (const QString &sql : selects) {
            IResultSet *cursor = d->attachment->openCursor(&d->status, transaction, 0, sql.toLatin1().constData(), 3,
                                                           nullptr, nullptr, nullptr, nullptr, 0);
            IMessageMetadata *meta = cursor->getMetadata(&d->status);
            // Rows are fetched into this buffer, sized by the output message, and never read; only
            // their count matters, so selects of 144 and 0 rows give 144.
            std::vector<unsigned char> buffer(meta->getMessageLength(&d->status));
            while (cursor->fetchNext(&d->status, buffer.data()) == IStatus::RESULT_OK)
                ++rows;
            // Each select's metadata and cursor are given back before the next one opens.
            meta->release();
            cursor->close(&d->status);
        }
        transaction->commit(&d->status);
    } catch (const FbException &error) {
        fail(error);
    }
    return rows;
}

void Connection::execute(const QString &sql)
{
    try {
        ITransaction *transaction = d->attachment->startTransaction(&d->status, 0, nullptr);
        // No input or output messages: the statement takes no parameters and returns nothing.
        d->attachment->execute(&d->status, transaction, 0, sql.toLatin1().constData(), 3, nullptr, nullptr, nullptr,
                               nullptr);
        transaction->commit(&d->status);
    } catch (const FbException &error) {
        fail(error);
    }
}

long long Connection::value(const QString &select)
{
    long long result = 0;
    try {
        ITransaction *transaction = d->attachment->startTransaction(&d->status, 0, nullptr);
        IResultSet *cursor = d->attachment->openCursor(&d->status, transaction, 0, select.toLatin1().constData(), 3,
                                                       nullptr, nullptr, nullptr, nullptr, 0);
        IMessageMetadata *meta = cursor->getMetadata(&d->status);
        std::vector<unsigned char> buffer(meta->getMessageLength(&d->status));
        // Only the first row's first column is read; with no row the result stays 0.
        if (cursor->fetchNext(&d->status, buffer.data()) == IStatus::RESULT_OK) {
            const unsigned offset = meta->getOffset(&d->status, 0);
            // A 64-bit column is copied whole; any other type is read as an int.
            if (meta->getType(&d->status, 0) == SQL_INT64)
                std::memcpy(&result, buffer.data() + offset, sizeof result);
            else {
                int small = 0;
                std::memcpy(&small, buffer.data() + offset, sizeof small);
                result = small;
            }
        }
        meta->release();
        cursor->close(&d->status);
        transaction->commit(&d->status);
    } catch (const FbException &error) {
        fail(error);
    }
    return result;
}

Transaction::Transaction(Connection &connection, int lockTimeoutSeconds) : d(std::make_unique<Impl>())
{
    // Borrowed from the connection, which must outlive this transaction.
    d->status = &connection.d->status;
    try {
        IXpbBuilder *tpb =
            master()->getUtilInterface()->getXpbBuilder(d->status, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(d->status, isc_tpb_concurrency);
        tpb->insertTag(d->status, isc_tpb_write);
        tpb->insertTag(d->status, isc_tpb_wait);
        tpb->insertInt(d->status, isc_tpb_lock_timeout, lockTimeoutSeconds);
        d->transaction = connection.d->attachment->startTransaction(
            d->status, tpb->getBufferLength(d->status), tpb->getBuffer(d->status));
        tpb->dispose();
    } catch (const FbException &error) {
        fail(error);
    }
}

Transaction::~Transaction()
{
    try {
        // Committed, never rolled back; a failing commit is swallowed because a destructor must
        // not throw.
        if (d->transaction) d->transaction->commit(d->status);
    } catch (const FbException &) {
    }
}

Cursor::Cursor(Connection &connection, Transaction &transaction, const QString &sql, int dialect)
    : d(std::make_unique<Impl>())
{
    d->status = &connection.d->status;
    try {
        // Prepared with the output metadata fetched at once, then opened with no input; passing
        // that same metadata makes every row land in the buffer at the offsets that integer reads.
        d->statement = connection.d->attachment->prepare(d->status, transaction.d->transaction, 0,
                                                         sql.toLatin1().constData(), unsigned(dialect),
                                                         IStatement::PREPARE_PREFETCH_METADATA);
        d->meta = d->statement->getOutputMetadata(d->status);
        d->buffer.resize(d->meta->getMessageLength(d->status));
        d->cursor =
            d->statement->openCursor(d->status, transaction.d->transaction, nullptr, nullptr, d->meta, 0);
    } catch (const FbException &error) {
        fail(error);
    }
}

Cursor::~Cursor()
{
    try {
        // finish does nothing more when next already closed the cursor at its end.
        d->finish();
    } catch (const FbException &) {
    }
}

bool Cursor::next()
{
    // After the end, no fetch is tried: the cursor and statement are already gone.
    if (d->atEnd) return false;
    try {
        if (d->cursor->fetchNext(d->status, d->buffer.data()) == IStatus::RESULT_OK) {
            // Only rows actually returned are counted, so fetched stays at 0 for an empty select.
            ++m_fetched;
            return true;
        }
        d->atEnd = true;
        d->finish();
    } catch (const FbException &error) {
        fail(error);
    }
    return false;
}

int Cursor::column(const QString &name) const
{
    try {
        const QByteArray wanted = name.toLatin1();
        // Field names are compared as exact Latin-1 bytes and the first match wins; no match
        // throws runtime_error naming the column.
        for (unsigned i = 0; i < d->meta->getCount(d->status); ++i)
            if (wanted == d->meta->getField(d->status, i)) return int(i);
    } catch (const FbException &error) {
        fail(error);
    }
    throw std::runtime_error("no such column: " + name.toStdString());
}

long long Cursor::integer(int column) const
{
    try {
        const unsigned i = unsigned(column);
        short isNull = 0;
        // The null indicator is a short at its own offset in the row buffer; any nonzero value
        // means null.
        std::memcpy(&isNull, d->buffer.data() + d->meta->getNullOffset(d->status, i), sizeof isNull);
        if (isNull) return 0;
        const unsigned char *data = d->buffer.data() + d->meta->getOffset(d->status, i);
        switch (d->meta->getType(d->status, i)) {
        case SQL_SHORT: {
            short value = 0;
            std::memcpy(&value, data, sizeof value);
            return value;
        }
        case SQL_LONG: {
            int value = 0;
            std::memcpy(&value, data, sizeof value);
            return value;
        }
        case SQL_INT64: {
            long long value = 0;
            std::memcpy(&value, data, sizeof value);
            return value;
        }
        default:
            // Types other than the three integer widths throw instead of being reinterpreted.
            throw std::runtime_error("not an integer column");
        }
    } catch (const FbException &error) {
        fail(error);
    }
}

} // namespace bare
