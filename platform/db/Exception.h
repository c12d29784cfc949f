#pragma once
// Errors of the system: a message, and the class name that error dialogs show.

#include "tallyxdb_export.h"

#include <QString>
#include <exception>

class TALLYXDB_EXPORT Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    // The most derived class's own name, without namespace ("LockConflictError").
    QString className() const;

private:
    QString m_message;
    QByteArray m_utf8;
};

namespace db {

// An error the database server or client reported.
class TALLYXDB_EXPORT DatabaseError : public Exception
{
public:
    DatabaseError(QString message, int code = 0, QString statement = {})
        : Exception(std::move(message)), m_code(code), m_statement(std::move(statement))
    {
    }
    // The Firebird error code (isc_...), 0 when the error did not come from the server.
    int code() const { return m_code; }
    QString statement() const { return m_statement; }
    // The error left a commit undecided: the commit was sent and its answer lost (or a later start could not
    // yet read whether it landed), so what it stores may be stored already (Transaction.h).
    bool commitUndecided() const { return m_commitUndecided; }
    void setCommitUndecided() { m_commitUndecided = true; }

private:
    int m_code;
    QString m_statement;
    bool m_commitUndecided = false;
};

// Another transaction holds or changed the same rows; the message contains "deadlock".
class TALLYXDB_EXPORT LockConflictError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
    // The number of the other transaction, as the server names it (0 when it does not). The server reports
    // the same error whether that transaction committed its change or still held the row when the wait ran
    // out; whether it still runs tells the two apart.
    qint64 concurrentTransaction() const { return m_concurrent; }
    void setConcurrentTransaction(qint64 number) { m_concurrent = number; }

private:
    qint64 m_concurrent = 0;
};

// The server cannot be reached, or the connection was lost.
class TALLYXDB_EXPORT ConnectionError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
    // A connection that was open and is gone: the message is a plain line naming the server (the server part
    // of the database name, with its port) and saying that the next action connects again, then the server's
    // own text.
    static ConnectionError lost(const QString &server, const QString &serverText, int code = 0,
                                const QString &statement = {});
    // A connection that could not be made, in the same form: one that was lost before is still lost and the
    // next action tries again; otherwise the server cannot be reached.
    static ConnectionError notMade(const QString &server, bool wasLost, const QString &serverText,
                                   int code = 0);
    // The server's or the client's own text, without the line above.
    QString serverText() const { return m_serverText.isNull() ? message() : m_serverText; }
    // The server named by the line above; empty when the error has no such line (the client's text alone).
    QString server() const { return m_server; }
    // The line above in its two parts: what happened ("The connection to the database server "x" was lost.")
    // and what the next action does (empty where nothing follows).
    QString happened() const { return m_happened; }
    QString nextAction() const { return m_next; }

private:
    static ConnectionError named(const QString &server, const QString &happened, const QString &next,
                                 const QString &serverText, int code, const QString &statement);

    QString m_serverText;
    QString m_server;
    QString m_happened;
    QString m_next;
};

// Text that ISO 8859-1 cannot hold, refused before it reaches the database.
class TALLYXDB_EXPORT EncodingError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

} // namespace db
