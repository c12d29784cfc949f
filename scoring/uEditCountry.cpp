/*
 * Builds the country-name dialog with fixed positions and runs it through EditCountryName. That
 * function makes the dialog if none exists, limits the edit to the country query's NAME column,
 * shows it modally and always deletes it afterwards.
 */
#include "uEditCountry.h"

#include "ModalButton.h"
#include "WindowStyle.h"
#include "uTallyxData.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

TfrmAddEditCountry *frmAddEditCountry = nullptr;

TfrmAddEditCountry::TfrmAddEditCountry(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddEditCountry"));
    setWindowTitle(QStringLiteral("Enter Country name "));
    ui::applyWindowStyle(this);
    resize(417, 168);

    lblEnterCountryName = new QLabel(QStringLiteral("Enter Country name:"), this);
    lblEnterCountryName->setObjectName(QStringLiteral("lblEnterCountryName"));
    lblEnterCountryName->setGeometry(24, 32, 200, 16);
    edCountryName = new QLineEdit(this);
    edCountryName->setObjectName(QStringLiteral("edCountryName"));
    edCountryName->setGeometry(24, 52, 241, 22);
    dxbtnOK = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, this);
    dxbtnOK->setObjectName(QStringLiteral("dxbtnOK"));
    dxbtnOK->setGeometry(232, 120, 75, 25);
    dxbtnOK->setDefault(true);
    dxBtnCancel = new ui::ModalButton(QStringLiteral("Cancel"), QDialog::Rejected, this);
    dxBtnCancel->setObjectName(QStringLiteral("dxBtnCancel"));
    dxBtnCancel->setGeometry(320, 120, 75, 25);
    dxBtnCancel->setAutoDefault(false);
    edCountryName->setFocus();
}

bool EditCountryName(QString &name)
{
    if (!frmAddEditCountry) frmAddEditCountry = new TfrmAddEditCountry;
    // The guard frees the dialog and clears the global on every exit, including when exec or a
    // look-up throws.
    const auto release = qScopeGuard([] {
        delete frmAddEditCountry;
        frmAddEditCountry = nullptr;
    });
    QLineEdit *edit = frmAddEditCountry->edCountryName;
    const db::Query &countries = dmTallyx->IBQryCountry;
    // The column is -1 when the query is closed or lacks NAME; that case, and a size of 0, leave
    // QLineEdit's own maximum. Example: a NAME column of size 40 caps input at 40 characters.
    const int column = countries.active() ? countries.fieldIndex(QStringLiteral("NAME")) : -1;
    if (column >= 0 && countries.columns()[size_t(column)].size > 0)
        edit->setMaxLength(countries.columns()[size_t(column)].size);
    edit->setText(name);
    edit->setFocus();
    frmAddEditCountry->exec();
    // Read before the guard runs, so the text is taken after OK and Cancel alike.
    name = edit->text();
    return frmAddEditCountry->result() == QDialog::Accepted;
}
