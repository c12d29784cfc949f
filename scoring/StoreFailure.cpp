#include "StoreFailure.h"

#include "DataSet.h"
#include "ErrorHandling.h"
#include "Exception.h"

namespace {

// A lock conflict that reached us as text only (the data module's own errors carry the database's message).
bool isLockConflict(const QString &message)
{
    return message.contains(QLatin1String("deadlock")) || message.contains(QLatin1String("lock time-out"));
}

} // namespace

QString StoreFailureReason(const QString &held)
{
    const QString message = ui::currentErrorText();
    const QString locked =
        QStringLiteral("another user or program is changing %1 at the moment.\nThe database's message: %2")
            .arg(held.isEmpty() ? QStringLiteral("the same data") : held, message);
    try {
        throw;
    } catch (const db::LockConflictError &) {
        return locked;
    } catch (const db::ConnectionError &error) {
        // A lost connection's message has a plain first line of its own (naming the server); said once.
        const QString line = error.message() == error.serverText()
                                 ? QStringLiteral("The connection to the database server was lost.")
                                 : error.message().section(QLatin1Char('\r'), 0, 0);
        return QStringLiteral("%1%2\nThe database's message: %3")
            .arg(line.left(1).toLower(), line.mid(1), error.serverText());
    } catch (...) {
        return isLockConflict(message) ? locked : message;
    }
}

void PostPendingRow(db::DataSet &dataSet, const QString &nameField, const QString &what,
                    const QString &otherwise, QString &message)
{
    if (dataSet.state() != db::DataSetState::Edit && dataSet.state() != db::DataSetState::Insert) return;
    const QString name = dataSet.fieldByName(nameField).asString();
    try {
        dataSet.checkBrowseMode();
    } catch (...) {
        message = StoreFailureMessage(QStringLiteral("%1 \"%2\" was not stored").arg(what, name), otherwise);
        throw;
    }
}

QString StoreFailureMessage(const QString &notStored, const QString &otherwise, const QString &held)
{
    return QStringLiteral(
               "%1: %2\n\nThe window keeps what you did. Press OK again to store it once the cause "
               "is mended, or %3.")
        .arg(notStored, StoreFailureReason(held), otherwise);
}
