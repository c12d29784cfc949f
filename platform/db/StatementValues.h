#pragma once
// Inside the dataset layer only: values between Qt and the Firebird client's message buffers.

#include "Statement.h"

#include <firebird/Interface.h>

namespace db::Statement {

// The input message of a statement, filled value by value; `what` names the value in errors.
class Parameters
{
public:
    Parameters(Firebird::IMessageMetadata *meta, Firebird::IAttachment *attachment,
               Firebird::ITransaction *transaction);
    void set(unsigned index, const QVariant &value, const QString &what);
    unsigned char *data() { return m_buffer.data(); }

private:
    static QByteArray checkedText(const QVariant &value, unsigned length, const QString &what);

    Firebird::IMessageMetadata *m_meta;
    Firebird::IAttachment *m_attachment;
    Firebird::ITransaction *m_transaction;
    std::vector<unsigned char> m_buffer;
};

std::vector<ColumnInfo> columnsOf(Firebird::IMessageMetadata *out);
// One fetched row; blobs are read in the transaction.
Row readRow(Firebird::IMessageMetadata *out, const unsigned char *buffer, Firebird::IAttachment *attachment,
            Firebird::ITransaction *transaction);

} // namespace db::Statement
