/*
 * Lets tests stand in for a lost database connection: it reads the server's number for a
 * connection, deletes that attachment from MON$ATTACHMENTS over a separate admin connection, and
 * through CommitAnswerLost hooks db::Transaction's after-server-commit callback so one
 * transaction's commit is cut just after the server made it.
 */
#include "ConnectionCut.h"

#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "Transaction.h"

#include <stdexcept>

qint64 attachmentId(db::Database &database)
{
    db::Transaction reader(&database);
    db::Query query;
    query.setDatabase(&database);
    query.setTransaction(&reader);
    query.setSql({QStringLiteral("select current_connection from RDB$DATABASE")});
    query.open();
    const qint64 id = query.field(0).value().toLongLong();
    reader.commit();
    return id;
}

void cutConnection(db::Database &database)
{
    cutConnection(database.databaseName(), attachmentId(database));
}

void cutConnection(const QString &databaseName, qint64 attachment)
{
    db::Database admin;
    admin.setDatabaseName(databaseName);
    admin.setUserName(TallyxSettings::databaseUser());
    admin.setPassword(TallyxSettings::databasePassword());
    db::Transaction transaction(&admin);
    db::SqlStatement cut;
    cut.setDatabase(&admin);
    cut.setTransaction(&transaction);
    // The attachment number goes into the statement as a plain integer.
    cut.setSql({QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(attachment)});
    cut.execQuery();
    transaction.commit();
    admin.disconnect();
}

CommitAnswerLost::CommitAnswerLost(db::Transaction &transaction, std::function<void()> meanwhile)
    : m_transaction(&transaction)
{
    db::Transaction::setAfterServerCommit([this, meanwhile](db::Transaction &committed) {
        // Other transactions pass through untouched, and only the first commit of this one is cut.
        if (&committed != m_transaction || m_happened) return;
        m_happened = true;
        db::Database &database = *committed.database();
        cutConnection(database);
        if (meanwhile) meanwhile();
        // The next request meets the cut: the connection is dropped and its error raised.
        database.tableNames();
        // Reached only if the request after the cut succeeded, so the commit cannot end quietly.
        throw std::logic_error("the cut connection went unnoticed");
    });
}

CommitAnswerLost::~CommitAnswerLost()
{
    // The hook is a single one on db::Transaction; clearing it lets later commits run normally.
    db::Transaction::setAfterServerCommit({});
}
