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
