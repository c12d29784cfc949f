#pragma once
// The byte copy of the template database that makes a new competition database.

#include "Exception.h"
#include "tallyxdata_export.h"

class TALLYXDATA_EXPORT ETemplateCopyError : public Exception
{
public:
    using Exception::Exception;
};

// Copies `source` to `target` through a temporary file beside the target: the copy gets mode 0660 and a group
// the database server belongs to where one can be had (the folder's, else the server's own when the user may
// give it; ServerAccess tells beforehand when neither), and only a complete copy replaces what is at `target`.
// A failure removes the temporary file and raises ETemplateCopyError naming both paths and the system's reason.
TALLYXDATA_EXPORT void CopyTemplateDatabase(const QString &source, const QString &target);
