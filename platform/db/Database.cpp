#include "Database.h"

#include "DataSet.h"
#include "Exception.h"
#include "FbInternal.h"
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

void raise(const FbException &error, const QString &statement)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, error.getStatus());
    const QString message = QString::fromLocal8Bit(buffer).trimmed();
    const intptr_t *vector = error.getStatus()->getErrors();
    int code = 0;
    for (const intptr_t *v = vector; *v != isc_arg_end; v += 2) {
        if (*v == isc_arg_gds) {
            code = int(v[1]);
            break;
        }
    }
    for (const intptr_t *v = vector; *v != isc_arg_end; v += 2) {
        if (*v != isc_arg_gds)
            continue;
        switch (v[1]) {
        case isc_deadlock:
        case isc_lock_conflict:
        case isc_update_conflict:
            throw LockConflictError(message, code, statement);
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
            throw ConnectionError(message, code, statement);
        default:
            break;
        }
    }
    throw DatabaseError(message, code, statement);
}

QByteArray toLatin1Checked(const QString &text, const QString &what)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            throw EncodingError(QStringLiteral("%1 holds the character \"%2\", which the database's character set "
                                               "ISO 8859-1 cannot store.")
                                    .arg(what, QString(c)));
    }
    return text.toLatin1();
}

} // namespace db::fb

namespace db {

IStatement *Database::Impl::prepare(ITransaction *transaction, const QString &text, const QString &original,
                                    int dialect)
{
    auto found = statements.find({dialect, text});
    if (found != statements.end())
        return found->second;
    const QByteArray bytes = fb::toLatin1Checked(text, QStringLiteral("The statement"));
    fb::Status status;
    try {
        IStatement *statement =
            attachment->prepare(&status, transaction, 0, bytes.constData(), unsigned(dialect),
                                IStatement::PREPARE_PREFETCH_METADATA);
        statements.emplace(std::make_pair(dialect, text), statement);
        return statement;
    } catch (const FbException &error) {
        fb::raise(error, original);
    }
}

void Database::Impl::releaseStatements()
{
    for (auto &[key, statement] : statements) {
        fb::Status status;
        try {
            statement->free(&status); // releases the interface on success
        } catch (const FbException &) {
            statement->release();
        }
    }
    statements.clear();
}

Database::Database(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}

Database::~Database()
{
    try {
        disconnect();
    } catch (...) {
        // A destructor reports nothing; the server rolls back what a lost connection left.
    }
    for (Transaction *transaction : d->transactions)
        transaction->impl()->database = nullptr;
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->setDatabase(nullptr);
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
    const QByteArray name = fb::toLatin1Checked(d->name, QStringLiteral("The database name"));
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
        d->attachment = provider->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                                 dpb->getBuffer(&status));
        dpb->dispose();
        provider->release();
    } catch (const FbException &error) {
        if (dpb)
            dpb->dispose();
        provider->release();
        fb::raise(error);
    }
}

void Database::disconnect()
{
    if (!connected())
        return;
    for (DataSet *dataSet : std::as_const(d->dataSets))
        dataSet->close();
    std::exception_ptr failure;
    for (Transaction *transaction : std::as_const(d->transactions)) {
        try {
            if (transaction->active())
                transaction->commit();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    d->releaseStatements();
    fb::Status status;
    try {
        d->attachment->detach(&status); // releases the interface on success
    } catch (const FbException &) {
        // A connection that is already lost cannot be detached cleanly; drop it.
        d->attachment->release();
    }
    d->attachment = nullptr;
    for (Transaction *transaction : std::as_const(d->transactions)) {
        if (auto *t = transaction->impl()->transaction) {
            t->release();
            transaction->impl()->transaction = nullptr;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QStringList Database::tableNames()
{
    connect();
    Transaction reader(this);
    QStringList names;
    const Statement::Result result =
        Statement::run(reader, QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                              "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"));
    for (const auto &row : result.rows)
        names << row.value(0).toString().trimmed();
    reader.commit();
    names.sort();
    return names;
}

} // namespace db
