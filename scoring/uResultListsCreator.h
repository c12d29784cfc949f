#pragma once
// The values dialog of a new result list: its name and the criteria of its filter. Made on first use and kept
// for the rest of the run, so its fields carry over from one new list to the next.

#include "ListFilter.h"

#include <QDialog>

class QLineEdit;

namespace ui {
class ModalButton;
}

class TfrmResultListValues : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmResultListValues(QWidget *parent = nullptr);

    QLineEdit *edSex;
    QLineEdit *edBowType;
    QLineEdit *edAgeClass;
    QLineEdit *edShootingClass;
    QLineEdit *edUserDef1;
    QLineEdit *edUserDef2;
    QLineEdit *edListName;
    ui::ModalButton *dxbtnLookupSex;
    ui::ModalButton *dxbtnLookupBowType;
    ui::ModalButton *dxbtnLookupAgeClass;
    ui::ModalButton *dxbtnLookupShootingClass;
    ui::ModalButton *dxBtnOK;
    ui::ModalButton *dxBtnCancel;

    QString BuildListFilter();
    QString SexKey(const QString &value);
    QString BowTypeKey(const QString &value);
    QString AgeClassKey(const QString &value);
    QString ShootingClassKey(const QString &value);
    void dxbtnLookupSexClick(ui::ModalButton *Sender);
};

extern TfrmResultListValues *frmResultListValues;

// Shows the values dialog; gives the list's name and filter and returns the modal result.
int EditResultListValues(QString &ListName, QString &ListFilter);
