#pragma once
// The name dialog of a country or club: Enter is OK, Escape is Cancel.

#include <QDialog>

class QLabel;
class QLineEdit;
namespace ui {
class ModalButton;
}

class TfrmAddEditCountry : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddEditCountry(QWidget *parent = nullptr);

    QLabel *lblEnterCountryName;
    QLineEdit *edCountryName;
    ui::ModalButton *dxbtnOK;
    ui::ModalButton *dxBtnCancel;
};

extern TfrmAddEditCountry *frmAddEditCountry;

// Shows `name` for editing and gives back the text as it stands when the dialog closes (also after Cancel),
// not trimmed; true when it was closed with OK. The edit holds no more than the country query's NAME column.
bool EditCountryName(QString &name);
