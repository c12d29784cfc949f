#pragma once
// File dialogs of Tallyx's windows: Qt's own dialog (the same on every desktop), run through one replaceable
// runner so tests can pick a file without a dialog on screen.

#include <QFileDialog>

#include <functional>

// Runs the dialog; true when the user confirmed a file (then dialog.selectedFiles() holds it).
using FileDialogRunner = std::function<bool(QFileDialog &dialog)>;

// A dialog with the settings every file dialog of Tallyx shares; `filter` in Qt's form ("Name (*.ext)").
void SetUpFileDialog(QFileDialog &dialog, QFileDialog::AcceptMode mode, const QString &filter,
                     const QString &defaultSuffix);

// Runs `dialog` through the installed runner (by default: modally on screen). The chosen file, or an empty
// text when the user cancelled.
QString RunFileDialog(QFileDialog &dialog);

// Installs the runner every file dialog goes through and returns the one it replaces; an empty runner brings
// back the dialog on screen.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// Where competition files go: the folder the installation makes for the database server (/var/lib/tallyx)
// when it exists, otherwise the home folder.
QString CompetitionFolder();
