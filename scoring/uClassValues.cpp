/*
 * Shows a modal checklist of the possible values of one criterion and hands back the checked ones.
 * ChooseClassValues builds the global picker, fills its list with the two sexes or with a data
 * module class query chosen by the sender's object name, and makes each item checkable and
 * unchecked. It then runs the dialog and, after OK, joins CheckedValues into Values. A scope guard
 * deletes the picker on every exit, so each call starts from an empty list.
 */
#include "uClassValues.h"

#include "ListFilter.h"
#include "ModalButton.h"
#include "Query.h"
#include "WindowStyle.h"
#include "uTallyxData.h"

#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>

TfrmClassValues *frmClassValues = nullptr;

namespace {

void addDescriptions(QListWidget *list, db::Query &classes)
{
    // Reading from first to eof leaves the query past its last row, so its current row moves.
    if (!classes.active()) classes.open();
    for (classes.first(); !classes.eof(); classes.next())
        list->addItem(classes.fieldByName(QStringLiteral("DESCRIPTION")).asString());
}

} // namespace

TfrmClassValues::TfrmClassValues(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClassValues"));
    setWindowTitle(QStringLiteral("Class Values"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui::applyWindowStyle(this);
    setFixedSize(289, 214);

    Label1 = new QLabel(QStringLiteral("Choose values to add"), this);
    Label1->setGeometry(8, 8, 273, 16);
    clbValues = new QListWidget(this);
    clbValues->setObjectName(QStringLiteral("clbValues"));
    clbValues->setGeometry(8, 28, 273, 140);
    // The highlighted row does not count; only the check boxes decide what CheckedValues returns.
    clbValues->setSelectionMode(QAbstractItemView::SingleSelection);

    dxBtnOK = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, this);
    dxBtnOK->setObjectName(QStringLiteral("dxBtnOK"));
    dxBtnOK->setGeometry(122, 179, 75, 25);
    dxBtnOK->setDefault(true);
    dbBtnCancel = new ui::ModalButton(QStringLiteral("Cancel"), QDialog::Rejected, this);
    dbBtnCancel->setObjectName(QStringLiteral("dbBtnCancel"));
    dbBtnCancel->setGeometry(206, 179, 75, 25);
    dbBtnCancel->setAutoDefault(false);
}

QStringList TfrmClassValues::CheckedValues() const
{
    QStringList values;
    for (int i = 0; i < clbValues->count(); ++i) {
        if (clbValues->item(i)->checkState() == Qt::Checked) values << clbValues->item(i)->text();
    }
    return values;
}

int ChooseClassValues(QString &Values, const QObject *Sender)
{
    if (!frmClassValues) frmClassValues = new TfrmClassValues;
    // Runs on return and on exceptions too, so frmClassValues is null again and the next call
    // builds a fresh dialog.
    const auto release = qScopeGuard([] {
        delete frmClassValues;
        frmClassValues = nullptr;
    });
    QListWidget *list = frmClassValues->clbValues;
    // A null Sender gives an empty name, which matches no button, so the list stays empty.
    const QString name = Sender ? Sender->objectName() : QString();
    if (name == QLatin1String("dxbtnLookupSex")) {
        list->addItems({QStringLiteral("Male"), QStringLiteral("Female")});
    } else if (dmTallyx) {
        if (name == QLatin1String("dxbtnLookupBowType"))
            addDescriptions(list, dmTallyx->IBQryBowType);
        else if (name == QLatin1String("dxbtnLookupAgeClass"))
            addDescriptions(list, dmTallyx->IBQryAgeClass);
        else if (name == QLatin1String("dxbtnLookupShootingClass"))
            addDescriptions(list, dmTallyx->IBQryShootingClass);
    }
    for (int i = 0; i < list->count(); ++i) {
        // Without this flag the items show no check boxes; setting Unchecked makes each box appear
        // empty.
        list->item(i)->setFlags(list->item(i)->flags() | Qt::ItemIsUserCheckable);
        list->item(i)->setCheckState(Qt::Unchecked);
    }
    // Cleared first, so after Cancel or closing the window the caller gets an empty string, not
    // its old text.
    Values.clear();
    const int result = frmClassValues->exec();
    if (result == QDialog::Accepted) Values = JoinValues(frmClassValues->CheckedValues());
    return result;
}
