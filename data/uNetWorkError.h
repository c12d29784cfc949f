#pragma once
// The dialog shown when this computer's database server cannot be reached under either name.

#include "tallyxdata_export.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TALLYXDATA_EXPORT TfrmNetError : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNetError(QWidget *parent = nullptr);

    QGroupBox *gbError;
    QLabel *lblServerName;
    QLabel *lblServername2;
    QLabel *lblFileName;
    QGroupBox *gbErrorMessage;
    QPlainTextEdit *mmoErrorText;
    QPushButton *dxButton1;
};

// Created on demand, released after each showing.
TALLYXDATA_EXPORT extern TfrmNetError *frmNetError;

// Names the server and the file, lists the error, and waits until the user closes the dialog.
TALLYXDATA_EXPORT void ShowNetworkError(const QString &ServerName, const QString &DatabaseFile,
                                        const QString &ErrorClassName, const QString &ErrorMessage);
