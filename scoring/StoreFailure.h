#pragma once
// The words a window uses when OK could not store what the user did, so that the message names what was not
// stored and why, and the window can stay open for another try.

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace db {
class DataSet;
}

// Why the database did not store something, for the error being handled (call it only inside a catch
// block): a lock held by another user or a lost connection said plainly, then the database's own message.
QString StoreFailureReason();

// "<what was not stored>: <why>", a blank line, and what the user can do: press OK again once the cause is
// mended, or `otherwise`. Call it only inside a catch block.
QString StoreFailureMessage(const QString &notStored, const QString &otherwise);

// After a failed OK: what was done is shown again first (`showAgain`, on a new connection after a lost one;
// should the server still be out of reach, the next OK tries again), then the message.
void ShowStoreFailure(const QString &message, const std::function<void()> &showAgain);

// A row in edit as the user typed it, kept over a lost connection (which closes its dataset and the edit with
// it) to be put back in edit once the dataset is open again.
class TypedRow
{
public:
    // The dataset's row in edit or insert; none in browse.
    static std::optional<TypedRow> of(db::DataSet &dataSet);
    // Begins the row again (a new row, or the row with the same value of `keyField`, if it is still there)
    // with the values it had.
    void restore(db::DataSet &dataSet, const QString &keyField) const;

private:
    bool m_inserting = false;
    QVariantList m_values;
};
