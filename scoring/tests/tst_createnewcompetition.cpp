/*
 * Drives the Create New Competition dialog through the main window's New action. It checks what
 * reaches the competition file, the database and the main window. init gives each test a fresh
 * shared folder, data module and main window, and cleanup drops them in reverse order; the global
 * dmTallyx points at the data module while a test runs. runNew queues the test's steps on the
 * event loop before triggering New, so the steps run while the dialog is shown within that call.
 * chooseFile swaps in a file-dialog runner for a single click on the save button.
 */
#include "CompetitionFile.h"
#include "Database.h"
#include "FileDialogs.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "ScoringFixture.h"
#include "TallyxSettings.h"
#include "TestEnd.h"
#include "WindowStyle.h"
#include "ZintString.h"
#include "uCreateNewCompetition.h"
#include "uTallyxData.h"
#include "uTallyxMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using DialogSteps = std::function<void(TfrmCreateNewCompetition &dialog)>;

// Picks a file in the save dialog: `fileName`, or cancels when it is empty.
void chooseFile(TfrmCreateNewCompetition &dialog, const QString &fileName)
{
    // SetFileDialogRunner hands back the previous runner, which is restored below so later clicks
    // get the usual behaviour. Returning false stands for a cancelled file dialog, and returning
    // true after selectFile stands for an accepted one.
    const FileDialogRunner previous = SetFileDialogRunner([fileName](QFileDialog &fileDialog) {
        if (fileName.isEmpty()) return false;
        fileDialog.selectFile(fileName);
        return true;
    });
    // Clicking the save button is what opens the file dialog, so the runner has to be installed
    // first.
    QTest::mouseClick(dialog.dxBtnSave, Qt::LeftButton);
    SetFileDialogRunner(previous);
}

// keyClicks appends to what a field already holds, which is fine on a fresh dialog. The dates are
// set directly, and setEditText lets the type be any text, whether or not it is in the list.
void fill(TfrmCreateNewCompetition &dialog, const QString &name, const QString &type)
{
    QTest::keyClicks(dialog.edCompetitionName, name);
    QTest::keyClicks(dialog.edCompetitionPlace, QStringLiteral("Aarhus"));
    dialog.dtpFrom->setDate(QDate(2024, 6, 1));
    dialog.dtpTo->setDate(QDate(2024, 5, 31)); // before the start: taken as it is
    dialog.cbxCompetitionTypes->setEditText(type);
}

QStringList items(const QComboBox *combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// A file that cannot be read gives an empty array.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCreateNewCompetition : public QObject
{
    Q_OBJECT

    TemplateFolder base;
    // Held by unique_ptr so init can create and cleanup can destroy a fresh set for every test
    // function.
    std::unique_ptr<SharedFolder> folder;
    std::unique_ptr<TdmTallyx> dm;
    std::unique_ptr<TfrmMainTallyx> window;

    // New from the main window, with `steps` done in the dialog.
    void runNew(const DialogSteps &steps)
    {
        // Set only when the steps really ran, so a dialog that never appeared fails the check
        // below instead of passing silently.
        bool ran = false;
        // A zero timer fires only once an event loop runs, which happens inside trigger() while
        // the dialog is shown.
        QTimer::singleShot(0, [&] {
            // A QPointer becomes null if the dialog is deleted during the steps, for example after
            // OK closes it, so the later visibility check stays valid.
            QPointer<TfrmCreateNewCompetition> dialog = frmCreateNewCompetition;
            if (!dialog || !dialog->isVisible()) return;
            ran = true;
            steps(*dialog);
            // A failed check leaves the steps early: never leave the dialog waiting.
            if (dialog && dialog->isVisible()) dialog->reject();
        });
        window->acNew->trigger();
        QVERIFY(ran);
        // Once the dialog has closed, the global dialog pointer must be cleared again.
        QCOMPARE(frmCreateNewCompetition, nullptr);
    }

private slots:
    // Runs before every test function. dmTallyx is set before the window is built and cleared only
    // after it is gone, so the global stays valid for the window's whole lifetime.
    void init()
    {
        folder = std::make_unique<SharedFolder>();
        dm = std::make_unique<TdmTallyx>();
        dm->BaseFolder = base.path();
        dmTallyx = dm.get();
        window = std::make_unique<TfrmMainTallyx>();
    }

    // Tears down in the reverse order of init.
    void cleanup()
    {
        window.reset();
        dmTallyx = nullptr;
        dm.reset();
        folder.reset();
    }

    void layout()
    {
        runNew([](TfrmCreateNewCompetition &dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Create New Competition"));
            // Equal minimum and maximum sizes mean the dialog cannot be resized.
            QCOMPARE(dialog.size(), QSize(349, 280));
            QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
            QCOMPARE(dialog.palette().color(QPalette::Window), ui::WindowColor);
            QStringList labels;
            for (const QLabel *label : dialog.findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                labels << label->text();
            QCOMPARE(labels, (QStringList{"Competition Name", "Place", "Start date", "Stop date",
                                          "Competition Type", "File Name"}));
            // Both dates start at today, no competition type is selected, and both check boxes
            // start checked.
            QCOMPARE(dialog.dtpFrom->date(), QDate::currentDate());
            QCOMPARE(dialog.dtpTo->date(), QDate::currentDate());
            QVERIFY(dialog.dtpFrom->calendarPopup());
            QVERIFY(dialog.cbxCompetitionTypes->isEditable());
            QCOMPARE(dialog.cbxCompetitionTypes->currentIndex(), -1);
            QCOMPARE(dialog.cbxCompetitionTypes->currentText(), QString());
            QVERIFY(dialog.edTX1File->isReadOnly());
            QVERIFY(dialog.dxBtnSave->text().isEmpty() && !dialog.dxBtnSave->icon().isNull());
            QCOMPARE(dialog.dxcbOpenCompetition->text(), QStringLiteral("Open Competition"));
            QCOMPARE(dialog.dxcbImportBaseClasses->text(), QStringLiteral("Import Base Classes"));
            QVERIFY(dialog.dxcbOpenCompetition->isChecked() && dialog.dxcbImportBaseClasses->isChecked());
            QVERIFY(dialog.dxBtnOK->isDefault());
            QCOMPARE(dialog.dxBtnOK->modalResult(), int(QDialog::Accepted));
            QCOMPARE(dialog.dxBtnCancel->modalResult(), int(QDialog::Rejected));
            QCOMPARE(dialog.sdTX1File->windowTitle(),
                     QStringLiteral("Choose path and filename for this competition"));
            QCOMPARE(dialog.sdTX1File->defaultSuffix(), QStringLiteral("tx1"));
            QCOMPARE(dialog.sdTX1File->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(dialog.sdTX1File->nameFilters().first().startsWith(QStringLiteral("Tallyx Files (tx1)")));
            QVERIFY(dialog.sdTX1File->testOption(QFileDialog::DontUseNativeDialog));
            // Every visible direct child must lie within the dialog, and a failure names the
            // offending child.
            for (QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    QVERIFY2(dialog.rect().contains(child->geometry()), qPrintable(child->objectName()));
            // A screenshot is saved only when TALLYX_SCREENSHOT_DIR is set.
            const QString screenshots = qEnvironmentVariable("TALLYX_SCREENSHOT_DIR");
            if (!screenshots.isEmpty())
                dialog.grab().save(screenshots + QStringLiteral("/new-competition.png"));
            // Cancelling here lets runNew's own check pass without its reject fallback.
            dialog.dxBtnCancel->click();
        });
    }

    void typeList()
    {
        QTemporaryDir types;
        // The test expects .trn files of any case, including hidden ones, to be listed without
        // their extension. notes.txt and the .bak file are expected to be left out, while the
        // folder named Folder.trn is listed.
        for (const char *name :
             {"Greenrange.trn", "Duelmatch.TRN", ".Hidden.trn", "notes.txt", "Greenrange.trn.bak"}) {
            QFile file(types.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(types.path()).mkdir(QStringLiteral("Folder.trn")));
        window->TypesFolder = types.path();
        QStringList listed;
        runNew([&](TfrmCreateNewCompetition &dialog) {
            listed = items(dialog.cbxCompetitionTypes);
            // Even when the list is filled, no type is preselected.
            QCOMPARE(dialog.cbxCompetitionTypes->currentText(), QString());
            dialog.dxBtnCancel->click();
        });
        // The listing order is not part of the check, so the list is sorted first.
        listed.sort();
        QCOMPARE(listed, (QStringList{".Hidden", "Duelmatch", "Folder", "Greenrange"}));

        // A types folder that does not exist gives an empty list.
        window->TypesFolder = types.filePath(QStringLiteral("missing"));
        runNew([&](TfrmCreateNewCompetition &dialog) {
            listed = items(dialog.cbxCompetitionTypes);
            dialog.dxBtnCancel->click();
        });
        QCOMPARE(listed, QStringList());
    }

    void newCompetition_data()
    {
        // clang-format off
        QTest::addColumn<bool>("openIt");
        QTest::addColumn<bool>("importClasses");
        QTest::newRow("open, import classes") << true << true;
        QTest::newRow("open, no classes") << true << false;
        QTest::newRow("not opened") << false << true;
        // clang-format on
    }

    void newCompetition()
    {
        QFETCH(bool, openIt);
        QFETCH(bool, importClasses);
        // Collects every message the code shows, so the test can require that none appear on
        // success.
        MessageCapture messages;
        // No extension: the save dialog adds it.
        const QString chosen = folder->file(QStringLiteral("Summer Cup"));
        // The save dialog adds the .tx1 suffix to "Summer Cup", and the database takes the same
        // base name with .fdb.
        const QString fileName = chosen + QStringLiteral(".tx1");
        const QString database = folder->file(QStringLiteral("Summer Cup.fdb"));
        runNew([&](TfrmCreateNewCompetition &dialog) {
            fill(dialog, QStringLiteral("Summer Cup"), QStringLiteral("Duelmatch"));
            chooseFile(dialog, chosen);
            QCOMPARE(dialog.edTX1File->text(), fileName);
            dialog.dxcbOpenCompetition->setChecked(openIt);
            dialog.dxcbImportBaseClasses->setChecked(importClasses);
            QTest::mouseClick(dialog.dxBtnOK, Qt::LeftButton);
        });
        QCOMPARE(messages.texts(), QStringList());

        const CompetitionLocation location = ReadCompetitionFile(fileName);
        // The competition file records this computer as the server, the template database as the
        // base and the new .fdb as the competition.
        QCOMPARE(location.server, LocalComputerName());
        QCOMPARE(location.base, base.templatePath());
        QCOMPARE(location.competition, database);
        // The [database] header must be the very first bytes of the file.
        QCOMPARE(contents(fileName).left(11), QByteArray("[database]\n"));
        // Name, place and type from the dialog end up together in the single COMPETITION row.
        QCOMPARE(sqlValue(database, QStringLiteral(
                                        "select NAME || '/' || PLACE || '/' || CONTESTTYPE from COMPETITION"))
                     .toString(),
                 QStringLiteral("Summer Cup/Aarhus/Duelmatch"));
        // Both dates are stored as day counts from midnight. The stop date is kept as typed, even
        // though it falls before the start date.
        QCOMPARE(window->Contest->StartDate,
                 db::dateTimeToDayCount(QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
        QCOMPARE(window->Contest->FinishedDate,
                 db::dateTimeToDayCount(QDateTime(QDate(2024, 5, 31), QTime(0, 0))));

        const int baseClasses =
            sqlValue(base.templatePath(), QStringLiteral("select count(*) from BASEAGECLASS")).toInt();
        // The template must hold classes, otherwise the import comparison below would prove
        // nothing.
        QVERIFY(baseClasses > 0);
        const int classes = sqlValue(database, QStringLiteral("select count(*) from AGECLASS")).toInt();
        const int bowTypes = sqlValue(database, QStringLiteral("select count(*) from BOWTYPES")).toInt();
        // Once the competition is opened, the status shows " Summer Cup Duelmatch", New is
        // disabled and Points enabled. Classes are copied only when the import box was checked,
        // and bow types are present only then.
        if (openIt) {
            QCOMPARE(window->pnlStatus->text(), QStringLiteral(" Summer Cup Duelmatch"));
            QVERIFY(!window->acNew->isEnabled() && window->acPoints->isEnabled());
            QVERIFY(dm->IBDBCompetition.connected());
            QCOMPARE(classes, importClasses ? baseClasses : 0);
            QCOMPARE(bowTypes > 0, importClasses);
        } else {
            QCOMPARE(window->pnlStatus->text(), QStringLiteral(" No competition open"));
            QVERIFY(window->acNew->isEnabled() && !window->acPoints->isEnabled());
            QVERIFY(!dm->IBDBCompetition.connected());
            // The "not opened" row has import checked and still ends with 0 classes, so classes
            // are imported only when the competition is opened.
            QCOMPARE(classes, 0);
        }
    }

    // Choosing a file and then cancelling must create neither the .tx1 nor the .fdb, must leave
    // the contest name alone and must show no message.
    void cancelWritesNothing()
    {
        MessageCapture messages;
        window->Contest->Name = QStringLiteral("Before");
        const QString fileName = folder->file(QStringLiteral("cancelled.tx1"));
        runNew([&](TfrmCreateNewCompetition &dialog) {
            fill(dialog, QStringLiteral("Cancelled"), QStringLiteral("Greenrange"));
            chooseFile(dialog, fileName);
            QTest::mouseClick(dialog.dxBtnCancel, Qt::LeftButton);
        });
        QVERIFY(!QFile::exists(fileName));
        QVERIFY(!QFile::exists(folder->file(QStringLiteral("cancelled.fdb"))));
        QCOMPARE(window->Contest->Name, QStringLiteral("Before"));
        QCOMPARE(window->pnlStatus->text(), QStringLiteral(" No competition open"));
        QVERIFY(messages.messages.isEmpty());
    }

    // OK with an empty file field shows exactly one message that mentions "file name". The dialog
    // stays open and the folder stays empty.
    void okWithoutAFileNameIsRefused()
    {
        MessageCapture messages;
        bool stayedOpen = false;
        runNew([&](TfrmCreateNewCompetition &dialog) {
            fill(dialog, QStringLiteral("No File"), QStringLiteral("Greenrange"));
            chooseFile(dialog, QString()); // the save dialog cancelled
            QCOMPARE(dialog.edTX1File->text(), QString());
            QTest::mouseClick(dialog.dxBtnOK, Qt::LeftButton);
            stayedOpen = dialog.isVisible();
            dialog.dxBtnCancel->click();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY(messages.texts().first().contains(QStringLiteral("file name")));
        QCOMPARE(window->Contest->Name, QString());
        QVERIFY(QDir(folder->path()).isEmpty());
    }

    // A folder the database server cannot enter is refused when chosen and again at OK, before anything is
    // written, with a message that names the folder and what to do.
    void unreachableFolderIsRefused()
    {
        const QString closed = folder->file(QStringLiteral("closed"));
        QVERIFY(QDir().mkpath(closed));
        // Owner-only access: group and others may not enter the folder.
        QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString later = folder->file(QStringLiteral("later"));
        QVERIFY(QDir().mkpath(later));
        MessageCapture messages;
        runNew([&](TfrmCreateNewCompetition &dialog) {
            fill(dialog, QStringLiteral("Refused"), QStringLiteral("Greenrange"));
            chooseFile(dialog, closed + QStringLiteral("/cup.tx1"));
            QCOMPARE(dialog.edTX1File->text(), QString());
            // This folder is still open when chosen, so it is accepted. It is closed only
            // afterwards, so the refusal has to come from the second check at OK.
            chooseFile(dialog, later + QStringLiteral("/cup.tx1"));
            QCOMPARE(dialog.edTX1File->text(), later + QStringLiteral("/cup.tx1"));
            QVERIFY(QFile::setPermissions(later, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QTest::mouseClick(dialog.dxBtnOK, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            dialog.dxBtnCancel->click();
        });
        // The first message names the folder refused at choosing and the second the one refused at
        // OK, and both point to the same fix folder.
        QCOMPARE(messages.messages.size(), 2);
        const QStringList blocked{closed, later};
        for (int i = 0; i < 2; ++i) {
            const QString text = messages.texts().at(i);
            QVERIFY2(text.contains(QStringLiteral("may not enter the folder \"%1\"").arg(blocked.at(i))) &&
                         text.contains(QStringLiteral("/var/lib/tallyx")),
                     qPrintable(text));
        }
        // Neither folder received any file.
        QVERIFY(QDir(closed).isEmpty() && QDir(later).isEmpty());
        QCOMPARE(window->Contest->Name, QString());
    }

    // An existing competition is replaced only when the user says Yes; its file keeps its other content.
    void overwriteQuestion()
    {
        // The question uses a CR as its line separator, and each of the three choices below must
        // show exactly this text.
        const QString question =
            QStringLiteral("The file exists, if it is overwritten, the complete competition is "
                           "overwritten.\rDo you want to overwrite?");
        // The last argument matches the ARCHER count checked later, for example 3 for vejle.
        const CompetitionOnDisk old =
            makeCompetition(*folder, base, QStringLiteral("Old Cup"), QStringLiteral("Greenrange"), 2);
        // Adds an extra section so the test can see that overwriting keeps the rest of the file.
        WriteProfileString(old.fileName, QStringLiteral("notes"), QStringLiteral("judge"),
                           QStringLiteral("Hansen"));
        // A copy of the database with no .tx1 of its own next to it.
        const QString onlyDatabase = folder->file(QStringLiteral("orphan.fdb"));
        QVERIFY(QFile::copy(old.database, onlyDatabase));

        MessageCapture messages;
        runNew([&](TfrmCreateNewCompetition &dialog) {
            // Each answer is queued just before the choice that asks. No clears the file field,
            // and Yes keeps the chosen name.
            messages.answer(ui::Answer::No);
            chooseFile(dialog, old.fileName);
            QCOMPARE(dialog.edTX1File->text(), QString());
            // A database there without its competition file is asked about too.
            messages.answer(ui::Answer::No);
            chooseFile(dialog, folder->file(QStringLiteral("orphan.tx1")));
            QCOMPARE(dialog.edTX1File->text(), QString());
            messages.answer(ui::Answer::Yes);
            chooseFile(dialog, old.fileName);
            QCOMPARE(dialog.edTX1File->text(), old.fileName);
            fill(dialog, QStringLiteral("New Cup"), QStringLiteral("Duelmatch"));
            dialog.dxcbOpenCompetition->setChecked(false);
            QTest::mouseClick(dialog.dxBtnOK, Qt::LeftButton);
        });
        // All three questions are the same text, shown as a Warning with Yes and No.
        QCOMPARE(messages.texts(), (QStringList{question, question, question}));
        QCOMPARE(messages.messages.first().kind, ui::MessageKind::Warning);
        QCOMPARE(messages.messages.first().buttons, ui::MessageButtons::YesNo);

        // The extra key survives and the file still points at the old database. The database now
        // holds the new name and no archers, so its contents were replaced.
        QCOMPARE(ReadProfileString(old.fileName, QStringLiteral("notes"), QStringLiteral("judge")),
                 QStringLiteral("Hansen"));
        QCOMPARE(ReadCompetitionFile(old.fileName).competition, old.database);
        QCOMPARE(sqlValue(old.database, QStringLiteral("select NAME from COMPETITION")).toString(),
                 QStringLiteral("New Cup"));
        QCOMPARE(sqlValue(old.database, QStringLiteral("select count(*) from ARCHER")).toInt(), 0);
        // The orphan database is kept because its question was answered No.
        QVERIFY(QFile::exists(onlyDatabase));
    }

    // A failed OK changes no file (bytes, owner, mode; the database is not replaced), keeps the dialog open
    // with its fields and leaves the contest and the main window as they were.
    void failedOkChangesNothing_data()
    {
        // clang-format off
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // In this row a second connection keeps the database open. In the next row the template
        // folder does not exist, and in the last the template is plain text.
        QTest::newRow("database in use") << "in use" << "is in use (1 open connection(s)";
        QTest::newRow("template missing") << "no template" << "no-base/TALLYXMAIN.FDB";
        QTest::newRow("template is no database") << "broken template" << "TALLYXMAIN.FDB";
        // clang-format on
    }
    void failedOkChangesNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        const CompetitionOnDisk vejle =
            makeCompetition(*folder, base, QStringLiteral("vejle"), QStringLiteral("Greenrange"), 3);
        // Written by another program folder and user.
        WriteProfileString(vejle.fileName, QStringLiteral("database"), QStringLiteral("base"),
                           QStringLiteral("/opt/first/Base/TALLYXMAIN.FDB"));
        // These bytes already include the base rewritten above.
        const QByteArray competitionFileBytes = contents(vejle.fileName);
        // Only root can change the owner. Giving the file a different owner and group makes a
        // recreated file show up in st_uid and st_gid.
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(vejle.fileName).constData(), 65534, 65534), 0);
        // Owner read/write plus group read, so any change to the mode is also visible.
        QVERIFY(
            QFile::setPermissions(vejle.fileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The inode is recorded so that a file replaced with identical bytes is still detected.
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(vejle.fileName).constData(), &before), 0);
        struct stat databaseBefore;
        QCOMPARE(::stat(QFile::encodeName(vejle.database).constData(), &databaseBefore), 0);

        db::Database holder;
        holder.setDatabaseName(QStringLiteral("localhost:") + vejle.database);
        holder.setUserName(TallyxSettings::databaseUser());
        holder.setPassword(TallyxSettings::databasePassword());
        if (failure == QLatin1String("in use")) holder.connect();
        if (failure == QLatin1String("no template")) dm->BaseFolder = folder->file(QStringLiteral("no-base"));
        // Created for every row, but filled and used only by the broken-template row.
        SharedFolder brokenBase;
        if (failure == QLatin1String("broken template")) {
            QFile text(brokenBase.file(QStringLiteral("TALLYXMAIN.FDB")));
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a database") > 0);
            text.close();
            // Reachable for the server, so it is copied.
            QVERIFY(text.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::WriteGroup));
            dm->BaseFolder = brokenBase.path();
        }
        // Not this computer's server: a failed connection shows no connection-error dialog.
        dm->ComputerName = [] { return QStringLiteral("another-computer"); };

        MessageCapture messages;
        bool stayedOpen = false;
        QString nameAfter;
        QString fileAfter;
        runNew([&](TfrmCreateNewCompetition &dialog) {
            fill(dialog, QStringLiteral("Second Cup"), QStringLiteral("Duelmatch"));
            // Yes to the overwrite question lets OK reach the step that fails.
            messages.answer(ui::Answer::Yes);
            chooseFile(dialog, vejle.fileName);
            QTest::mouseClick(dialog.dxBtnOK, Qt::LeftButton);
            stayedOpen = dialog.isVisible();
            nameAfter = dialog.edCompetitionName->text();
            fileAfter = dialog.edTX1File->text();
            dialog.dxBtnCancel->click();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(nameAfter, QStringLiteral("Second Cup"));
        QCOMPARE(fileAfter, vejle.fileName);
        QCOMPARE(messages.messages.size(), 2); // the overwrite question, then the error
        QVERIFY2(messages.texts().last().contains(message), qPrintable(messages.texts().last()));

        // Bytes, inode, owner, group and mode of the competition file are all unchanged, and the
        // database keeps its inode, so it was not replaced.
        QCOMPARE(contents(vejle.fileName), competitionFileBytes);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(vejle.fileName).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        struct stat databaseAfter;
        QCOMPARE(::stat(QFile::encodeName(vejle.database).constData(), &databaseAfter), 0);
        QCOMPARE(databaseAfter.st_ino, databaseBefore.st_ino);
        holder.disconnect();
        QCOMPARE(sqlValue(vejle.database, QStringLiteral("select NAME from COMPETITION")).toString(),
                 QStringLiteral("vejle"));
        QCOMPARE(sqlValue(vejle.database, QStringLiteral("select count(*) from ARCHER")).toInt(), 3);
        // Only the two original files remain, so no temporary or partial file is left behind.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"vejle.fdb", "vejle.tx1"}));

        // The contest and the main window still show no open competition.
        QCOMPARE(window->Contest->Name, QString());
        QCOMPARE(window->Contest->CompetitionFile, QString());
        QCOMPARE(window->pnlStatus->text(), QStringLiteral(" No competition open"));
        QVERIFY(window->acNew->isEnabled() && window->acOpen->isEnabled());
        QVERIFY(!dm->IBDBCompetition.connected());
    }

    void databasePath_data()
    {
        // clang-format off
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("database");
        // Only the last suffix of the file name becomes .fdb: "cup.2024.tx1" gives "cup.2024.fdb".
        // A name with no suffix gets .fdb appended, and a dot in a folder name, as in "v1.0", is
        // not treated as a suffix.
        QTest::newRow("tx1") << "/var/lib/tallyx/cup.tx1" << "/var/lib/tallyx/cup.fdb";
        QTest::newRow("no extension") << "/var/lib/tallyx/cup" << "/var/lib/tallyx/cup.fdb";
        QTest::newRow("two dots") << "/data/cup.2024.tx1" << "/data/cup.2024.fdb";
        QTest::newRow("dot in folder only") << "/data/v1.0/cup" << "/data/v1.0/cup.fdb";
        // clang-format on
    }

    void databasePath()
    {
        QFETCH(QString, file);
        QFETCH(QString, database);
        QCOMPARE(CompetitionDatabasePath(file), database);
    }
};

TALLYX_TEST_MAIN(TestCreateNewCompetition)
#include "tst_createnewcompetition.moc"
