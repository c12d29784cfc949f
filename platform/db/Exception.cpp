/*
 * Builds the texts of errors: the class name an error dialog shows, and the message of a
 * connection error. named joins what happened and the next action into one line, adds a carriage
 * return and the server's own text, and keeps each part for the getters; lost and notMade only
 * choose the line's words and pass them to named.
 */
#include "Exception.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

QString Exception::className() const
{
    const char *mangled = typeid(*this).name();
    int status = 0;
    // Where demangling fails, status is nonzero and the mangled name is shown as it stands; the
    // buffer is malloc'd, hence std::free.
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    // "db::LockConflictError" gives "LockConflictError"; a name without "::" stays whole.
    const int scope = result.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? result : result.mid(scope + 2);
}

namespace db {

ConnectionError ConnectionError::named(const QString &server, const QString &happened, const QString &next,
                                       const QString &serverText, int code, const QString &statement)
{
    // An empty next gives happened alone, with no trailing space.
    const QString line = next.isEmpty() ? happened : happened + QLatin1Char(' ') + next;
    ConnectionError error(line + QLatin1Char('\r') + serverText, code, statement);
    error.m_serverText = serverText;
    error.m_server = server;
    error.m_happened = happened;
    error.m_next = next;
    return error;
}

ConnectionError ConnectionError::lost(const QString &server, const QString &serverText, int code,
                                      const QString &statement)
{
    // An empty server leaves the sentence without a quoted name.
    const QString named = server.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(server);
    return ConnectionError::named(
        server, QStringLiteral("The connection to the database server%1 was lost.").arg(named),
        QStringLiteral("The next action connects again."), serverText, code, statement);
}

ConnectionError ConnectionError::notMade(const QString &server, bool wasLost, const QString &serverText,
                                         int code)
{
    if (wasLost)
        return named(
            server, QStringLiteral("The connection to the database server \"%1\" is still lost.").arg(server),
            QStringLiteral("The next action tries again."), serverText, code, {});
    return named(server, QStringLiteral("The database server \"%1\" cannot be reached.").arg(server), {},
                 serverText, code, {});
}

} // namespace db
