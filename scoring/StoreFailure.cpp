#include "StoreFailure.h"

#include "DataSet.h"
#include "ErrorHandling.h"
#include "Exception.h"
#include "MessageBoxes.h"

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

void ShowStoreFailure(const QString &message, const std::function<void()> &showAgain)
{
    if (showAgain) {
        try {
            showAgain();
        } catch (...) {
            // The message below says what failed; the next OK tries again.
        }
    }
    ui::showError(message);
}

std::optional<TypedRow> TypedRow::of(db::DataSet &dataSet)
{
    if (dataSet.state() != db::DataSetState::Edit && dataSet.state() != db::DataSetState::Insert) return {};
    TypedRow row;
    row.m_inserting = dataSet.state() == db::DataSetState::Insert;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        row.m_values.append(dataSet.field(i).value());
    return row;
}

void TypedRow::restore(db::DataSet &dataSet, const QString &keyField) const
{
    if (m_inserting) {
        dataSet.append();
    } else {
        if (!dataSet.locate(keyField, m_values.value(dataSet.fieldIndex(keyField)))) return;
        dataSet.edit();
    }
    for (int i = 0; i < dataSet.fieldCount() && i < m_values.size(); ++i)
        dataSet.field(i).setValue(m_values[i]);
}
