#pragma once
// The value picker of the result-list values dialog: the possible values of one criterion, to be checked.

#include <QDialog>

class QLabel;
class QListWidget;
class QObject;

namespace ui {
class ModalButton;
}

class TfrmClassValues : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmClassValues(QWidget *parent = nullptr);

    QLabel *Label1;
    QListWidget *clbValues;
    ui::ModalButton *dxBtnOK;
    ui::ModalButton *dbBtnCancel;

    // The checked items in list order.
    QStringList CheckedValues() const;
};

// The picker while ChooseClassValues runs; null otherwise.
extern TfrmClassValues *frmClassValues;

// Offers the values of the criterion of the Lookup button `Sender` (by its object name): the two sexes, or
// the descriptions of the competition's bow types, age classes or shooting classes. After OK `Values` holds
// the checked ones in the field's form. Returns the modal result.
int ChooseClassValues(QString &Values, const QObject *Sender);
