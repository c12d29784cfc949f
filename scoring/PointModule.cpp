/*
 * Locates a competition type's module file in the types folder beside the program and binds its
 * point-entry function with dlopen and dlsym. FindPointModule tries the exact name "<type>.trn"
 * first and falls back to a case-insensitive scan of the folder. BindPointModule takes the path
 * found and returns either the entry or the loader's reason. MissingModuleMessage builds the text
 * shown when no file was found.
 */
#include "PointModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

const QString ModuleSuffix = QStringLiteral(".trn");

bool isModuleFile(const QString &path)
{
    const QFileInfo info(path);
    // Any existing entry that is not a directory counts as a module file.
    return info.exists() && !info.isDir();
}

} // namespace

QString ProgramTypesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/types");
}

QString FindPointModule(const QString &typesFolder, const QString &contestType)
{
    // The type comes from the competition database: it must not reach beyond the types folder.
    if (contestType.contains(QLatin1Char('/')) || contestType.contains(QChar(0))) return {};
    const QString fileName = contestType + ModuleSuffix;
    const QString exact = typesFolder + QLatin1Char('/') + fileName;
    if (isModuleFile(exact)) return exact;
    const QDir folder(typesFolder);
    // Hidden and system entries are listed too, sorted by name. When several entries match without
    // regard to case, the first in that order is taken, e.g. "Field.trn" before "field.trn".
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return {};
}

PointModuleBinding BindPointModule(const QString &path)
{
    PointModuleBinding binding;
    // RTLD_NOW: a module that misses a symbol fails here with the loader's reason, not later in a call.
    binding.handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!binding.handle) {
        binding.error = QString::fromLocal8Bit(::dlerror());
        return binding;
    }
    ::dlerror();
    void *symbol = ::dlsym(binding.handle, TALLYX_POINT_ENTRY_SYMBOL);
    if (!symbol) {
        const char *reason = ::dlerror();
        // A null symbol with no dlerror text means the symbol exists but its value is null, so a
        // message of its own is built.
        binding.error =
            reason ? QString::fromLocal8Bit(reason)
                   : QStringLiteral("%1 has no %2").arg(path, QLatin1String(TALLYX_POINT_ENTRY_SYMBOL));
        return binding;
    }
    binding.entry = reinterpret_cast<TOpenFormPoints>(symbol);
    return binding;
}

QString MissingModuleMessage(const QString &contestType, const QString &typesFolder)
{
    return QStringLiteral("You have tried to open a competition type: \"%1\" you do not have installed.\r"
                          "Please install the file: \"%2\" in \"%3\"")
        .arg(contestType, contestType + ModuleSuffix, typesFolder + QLatin1Char('/'));
}
