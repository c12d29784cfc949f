#pragma once
// The administration window: the countries or clubs in a side bar on the left, their actions below it, and
// the selected country's archers in a grid on the data module's archer query. Everything done here is
// committed by OK and rolled back when the window is closed otherwise. An OK that cannot store everything
// stores nothing and keeps the window open with what the user did, so it can be pressed again.

#include <QDialog>

#include <optional>

class QAction;
namespace db {
class Query;
}
namespace ui {
class DataGrid;
class ModalButton;
class SideBar;
class SideBarContainer;
class SideBarItem;
} // namespace ui

class TfrmAdmin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAdmin(QWidget *parent = nullptr);

    ui::SideBarContainer *sbCountries;
    ui::SideBar *xpbarCountries;
    ui::SideBar *xpBarEditCountries;
    ui::DataGrid *wwdbgArcher;
    ui::ModalButton *dxbOK;
    QAction *acAddCountry;
    QAction *acEditCountry;
    QAction *acRemoveCountry;

    ui::SideBarItem *currentCountryItem() const { return CurrentCountryItem; }

    void FillCountryBar();
    void SelectCountryItem(ui::SideBarItem *Item);
    void CountryItemClick(ui::SideBarItem *Sender);
    // Fills a mapped combo column from a class query: "description<TAB>number" per row.
    void FillClassCombo(const QString &Column, db::Query &Query, const QString &NumberField,
                        const QString &DescriptionField);
    void acAddCountryExecute();
    void acEditCountryExecute();
    void acRemoveCountryExecute();
    void FormActivate();
    void FormClose();

    void done(int result) override;

    // The archer whose row is being typed in the grid and not yet posted, as messages name him by what was
    // typed (an open cell editor's text included): "the new archer "Erik"", "the archer "Erik" (ID 10)";
    // nothing when no row was changed. Reads only what the window holds: never stores, connects or shows
    // anything (it names him as Tallyx ends).
    std::optional<QString> TypedArcher() const;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Edit and Remove Country, and the archer grid, only while a country is selected.
    void updateActions();
    // Posts the archer in edit before the grid shows another country; false, with what was not stored and why
    // shown, when the database refuses it: the row stays in edit as typed, with the focus in the grid. The
    // message names `again`, the action that tries once more.
    bool postPendingArcher(const QString &again);
    // OK: stores everything done here at once; false, with the reason shown, when nothing could be stored.
    bool storeChanges();
    // The selected country's archers shown and the country the current one, also after a failed commit
    // closed the datasets.
    void showSelectedCountryAgain();

    ui::SideBarItem *CurrentCountryItem = nullptr;
};

extern TfrmAdmin *frmAdmin;

void ShowAdministration();

// Sets the data module's archer query back to every archer of the competition, posting a pending edit first;
// nothing is done when it shows every archer already.
void ShowAllArchers();
