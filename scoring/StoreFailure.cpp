#include "StoreFailure.h"

#include "ErrorHandling.h"
#include "Exception.h"

QString StoreFailureReason()
{
    const QString message = ui::currentErrorText();
    try {
        throw;
    } catch (const db::LockConflictError &) {
        return QStringLiteral("another user or program is changing the same data at the moment.\nThe "
                              "database's message: %1")
            .arg(message);
    } catch (const db::ConnectionError &) {
        return QStringLiteral("the connection to the database server was lost.\nThe database's message: %1")
            .arg(message);
    } catch (...) {
        return message;
    }
}

QString StoreFailureMessage(const QString &notStored, const QString &otherwise)
{
    return QStringLiteral(
               "%1: %2\n\nThe window keeps what you did. Press OK again to store it once the cause "
               "is mended, or %3.")
        .arg(notStored, StoreFailureReason(), otherwise);
}
