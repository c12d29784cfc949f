#include "BareClient.h"

#include "TallyxSettings.h"

#include <firebird/Interface.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Firebird;

namespace bare {
namespace {

IMaster *master() { return fb_get_master_interface(); }

[[noreturn]] void fail(const FbException &error)
{
    char buffer[1024];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, error.getStatus());
    throw std::runtime_error(buffer);
}

} // namespace

struct Connection::Impl
{
    ThrowStatusWrapper status{master()->getStatus()};
    IAttachment *attachment = nullptr;
};

Connection::Connection(const QString &name) : d(new Impl)
{
    try {
        IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&d->status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&d->status, isc_dpb_user_name, TallyxSettings::databaseUser().toUtf8().constData());
        dpb->insertString(&d->status, isc_dpb_password, TallyxSettings::databasePassword().toUtf8().constData());
        dpb->insertString(&d->status, isc_dpb_lc_ctype, "ISO8859_1");
        IProvider *provider = master()->getDispatcher();
        d->attachment = provider->attachDatabase(&d->status, name.toUtf8().constData(),
                                                 dpb->getBufferLength(&d->status), dpb->getBuffer(&d->status));
        provider->release();
        dpb->dispose();
    } catch (const FbException &error) {
        fail(error);
    }
}

Connection::~Connection()
{
    try {
        if (d->attachment)
            d->attachment->detach(&d->status);
    } catch (const FbException &) {
    }
    d->status.dispose();
    delete d;
}

long long Connection::fetchAll(const QStringList &selects)
{
    long long rows = 0;
    try {
        ITransaction *transaction = d->attachment->startTransaction(&d->status, 0, nullptr);
        for (const QString &sql : selects) {
            IResultSet *cursor = d->attachment->openCursor(&d->status, transaction, 0, sql.toLatin1().constData(), 3,
                                                           nullptr, nullptr, nullptr, nullptr, 0);
            IMessageMetadata *meta = cursor->getMetadata(&d->status);
            std::vector<unsigned char> buffer(meta->getMessageLength(&d->status));
            while (cursor->fetchNext(&d->status, buffer.data()) == IStatus::RESULT_OK)
                ++rows;
            meta->release();
            cursor->close(&d->status);
        }
        transaction->commit(&d->status);
    } catch (const FbException &error) {
        fail(error);
    }
    return rows;
}

void Connection::execute(const QString &sql)
{
    try {
        ITransaction *transaction = d->attachment->startTransaction(&d->status, 0, nullptr);
        d->attachment->execute(&d->status, transaction, 0, sql.toLatin1().constData(), 3, nullptr, nullptr, nullptr,
                               nullptr);
        transaction->commit(&d->status);
    } catch (const FbException &error) {
        fail(error);
    }
}

long long Connection::value(const QString &select)
{
    long long result = 0;
    try {
        ITransaction *transaction = d->attachment->startTransaction(&d->status, 0, nullptr);
        IResultSet *cursor = d->attachment->openCursor(&d->status, transaction, 0, select.toLatin1().constData(), 3,
                                                       nullptr, nullptr, nullptr, nullptr, 0);
        IMessageMetadata *meta = cursor->getMetadata(&d->status);
        std::vector<unsigned char> buffer(meta->getMessageLength(&d->status));
        if (cursor->fetchNext(&d->status, buffer.data()) == IStatus::RESULT_OK) {
            const unsigned offset = meta->getOffset(&d->status, 0);
            if (meta->getType(&d->status, 0) == SQL_INT64)
                std::memcpy(&result, buffer.data() + offset, sizeof result);
            else {
                int small = 0;
                std::memcpy(&small, buffer.data() + offset, sizeof small);
                result = small;
            }
        }
        meta->release();
        cursor->close(&d->status);
        transaction->commit(&d->status);
    } catch (const FbException &error) {
        fail(error);
    }
    return result;
}

} // namespace bare
