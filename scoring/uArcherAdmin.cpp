#include "uArcherAdmin.h"

#include "DataGrid.h"
#include "ErrorHandling.h"
#include "Exception.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "SideBar.h"
#include "SideBarContainer.h"
#include "SideBarItem.h"
#include "StoreFailure.h"
#include "TallyxImages.h"
#include "WindowStyle.h"
#include "uEditCountry.h"
#include "uTallyxData.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

TfrmAdmin *frmAdmin = nullptr;

namespace {

QString countryCondition(int number)
{
    return QStringLiteral("COUNTRYNUMBER = '%1'").arg(number);
}

const QStringList AllArchers{QStringLiteral("Select * from ARCHER")};

// What the user can do about an archer row the database refuses, and about a commit that failed.
const QString DropRowOrDiscard =
    QStringLiteral("press Escape in the grid to drop the row; closing the window by its close box discards "
                   "everything done in it");
const QString DiscardAll = QStringLiteral("close the window by its close box to discard it");

// What the window says when its connection is lost, and what a click on a country then does.
const QString KeepsOnLoss =
    QStringLiteral("The window keeps everything done in it and goes on showing the same archers.");
const QString ClickConnects = QStringLiteral("Clicking a country connects again and shows its archers.");
const QString ClickAgain = QStringLiteral("Click the country again");

} // namespace

TfrmAdmin::TfrmAdmin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAdmin"));
    setWindowTitle(QStringLiteral("Administration"));
    setSizeGripEnabled(true);
    ui::applyWindowStyle(this);
    resize(696, 407);
    ui::setConnectionLossNote(this, KeepsOnLoss);

    acAddCountry = new QAction(QStringLiteral("Add Country"), this);
    acAddCountry->setObjectName(QStringLiteral("acAddCountry"));
    acEditCountry = new QAction(QStringLiteral("Edit Country"), this);
    acEditCountry->setObjectName(QStringLiteral("acEditCountry"));
    acRemoveCountry = new QAction(QStringLiteral("Remove Country"), this);
    acRemoveCountry->setObjectName(QStringLiteral("acRemoveCountry"));
    connect(acAddCountry, &QAction::triggered, this, ui::guarded([this] { acAddCountryExecute(); }));
    connect(acEditCountry, &QAction::triggered, this, ui::guarded([this] { acEditCountryExecute(); }));
    connect(acRemoveCountry, &QAction::triggered, this, ui::guarded([this] { acRemoveCountryExecute(); }));

    sbCountries = new ui::SideBarContainer(this);
    sbCountries->setObjectName(QStringLiteral("sbCountries"));
    sbCountries->setFixedWidth(185);
    xpbarCountries = sbCountries->addBar(new ui::SideBar(QStringLiteral("Contries/Clubs")));
    xpbarCountries->setObjectName(QStringLiteral("xpbarCountries"));
    xpbarCountries->setIcon(SideBarIcon(BarIcon::Archers));
    xpbarCountries->setImages(ui::ImageList({QIcon(QStringLiteral(":/tallyx/images/target.svg"))}));
    xpbarCountries->setRollable(false);
    connect(xpbarCountries, &ui::SideBar::itemClicked, this,
            ui::guarded([this](ui::SideBarItem *item) { CountryItemClick(item); }));
    xpBarEditCountries = sbCountries->addBar(new ui::SideBar(QStringLiteral("Edit Countries")));
    xpBarEditCountries->setObjectName(QStringLiteral("xpBarEditCountries"));
    xpBarEditCountries->setRollable(false);
    for (QAction *action : {acAddCountry, acEditCountry, acRemoveCountry})
        xpBarEditCountries->addActionItem(action);

    wwdbgArcher = new ui::DataGrid(this);
    wwdbgArcher->setObjectName(QStringLiteral("wwdbgArcher"));
    QPalette palette = wwdbgArcher->palette();
    palette.setColor(QPalette::Base, ui::WindowColor);
    wwdbgArcher->setPalette(palette);
    using ui::EditorKind;
    wwdbgArcher->setColumns({
        {QStringLiteral("NAME"), {}, 30},
        {QStringLiteral("LANE"), {}, 4},
        {QStringLiteral("SEX"), {}, 10, EditorKind::Combo, ui::mappedItems({"Male\tM", "Female\tF"}), 2},
        {QStringLiteral("BOWTYPE"), {}, 10, EditorKind::Combo},
        {QStringLiteral("AGECLASSNO"), {}, 10, EditorKind::Combo},
        {QStringLiteral("SHOOTINGCLASS"), {}, 10, EditorKind::Combo},
        {QStringLiteral("USERDEF1"), {}, 30},
        {QStringLiteral("USERDEF2"), {}, 30},
        {QStringLiteral("ENABLETEAM"), {}, 1, EditorKind::Check},
        {QStringLiteral("ENABLEFINALS"), {}, 1, EditorKind::Check},
    });
    wwdbgArcher->setDataSet(&dmTallyx->IBQryArcher);
    // A row the database refuses stays in edit with what was typed, to be corrected or dropped (Escape).
    wwdbgArcher->setKeepRefusedRow(true);

    dxbOK = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, this);
    dxbOK->setObjectName(QStringLiteral("dxbOK"));
    dxbOK->setAutoDefault(false); // Enter in the grid must not close the window

    auto *right = new QVBoxLayout;
    right->addWidget(wwdbgArcher, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dxbOK);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(sbCountries);
    layout->addLayout(right, 1);
    updateActions();
}

void TfrmAdmin::updateActions()
{
    const bool selected = CurrentCountryItem != nullptr;
    acEditCountry->setEnabled(selected);
    acRemoveCountry->setEnabled(selected);
    // Without a selected country a new archer would belong to no country, or a deleted one.
    wwdbgArcher->setReadOnly(!selected);
}

void TfrmAdmin::FillCountryBar()
{
    xpbarCountries->clear();
    CurrentCountryItem = nullptr;
    db::Query &countries = dmTallyx->IBQryCountry;
    if (countries.isEmpty()) {
        updateActions();
        return;
    }
    for (countries.first(); !countries.eof(); countries.next())
        xpbarCountries->addItem(countries.fieldByName(QStringLiteral("NAME")).asString(),
                                countries.fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger(), -1);
    SelectCountryItem(xpbarCountries->item(0));
}

void TfrmAdmin::SelectCountryItem(ui::SideBarItem *Item)
{
    CurrentCountryItem = Item;
    Item->setImageIndex(0);
    updateActions();
    // The callers that leave a country post its archer in edit first; one still pending here that cannot be
    // posted is dropped with its error shown.
    wwdbgArcher->postOrDropPending();
    dmTallyx->IBQryCountry.locate(QStringLiteral("COUNTRYNUMBER"), Item->tag());
    dmTallyx->FilterArchers(countryCondition(Item->tag()));
}

void TfrmAdmin::CountryItemClick(ui::SideBarItem *Sender)
{
    if (!Sender || Sender->bar() != xpbarCountries) return;
    if (!postPendingArcher(ClickAgain)) return;
    try {
        if (CurrentCountryItem) {
            // Reading the selected country again meets a lost connection while the grid still shows its
            // archers.
            dmTallyx->IBQryCountry.refresh();
            CurrentCountryItem->setImageIndex(-1);
        }
        SelectCountryItem(Sender);
    } catch (const db::ConnectionError &) {
        ui::showCurrentError(this, ClickConnects);
    }
}

bool TfrmAdmin::postPendingArcher(const QString &again)
{
    // A value the row could not take was shown with its reason: the action ends there.
    if (!wwdbgArcher->commitEditor()) return false;
    QString message;
    try {
        PostPendingRow(dmTallyx->IBQryArcher, QStringLiteral("NAME"), QStringLiteral("The archer"),
                       DropRowOrDiscard, message, again);
        return true;
    } catch (const db::ConnectionError &) {
        ui::showConnectionLoss(message);
    } catch (...) {
        ui::showError(message);
    }
    wwdbgArcher->setFocus(); // where Escape drops the row
    return false;
}

void TfrmAdmin::FillClassCombo(const QString &Column, db::Query &Query, const QString &NumberField,
                               const QString &DescriptionField)
{
    QList<ui::ComboItem> items;
    if (Query.active()) {
        for (Query.first(); !Query.eof(); Query.next())
            items.append({Query.fieldByName(DescriptionField).asString(),
                          QString::number(Query.fieldByName(NumberField).asInteger())});
    }
    wwdbgArcher->setColumnItems(Column, items);
}

void TfrmAdmin::acAddCountryExecute()
{
    if (!postPendingArcher(QStringLiteral("Choose Add Country again"))) return;
    QString name;
    if (!EditCountryName(name)) return;
    db::Query &countries = dmTallyx->IBQryCountry;
    countries.append();
    countries.fieldByName(QStringLiteral("NAME")).setAsString(name);
    // A refused name is cancelled: no bar item, and the selected country stays the current row.
    countries.postOrCancel();
    const int number = countries.fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger();
    const int position = CurrentCountryItem ? xpbarCountries->indexOf(CurrentCountryItem) : 0;
    if (CurrentCountryItem) CurrentCountryItem->setImageIndex(-1);
    SelectCountryItem(xpbarCountries->insertItem(position, name, number, -1));
}

void TfrmAdmin::acEditCountryExecute()
{
    if (!CurrentCountryItem) return;
    ui::SideBarItem *item = CurrentCountryItem;
    QString name = item->caption();
    if (!EditCountryName(name)) return;
    db::Query &countries = dmTallyx->IBQryCountry;
    if (!countries.locate(QStringLiteral("COUNTRYNUMBER"), item->tag())) return;
    countries.edit();
    countries.fieldByName(QStringLiteral("NAME")).setAsString(name);
    countries.postOrCancel();
    item->setCaption(name);
}

void TfrmAdmin::acRemoveCountryExecute()
{
    if (!CurrentCountryItem) return;
    if (!ui::askYesNo(QStringLiteral("Are you sure you want to remove the country ?\r"
                                     "All archers with their points will be deleted !!!")))
        return;
    const int number = CurrentCountryItem->tag();
    // The country's archers go with it: an unposted edit of one of them is dropped, not posted.
    dmTallyx->IBQryArcher.cancel();
    dmTallyx->DeleteCountry(number);
    xpbarCountries->removeItem(CurrentCountryItem);
    CurrentCountryItem = nullptr;
    updateActions();
    // The country query must not keep the deleted row, or a new archer could take its number.
    dmTallyx->ReopenCountries();
    if (xpbarCountries->count() > 0)
        SelectCountryItem(xpbarCountries->item(0));
    else
        dmTallyx->FilterArchers(countryCondition(number)); // none left: the grid is emptied
}

void TfrmAdmin::FormActivate()
{
    FillClassCombo(QStringLiteral("AGECLASSNO"), dmTallyx->IBQryAgeClass, QStringLiteral("AGECLASSNO"),
                   QStringLiteral("DESCRIPTION"));
    FillClassCombo(QStringLiteral("SHOOTINGCLASS"), dmTallyx->IBQryShootingClass,
                   QStringLiteral("ShootingClassNo"), QStringLiteral("Description"));
    FillClassCombo(QStringLiteral("BOWTYPE"), dmTallyx->IBQryBowType, QStringLiteral("TypeNo"),
                   QStringLiteral("Description"));
}

void TfrmAdmin::FormClose()
{
    ShowAllArchers();
    dmTallyx->RebuildArcherList();
}

void TfrmAdmin::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!storeChanges()) return;
    } else {
        // Closed otherwise, everything done here is rolled back: a row in edit goes with it.
        wwdbgArcher->dropPending();
    }
    ui::runGuarded([this] {
        try {
            FormClose();
        } catch (const db::ConnectionError &) {
            // Said once, by the ending of the transaction that follows the window, which reads the same
            // datasets again.
        }
    });
    QDialog::done(result);
}

// Nothing is stored unless all of it is: the archer in edit is posted into the window's transaction, which
// is then committed. A refused post keeps the row in edit; after a lost connection the archer query keeps it
// too and posts it on the new connection. A failed commit leaves the changes in the transaction's journal,
// which makes them again on the next start.
bool TfrmAdmin::storeChanges()
{
    if (!wwdbgArcher->commitEditor()) return false; // the reason is shown
    db::Query &archers = dmTallyx->IBQryArcher;
    QString message;
    bool opened = false;
    try {
        showSelectedCountryAgain();
        opened = true;
        PostPendingRow(archers, QStringLiteral("NAME"), QStringLiteral("The archer"), DropRowOrDiscard,
                       message);
        dmTallyx->EndCompetitionTransaction(true);
        return true;
    } catch (...) {
        // Committed, and the connection went as the datasets were read again: the window closes, and the
        // ending of the transaction that follows it tells of the loss.
        if (message.isEmpty() && StoredBeforeTheLoss(dmTallyx->IBTransCompetition)) return true;
        if (message.isEmpty())
            message = StoreFailureMessage(QStringLiteral("What was done in this window was not stored"),
                                          DiscardAll);
    }
    // A failed commit has the data module read the datasets again: the selected country is the current one
    // again (new archers take its number) before the message.
    if (opened) {
        try {
            showSelectedCountryAgain();
        } catch (...) {
            // The message says what failed; the next OK tries again.
        }
    }
    ui::showError(message);
    // A row kept in edit is dropped by Escape in the grid.
    if (archers.editing()) wwdbgArcher->setFocus();
    return false;
}

std::optional<QString> TfrmAdmin::TypedArcher() const
{
    // Read from the row as the grid shows it and from the open cell editor: nothing is given to the row, so
    // nothing is stored, connected or shown, also after a lost connection.
    const db::Query &archers = dmTallyx->IBQryArcher;
    if (!archers.active()) return std::nullopt;
    const std::optional<ui::DataGrid::TypedValue> typed = wwdbgArcher->typedValue();
    if (!typed && !(archers.editing() && archers.modified())) return std::nullopt;
    const int row = archers.pendingRow() >= 0 ? archers.pendingRow() : archers.currentRow();
    const auto shown = [&](const QString &field) {
        return archers.viewValue(row, archers.fieldIndex(field));
    };
    const QString nameField = QStringLiteral("NAME");
    const QList<ui::GridColumn> &columns = wwdbgArcher->dataModel()->columns();
    const bool nameTyped = typed && typed->column >= 0 && typed->column < columns.size() &&
                           columns[typed->column].field.compare(nameField, Qt::CaseInsensitive) == 0;
    const QString name = (nameTyped ? typed->value : shown(nameField)).toString().trimmed();
    if (archers.state() == db::DataSetState::Insert)
        return name.isEmpty() ? QStringLiteral("a new archer without a name")
                              : QStringLiteral("the new archer \"%1\"").arg(name);
    return QStringLiteral("the archer \"%1\" (ID %2)")
        .arg(name)
        .arg(shown(QStringLiteral("ARCHERID")).toInt());
}

void TfrmAdmin::showSelectedCountryAgain()
{
    db::Query &countries = dmTallyx->IBQryCountry;
    db::Query &archers = dmTallyx->IBQryArcher;
    if (!countries.active()) countries.open();
    if (CurrentCountryItem) countries.locate(QStringLiteral("COUNTRYNUMBER"), CurrentCountryItem->tag());
    if (!archers.active()) archers.open();
}

void TfrmAdmin::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // Activation is no action of the user's (a box that opens or closes activates the window again): after a
    // lost connection the combos keep their items, and the user's next action connects again and says so.
    if (!dmTallyx->IBDBCompetition.connected()) return;
    ui::runGuarded([this] {
        try {
            FormActivate();
        } catch (const db::ConnectionError &) {
        }
    });
}

void TfrmAdmin::keyPressEvent(QKeyEvent *event)
{
    // Escape would roll back everything done here: it does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAllArchers()
{
    db::Query &archers = dmTallyx->IBQryArcher;
    if (archers.sql() == AllArchers && archers.active()) return;
    archers.postOrCancel();
    archers.close();
    archers.setSql(AllArchers);
    archers.open();
}

void ShowAdministration()
{
    if (!frmAdmin) frmAdmin = new TfrmAdmin;
    const auto release = qScopeGuard([] {
        delete frmAdmin;
        frmAdmin = nullptr;
    });
    db::Transaction &transaction = dmTallyx->IBTransCompetition;
    bool ok = false;
    try {
        dmTallyx->EndCompetitionTransaction(true);
        // What the window changes is kept until OK stores it, so that a lost connection loses none of it.
        transaction.setJournaling(true);
        frmAdmin->FillCountryBar();
        frmAdmin->FormActivate();
        frmAdmin->exec();
        ok = frmAdmin->result() == QDialog::Accepted;
    } catch (...) {
        // The error that escaped is the one shown; the archer query shows every archer again and what the
        // window did is rolled back.
        transaction.setJournaling(false);
        try {
            ShowAllArchers();
            dmTallyx->EndCompetitionTransaction(false);
        } catch (...) {
        }
        throw;
    }
    transaction.setJournaling(false);
    ui::runGuarded(ShowAllArchers); // a failure is shown; the transaction is ended all the same
    // OK has committed (the window stays open until it can); this reopens the datasets once more.
    dmTallyx->EndCompetitionTransaction(ok);
}
