#include "Database.h"

#include "DataSet.h"
#include "Exception.h"
#include "FbInternal.h"
#include "ProcessEnd.h"
#include "SocketWatch.h"
#include "Statement.h"

#include <iberror.h>

using namespace Firebird;

namespace db::fb {

IMaster *master()
{
    static IMaster *instance = fb_get_master_interface();
    return instance;
}

IUtil *util()
{
    static IUtil *instance = master()->getUtilInterface();
    return instance;
}

namespace {

// The next argument of a status vector: a counted string takes three places, every other argument two.
const intptr_t *nextArgument(const intptr_t *v)
{
    return v + (*v == isc_arg_cstring ? 3 : 2);
}

// The number of the other transaction that the server names in a conflict, 0 where it names none. The
// server sends it as a text.
qint64 concurrentTransactionOf(const intptr_t *vector)
{
    for (const intptr_t *v = vector; *v != isc_arg_end; v = nextArgument(v)) {
        if (*v != isc_arg_gds || v[1] != isc_concurrent_transaction) continue;
        const intptr_t *number = nextArgument(v);
        if (*number == isc_arg_number) return qint64(number[1]);
        if (*number == isc_arg_string && number[1])
            return QByteArray(reinterpret_cast<const char *>(number[1])).toLongLong();
        return 0;
    }
    return 0;
}

} // namespace

bool isConnectionLoss(const FbException &error)
{
    for (const intptr_t *v = error.getStatus()->getErrors(); *v != isc_arg_end; v = nextArgument(v)) {
        if (*v != isc_arg_gds)
            continue;
        switch (v[1]) {
        case isc_network_error:
        case isc_net_connect_err:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_net_server_shutdown:
        case isc_conn_lost:
        case isc_lost_db_connection:
        case isc_unavailable:
        case isc_att_shutdown:
        case isc_shutdown:
        case isc_shutinprog:
        // A server that is stopping refuses logins, then connections, for a moment before it stops
        // listening.
        case isc_login_error:
        case isc_connect_reject:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool isLockConflict(const FbException &error)
{
    for (const intptr_t *v = error.getStatus()->getErrors(); *v != isc_arg_end; v = nextArgument(v)) {
        if (*v == isc_arg_gds && (v[1] == isc_deadlock || v[1] == isc_lock_conflict ||
                                  v[1] == isc_update_conflict || v[1] == isc_lock_timeout))
            return true;
    }
    return false;
}

void raise(const FbException &error, const QString &statement, Database *database)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, error.getStatus());
    const QString message = QString::fromLocal8Bit(buffer).trimmed();
    const intptr_t *vector = error.getStatus()->getErrors();
    int code = 0;
    for (const intptr_t *v = vector; *v != isc_arg_end; v = nextArgument(v)) {
        if (*v == isc_arg_gds) {
            code = int(v[1]);
            break;
        }
    }
    if (isConnectionLoss(error)) {
        const QString server = database ? serverOfDatabaseName(database->databaseName()) : QString();
        // Only a connection that was open can be lost; a connection that cannot be made keeps the plain text.
        // A login refused on the way back from a lost one is still that loss: the server is going.
        const bool refused = code == isc_login_error || code == isc_connect_reject;
        if (database && !database->connected() && database->impl()->lost && refused)
            throw ConnectionError::lost(server, message, code, statement);
        if (!database || !database->connected()) throw ConnectionError(message, code, statement);
        database->impl()->dropLostConnection();
        throw ConnectionError::lost(server, message, code, statement);
    }
    if (isLockConflict(error)) {
        LockConflictError conflict(message, code, statement);
        conflict.setConcurrentTransaction(concurrentTransactionOf(vector));
        throw conflict;
    }
    throw DatabaseError(message, code, statement);
}

QByteArray toLatin1Checked(const QString &text, const QString &what)
{
    // By code point, so that a character beyond the basic plane is named whole, not by half its pair.
    for (const char32_t c : text.toUcs4()) {
        if (c > 0xFF)
            throw EncodingError(QStringLiteral("%1 holds the character U+%2 \"%3\", which the database's character "
                                               "set ISO 8859-1 cannot store.")
                                    .arg(what,
                                         QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')),
                                         QString::fromUcs4(&c, 1)));
    }
    return text.toLatin1();
}

} // namespace db::fb

namespace db {

namespace {
constexpr int connectTimeoutSeconds = 10;
}

QString serverOfDatabaseName(const QString &name)
{
    // "inet://host:port/path" and the like: the host and port between the scheme and the next slash.
    const qsizetype scheme = name.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        const QString rest = name.mid(scheme + 3);
        const qsizetype end = rest.indexOf(QLatin1Char('/'));
        return end < 0 ? rest : rest.left(end);
    }
    // "host:path" or "host/port:path"; an IPv6 address keeps its colons. A plain path has no server.
    qsizetype end = -1;
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        end = close < 0 ? -1 : name.indexOf(QLatin1Char(':'), close);
    } else {
        end = name.indexOf(QLatin1Char(':'));
    }
    if (end <= 0 || name.startsWith(QLatin1Char('/'))) return {};
    return name.left(end);
}

IStatement *Database::Impl::prepare(ITransaction *transaction, const QString &text, const QString &original,
                                    int dialect)
{
    const StatementKey key{dialect, text};
    auto found = statements.find(key);
    if (found != statements.end()) {
        statementOrder.splice(statementOrder.begin(), statementOrder, found->second);
        return found->second->second;
    }
    const QByteArray bytes = fb::toLatin1Checked(text, QStringLiteral("The statement"));
    fb::Status status;
    IStatement *statement = nullptr;
    try {
        statement = attachment->prepare(&status, transaction, 0, bytes.constData(), unsigned(dialect),
                                        IStatement::PREPARE_PREFETCH_METADATA);
    } catch (const FbException &error) {
        fb::raise(error, original, owner);
    }
    statementOrder.emplace_front(key, statement);
    statements.emplace(key, statementOrder.begin());
    while (statementOrder.size() > statementLimit) {
        auto &[oldKey, old] = statementOrder.back();
        try {
            old->free(&status); // releases the interface on success
        } catch (const FbException &) {
            old->release();
        }
        statements.erase(oldKey);
        statementOrder.pop_back();
    }
    return statement;
}

void Database::Impl::releaseStatements()
{
    for (auto &[key, statement] : statementOrder) {
        fb::Status status;
        try {
            statement->free(&status); // releases the interface on success
        } catch (const FbException &) {
            statement->release();
        }
    }
    statementOrder.clear();
    statements.clear();
}

void Database::Impl::abandonCursors(fb::Handles &handles)
{
    for (DataSet *dataSet : std::as_const(dataSets))
        dataSet->abandon(handles);
}

void Database::Impl::dropLostConnection()
{
    if (!attachment)
        return;
    fb::Handles handles;
    for (DataSet *dataSet : std::as_const(dataSets))
        dataSet->abandon(handles);
    for (auto &[key, statement] : statementOrder)
        handles.push_back(statement);
    statementOrder.clear();
    statements.clear();
    for (Transaction *transaction : std::as_const(transactions)) {
        if (auto *t = transaction->impl()->transaction) {
            handles.push_back(t);
            transaction->impl()->transaction = nullptr;
        }
    }
    handles.push_back(attachment);
    attachment = nullptr;
    lost = true;
    fb::releaseLater(std::move(handles));
}

Database::Database(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->owner = this;
    fb::addDatabase(this);
}

Database::~Database()
{
    // Nothing is committed on the way out (perhaps while an error unwinds): that takes disconnect().
    for (Transaction *transaction : std::as_const(d->transactions)) {
        try {
            if (transaction->active()) transaction->rollback();
        } catch (...) {
        }
    }
    try {
        disconnect();
    } catch (...) {
        // A destructor reports nothing; the server rolls back what a lost connection left.
    }
    for (Transaction *transaction : d->transactions)
        transaction->impl()->database = nullptr;
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->setDatabase(nullptr);
    fb::removeDatabase(this);
}

QString Database::databaseName() const { return d->name; }

void Database::setDatabaseName(const QString &name)
{
    if (d->name == name)
        return;
    if (connected())
        throw DatabaseError(QStringLiteral("Cannot change the database name of an open connection."));
    d->name = name;
}

QString Database::userName() const { return d->user; }
void Database::setUserName(const QString &name) { d->user = name; }
void Database::setPassword(const QString &password) { d->password = password; }

Transaction *Database::defaultTransaction() const { return d->defaultTransaction; }

void Database::setDefaultTransaction(Transaction *transaction)
{
    d->defaultTransaction = transaction;
    if (transaction && !transaction->database())
        transaction->setDatabase(this);
}

bool Database::connected() const { return d->attachment != nullptr; }

void Database::connect()
{
    if (connected())
        return;
    // File names are UTF-8 on this system; the parameter block says so, or the client would send Latin-1.
    const QByteArray name = d->name.toUtf8();
    const QByteArray user = d->user.toUtf8();
    const QByteArray password = d->password.toUtf8();
    fb::Status status;
    IXpbBuilder *dpb = nullptr;
    IProvider *provider = fb::master()->getDispatcher();
    try {
        dpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, user.constData());
        dpb->insertString(&status, isc_dpb_password, password.constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, "ISO8859_1");
        dpb->insertInt(&status, isc_dpb_sql_dialect, 1);
        dpb->insertTag(&status, isc_dpb_utf8_filename);
        // An unreachable server fails within seconds, not after the system's minutes of retries.
        dpb->insertInt(&status, isc_dpb_connect_timeout, connectTimeoutSeconds);
        const std::set<int> sockets = fb::tcpSockets();
        {
            const ClientSignalsKept signalsKept; // the client's own handlers never run (ProcessEnd.h)
            d->attachment = provider->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                                     dpb->getBuffer(&status));
        }
        d->commitMarksMissing = false; // perhaps another database by now
        fb::watchNewSockets(sockets);
        fb::watchProcessEnd();
        dpb->dispose();
        provider->release();
    } catch (const FbException &error) {
        if (dpb)
            dpb->dispose();
        provider->release();
        try {
            fb::raise(error, {}, this);
        } catch (const ConnectionError &failure) {
            // Whoever asked for the connection (a dataset, a transaction's restart, a commit), the message
            // names the server with its port.
            throw namedConnectionError(*this, failure);
        }
    }
}

void Database::disconnect()
{
    d->lost = false;
    // Also the datasets that are open while the connection is lost.
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->close();
    if (!connected()) return;
    // A transaction in which a statement failed may hold the half of a store: it is rolled back, not
    // committed.
    std::exception_ptr failure;
    for (Transaction *transaction : std::as_const(d->transactions)) {
        try {
            if (!transaction->active()) continue;
            if (transaction->impl()->failed)
                transaction->rollback();
            else
                transaction->commit();
        } catch (const ConnectionError &) {
            // Lost: the server has rolled it back, and the connection is dropped without a word.
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // A rollback that found the connection lost has dropped it already.
    if (d->attachment) {
        d->releaseStatements();
        fb::Status status;
        try {
            d->attachment->detach(&status); // releases the interface on success
            d->attachment = nullptr;
        } catch (const FbException &) {
            // A connection that is already lost cannot be detached cleanly; drop it.
            d->dropLostConnection();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

ConnectionError namedConnectionError(const Database &database, const ConnectionError &error)
{
    const QString server = serverOfDatabaseName(database.databaseName());
    if (!error.server().isEmpty() || server.isEmpty()) return error;
    return ConnectionError::notMade(server, database.impl()->lost, error.serverText(), error.code());
}

QStringList Database::tableNames()
{
    connect();
    Transaction reader(this);
    QStringList names;
    const Statement::Result result =
        Statement::run(reader, QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                              "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"));
    for (const auto &row : result.rows) {
        const QString name = row.value(0).toString().trimmed();
        if (!isCommitMarkTable(name)) names << name;
    }
    reader.commit();
    names.sort();
    return names;
}

} // namespace db
