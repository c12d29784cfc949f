#pragma once
// Ends a connection the way the server's administrator does, to stand for a lost connection.

#include "Database.h"

#include <functional>

namespace db {
class Transaction;
}

// The server's number of the database's connection (MON$ATTACHMENT_ID).
qint64 attachmentId(db::Database &database);
// Deletes the connection from MON$ATTACHMENTS through a connection of its own to the same database.
void cutConnection(db::Database &database);
// The same for a connection numbered before, e.g. when the cut must come in the middle of its work.
void cutConnection(const QString &databaseName, qint64 attachment);

// While it lives, the next commit (or retaining commit) of `transaction` is made on the server, and then its
// connection is cut before the commit counts as done: a commit whose answer was lost. `meanwhile` runs right
// after the cut (another user's work before anything connects again); then the commit raises the lost
// connection's error.
class CommitAnswerLost
{
public:
    explicit CommitAnswerLost(db::Transaction &transaction, std::function<void()> meanwhile = {});
    ~CommitAnswerLost();
    CommitAnswerLost(const CommitAnswerLost &) = delete;
    CommitAnswerLost &operator=(const CommitAnswerLost &) = delete;
    bool happened() const { return m_happened; }

private:
    db::Transaction *m_transaction;
    bool m_happened = false;
};
