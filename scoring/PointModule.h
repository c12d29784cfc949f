#pragma once
// Finding and binding a competition type's point-entry module, types/<ContestType>.trn in the program folder.

#include "PointEntry.h"

#include <QString>

// The folder `types` beside the running program.
QString ProgramTypesFolder();

// The module file of `contestType` in `typesFolder`: "<type>.trn", or an entry whose name differs from it
// only in letter case when there is no exact one. A type that is not a plain file name (it holds a "/") never
// names a module. Empty when no such file exists.
QString FindPointModule(const QString &typesFolder, const QString &contestType);

// A module library, loaded once and never unloaded (archers in the host's list carry its code).
struct PointModuleBinding
{
    void *handle = nullptr;
    TOpenFormPoints entry = nullptr;
    QString error; // the loader's reason when either step failed
};

// Loads the library at `path` and looks up OpenFormPoints.
PointModuleBinding BindPointModule(const QString &path);

// The message Points shows when the competition type has no module installed.
QString MissingModuleMessage(const QString &contestType, const QString &typesFolder);
