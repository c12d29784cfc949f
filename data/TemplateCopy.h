#pragma once
// The byte copy of the template database that makes a new competition database.

#include "Exception.h"
#include "tallyxdata_export.h"

#include <QByteArray>

class TALLYXDATA_EXPORT ETemplateCopyError : public Exception
{
public:
    using Exception::Exception;
};

// A copy of `source` made under a temporary name beside `target`, so that it can be filled before it replaces
// what is at `target`: the copy gets mode 0660 and a group the database server belongs to where one can be
// had (the folder's, else the server's own when the user may give it; ServerAccess tells beforehand when
// neither). Only commit() puts it at `target`; a copy not committed is removed when destroyed. Failures raise
// ETemplateCopyError naming both paths and the system's reason.
class TALLYXDATA_EXPORT TemplateCopy
{
public:
    // A folder at `target` is refused before anything is copied.
    TemplateCopy(const QString &source, const QString &target);
    ~TemplateCopy();
    TemplateCopy(const TemplateCopy &) = delete;
    TemplateCopy &operator=(const TemplateCopy &) = delete;

    // Where the copy is until it is committed.
    QString path() const;
    // Renames the copy over `target`, replacing what is there.
    void commit();

private:
    [[noreturn]] void fail(int error) const;

    QString m_source;
    QString m_target;
    QByteArray m_temporary; // empty once committed
};

// A TemplateCopy committed at once.
TALLYXDATA_EXPORT void CopyTemplateDatabase(const QString &source, const QString &target);
