#include "uClassSetup.h"

#include "DataGrid.h"
#include "ErrorHandling.h"
#include "Exception.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "StoreFailure.h"
#include "WindowStyle.h"
#include "uTallyxData.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

TfrmClassSetup *frmClassSetup = nullptr;

namespace {

QFrame *strip(QWidget *parent, int top, const QString &caption, QLabel *&label)
{
    auto *panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, top, 654, 41);
    label = new QLabel(caption, panel);
    label->setStyleSheet(QStringLiteral("color: black"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(16, 12, 400, 18);
    return panel;
}

ui::DataGrid *classGrid(QWidget *parent, const char *name, const QString &title, db::Query &query, int left,
                        int top)
{
    auto *grid = new ui::DataGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setGeometry(left, top, 159, 120);
    grid->setColumns({{QStringLiteral("DESCRIPTION"), title, 20}});
    grid->setDataSet(&query);
    // A row the database refuses stays in edit with what was typed, to be corrected or dropped (Escape).
    grid->setKeepRefusedRow(true);
    return grid;
}

} // namespace

TfrmClassSetup::TfrmClassSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClassSetup"));
    setWindowTitle(QStringLiteral("Classes Setup"));
    ui::applyWindowStyle(this);
    setFixedSize(654, 451);

    TdmTallyx &dm = *dmTallyx;
    const int left[] = {16, 248, 480};
    const QString titles[] = {QStringLiteral("Bow Types"), QStringLiteral("Shooting Classes"),
                              QStringLiteral("Age Classes")};
    Panel1 = strip(this, 0, QStringLiteral("Base Classes"), Label1);
    wwdbgBaseBowTypes = classGrid(this, "wwdbgBaseBowTypes", titles[0], dm.IBQryBaseBowType, left[0], 56);
    wwdbgBaseShootingClass =
        classGrid(this, "wwdbgBaseShootingClass", titles[1], dm.IBQryBaseShootingClass, left[1], 56);
    wwdbgBaseAgeClass = classGrid(this, "wwdbgBaseAgeClass", titles[2], dm.IBQryBaseAgeClass, left[2], 56);
    Panel2 = strip(this, 216, QStringLiteral("Current Competition Classes"), Label2);
    wwdbgBowTypes = classGrid(this, "wwdbgBowTypes", titles[0], dm.IBQryBowType, left[0], 280);
    wwdbgShootingclass =
        classGrid(this, "wwdbgShootingclass", titles[1], dm.IBQryShootingClass, left[1], 280);
    wwdbgAgeclass = classGrid(this, "wwdbgAgeclass", titles[2], dm.IBQryAgeClass, left[2], 280);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));

    auto button = [this](const char *name, const QString &text, QStyle::StandardPixmap picture, int x,
                         bool all, ui::DataGrid *source, ui::DataGrid *target) {
        auto *b = new QPushButton(style()->standardIcon(picture), text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 184, 81, 25);
        b->setAutoDefault(false); // Enter in a grid presses nothing
        connect(b, &QPushButton::clicked, this,
                ui::guarded([this, all, source, target] { ImportClasses(all, source, target); }));
        return b;
    };
    const auto pick = QStyle::SP_ArrowDown;
    const auto every = QStyle::SP_FileDialogListView;
    for (ui::DataGrid *grid : {wwdbgBaseBowTypes, wwdbgBaseShootingClass, wwdbgBaseAgeClass})
        grid->setMultiSelect(true);
    dxbBowTypeImportSelected = button("dxbBowTypeImportSelected", QStringLiteral("Selected"), pick,
                                      left[0] - 2, false, wwdbgBaseBowTypes, wwdbgBowTypes);
    dxbBowTypeImportAll = button("dxbBowTypeImportAll", QStringLiteral("All"), every, left[0] + 80, true,
                                 wwdbgBaseBowTypes, wwdbgBowTypes);
    dxbShootingClassImportSelected =
        button("dxbShootingClassImportSelected", QStringLiteral("Selected"), pick, left[1] - 2, false,
               wwdbgBaseShootingClass, wwdbgShootingclass);
    dxbShootingClassImportAll = button("dxbShootingClassImportAll", QStringLiteral("All"), every,
                                       left[1] + 80, true, wwdbgBaseShootingClass, wwdbgShootingclass);
    dxbAgeClassImportSelected = button("dxbAgeClassImportSelected", QStringLiteral("Selected"), pick,
                                       left[2] - 2, false, wwdbgBaseAgeClass, wwdbgAgeclass);
    dxbAgeClassImportAll = button("dxbAgeClassImportAll", QStringLiteral("All"), every, left[2] + 80, true,
                                  wwdbgBaseAgeClass, wwdbgAgeclass);

    dxbOK = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, this);
    dxbOK->setObjectName(QStringLiteral("dxbOK"));
    dxbOK->setGeometry(568, 416, 75, 25);
    dxbOK->setAutoDefault(false);
}

QList<ui::DataGrid *> TfrmClassSetup::grids() const
{
    return {wwdbgBaseBowTypes, wwdbgBaseShootingClass, wwdbgBaseAgeClass,
            wwdbgBowTypes,     wwdbgShootingclass,     wwdbgAgeclass};
}

void TfrmClassSetup::ImportClasses(bool all, ui::DataGrid *source, ui::DataGrid *target)
{
    if (!source->postPending() || !target->postPending()) return;
    db::DataSet &S = *source->dataSet();
    db::DataSet &T = *target->dataSet();
    const QList<db::DataSet::Bookmark> marks =
        all ? QList<db::DataSet::Bookmark>() : source->selectedBookmarks();
    S.disableControls();
    T.disableControls();
    const auto enable = qScopeGuard([&] {
        S.enableControls();
        T.enableControls();
    });
    const QString field = QStringLiteral("DESCRIPTION");
    auto copy = [&] {
        const QString description = S.fieldByName(field).asString();
        if (T.locate(field, description, db::LocateOption::CaseInsensitive)) return;
        T.append();
        T.fieldByName(field).setAsString(description);
        T.postOrCancel();
    };
    if (all) {
        for (S.first(); !S.eof(); S.next())
            copy();
    } else {
        for (const db::DataSet::Bookmark mark : marks) {
            if (S.gotoBookmark(mark)) copy();
        }
    }
}

void TfrmClassSetup::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!storeChanges()) return;
    } else {
        // Everything is rolled back anyway: rows in edit are just dropped.
        for (ui::DataGrid *grid : grids())
            grid->dropPending();
    }
    QDialog::done(result);
}

// Both transactions are committed here, so that a failure keeps the dialog open: a refused row stays in
// edit (as does one whose connection was lost, to be posted on the new one), and what a failed commit lost
// the transaction makes again on its next start (it journals it).
bool TfrmClassSetup::storeChanges()
{
    // Both databases are reached through the same network: once a lost connection was told, the other one may
    // have gone in the same outage unnoticed. A store that then meets a lost connection is tried once more at
    // once, which connects again, rather than telling the same outage twice.
    for (int attempt = m_lossTold ? 2 : 1;; --attempt) {
        QString notStored = QStringLiteral("What was done in this dialog was not stored");
        QString message;
        bool committed = false;
        try {
            for (ui::DataGrid *grid : grids()) {
                grid->commitEditor();
                PostPendingRow(*grid->dataSet(), QStringLiteral("DESCRIPTION"), QStringLiteral("The class"),
                               QStringLiteral("press Escape in its grid to drop the row"), message);
            }
            notStored = QStringLiteral("The template's classes were not stored");
            dmTallyx->EndBaseClassesTransaction(true);
            // Two databases cannot be committed as one: the message says which part is stored already.
            notStored = QStringLiteral("The competition's classes were not stored (the template's were)");
            committed = true;
            dmTallyx->EndCompetitionTransaction(true);
            return true;
        } catch (const db::ConnectionError &) {
            // Committed, and the connection went as the competition's classes were read again: all is stored.
            if (committed && StoredBeforeTheLoss(dmTallyx->IBTransCompetition)) return true;
            if (attempt > 1) continue;
            m_lossTold = true;
            if (message.isEmpty())
                message = StoreFailureMessage(notStored, QStringLiteral("close the dialog to discard it"));
        } catch (...) {
            if (message.isEmpty())
                message = StoreFailureMessage(notStored, QStringLiteral("close the dialog to discard it"));
        }
        ui::showError(message);
        return false;
    }
}

void TfrmClassSetup::keyPressEvent(QKeyEvent *event)
{
    // Escape would roll back everything done here: it does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowClassSetup()
{
    if (!frmClassSetup) frmClassSetup = new TfrmClassSetup;
    dmTallyx->OpenBaseClasses();
    dmTallyx->EndCompetitionTransaction(true);
    // What the dialog changes is kept until OK stores it, so that a lost connection loses none of it.
    const QList<db::Transaction *> transactions{&dmTallyx->IBTransBaseClasses, &dmTallyx->IBTransCompetition};
    for (db::Transaction *transaction : transactions)
        transaction->setJournaling(true);
    const auto release = qScopeGuard([&transactions] {
        for (db::Transaction *transaction : transactions)
            transaction->setJournaling(false);
        delete frmClassSetup;
        frmClassSetup = nullptr;
    });
    frmClassSetup->exec();
    return frmClassSetup->result() == QDialog::Accepted;
}
