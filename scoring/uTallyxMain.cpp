/*
 * The main window: two columns of side bars whose items are actions, an Exit button and a status
 * line. The constructor makes the actions, puts them on the bars, lays out the window, connects
 * each action to its handler through ui::guarded, and FormCreate then makes the empty contest.
 * Creating or opening a competition ends in LoadCompetition, which fills the contest from the
 * competition file, opens the database, binds the point-entry module for the contest type and
 * enables the competition actions. Whether the window may close is left to RunEnd::Exit; FormClose
 * notes the disconnect on the status line and drops both database connections.
 */
#include "uTallyxMain.h"

#include "CompetitionFile.h"
#include "ErrorHandling.h"
#include "Exception.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "PlainText.h"
#include "PointModule.h"
#include "RunEnd.h"
#include "ServerAccess.h"
#include "SideBar.h"
#include "SideBarContainer.h"
#include "TallyxImages.h"
#include "TallyxSettings.h"
#include "UAbout.h"
#include "WindowStyle.h"
#include "ZintString.h"
#include "uArcherAdmin.h"
#include "uClassSetup.h"
#include "uCreateNewCompetition.h"
#include "uCreatePrints.h"
#include "uPrintForm.h"
#include "uRangeLayout.h"
#include "uTallyxData.h"
#include "uToolBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

// Cleared by the destructor only while it still points at that window.
TfrmMainTallyx *frmMainTallyx = nullptr;

namespace {

// The client area of a window whose outer size is 422 x 359 on the desktop it was laid out for.
constexpr QSize ClientSize{414, 325};

} // namespace

// TypesFolder is fixed here; it is where point modules are looked for and what the new-competition
// dialog receives.
TfrmMainTallyx::TfrmMainTallyx(QWidget *parent) : QWidget(parent), TypesFolder(ProgramTypesFolder())
{
    setObjectName(QStringLiteral("frmMainTallyx"));
    ui::applyWindowStyle(this);
    // Filled before the actions are made, because makeAction takes each icon from it by index.
    ImageList1 = MainImageList();

    // Only New, Open and About start enabled; the others wait until LoadCompetition has opened a
    // competition.
    acNew = makeAction("acNew", "Competition", "New", imgNew, true);
    acOpen = makeAction("acOpen", "Competition", "Open", imgOpen, true);
    acTools = makeAction("acTools", "Competition", "Tools", imgTools, false);
    acAdministration = makeAction("acAdministration", "Archers", "Administration", imgAdministration, false);
    acRangeLayout = makeAction("acRangeLayout", "Archers", "Range Layout", imgRangeLayout, false);
    acPoints = makeAction("acPoints", "Archers", "Points", imgPoints, false);
    acCreatePrintouts =
        makeAction("acCreatePrintouts", "Printouts", "Create Printouts", imgCreatePrintouts, false);
    acPrint = makeAction("acPrint", "Printouts", "Print", imgPrint, false);
    acHelp = makeAction("acHelp", "Help", "Help", imgHelp, false);
    acAbout = makeAction("acAbout", "Help", "About", imgAbout, true);
    acEditClasses = makeAction("acEditClasses", "Classes", "Edit Classes", imgEditClasses, false);

    // Built after the actions, since the bars take them as items.
    buildSideBars();

    dxBtnExit = new ui::ModalButton(QStringLiteral("Exit"), this);
    dxBtnExit->setObjectName(QStringLiteral("dxBtnExit"));
    dxBtnExit->setFixedSize(75, 25);
    dxBtnExit->setOnClick([this] { dxBtnExitClick(); });

    // Cut at the window's width: a long competition name must not widen the window.
    pnlStatus = new ui::ElidedLabel(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlStatus->setFixedHeight(19);
    pnlStatus->setText(QStringLiteral(" No competition open"));

    odOpenContest = new QFileDialog(this);
    odOpenContest->setObjectName(QStringLiteral("odOpenContest"));
    odOpenContest->setWindowTitle(QStringLiteral("Open"));
    SetUpFileDialog(*odOpenContest, QFileDialog::AcceptOpen, QStringLiteral("Tallyx Files (*.tx1)"),
                    QStringLiteral("tx1"));

    // Left column: its bars down to the status panel. Right column: its bars, Exit at the bottom right.
    auto *rightColumn = new QVBoxLayout;
    // The 8-pixel right and bottom margins keep Exit off the window's edge; both columns get the
    // same stretch, so they share the width equally.
    rightColumn->setContentsMargins(0, 0, 8, 8);
    rightColumn->addWidget(sbCompetition2, 1);
    rightColumn->addWidget(dxBtnExit, 0, Qt::AlignRight);
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(sbCompetition, 1);
    columns->addLayout(rightColumn, 1);
    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(columns, 1);
    window->addWidget(pnlStatus);

    resize(ClientSize);
    // Centred on the primary screen's available area; without a primary screen the window stays
    // where the system puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    wireActions();
    // The Contest that FormCreate makes is what LoadCompetition and the handlers use.
    FormCreate();
}

TfrmMainTallyx::~TfrmMainTallyx()
{
    if (frmMainTallyx == this) frmMainTallyx = nullptr;
}

QAction *TfrmMainTallyx::makeAction(const char *name, const char *category, const char *caption, int image,
                                    bool enabled)
{
    auto *action = new QAction(QLatin1String(caption), this);
    action->setObjectName(QLatin1String(name));
    // Category and image index are kept as dynamic properties; every action also goes into
    // ActionList1, which LoadCompetition walks to enable them all.
    action->setProperty("category", QLatin1String(category));
    action->setProperty("imageIndex", image);
    action->setIcon(ImageList1.icon(image));
    action->setEnabled(enabled);
    ActionList1.append(action);
    return action;
}

void TfrmMainTallyx::buildSideBars()
{
    // A fixed bar cannot be rolled up; images says whether its items show their icons. The left
    // bars are fixed; Printouts and Help on the right can roll, and Classes and Printouts show no
    // icons.
    auto makeBar = [](const char *name, const char *caption, BarIcon icon, bool fixed, bool images,
                      std::initializer_list<QAction *> actions) {
        auto *bar = new ui::SideBar(QLatin1String(caption));
        bar->setObjectName(QLatin1String(name));
        bar->setIcon(SideBarIcon(icon));
        if (fixed) bar->setRollable(false);
        bar->setShowImages(images);
        for (QAction *action : actions)
            bar->addActionItem(action);
        return bar;
    };
    sbCompetition = new ui::SideBarContainer(this);
    sbCompetition->setObjectName(QStringLiteral("sbCompetition"));
    xpbCompetition = sbCompetition->addBar(
        makeBar("xpbCompetition", "Competition", BarIcon::Competition, true, true, {acNew, acOpen, acTools}));
    xpbClasses = sbCompetition->addBar(
        makeBar("xpbClasses", "Classes", BarIcon::Classes, true, false, {acEditClasses}));
    xpbArchers = sbCompetition->addBar(makeBar("xpbArchers", "Archers", BarIcon::Archers, true, true,
                                               {acAdministration, acRangeLayout, acPoints}));

    sbCompetition2 = new ui::SideBarContainer(this);
    sbCompetition2->setObjectName(QStringLiteral("sbCompetition2"));
    xpbPrintouts = sbCompetition2->addBar(
        makeBar("xpbPrintouts", "Printouts", BarIcon::Printouts, false, false, {acCreatePrintouts, acPrint}));
    xpbHelp =
        sbCompetition2->addBar(makeBar("xpbHelp", "Help", BarIcon::Help, false, true, {acHelp, acAbout}));
}

void TfrmMainTallyx::wireActions()
{
    auto on = [this](QAction *action, auto handler) {
        // With this window as the context object, each connection ends when the window is
        // destroyed.
        connect(action, &QAction::triggered, this, ui::guarded(handler));
    };
    on(acNew, [this] { acNewExecute(); });
    on(acOpen, [this] { acOpenExecute(); });
    on(acTools, [] { ShowToolbox(); });
    on(acAdministration, [] { ShowAdministration(); });
    on(acRangeLayout, [] { ShowRangeLayout(); });
    on(acPoints, [this] { acPointsExecute(); });
    on(acCreatePrintouts, [] { ShowCreatePrintouts(); });
    on(acPrint, [] { ShowPrintDialog(); });
    on(acAbout, [this] { acAboutExecute(); });
    on(acEditClasses, [this] { acEditClassesExecute(); });
    // acHelp does nothing: it is never enabled.
}

void TfrmMainTallyx::FormCreate()
{
    Contest = std::make_unique<TContest>();
    const QString caption = QStringLiteral("Tallyx Pro - ") + TallyxSettings::tournamentHolder();
    setWindowTitle(caption);
    ui::setApplicationTitle(caption);
}

void TfrmMainTallyx::LoadCompetition(const QString &FileName)
{
    // An empty name comes from acNewExecute, where the create dialog has already filled the
    // contest: it is neither cleared nor read from a file. Otherwise the contest is cleared first,
    // so nothing of an earlier competition stays, and is handed to the data module before the
    // file's completeness is checked.
    if (!FileName.isEmpty()) {
        Contest->Clear();
        const CompetitionLocation location = ReadCompetitionFile(FileName);
        Contest->Server = location.server;
        Contest->BaseFile = location.base;
        Contest->CompetitionFile = location.competition;
        dmTallyx->SetContest(Contest.get());
        // Without its keys the file names no database: nothing is connected, so no connection error shows.
        if (const QString problem = CompetitionFileProblem(FileName, location); !problem.isEmpty())
            throw Exception(problem);
    }
    // Both paths open the competition through the data module.
    dmTallyx->OpenCompetition();

    // A missing or broken module is not reported here; Points reports it.
    const QString module = FindPointModule(TypesFolder, Contest->ContestType);
    // The binding's error text is not used here; when no module is found, bindModule is not called
    // and PointEntryProc keeps whatever it held.
    if (!module.isEmpty()) bindModule(module);

    // Everything is enabled, then New, Open and Help are disabled again, so no second competition
    // can be created or opened from this window and Help stays off.
    for (QAction *action : std::as_const(ActionList1))
        action->setEnabled(true);
    for (QAction *action : {acNew, acOpen, acHelp})
        action->setEnabled(false);
    ShowCompetitionStatus();
}

QString TfrmMainTallyx::bindModule(const QString &path)
{
    const PointModuleBinding binding = BindPointModule(path);
    // The handle is replaced only when the new binding produced one, while the entry is always
    // overwritten; a null entry is what acPointsExecute takes as not bound.
    if (binding.handle) PointModuleHandle = binding.handle;
    PointEntryProc = binding.entry;
    return binding.error;
}

void TfrmMainTallyx::ShowCompetitionStatus()
{
    // A contest named Indoor of type FITA shows " Indoor FITA", with the same leading space as the
    // first text.
    pnlStatus->setText(QLatin1Char(' ') + Contest->Name + QLatin1Char(' ') + Contest->ContestType);
}

void TfrmMainTallyx::acNewExecute()
{
    bool openChecked = false;
    bool importChecked = false;
    // The dialog fills the contest itself; only when it is accepted with opening asked for is the
    // new competition loaded, and its base classes are copied only after its database is open.
    const int result = ShowCreateNewCompetition(Contest.get(), openChecked, importChecked, TypesFolder);
    if (result != QDialog::Accepted || !openChecked) return;
    LoadCompetition(QString());
    if (importChecked) dmTallyx->CopyBaseClasses();
}

void TfrmMainTallyx::acOpenExecute()
{
    const QString fileName = RunFileDialog(*odOpenContest);
    if (fileName.isEmpty()) return;
    // A database on this computer that its server cannot reach gets a plain message, not a connection error.
    const CompetitionLocation location = ReadCompetitionFile(fileName);
    // Only a complete file that names this computer as its server gets the access check; any other
    // goes straight to LoadCompetition, which throws the file's problem.
    const bool complete = CompetitionFileProblem(fileName, location).isEmpty();
    if (complete && location.server == LocalComputerName()) {
        const QString problem = ServerAccess::problem(location.competition, ServerAccess::Use::Open);
        if (!problem.isEmpty()) {
            ui::showMessage(problem, ui::MessageKind::Warning);
            return;
        }
    }
    LoadCompetition(fileName);
}

void TfrmMainTallyx::acPointsExecute()
{
    const QString module = FindPointModule(TypesFolder, Contest->ContestType);
    if (module.isEmpty()) {
        ui::showMessage(MissingModuleMessage(Contest->ContestType, TypesFolder));
        return;
    }
    const db::Query &archers = dmTallyx->IBQryArcher;
    // A query that is not open counts the same as one with no archers.
    if (!archers.active() || archers.isEmpty()) {
        ui::showMessage(QStringLiteral("There are no Archers in the database!"));
        return;
    }
    // Installed after the competition was opened, or it failed to load then: bind it now, never call it
    // unbound.
    if (!PointEntryProc) {
        const QString reason = bindModule(module);
        if (!PointEntryProc) {
            ui::showMessage(
                QStringLiteral("The point-entry module \"%1\" cannot be used:\r%2").arg(module, reason));
            return;
        }
    }
    // Two empty strings go to the module by address as its extra arguments.
    const QString reserved1;
    const QString reserved2;
    PointEntryProc(dmTallyx, &reserved1, &reserved2);
}

void TfrmMainTallyx::acEditClassesExecute()
{
    const bool ok = ShowClassSetup();
    // The dialog's one outcome ends both transactions, the base classes' first, then the
    // competition's.
    dmTallyx->EndBaseClassesTransaction(ok);
    dmTallyx->EndCompetitionTransaction(ok);
}

void TfrmMainTallyx::acAboutExecute()
{
    ShowAbout();
}

void TfrmMainTallyx::dxBtnExitClick()
{
    close();
}

void TfrmMainTallyx::FormClose()
{
    pnlStatus->setText(QStringLiteral("Disconnecting database...."));
    // Painted before the disconnect, which may take a moment.
    pnlStatus->repaint();
    // Lets the repaint and other pending events through while keeping clicks and keys from
    // reaching the window during the disconnect.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Disconnect();
}

void TfrmMainTallyx::Disconnect()
{
    // With the data module gone there is no connection left to drop.
    if (!dmTallyx) return;
    dmTallyx->IBDBCompetition.disconnect();
    dmTallyx->IBDBBaseClasses.disconnect();
}

void TfrmMainTallyx::closeEvent(QCloseEvent *event)
{
    // Exit: the other windows first, then the disconnect (RunEnd.h).
    if (!RunEnd::Exit(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}
