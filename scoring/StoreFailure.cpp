#include "StoreFailure.h"

#include "DataSet.h"
#include "ErrorHandling.h"
#include "Exception.h"
#include "Transaction.h"

#include <QRegularExpression>

namespace {

// A lock conflict that reached us as text only (the data module's own errors carry the database's message).
bool isLockConflict(const QString &message)
{
    return message.contains(QLatin1String("deadlock")) || message.contains(QLatin1String("lock time-out"));
}

// "<what> was/were not stored..." as "<what> may not have been stored...".
QString mayNotHaveBeenStored(QString notStored)
{
    static const QRegularExpression verb(QStringLiteral("\\b(was|were) not stored\\b"));
    const QRegularExpressionMatch found = verb.match(notStored);
    if (found.hasMatch())
        notStored.replace(found.capturedStart(), found.capturedLength(),
                          QStringLiteral("may not have been stored"));
    return notStored;
}

// The message; where a commit's answer was lost (`undecided`), `note` says what may be stored already.
QString failureMessage(const QString &notStored, const QString &otherwise, const QString &held,
                       const QString &again, bool undecided, const QString &note)
{
    if (!undecided)
        return QStringLiteral("%1: %2\n\nThe window keeps what you did. %3 to store it once the cause is "
                              "mended, or %4.")
            .arg(notStored, StoreFailureReason(held), again, otherwise);
    return QStringLiteral(
               "%1: %2\n\n%3 The window keeps what you did. %4 once the cause is mended: that finds "
               "out what reached the database and stores only what is missing, nothing twice. Or "
               "%5; what reached the database stays.")
        .arg(notStored, StoreFailureReason(held), note, again, otherwise);
}

} // namespace

bool StoreUndecided()
{
    try {
        throw;
    } catch (const db::DatabaseError &error) {
        return error.commitUndecided();
    } catch (...) {
        return false;
    }
}

bool StoredBeforeTheLoss(const db::Transaction &transaction)
{
    try {
        throw;
    } catch (const db::ConnectionError &error) {
        // A commit that failed, or was not answered, keeps its changes for the next try.
        return !error.commitUndecided() && !transaction.active() && !transaction.hasLostChanges();
    } catch (...) {
        return false;
    }
}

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
        // What happened to the connection, naming the server, said once; what the user can do follows.
        const QString line = error.happened().isEmpty()
                                 ? QStringLiteral("The connection to the database server was lost.")
                                 : error.happened();
        return QStringLiteral("%1%2\nThe database's message: %3")
            .arg(line.left(1).toLower(), line.mid(1), error.serverText());
    } catch (...) {
        return isLockConflict(message) ? locked : message;
    }
}

void PostPendingRow(db::DataSet &dataSet, const QString &nameField, const QString &what,
                    const QString &otherwise, QString &message, const QString &again)
{
    if (!dataSet.editing()) return;
    try {
        dataSet.checkBrowseMode();
    } catch (...) {
        // The name as typed, read without connecting again.
        const int row = dataSet.pendingRow() >= 0 ? dataSet.pendingRow() : dataSet.currentRow();
        const QString name = dataSet.viewValue(row, dataSet.fieldIndex(nameField)).toString();
        // The row itself never reached the database, whatever the work posted before it did.
        message = failureMessage(QStringLiteral("%1 \"%2\" was not stored").arg(what, name), otherwise, {},
                                 again, StoreUndecided(),
                                 QStringLiteral("Before it, the connection went after the database was asked "
                                                "to store the work done here, before any answer came: that "
                                                "work may be stored already."));
        throw;
    }
}

const QString PressOkAgain = QStringLiteral("Press OK again");

QString StoreFailureMessage(const QString &notStored, const QString &otherwise, const QString &held,
                            const QString &again)
{
    const bool undecided = StoreUndecided();
    return failureMessage(
        undecided ? mayNotHaveBeenStored(notStored) : notStored, otherwise, held, again, undecided,
        QStringLiteral("The connection went after the database was asked to store it, before "
                       "any answer came: it may be stored already."));
}
