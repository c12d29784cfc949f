/*
 * Collects a new competition's name, place, dates, type and file, then creates its database.
 * ShowCreateNewCompetition sets both dates to today, lists the .trn files of TypesFolder as types,
 * and runs the dialog. After exec it reports both check boxes, whatever the result. The file
 * button picks the .tx1 file, checks that the server can reach it, and asks before replacing it or
 * the database beside it. OK checks again and fills the shared Contest. It creates the database
 * through the data module and only then commits the competition file. On any failure it restores
 * Contest, keeps the dialog open and rethrows.
 */
#include "uCreateNewCompetition.h"

#include "CompetitionFile.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ModalButton.h"
#include "ServerAccess.h"
#include "TallyxImages.h"
#include "WindowStyle.h"
#include "ZintString.h"
#include "uTallyxData.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

TfrmCreateNewCompetition *frmCreateNewCompetition = nullptr;

namespace {

// The Windows information background of the date pickers.
constexpr QColor InfoBackground{255, 255, 225};
constexpr int LabelLeft = 16;
constexpr int ControlLeft = 128;
constexpr int ControlWidth = 205;
constexpr int RowHeight = 21;

QLabel *rowLabel(const char *text, QWidget *parent, int top)
{
    auto *label = new QLabel(QLatin1String(text), parent);
    // Labels are 128 - 16 - 8 = 104 pixels wide, leaving an 8-pixel gap before the control column.
    label->setGeometry(LabelLeft, top, ControlLeft - LabelLeft - 8, RowHeight);
    return label;
}

template <typename Control>
Control *placed(Control *control, const char *name, int top, int width = ControlWidth)
{
    // Returns the control it was given, so a control is created, named and placed in one
    // expression.
    control->setObjectName(QLatin1String(name));
    control->setGeometry(ControlLeft, top, width, RowHeight);
    return control;
}

QDateEdit *datePicker(QWidget *parent, const char *name, int top)
{
    auto *picker = placed(new QDateEdit(parent), name, top, 110);
    picker->setCalendarPopup(true);
    QPalette palette = picker->palette();
    // Base is the colour of the edit field itself, as opposed to the window behind it.
    palette.setColor(QPalette::Base, InfoBackground);
    picker->setPalette(palette);
    // The drop-down calendar in the windows' colour: background, title text and the month's days.
    QCalendarWidget *calendar = picker->calendarWidget();
    // Fills %1 with the window colour for the calendar's background and its navigation buttons'
    // text.
    const QString colour = ui::WindowColor.name();
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget { background-color: %1; }"
                       "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: "
                       "#0a246a; }"
                       "QCalendarWidget QToolButton { color: %1; }"
                       "QCalendarWidget QAbstractItemView { background-color: %1; }")
            .arg(colour));
    return picker;
}

TDateTime dayCount(const QDate &date)
{
    // Midnight of the chosen day, so the stored day count has no time part.
    return db::dateTimeToDayCount(QDateTime(date, QTime(0, 0)));
}

} // namespace

TfrmCreateNewCompetition::TfrmCreateNewCompetition(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreateNewCompetition"));
    setWindowTitle(QStringLiteral("Create New Competition"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui::applyWindowStyle(this);
    setFixedSize(349, 280);

    rowLabel("Competition Name", this, 16);
    edCompetitionName = placed(new QLineEdit(this), "edCompetitionName", 16);
    rowLabel("Place", this, 44);
    edCompetitionPlace = placed(new QLineEdit(this), "edCompetitionPlace", 44);
    rowLabel("Start date", this, 72);
    dtpFrom = datePicker(this, "dtpFrom", 72);
    rowLabel("Stop date", this, 100);
    dtpTo = datePicker(this, "dtpTo", 100);
    rowLabel("Competition Type", this, 128);
    cbxCompetitionTypes = placed(new QComboBox(this), "cbxCompetitionTypes", 128);
    // Editable so a type without a .trn file can be typed; NoInsert keeps typed text out of the
    // list, and OK reads currentText.
    cbxCompetitionTypes->setEditable(true);
    cbxCompetitionTypes->setInsertPolicy(QComboBox::NoInsert);
    rowLabel("File Name", this, 156);
    edTX1File = placed(new QLineEdit(this), "edTX1File", 156, ControlWidth - 28);
    // Read-only, so a file name only arrives through dxBtnSaveClick and its checks.
    edTX1File->setReadOnly(true);
    dxBtnSave = new ui::ModalButton(QString(), this);
    dxBtnSave->setObjectName(QStringLiteral("dxBtnSave"));
    dxBtnSave->setIcon(MainImageList().icon(imgOpen));
    dxBtnSave->setToolTip(QStringLiteral("Choose path and filename for this competition"));
    // The edit ends at 128 + 177 = 305 and the button starts at 128 + 205 - 24 = 309, leaving a
    // 4-pixel gap.
    dxBtnSave->setGeometry(ControlLeft + ControlWidth - 24, 155, 24, 23);
    dxBtnSave->setAutoDefault(false);
    dxBtnSave->setOnClick([this] { dxBtnSaveClick(); });

    dxcbOpenCompetition = new QCheckBox(QStringLiteral("Open Competition"), this);
    dxcbOpenCompetition->setObjectName(QStringLiteral("dxcbOpenCompetition"));
    dxcbOpenCompetition->setGeometry(ControlLeft, 188, ControlWidth, 19);
    // Both boxes start checked and are read after exec even when the dialog is cancelled.
    dxcbOpenCompetition->setChecked(true);
    dxcbImportBaseClasses = new QCheckBox(QStringLiteral("Import Base Classes"), this);
    dxcbImportBaseClasses->setObjectName(QStringLiteral("dxcbImportBaseClasses"));
    dxcbImportBaseClasses->setGeometry(ControlLeft, 210, ControlWidth, 19);
    dxcbImportBaseClasses->setChecked(true);

    dxBtnOK = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, this);
    dxBtnOK->setObjectName(QStringLiteral("dxBtnOK"));
    dxBtnOK->setGeometry(174, 242, 75, 25);
    dxBtnOK->setDefault(true);
    dxBtnOK->setOnClick([this] { dxBtnOKClick(); });
    dxBtnCancel = new ui::ModalButton(QStringLiteral("Cancel"), QDialog::Rejected, this);
    dxBtnCancel->setObjectName(QStringLiteral("dxBtnCancel"));
    dxBtnCancel->setGeometry(258, 242, 75, 25);
    dxBtnCancel->setAutoDefault(false);

    sdTX1File = new QFileDialog(this);
    sdTX1File->setObjectName(QStringLiteral("sdTX1File"));
    sdTX1File->setWindowTitle(QStringLiteral("Choose path and filename for this competition"));
    // Our own question follows; the filter's name shows as "Tallyx Files (tx1)".
    SetUpFileDialog(*sdTX1File, QFileDialog::AcceptSave, QStringLiteral("Tallyx Files (tx1) (*.tx1)"),
                    QStringLiteral("tx1"));
    // dxBtnSaveClick asks itself, for the database file too, so the file dialog's own overwrite
    // question would come twice.
    sdTX1File->setOption(QFileDialog::DontConfirmOverwrite);
    sdTX1File->setOption(QFileDialog::HideNameFilterDetails);

    edCompetitionName->setFocus();
}

void TfrmCreateNewCompetition::FillCompetitionTypes()
{
    const QDir folder(TypesFolder);
    // Hidden and system files are included, sorted by name regardless of case.
    const QStringList modules = folder.entryList(
        {QStringLiteral("*.trn")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    for (const QString &module : modules)
        cbxCompetitionTypes->addItem(module.left(module.size() - 4));
    // No type is preselected, so OK stores an empty type unless one was chosen or typed.
    cbxCompetitionTypes->setCurrentIndex(-1);
    cbxCompetitionTypes->setEditText(QString());
}

void TfrmCreateNewCompetition::dxBtnSaveClick()
{
    const QString fileName = RunFileDialog(*sdTX1File);
    // An empty name means the file dialog was cancelled; the field keeps its previous file.
    if (fileName.isEmpty()) return;
    // A folder the database server cannot reach is refused here, not after the files are written.
    const QString problem =
        ServerAccess::problem(CompetitionDatabasePath(fileName), ServerAccess::Use::Create);
    if (!problem.isEmpty()) {
        ui::showMessage(problem, ui::MessageKind::Warning);
        return;
    }
    // The competition database beside the file is replaced too, so a database there without its competition
    // file is asked about as well.
    if (QFileInfo::exists(fileName) || QFileInfo::exists(CompetitionDatabasePath(fileName))) {
        if (!ui::askYesNo(QStringLiteral("The file exists, if it is overwritten, the complete competition is "
                                         "overwritten.\rDo you want to overwrite?")))
            return;
    }
    // Reached only after the server check passed and any overwrite was confirmed.
    edTX1File->setText(fileName);
}

void TfrmCreateNewCompetition::dxBtnOKClick()
{
    const QString fileName = edTX1File->text();
    if (fileName.isEmpty()) {
        // Called on every refusal so the dialog stays open for the user to correct it.
        dxBtnOK->keepOpen();
        ui::showMessage(QStringLiteral("Please choose the path and file name of the competition file first "
                                       "(the button beside \"File Name\")."));
        return;
    }
    // Checked again: the folder may have changed since it was chosen, and the server opens the template too.
    QString problem = ServerAccess::problem(CompetitionDatabasePath(fileName), ServerAccess::Use::Create);
    if (problem.isEmpty())
        problem = ServerAccess::problem(dmTallyx->BaseFolder + QStringLiteral("/TALLYXMAIN.FDB"),
                                        ServerAccess::Use::Open);
    if (!problem.isEmpty()) {
        dxBtnOK->keepOpen();
        ui::showMessage(problem, ui::MessageKind::Warning);
        return;
    }
    // Restores the cursor on return and on the rethrow.
    ui::WaitCursor wait;

    // A failure keeps the dialog open with its fields, the contest as it was and every file untouched: the
    // competition file's new text is prepared first and put in place only once the database is made.
    const TContest before = *Contest;
    try {
        Contest->Name = edCompetitionName->text();
        Contest->BaseFile = dmTallyx->BaseFolder + QStringLiteral("/TALLYXMAIN.FDB");
        Contest->CompetitionFile = CompetitionDatabasePath(fileName);
        Contest->Server = LocalComputerName();
        Contest->Place = edCompetitionPlace->text();
        Contest->StartDate = dayCount(dtpFrom->date());
        Contest->FinishedDate = dayCount(dtpTo->date());
        Contest->ContestType = cbxCompetitionTypes->currentText();

        // Prepared before SetContest, so a failure here leaves the data module and every file as
        // they were.
        CompetitionFileWriter competitionFile(fileName,
                                              {Contest->Server, Contest->BaseFile, Contest->CompetitionFile});
        dmTallyx->SetContest(Contest);
        dmTallyx->CreateCompetitionDatabase();
        // Put in place last, so the competition file only ever names a database that was made.
        competitionFile.commit();
    } catch (...) {
        *Contest = before;
        dxBtnOK->keepOpen();
        // The dialog stays open, and the error travels on to whoever handles the click.
        throw;
    }
}

int ShowCreateNewCompetition(TContest *Contest, bool &OpenChecked, bool &ImportChecked,
                             const QString &TypesFolder)
{
    if (!frmCreateNewCompetition) frmCreateNewCompetition = new TfrmCreateNewCompetition;
    // As in the other pickers, the dialog is rebuilt on each call, so the types list gets no
    // duplicates.
    const auto release = qScopeGuard([] {
        delete frmCreateNewCompetition;
        frmCreateNewCompetition = nullptr;
    });
    TfrmCreateNewCompetition *dialog = frmCreateNewCompetition;
    dialog->dtpFrom->setDate(QDate::currentDate());
    dialog->dtpTo->setDate(QDate::currentDate());
    dialog->Contest = Contest;
    dialog->TypesFolder = TypesFolder;
    dialog->FillCompetitionTypes();
    const int result = dialog->exec();
    OpenChecked = dialog->dxcbOpenCompetition->isChecked();
    ImportChecked = dialog->dxcbImportBaseClasses->isChecked();
    return result;
}

QString CompetitionDatabasePath(const QString &competitionFile)
{
    const qsizetype slash = competitionFile.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = competitionFile.lastIndexOf(QLatin1Char('.'));
    // "C:/Comp/indoor.tx1" gives "C:/Comp/indoor.fdb"; for "C:/my.dir/comp" the last dot comes
    // before the last slash, giving "C:/my.dir/comp.fdb".
    return (dot > slash ? competitionFile.left(dot) : competitionFile) + QStringLiteral(".fdb");
}
