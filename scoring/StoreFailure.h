#pragma once
// The words a window uses when OK could not store what the user did, so that the message names what was not
// stored and why, and the window can stay open for another try.

#include <QString>

namespace db {
class DataSet;
class Transaction;
}

// Why the database did not store something, for the error being handled (call it only inside a catch
// block): a lock held by another user or program (on `held`, "the same data" unless named) or a lost
// connection said plainly, then the database's own message.
QString StoreFailureReason(const QString &held = {});

// The action that stores again, as the failure messages name it.
extern const QString PressOkAgain;

// Whether the error being handled left a commit undecided: the connection went after the commit was sent and
// before its answer came, so what it was to store may be stored already (db::DatabaseError). Call it only
// inside a catch block.
bool StoreUndecided();

// Whether the error being handled is a lost connection that `transaction` met with nothing left to store:
// once its commit was answered (as its datasets were read again), or with nothing done. The work is stored;
// the next action tells of the loss. Call it only inside a catch block.
bool StoredBeforeTheLoss(const db::Transaction &transaction);

// "<what was not stored>: <why>", a blank line, and what the user can do: `again` (the action that tries
// once more) once the cause is mended, or `otherwise`. Where the commit is undecided (StoreUndecided()),
// "<what> may not have been stored" instead of "was"/"were not stored", that this is not known, that `again`
// finds out what reached the database and stores only what is missing, and that what reached it stays
// whatever `otherwise` does. Call it only inside a catch block.
QString StoreFailureMessage(const QString &notStored, const QString &otherwise, const QString &held = {},
                            const QString &again = PressOkAgain);

// Posts the row `dataSet` has in edit or insert, if any. When the database refuses it, `message` gets the
// StoreFailureMessage for `what` "<value of nameField>" (as "The archer \"Bo\"") and the error goes on; the
// row was not stored even where the work posted before it may have been.
void PostPendingRow(db::DataSet &dataSet, const QString &nameField, const QString &what,
                    const QString &otherwise, QString &message, const QString &again = PressOkAgain);
