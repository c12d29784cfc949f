#include "Exception.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

QString Exception::className() const
{
    const char *mangled = typeid(*this).name();
    int status = 0;
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    const int scope = result.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? result : result.mid(scope + 2);
}

namespace db {

ConnectionError ConnectionError::lost(const QString &server, const QString &serverText, int code,
                                      const QString &statement)
{
    const QString named = server.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(server);
    const QString line =
        QStringLiteral("The connection to the database server%1 was lost. The next action connects again.")
            .arg(named);
    ConnectionError error(line + QLatin1Char('\r') + serverText, code, statement);
    error.m_serverText = serverText;
    return error;
}

} // namespace db
