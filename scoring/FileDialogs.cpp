#include "FileDialogs.h"

#include "ServerAccess.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>

namespace {

FileDialogRunner &runner()
{
    static FileDialogRunner current;
    return current;
}

} // namespace

void SetUpFileDialog(QFileDialog &dialog, QFileDialog::AcceptMode mode, const QString &filter,
                     const QString &defaultSuffix)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setDirectory(CompetitionFolder());
}

QString RunFileDialog(QFileDialog &dialog)
{
    const FileDialogRunner &current = runner();
    const bool confirmed = current ? current(dialog) : dialog.exec() == QDialog::Accepted;
    // Enter in the file name accepts the dialog while its completion list is open, and the list, a window of
    // its own, outlives the hidden dialog (it is kept between uses): it would take the next click meant for
    // the window below.
    for (QCompleter *completer : dialog.findChildren<QCompleter *>())
        if (QWidget *popup = completer->popup(); popup && popup->isVisible()) popup->hide();
    return confirmed ? dialog.selectedFiles().value(0) : QString();
}

FileDialogRunner SetFileDialogRunner(FileDialogRunner replacement)
{
    FileDialogRunner previous = std::move(runner());
    runner() = std::move(replacement);
    return previous;
}

QString CompetitionFolder()
{
    // Also when this user cannot write there yet (added to the group firebird, not logged in again): the
    // home folder is no better, as the server cannot enter it, and choosing a file there says what to do.
    const QFileInfo shared(ServerAccess::competitionFolder());
    if (shared.isDir()) return shared.absoluteFilePath();
    return QDir::homePath();
}
