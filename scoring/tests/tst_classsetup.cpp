// The class setup dialog on a throwaway competition and template, clicked like a user, ended as the main
// window ends it.
#include "CompetitionFixture.h"
#include "ConnectionCut.h"
#include "DataGrid.h"
#include "ErrorHandling.h"
#include "GridCheck.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "ModalRunner.h"
#include "TcpRelay.h"
#include "TestEnd.h"
#include "uClassSetup.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

namespace {

// The descriptions of a class table in key order, joined by "|".
QString descriptions(SideConnection &side, const QString &table, const QString &key)
{
    return side
        .value(QStringLiteral("select list(DESCRIPTION, '|') from (select DESCRIPTION from %1 order by %2)")
                   .arg(table, key))
        .toString();
}

struct ClassSetup
{
    // On this computer's server, or on `server` ("localhost/41234", a relay).
    explicit ClassSetup(const QStringList &seed = {}, const QString &server = {}) : f(seed, server) {}

    // Shows the dialog, runs the steps in it, and ends both transactions with its result, as Edit Classes
    // does.
    bool run(const std::function<void(TfrmClassSetup &)> &steps)
    {
        whenShown([] { return frmClassSetup; }, [steps] { steps(*frmClassSetup); });
        const bool ok = ShowClassSetup();
        f.dm.EndBaseClassesTransaction(ok);
        f.dm.EndCompetitionTransaction(ok);
        return ok;
    }
    static void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void select(ui::DataGrid *grid, int row, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    CompetitionFixture f;
    SideConnection base{f.baseFile};
};

} // namespace

class TestClassSetup : public QObject
{
    Q_OBJECT
private slots:
    void allTwiceSkipsWhatTheCompetitionHas()
    {
        ClassSetup s({"insert into BOWTYPES values (70, 'RECURVE')"});
        s.base.run("insert into BASEBOWTYPES values (50, 'compound')"); // twice in the template, by case
        const bool ok = s.run([](TfrmClassSetup &w) {
            QCOMPARE(w.windowTitle(), QString("Classes Setup"));
            ClassSetup::click(w.dxbBowTypeImportAll);
            ClassSetup::click(w.dxbBowTypeImportAll);
            QCOMPARE(w.wwdbgBowTypes->model()->rowCount(), 5);
            ClassSetup::click(w.dxbOK);
        });
        QVERIFY(ok);
        QCOMPARE(descriptions(s.f.side, "BOWTYPES", "TYPENO"),
                 QString("Compound|Barebow|Longbow|Instinctive|RECURVE"));
        QCOMPARE(s.f.side.value("select TYPENO from BOWTYPES where DESCRIPTION = 'RECURVE'").toInt(), 70);
        // New keys come from the competition's generator, past the template's keys it was copied with.
        QCOMPARE(s.f.side.value("select count(*) from BOWTYPES where TYPENO <= 5").toInt(), 0);
    }

    void selectedRowsInTheOrderPicked()
    {
        ClassSetup s({"insert into AGECLASS values (3, 'Senior')"});
        s.run([](TfrmClassSetup &w) {
            ClassSetup::click(w.dxbAgeClassImportSelected); // nothing selected: nothing happens
            QCOMPARE(w.wwdbgAgeclass->model()->rowCount(), 1);
            ui::DataGrid *source = w.wwdbgBaseAgeClass;
            QVERIFY(source->model()->rowCount() >= 4);
            ClassSetup::select(source, 3, {}); // Under 21
            ClassSetup::select(source, 0);     // Under 13
            ClassSetup::select(source, 4);     // Senior, which the competition has
            ClassSetup::click(w.dxbAgeClassImportSelected);
            ClassSetup::click(w.dxbOK);
        });
        QCOMPARE(descriptions(s.f.side, "AGECLASS", "AGECLASSNO"), QString("Senior|Under 21|Under 13"));
    }

    void closeBoxRollsBackBothDatabases()
    {
        ClassSetup s;
        const QString baseBefore = descriptions(s.base, "BASEBOWTYPES", "TYPENO");
        const bool ok = s.run([](TfrmClassSetup &w) {
            ClassSetup::click(w.dxbShootingClassImportAll);
            ClassSetup::click(w.dxbBowTypeImportAll);
            QAbstractItemModel *model = w.wwdbgBaseBowTypes->model();
            model->setData(model->index(0, 0), "Olympic recurve");
            QVERIFY(w.wwdbgBaseBowTypes->postPending());
            model = w.wwdbgBowTypes->model();
            model->setData(model->index(1, 0), "Compound bow");
            w.close();
        });
        QVERIFY(!ok);
        QCOMPARE(descriptions(s.base, "BASEBOWTYPES", "TYPENO"), baseBefore);
        QCOMPARE(s.f.side.value("select count(*) from BOWTYPES").toInt(), 0);
        QCOMPARE(s.f.side.value("select count(*) from SHOOTINGCLASSES").toInt(), 0);
        QCOMPARE(s.f.dm.IBQryBowType.recordCount(), 0);
    }

    void editsOfBothKeptByOk()
    {
        ClassSetup s({"insert into BOWTYPES values (1, 'Recurve')"});
        s.run([](TfrmClassSetup &w) {
            QAbstractItemModel *model = w.wwdbgBaseBowTypes->model();
            model->setData(model->index(1, 0), "Compound bow");
            model = w.wwdbgBowTypes->model();
            model->setData(model->index(0, 0), "Recurve bow"); // left pending: OK posts it
            ClassSetup::click(w.dxbOK);
        });
        QCOMPARE(s.base.value("select DESCRIPTION from BASEBOWTYPES where TYPENO = 2").toString(),
                 QString("Compound bow"));
        QCOMPARE(descriptions(s.f.side, "BOWTYPES", "TYPENO"), QString("Recurve bow"));
    }

    void refusedImportRowIsCancelled()
    {
        ClassSetup s;
        s.f.side.run("alter table BOWTYPES add constraint NO_LONGBOW check (DESCRIPTION <> 'Longbow')");
        MessageCapture boxes;
        s.run([&](TfrmClassSetup &w) {
            ClassSetup::click(w.dxbBowTypeImportAll);
            QCOMPARE(boxes.messages.size(), 1);
            QCOMPARE(s.f.dm.IBQryBowType.state(), db::DataSetState::Browse);
            QCOMPARE(w.wwdbgBowTypes->model()->rowCount(), 3); // the rows before it stay
            // Nothing is left pending for a later locate to try again.
            ClassSetup::click(w.dxbBowTypeImportSelected);
            QVERIFY(s.f.dm.IBQryBowType.locate("DESCRIPTION", "Recurve"));
            QCOMPARE(boxes.messages.size(), 1);
            ClassSetup::click(w.dxbOK);
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(descriptions(s.f.side, "BOWTYPES", "TYPENO"), QString("Recurve|Compound|Barebow"));
    }

    // OK stores both databases' changes before the dialog closes: a refused row or commit keeps it open with
    // what was done and says what was not stored and why; OK again stores it. The frame's close box still
    // discards everything.
    void failedOkKeepsTheDialogAndStoresOnRetry_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("class held by another program")
            << "held" << true << "The class \"Recurve bow\" was not stored:";
        // The dialog's transaction began before the other program's commit: OK again begins it anew.
        QTest::newRow("class held, then committed by the other program")
            << "held commit" << true << "The class \"Recurve bow\" was not stored:";
        QTest::newRow("connection lost, class in edit")
            << "row" << true << "The class \"Recurve bow\" was not stored:";
        QTest::newRow("competition connection lost")
            << "competition" << true << "The competition's classes were not stored (the template's were):";
        QTest::newRow("template connection lost")
            << "template" << true << "The template's classes were not stored:";
        QTest::newRow("connection lost, then the close box")
            << "competition" << false << "The competition's classes were not stored (the template's were):";
        // The competition's server cannot be reached once the template's classes are stored, and can before
        // OK again.
        QTest::newRow("network gone at the competition's commit")
            << "outage" << true << "The competition's classes were not stored (the template's were):";
        // Both connections go with the network; OK after it is back stores both, without telling of the
        // competition's connection, lost in the same outage, a second time.
        QTest::newRow("network gone before OK")
            << "network" << true << "The template's classes were not stored:";
    }
    void failedOkKeepsTheDialogAndStoresOnRetry()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, retry);
        QFETCH(QString, expected);
        const bool outage = obstacle == "outage";
        const bool network = obstacle == "network";
        TcpRelay relay;
        ClassSetup s(
            {"insert into BOWTYPES values (1, 'Recurve')", "insert into AGECLASS values (3, 'Senior')"},
            outage || network ? QString("localhost/%1").arg(relay.port()) : QString());
        s.f.dm.IBTransCompetition.setLockTimeout(1);
        const bool lost = !obstacle.startsWith("held");
        // The competition's grids behind the box: bow types, shooting classes and age classes.
        QList<int> behindTheBox;
        MessageCapture boxes;
        boxes.whileShown = [&](const ui::Message &) {
            for (ui::DataGrid *grid : {frmClassSetup->wwdbgBowTypes, frmClassSetup->wwdbgShootingclass,
                                       frmClassSetup->wwdbgAgeclass})
                behindTheBox << grid->model()->rowCount();
        };
        if (outage) {
            // Only the competition's connection goes through the relay.
            db::Database &base = s.f.dm.IBDBBaseClasses;
            base.disconnect();
            base.setDatabaseName(s.f.baseFile.connectionName());
            base.connect();
        }
        std::unique_ptr<HeldChange> held;
        if (obstacle.startsWith("held"))
            held = std::make_unique<HeldChange>(s.f.competitionFile,
                                                "update BOWTYPES set DESCRIPTION = 'Other' where TYPENO = 1");
        const bool ok = s.run([&](TfrmClassSetup &w) {
            ClassSetup::click(w.dxbShootingClassImportAll);
            QAbstractItemModel *model = w.wwdbgBaseBowTypes->model();
            model->setData(model->index(1, 0), "Compound bow");
            QVERIFY(w.wwdbgBaseBowTypes->postPending());
            model = w.wwdbgBowTypes->model();
            model->setData(model->index(0, 0), "Recurve bow"); // left in edit: OK posts it
            if (lost && obstacle != "row") QVERIFY(w.wwdbgBowTypes->postPending());
            if (outage) {
                db::Transaction::setAfterServerCommit([&, once = true](db::Transaction &committed) mutable {
                    if (&committed != &s.f.dm.IBTransBaseClasses || !once) return;
                    once = false;
                    relay.stop();
                });
            } else if (network) {
                relay.stop();
            } else if (lost) {
                cutConnection(obstacle == "template" ? s.f.dm.IBDBBaseClasses : s.f.dm.IBDBCompetition);
            }
            // Also when a check fails, so that the close box can end the dialog.
            const auto back = qScopeGuard([&] {
                db::Transaction::setAfterServerCommit({});
                relay.start();
            });

            ClassSetup::click(w.dxbOK);
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.messages.size(), 1);
            const QString text = boxes.texts().first();
            QVERIFY2(text.contains(expected), qPrintable(text));
            QVERIFY2(text.contains(lost ? "connection" : "another user or program"), qPrintable(text));
            // What was done is still there, also behind the box.
            QCOMPARE(behindTheBox.size(), 3);
            QVERIFY(behindTheBox[1] > 0);
            QCOMPARE(behindTheBox, (QList<int>{1, w.wwdbgShootingclass->model()->rowCount(), 1}));
            QCOMPARE(w.wwdbgAgeclass->model()->rowCount(), 1);
            QCOMPARE(w.wwdbgBowTypes->model()->index(0, 0).data().toString(), QString("Recurve bow"));
            QCOMPARE(w.wwdbgBaseBowTypes->model()->index(1, 0).data().toString(), QString("Compound bow"));
            QVERIFY(w.wwdbgShootingclass->model()->rowCount() > 0);
            QCOMPARE(s.f.side.value("select count(*) from SHOOTINGCLASSES").toInt(), 0);

            if (!retry) {
                w.close();
                return;
            }
            if (obstacle == "held commit") held->commit();
            held.reset();
            relay.start();
            ClassSetup::click(w.dxbOK);
            QCOMPARE(boxes.messages.size(), 1);
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(ok, retry);
        QCOMPARE(descriptions(s.f.side, "BOWTYPES", "TYPENO"), QString(retry ? "Recurve bow" : "Recurve"));
        QCOMPARE(s.f.side.value("select count(*) from SHOOTINGCLASSES").toInt() > 0, retry);
        // Two databases are not committed as one: the template's classes, stored before the competition's
        // commit failed, stay stored (and the message said so).
        QCOMPARE(s.base.value("select DESCRIPTION from BASEBOWTYPES where TYPENO = 2").toString(),
                 QString("Compound bow"));
    }

    // The connection goes at one of OK's two commits. Sent, with its answer lost, those classes may be stored
    // (they are here), and the box says so, not that they were not; lost before the commit was sent, it says
    // they were not stored; lost right after the commit was answered, all is stored and the dialog closes,
    // the loss being told by the next action that meets it. OK again stores the rest, nothing twice.
    void okWhoseCommitLostItsAnswer_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("cut"); // before the commit is sent, after it is sent, after its answer
        QTest::addColumn<QString>("expected"); // the box, none when the dialog closes
        // clang-format off
        QTest::newRow("template's answer lost")
            << "template" << "sent" << "The template's classes may not have been stored: the connection";
        QTest::newRow("competition's answer lost")
            << "competition" << "sent"
            << "The competition's classes may not have been stored (the template's were): the connection";
        QTest::newRow("competition's connection cut before its commit was sent")
            << "competition" << "before"
            << "The competition's classes were not stored (the template's were): the connection";
        QTest::newRow("template's connection cut once its commit was answered") << "template" << "answered" << "";
        QTest::newRow("competition's connection cut once its commit was answered")
            << "competition" << "answered" << "";
        // clang-format on
    }
    void okWhoseCommitLostItsAnswer()
    {
        QFETCH(QString, database);
        QFETCH(QString, cut);
        QFETCH(QString, expected);
        ClassSetup s({"insert into BOWTYPES values (1, 'Recurve')"});
        const bool competition = database == "competition";
        const bool sent = cut == "sent";
        db::Transaction &transaction = competition ? s.f.dm.IBTransCompetition : s.f.dm.IBTransBaseClasses;
        auto cutting = [&, once = true](db::Transaction &committed) mutable {
            if (&committed != &transaction || !std::exchange(once, false)) return;
            cutConnection(*transaction.database());
            // Met at once, or by the next request after the answer.
            if (cut != "answered") transaction.database()->tableNames();
        };
        MessageCapture boxes;
        int imported = 0;
        const auto steps = [&](TfrmClassSetup &w) {
            const auto noHooks = qScopeGuard([] {
                db::Transaction::setBeforeServerCommit({});
                db::Transaction::setAfterServerCommit({});
            });
            ClassSetup::click(w.dxbShootingClassImportAll);
            imported = w.wwdbgShootingclass->model()->rowCount();
            QAbstractItemModel *model = w.wwdbgBaseBowTypes->model();
            model->setData(model->index(1, 0), "Compound bow");
            QVERIFY(w.wwdbgBaseBowTypes->postPending());
            model = w.wwdbgBowTypes->model();
            model->setData(model->index(0, 0), "Recurve bow");
            (cut == "before" ? db::Transaction::setBeforeServerCommit
                             : db::Transaction::setAfterServerCommit)(cutting);

            ClassSetup::click(w.dxbOK);
            if (expected.isEmpty()) {
                QVERIFY2(!w.isVisible(), qPrintable(boxes.texts().join("\n")));
                return;
            }
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.messages.size(), 1);
            const QString text = boxes.texts().first();
            QVERIFY2(text.startsWith(expected), qPrintable(text));
            QCOMPARE(text.contains("may be stored already"), sent);
            QCOMPARE(text.contains("Press OK again once the cause is mended: that finds out what reached the "
                                   "database and stores only what is missing, nothing twice. Or close the "
                                   "dialog to discard it; what reached the database stays."),
                     sent);
            QCOMPARE(s.f.side.value("select count(*) from SHOOTINGCLASSES").toInt(),
                     competition && sent ? imported : 0);

            ClassSetup::click(w.dxbOK);
            QCOMPARE(boxes.messages.size(), 1);
            QVERIFY(!w.isVisible());
        };
        // As the main window runs the action: an error that escapes it is shown.
        ui::runGuarded([&] { s.run(steps); });
        // No box but the one above says that anything was not stored.
        for (int box = expected.isEmpty() ? 0 : 1; box < boxes.texts().size(); ++box)
            QVERIFY2(boxes.texts()[box].startsWith("The connection to the database server"),
                     qPrintable(boxes.texts()[box]));
        QVERIFY(imported > 0);
        QCOMPARE(s.f.side.value("select count(*) from SHOOTINGCLASSES").toInt(), imported);
        QCOMPARE(descriptions(s.f.side, "BOWTYPES", "TYPENO"), QString("Recurve bow"));
        QCOMPARE(s.base.value("select DESCRIPTION from BASEBOWTYPES where TYPENO = 2").toString(),
                 QString("Compound bow"));
    }

    // Another program renamed a class after the dialog opened: the user's name for it is stored over that at
    // once, with everything else done in the dialog.
    void okStoresOverAChangeCommittedSinceTheDialogOpened()
    {
        ClassSetup s({"insert into BOWTYPES values (1, 'Recurve')"});
        MessageCapture boxes;
        const bool ok = s.run([&](TfrmClassSetup &w) {
            ClassSetup::click(w.dxbShootingClassImportAll);
            s.f.side.run("update BOWTYPES set DESCRIPTION = 'Other' where TYPENO = 1");
            QAbstractItemModel *model = w.wwdbgBowTypes->model();
            model->setData(model->index(0, 0), "Recurve bow");
            ClassSetup::click(w.dxbOK);
            QVERIFY(!w.isVisible());
        });
        QVERIFY(ok);
        QVERIFY2(boxes.messages.isEmpty(), qPrintable(boxes.texts().join("\n")));
        QCOMPARE(descriptions(s.f.side, "BOWTYPES", "TYPENO"), QString("Recurve bow"));
        QVERIFY(s.f.side.value("select count(*) from SHOOTINGCLASSES").toInt() > 0);
    }

    void escapeAndEnterDoNotCloseIt()
    {
        ClassSetup s;
        MessageCapture boxes;
        const bool ok = s.run([&](TfrmClassSetup &w) {
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            w.wwdbgBaseShootingClass->setFocus();
            QTest::keyClick(w.wwdbgBaseShootingClass, Qt::Key_Return);
            ui::enterInEditor(QApplication::focusWidget());
            QVERIFY(w.isVisible());
            // A pending row that cannot be posted keeps the dialog open on OK, with its error and the row as
            // typed; Escape in its grid drops it, and OK goes through.
            QAbstractItemModel *model = w.wwdbgAgeclass->model();
            w.wwdbgAgeclass->setFocus();
            QTest::keyClick(w.wwdbgAgeclass, Qt::Key_Insert);
            model->setData(model->index(0, 0), QString::fromUtf8("Ærø ☆"));
            ClassSetup::click(w.dxbOK);
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.messages.size(), 1);
            QVERIFY2(boxes.texts().first().contains(QString::fromUtf8("The class \"Ærø ☆\" was not stored")),
                     qPrintable(boxes.texts().first()));
            QCOMPARE(model->index(0, 0).data().toString(), QString::fromUtf8("Ærø ☆"));
            QTest::keyClick(w.wwdbgAgeclass, Qt::Key_Escape);
            QCOMPARE(model->rowCount(), 0);
            ClassSetup::click(w.dxbOK);
            QVERIFY(!w.isVisible());
        });
        QVERIFY(ok);
        QCOMPARE(s.f.side.value("select count(*) from AGECLASS").toInt(), 0);
    }
};

TALLYX_TEST_MAIN(TestClassSetup)
#include "tst_classsetup.moc"
