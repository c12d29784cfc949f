/*
 * Builds the fixed-size dialog that collects a new result list's name and filter values, and turns
 * those values into the list's filter text. Four rows (sex, bow type, age class, shooting class)
 * are read-only and change only through their Lookup buttons; the two user-defined fields and the
 * list name are typed in. BuildListFilter passes all six values to the shared ::BuildListFilter,
 * together with lookups that turn bow-type, age-class and shooting-class texts into keys from the
 * data module's queries. EditResultListValues makes the dialog once, runs it modally and reads the
 * name and filter back whatever the result.
 */
#include "uResultListsCreator.h"

#include "ModalButton.h"
#include "WindowStyle.h"
#include "uClassValues.h"
#include "uTallyxData.h"

#include <QLabel>
#include <QLineEdit>

TfrmResultListValues *frmResultListValues = nullptr;

namespace {

constexpr int RowHeight = 21;
constexpr int EditLeft = 112;
constexpr int EditWidth = 150;

// Adds a caption and an edit on one row; the caption runs from x 12 to 4 pixels short of the edit
// (width EditLeft - 16 = 96).
QLineEdit *row(QWidget *parent, const char *caption, const char *name, int top, bool readOnly)
{
    auto *label = new QLabel(QLatin1String(caption), parent);
    label->setGeometry(12, top, EditLeft - 16, RowHeight);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(EditLeft, top, EditWidth, RowHeight);
    edit->setReadOnly(readOnly);
    return edit;
}

} // namespace

TfrmResultListValues::TfrmResultListValues(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmResultListValues"));
    setWindowTitle(QStringLiteral("Values for the resultlist"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui::applyWindowStyle(this);
    setFixedSize(349, 293);

    edSex = row(this, "Sex", "edSex", 12, true);
    edBowType = row(this, "Bow Type", "edBowType", 42, true);
    edAgeClass = row(this, "Age Class", "edAgeClass", 72, true);
    edShootingClass = row(this, "Shooting Class", "edShootingClass", 102, true);
    edUserDef1 = row(this, "User Defined 1", "edUserDef1", 132, false);
    edUserDef2 = row(this, "User Defined 2", "edUserDef2", 162, false);
    edListName = row(this, "List Name", "edListName", 192, false);
    edListName->setToolTip(
        QStringLiteral("The resultlists are sorted alphabetically, if you want an order, give "
                       "them names starting with 01, 02...99"));

    // Each Lookup button sits 8 pixels right of its edit (x 270) and one pixel higher, so the
    // 23-pixel button centres on the 21-pixel row. autoDefault is off so Enter never presses a
    // lookup. All four buttons share dxbtnLookupSexClick, passing themselves as sender.
    const auto lookup = [this](const char *name, int top) {
        auto *button = new ui::ModalButton(QStringLiteral("Lookup"), this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(EditLeft + EditWidth + 8, top - 1, 65, 23);
        button->setAutoDefault(false);
        button->setOnClick([this, button] { dxbtnLookupSexClick(button); });
        return button;
    };
    dxbtnLookupSex = lookup("dxbtnLookupSex", 12);
    dxbtnLookupBowType = lookup("dxbtnLookupBowType", 42);
    dxbtnLookupAgeClass = lookup("dxbtnLookupAgeClass", 72);
    dxbtnLookupShootingClass = lookup("dxbtnLookupShootingClass", 102);

    dxBtnOK = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, this);
    dxBtnOK->setObjectName(QStringLiteral("dxBtnOK"));
    dxBtnOK->setGeometry(174, 252, 75, 25);
    // OK is the default button, so Enter in any edit presses it; Cancel's autoDefault is off so it
    // never takes that role.
    dxBtnOK->setDefault(true);
    dxBtnCancel = new ui::ModalButton(QStringLiteral("Cancel"), QDialog::Rejected, this);
    dxBtnCancel->setObjectName(QStringLiteral("dxBtnCancel"));
    dxBtnCancel->setGeometry(258, 252, 75, 25);
    dxBtnCancel->setAutoDefault(false);
}

QString TfrmResultListValues::BuildListFilter()
{
    const ResultListFields fields{edSex->text(),           edBowType->text(),  edAgeClass->text(),
                                  edShootingClass->text(), edUserDef1->text(), edUserDef2->text()};
    // The three lambdas route the class texts through this dialog's key methods while the filter
    // is built.
    return ::BuildListFilter(
        fields, [this](const QString &value) { return BowTypeKey(value); },
        [this](const QString &value) { return AgeClassKey(value); },
        [this](const QString &value) { return ShootingClassKey(value); });
}

QString TfrmResultListValues::SexKey(const QString &value)
{
    return ::SexKey(value);
}

// The three class keys differ only in the data module query and key column they hand to ClassKey.
QString TfrmResultListValues::BowTypeKey(const QString &value)
{
    return ClassKey(dmTallyx->IBQryBowType, QStringLiteral("TYPENO"), value);
}

QString TfrmResultListValues::AgeClassKey(const QString &value)
{
    return ClassKey(dmTallyx->IBQryAgeClass, QStringLiteral("AGECLASSNO"), value);
}

QString TfrmResultListValues::ShootingClassKey(const QString &value)
{
    return ClassKey(dmTallyx->IBQryShootingClass, QStringLiteral("SHOOTINGCLASSNO"), value);
}

void TfrmResultListValues::dxbtnLookupSexClick(ui::ModalButton *Sender)
{
    QString values;
    // A cancelled choice leaves the edit as it was.
    if (ChooseClassValues(values, Sender) != QDialog::Accepted) return;
    // Any sender other than the first three buttons fills the shooting-class edit.
    QLineEdit *field = Sender == dxbtnLookupSex        ? edSex
                       : Sender == dxbtnLookupBowType  ? edBowType
                       : Sender == dxbtnLookupAgeClass ? edAgeClass
                                                       : edShootingClass;
    field->setText(values);
}

int EditResultListValues(QString &ListName, QString &ListFilter)
{
    // Made without a parent on the first call and kept, so the edits keep their text for the next
    // list. Name and filter are read even after Cancel; the caller must check the returned result.
    if (!frmResultListValues) frmResultListValues = new TfrmResultListValues;
    const int result = frmResultListValues->exec();
    ListName = frmResultListValues->edListName->text();
    ListFilter = frmResultListValues->BuildListFilter();
    return result;
}
