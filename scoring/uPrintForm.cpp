/*
 * Builds and runs the Print dialog. A side bar of four actions switches a stacked widget between
 * four check-list pages, and showPage records the chosen page in m_active, which decides what
 * Print does. The individual and team pages each write their checked lists to one HTML file, and
 * the other-lists page can write up to three files. The labels page sorts the archers by lane and
 * hands off to PrintLabels. ShowPrintDialog fills the result-list names from the data module
 * inside the competition transaction, with a decision that is true for any result.
 */
#include "uPrintForm.h"
#include "CompetitionDialog.h"

#include "ErrorHandling.h"
#include "FileDialogs.h"
#include "IndividualResult.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "OtherLists.h"
#include "PrintoutHtml.h"
#include "Query.h"
#include "SideBar.h"
#include "SideBarContainer.h"
#include "TallyxImages.h"
#include "TeamResult.h"
#include "WindowStyle.h"
#include "uLabels.h"
#include "uTallyxData.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

TfrmPrint *frmPrint = nullptr;

namespace {

// The strip colours of the check-all boxes, options and the labels caption.
constexpr QColor StripText{0, 0, 255};
constexpr QColor StripBackground{172, 210, 232};

// autoFillBackground makes the widget paint its Window colour, and the margins keep text 4 pixels
// off the strip's ends. The same widget is returned, so a call can wrap its construction.
template <typename Widget> Widget *onStrip(Widget *widget)
{
    widget->setAutoFillBackground(true);
    widget->setContentsMargins(4, 0, 4, 0);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, StripBackground);
    palette.setColor(QPalette::Button, StripBackground); // the background role of check boxes
    palette.setColor(QPalette::WindowText, StripText);
    widget->setPalette(palette);
    return widget;
}

QCheckBox *checkBox(const char *text, const char *name, QWidget *parent, bool checked = false)
{
    auto *box = onStrip(new QCheckBox(QLatin1String(text), parent));
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QListWidget *checkList(const char *name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    return list;
}

// Sets the check state explicitly, since a list item shows a check box only once it has one; every
// item starts unchecked.
void addCheckItem(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// A page: its strip on top, the check list, and an optional strip at the bottom.
QWidget *page(const char *name, QWidget *top, QListWidget *list, QWidget *bottom = nullptr)
{
    // The page is made without a parent; adding it to the stacked widget later gives it one.
    auto *result = new QWidget;
    result->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(result);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    top->setFixedHeight(25);
    layout->addWidget(top);
    layout->addWidget(list);
    if (bottom) layout->addWidget(bottom);
    return result;
}

// Driven by the check-all boxes' clicked signal, which fires only for user clicks. Checking items
// one by one does not change the check-all box.
void checkAll(QListWidget *list, bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// An index past the end counts as unchecked, such as index 1 on a one-item list.
bool isChecked(const QListWidget *list, int index)
{
    return index < list->count() && list->item(index)->checkState() == Qt::Checked;
}

} // namespace

// Collects, in list order, the texts of checked items from `from` on. Example: with other lists
// "Range Layout", "Country List", "Men" and "Women", and Country List and Women checked, starting
// from 2 yields just "Women".
QStringList CheckedItems(const QListWidget *list, int from)
{
    QStringList names;
    for (int i = from; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked) names << list->item(i)->text();
    }
    return names;
}

TfrmPrint::TfrmPrint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Print...."));
    ui::applyWindowStyle(this);
    resize(456, 328);

    const ui::ImageList images = MainImageList();
    // Each action is owned by the dialog, shows an icon from the main image list, and calls its
    // member handler through ui::guarded when triggered.
    const auto action = [this, &images](const char *name, const char *text, int image,
                                        void (TfrmPrint::*handler)()) {
        auto *result = new QAction(images.icon(image), QLatin1String(text), this);
        result->setObjectName(QLatin1String(name));
        connect(result, &QAction::triggered, this, ui::guarded([this, handler] { (this->*handler)(); }));
        return result;
    };
    acIndividualResultList = action("acIndividualResultList", "Individual Result List", imgPoints,
                                    &TfrmPrint::acIndividualResultListExecute);
    acTeamResultList = action("acTeamResultList", "Team Result List", imgAdministration,
                              &TfrmPrint::acTeamResultListExecute);
    acLists = action("acLists", "Lists", imgRangeLayout, &TfrmPrint::acListsExecute);
    Labels = action("Labels", "Labels", imgPrint, &TfrmPrint::LabelsExecute);

    sbxBars = new ui::SideBarContainer(this);
    sbxBars->setFixedWidth(185);
    sbxBars->setFrameShape(QFrame::NoFrame);
    xpbPrintResultLists = sbxBars->addBar(new ui::SideBar(QStringLiteral("Result Lists")));
    xpbPrintResultLists->setObjectName(QStringLiteral("xpbPrintResultLists"));
    xpbPrintResultLists->setIcon(SideBarIcon(BarIcon::Printouts));
    xpbPrintResultLists->addActionItem(acIndividualResultList);
    xpbPrintResultLists->addActionItem(acTeamResultList);
    xpbPrintOtherLists = sbxBars->addBar(new ui::SideBar(QStringLiteral("Other Printouts")));
    xpbPrintOtherLists->setObjectName(QStringLiteral("xpbPrintOtherLists"));
    xpbPrintOtherLists->setIcon(SideBarIcon(BarIcon::Printouts));
    xpbPrintOtherLists->addActionItem(acLists);
    xpbPrintOtherLists->addActionItem(Labels);

    cbIndividualCheckAll = checkBox("Individual Result Lists", "cbIndividualCheckAll", this);
    clbIndividualResultList = checkList("clbIndividualResultList", this);
    tsIndividualResultlist = page("tsIndividualResultlist", cbIndividualCheckAll, clbIndividualResultList);

    cbTeamCheckAll = checkBox("Team Result Lists", "cbTeamCheckAll", this);
    clbTeamResultList = checkList("clbTeamResultList", this);
    auto *teamOptions = onStrip(new QWidget(this));
    teamOptions->setFixedHeight(42);
    cbxMultipleTeams = checkBox("Allow multiple teams per country", "cbxMultipleTeams", teamOptions, true);
    cbx3ArchersPerTeam = checkBox("Team must consist of 3 archers", "cbx3ArchersPerTeam", teamOptions, true);
    auto *optionsLayout = new QVBoxLayout(teamOptions);
    optionsLayout->setContentsMargins(4, 2, 4, 2);
    optionsLayout->setSpacing(0);
    optionsLayout->addWidget(cbxMultipleTeams);
    optionsLayout->addWidget(cbx3ArchersPerTeam);
    tsTeamResultList = page("tsTeamResultList", cbTeamCheckAll, clbTeamResultList, teamOptions);

    cbOtherListsCheckAll = checkBox("Other Lists", "cbOtherListsCheckAll", this);
    clbOtherLists = checkList("clbOtherLists", this);
    addCheckItem(clbOtherLists, QStringLiteral("Range Layout"));
    addCheckItem(clbOtherLists, QStringLiteral("Country List"));
    tsLists = page("tsLists", cbOtherListsCheckAll, clbOtherLists);

    Label1 = onStrip(new QLabel(QStringLiteral("Labels for scorecards"), this));
    clbLabels = checkList("clbLabels", this);
    addCheckItem(clbLabels, QStringLiteral("Ordered by Lane No"));
    auto *labelOptions = onStrip(new QWidget(this));
    labelOptions->setFixedHeight(42);
    cbPreviewLabels = checkBox("Preview Labels", "cbPreviewLabels", labelOptions);
    (new QVBoxLayout(labelOptions))->addWidget(cbPreviewLabels);
    tsLabels = page("tsLabels", Label1, clbLabels, labelOptions);

    pcPrint = new QStackedWidget(this);
    pcPrint->setObjectName(QStringLiteral("pcPrint"));
    // Index 0 is the blank page shown first. Print acts only once a side-bar action has put one of
    // the four real pages into m_active.
    pcPrint->addWidget(new QWidget); // no page shows until one is chosen
    for (QWidget *each : {tsIndividualResultlist, tsTeamResultList, tsLists, tsLabels})
        pcPrint->addWidget(each);

    connect(cbIndividualCheckAll, &QCheckBox::clicked, this,
            [this](bool checked) { checkAll(clbIndividualResultList, checked); });
    connect(cbTeamCheckAll, &QCheckBox::clicked, this,
            [this](bool checked) { checkAll(clbTeamResultList, checked); });
    connect(cbOtherListsCheckAll, &QCheckBox::clicked, this,
            [this](bool checked) { checkAll(clbOtherLists, checked); });

    // Print runs dxBtnPrintClick, while Close carries QDialog::Accepted as its result.
    dxBtnPrint = new ui::ModalButton(QStringLiteral("Print"), this);
    dxBtnPrint->setObjectName(QStringLiteral("dxBtnPrint"));
    dxBtnPrint->setAutoDefault(false);
    dxBtnPrint->setOnClick([this] { dxBtnPrintClick(); });
    dxBtnClose = new ui::ModalButton(QStringLiteral("Close"), QDialog::Accepted, this);
    dxBtnClose->setObjectName(QStringLiteral("dxBtnClose"));
    dxBtnClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dxBtnPrint);
    buttons->addWidget(dxBtnClose);
    auto *right = new QVBoxLayout;
    right->addWidget(pcPrint);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 6);
    layout->addWidget(sbxBars);
    layout->addLayout(right);

    // One save dialog serves the whole life of the Print dialog, so the folder and file chosen
    // last are offered again on later choices.
    sdHTML = new QFileDialog(this);
    sdHTML->setObjectName(QStringLiteral("sdHTML"));
    SetUpFileDialog(*sdHTML, QFileDialog::AcceptSave, QStringLiteral("htm-files (*.htm)"),
                    QStringLiteral("htm"));
}

// Each individual list name goes on two pages. It appears on the individual page and on the
// other-lists page, after that page's two fixed items, where it is printed as a class list.
void TfrmPrint::FillPrintIndividualLists()
{
    db::Query &query = dmTallyx->IBQryResultListsIndividual;
    for (query.first(); !query.eof(); query.next()) {
        const QString name = query.fieldByName(QStringLiteral("LISTNAME")).asString();
        addCheckItem(clbIndividualResultList, name);
        addCheckItem(clbOtherLists, name);
    }
}

void TfrmPrint::FillPrintTeamLists()
{
    db::Query &query = dmTallyx->IBQryResultListsTeam;
    for (query.first(); !query.eof(); query.next())
        addCheckItem(clbTeamResultList, query.fieldByName(QStringLiteral("LISTNAME")).asString());
}

void TfrmPrint::showPage(QWidget *page)
{
    m_active = page;
    pcPrint->setCurrentWidget(page);
}

void TfrmPrint::acIndividualResultListExecute()
{
    showPage(tsIndividualResultlist);
}
void TfrmPrint::acTeamResultListExecute()
{
    showPage(tsTeamResultList);
}
void TfrmPrint::acListsExecute()
{
    showPage(tsLists);
}
void TfrmPrint::LabelsExecute()
{
    showPage(tsLabels);
}

// An empty title keeps the title the dialog had before. An empty file name means nothing was
// chosen, and every caller then writes nothing.
QString TfrmPrint::chooseFile(const QString &title)
{
    if (!title.isEmpty()) sdHTML->setWindowTitle(title);
    const QString fileName = RunFileDialog(*sdHTML);
    // Offered again next time.
    if (!fileName.isEmpty()) sdHTML->selectFile(fileName);
    return fileName;
}

// Items 0 and 1 are the fixed Range Layout and Country List entries added in the constructor, and
// the class lists start at item 2. Each checked part asks for its own file, so cancelling one
// skips only that file.
void TfrmPrint::printLists()
{
    TdmTallyx &dm = *dmTallyx;
    // One page head is shared by all the files this Print writes.
    const PageHead head = CurrentPageHead();
    if (isChecked(clbOtherLists, 0)) {
        const QString fileName = chooseFile(QStringLiteral("Range Layout"));
        if (!fileName.isEmpty())
            WriteHtmlFile(fileName, [&](HtmlOutput &out) { WriteRangeLayoutHtml(out, dm, head); });
    }
    if (isChecked(clbOtherLists, 1)) {
        const QString fileName = chooseFile(QStringLiteral("Country List"));
        if (!fileName.isEmpty())
            WriteHtmlFile(fileName, [&](HtmlOutput &out) { WriteCountryListHtml(out, dm, head); });
    }
    const QStringList classLists = CheckedItems(clbOtherLists, 2);
    if (!classLists.isEmpty()) {
        const QString fileName = chooseFile(QStringLiteral("Class List"));
        if (!fileName.isEmpty())
            WriteHtmlFile(fileName, [&](HtmlOutput &out) { WriteClassListsHtml(out, dm, head, classLists); });
    }
}

void TfrmPrint::dxBtnPrintClick()
{
    TdmTallyx &dm = *dmTallyx;
    // m_active is compared by pointer with each page; a value that matches none does nothing.
    if (m_active == tsLists) {
        printLists();
    } else if (m_active == tsIndividualResultlist) {
        const QString fileName = chooseFile({});
        if (fileName.isEmpty()) return;
        const PageHead head = CurrentPageHead();
        const QStringList lists = CheckedItems(clbIndividualResultList);
        WriteHtmlFile(fileName, [&](HtmlOutput &out) { WriteIndividualResultsHtml(out, dm, head, lists); });
    } else if (m_active == tsTeamResultList) {
        const QString fileName = chooseFile({});
        if (fileName.isEmpty()) return;
        const PageHead head = CurrentPageHead();
        const QStringList lists = CheckedItems(clbTeamResultList);
        // The options as they stand when Print is pressed.
        const TeamOptions options{cbxMultipleTeams->isChecked(), cbx3ArchersPerTeam->isChecked()};
        WriteHtmlFile(fileName,
                      [&](HtmlOutput &out) { WriteTeamResultsHtml(out, dm, head, lists, options); });
    } else if (m_active == tsLabels) {
        // Nothing prints unless "Ordered by Lane No" is checked. The archer query is re-sorted by
        // lane number and letter first, since ReadLabels walks it in its current order.
        if (!isChecked(clbLabels, 0)) return;
        dm.SortArchers(QStringLiteral("LANENO, LANELETTER"));
        PrintLabels(cbPreviewLabels->isChecked());
    }
}

void ShowPrintDialog()
{
    // The printouts change nothing: the transaction is always committed.
    ShowInCompetitionTransaction<TfrmPrint>(
        frmPrint,
        [](TfrmPrint &dialog) {
            dialog.FillPrintIndividualLists();
            dialog.FillPrintTeamLists();
        },
        [](int) { return true; });
}
