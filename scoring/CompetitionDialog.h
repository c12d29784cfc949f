#pragma once
// Runs a dialog of Tallyx between two endings of the competition transaction: the first commits what was done
// before, so that the second ends only the dialog's own work. The dialog, created into its global on first
// use, is released in every case so that the next opening starts afresh; the first error is passed on.

#include "uTallyxData.h"

#include <QDialog>
#include <exception>
#include <functional>

template <class Dialog>
void ShowInCompetitionTransaction(Dialog *&dialog, const std::function<void(Dialog &)> &prepare,
                                  const std::function<bool(int result)> &commits)
{
    if (!dialog) dialog = new Dialog;
    int result = QDialog::Rejected;
    std::exception_ptr failure;
    try {
        dmTallyx->EndCompetitionTransaction(true);
        prepare(*dialog);
        result = dialog->exec();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        dmTallyx->EndCompetitionTransaction(commits(result));
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    delete dialog;
    dialog = nullptr;
    if (failure) std::rethrow_exception(failure);
}
