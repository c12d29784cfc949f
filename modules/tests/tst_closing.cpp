// Closing Tallyx while the point-entry window holds typed arrows: by the user when the store fails, and by
// the desktop (SIGTERM) whatever box or dialog is open.

#include "ConnectionCut.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "PointEntryFixture.h"
#include "RunEnd.h"
#include "TcpRelay.h"
#include "TerminationSignal.h"
#include "TestEnd.h"
#include "uFieldrunCompetition.h"
#include "uStandardGUIClasses.h"
#include "uTallyxMain.h"

#include <QDialog>
#include <QLabel>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <optional>

Q_DECLARE_METATYPE(ui::Answer)

namespace {

// The main window and the point-entry window on one competition, both on screen.
struct Tallyx
{
    CompetitionFixture f;
    TfrmMainTallyx main;
    TfrmFieldrunCompetition form{&f.dm};

    // Through `server` ("localhost/41234", a relay) when given.
    explicit Tallyx(const QString &server = {}) : f(sampleCompetition(), server)
    {
        main.show();
        form.show();
    }
};

// Counts the close events a window gets.
class CloseCounter : public QObject
{
public:
    explicit CloseCounter(QWidget *window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close) ++count;
        return false;
    }
};

} // namespace

class TestClosing : public QObject
{
    Q_OBJECT
private slots:
    // The connection was lost before Exit: the store that fails on it is tried once more at once, on a new
    // connection, and Tallyx closes without a word.
    void closingAfterALostConnectionStoresAtOnce()
    {
        Tallyx t;
        typeInto(pointEdit(t.form, 1, 1), "7\r7\r7");
        cutConnection(t.f.dm.IBDBCompetition);
        QSignalSpy closed(&t.main, &TfrmMainTallyx::closed);
        MessageCapture messages;
        QVERIFY(t.main.close());
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(!t.form.isVisible());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(storedArrows(t.f.side, 12), (QStringList{"1/1=7", "1/2=7", "1/3=7"}));
    }

    // The store of the archer shown fails as Tallyx closes, also when tried again: one box says why and asks
    // whether to close anyway, No being the default. No keeps both windows and the typed values; Yes closes
    // Tallyx without them.
    void closingWhenTheStoreFails_data()
    {
        QTest::addColumn<bool>("unreachable"); // the server gone after a lost connection; else a row held
        QTest::addColumn<ui::Answer>("answer");
        QTest::newRow("row held, No") << false << ui::Answer::No;
        QTest::newRow("row held, Yes") << false << ui::Answer::Yes;
        QTest::newRow("server unreachable, No") << true << ui::Answer::No;
        QTest::newRow("server unreachable, Yes") << true << ui::Answer::Yes;
    }
    void closingWhenTheStoreFails()
    {
        QFETCH(bool, unreachable);
        QFETCH(ui::Answer, answer);
        Tallyx t;
        QCOMPARE(t.form.lblNameVal->text(), QString("Carl"));
        typeInto(pointEdit(t.form, 1, 1), "9\r8");
        std::optional<HeldChange> other;
        QString why = "another user or program is changing this archer's arrows.";
        if (unreachable) {
            // Lost, and every new connection refused: nothing listens on port 1.
            db::Database &competition = t.f.dm.IBDBCompetition;
            cutConnection(competition);
            QVERIFY_THROWS_EXCEPTION(db::ConnectionError, attachmentId(competition));
            const QString path = competition.databaseName().section(':', 1);
            competition.setDatabaseName("127.0.0.1/1:" + path);
            why = "the connection to the database server \"127.0.0.1/1\" was lost and could not be made "
                  "again.\r";
        } else {
            other.emplace(t.f.competitionFile, "insert into POINTS values (12, 1, 1, 5, 'F', 'F')");
        }
        QSignalSpy closed(&t.main, &TfrmMainTallyx::closed);
        MessageCapture messages;
        messages.answer(answer);

        QCOMPARE(t.main.close(), answer == ui::Answer::Yes);
        QCOMPARE(messages.messages.size(), 1);
        const ui::Message &question = messages.messages[0];
        QCOMPARE(question.buttons, ui::MessageButtons::YesNo);
        QCOMPARE(question.defaultAnswer, ui::Answer::No);
        const QString notStored = "The arrows of Carl (ID 12) were not stored: " + why;
        const QString ask = "\rClose Tallyx anyway? The arrows typed for this archer will be lost.";
        QVERIFY2(question.text.startsWith(notStored) && question.text.endsWith(ask), qPrintable(question.text));
        if (!unreachable) QCOMPARE(question.text, notStored + ask);
        if (answer == ui::Answer::No) {
            QVERIFY(t.main.isVisible());
            QVERIFY(t.form.isVisible());
            QCOMPARE(pointEdit(t.form, 1, 1)->text(), QString("9"));
            QCOMPARE(pointEdit(t.form, 1, 2)->text(), QString("8"));
            QVERIFY(t.form.FChanged);
            QCOMPARE(closed.size(), 0);
        } else {
            QVERIFY(!t.main.isVisible());
            QVERIFY(!t.form.isVisible());
            QCOMPARE(closed.size(), 1);
            QCOMPARE(t.main.pnlStatus->text(), QString("Disconnecting database...."));
        }
        other.reset();
        QCOMPARE(storedCount(t.f.side, 12), 0);
    }

    // Exit stores the typed arrows; the commit lands but its answer is lost with the network, and the store's
    // second try cannot connect: the question says the arrows may not have been stored, and that only what
    // did not reach the database would be lost. No keeps Tallyx open; the next close after the network is
    // back stores nothing twice.
    void exitWhoseStoreLostItsAnswer()
    {
        TcpRelay relay;
        Tallyx t(QStringLiteral("localhost/%1").arg(relay.port()));
        QCOMPARE(t.form.lblNameVal->text(), QString("Carl"));
        typeInto(pointEdit(t.form, 1, 1), "9\r8");
        db::Transaction &points = *t.f.dm.IBQryPoints.transaction();
        db::Transaction::setAfterServerCommit([&, once = true](db::Transaction &committed) mutable {
            if (&committed != &points || !std::exchange(once, false)) return;
            relay.stop();
            t.f.dm.IBDBCompetition.tableNames(); // meets the loss
        });
        const auto back = qScopeGuard([&] {
            db::Transaction::setAfterServerCommit({});
            relay.start();
        });
        MessageCapture messages;
        messages.answer(ui::Answer::No);
        QVERIFY(!t.main.close());
        QCOMPARE(messages.messages.size(), 1);
        const QString question = messages.texts()[0];
        QVERIFY2(question.startsWith(
                     QString("The arrows of Carl (ID 12) may not have been stored: the connection to "
                             "the database server \"localhost/%1\" was lost and could not be made "
                             "again.\r")
                         .arg(relay.port())) &&
                     question.endsWith(
                         "\rThe connection went after the database was asked to store them, before "
                         "any answer came: they may be stored already.\rClose Tallyx anyway? What of "
                         "the arrows typed for this archer did not reach the database will be lost."),
                 qPrintable(question));
        QCOMPARE(storedArrows(t.f.side, 12), (QStringList{"1/1=9", "1/2=8"}));
        QVERIFY(t.form.isVisible());
        relay.start();
        QVERIFY(t.main.close());
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(storedArrows(t.f.side, 12), (QStringList{"1/1=9", "1/2=8"}));
    }

    // The network to the server goes and comes back while arrows are typed: the move during the outage says
    // so once, the move after it stores them, and Exit then ends Tallyx without a word, though the template's
    // connection was lost too and never used again. With nothing typed, Exit asks the server nothing.
    void exitAfterAnOutageSaysNothing_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("arrows typed and stored") << true;
        QTest::newRow("nothing typed") << false;
    }
    void exitAfterAnOutageSaysNothing()
    {
        QFETCH(bool, typed);
        TcpRelay relay;
        Tallyx t(QStringLiteral("localhost/%1").arg(relay.port()));
        QCOMPARE(t.form.lblNameVal->text(), QString("Carl"));
        MessageCapture messages;
        if (typed) typeInto(pointEdit(t.form, 1, 1), "6\r6\r6");
        relay.stop();
        relay.start();
        if (typed) {
            relay.stop();
            t.form.dxBtnNext->click();
            QCOMPARE(messages.texts().size(), 1);
            QVERIFY2(messages.texts().value(0).contains("were not stored"),
                     qPrintable(messages.texts().value(0)));
            relay.start();
            t.form.dxBtnNext->click();
            QCOMPARE(messages.texts().size(), 1);
            QCOMPARE(storedArrows(t.f.side, 12), (QStringList{"1/1=6", "1/2=6", "1/3=6"}));
        }
        QSignalSpy closed(&t.main, &TfrmMainTallyx::closed);
        QVERIFY(t.main.close());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(messages.texts().size(), typed ? 1 : 0);
        QVERIFY(!t.f.dm.IBDBCompetition.connected());
        QVERIFY(!t.f.dm.IBDBBaseClasses.connected());
    }

    // Closing the point-entry window alone keeps its own message: one box, and the window stays.
    void closingThePointEntryWindowAloneSaysItOnce()
    {
        Tallyx t;
        typeInto(pointEdit(t.form, 1, 1), "9");
        HeldChange other(t.f.competitionFile, "insert into POINTS values (12, 1, 1, 5, 'F', 'F')");
        MessageCapture messages;
        QVERIFY(!t.form.close());
        QCOMPARE(messages.texts(), QStringList{"The arrows of Carl (ID 12) were not stored: another user or program "
                                               "is changing this archer's arrows.\rClose the window again to "
                                               "store the values shown."});
        QVERIFY(t.form.isVisible());
    }

    // SIGTERM: the typed values are stored once, inside whatever box or dialog is open, without a box of its
    // own; a modal window's unconfirmed work is not committed by a disconnect.
    void terminationStoresOnce_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("nothing") << "";
        QTest::newRow("message box") << "box";
        QTest::newRow("modal dialog") << "dialog";
    }
    void terminationStoresOnce()
    {
        QFETCH(QString, open);
        Tallyx t;
        typeInto(pointEdit(t.form, 1, 1), "X\r9");
        CloseCounter closes(&t.form);
        int ended = 0;
        const auto handler = qScopeGuard([] { ui::setMessageHandler({}); });
        const TerminationSignal termination(
            [&](int) {
                RunEnd::EndOnSignal(t.main);
                ++ended;
                // Where Tallyx ends, the test goes on: the box or dialog is closed for it.
                if (QWidget *modal = QApplication::activeModalWidget()) modal->close();
            },
            false);

        if (open.isEmpty()) {
            ::kill(::getpid(), SIGTERM);
            QTRY_COMPARE(ended, 1);
        } else {
            QTimer::singleShot(50, [] { ::kill(::getpid(), SIGTERM); });
            if (open == "box") {
                ui::showMessage("A box that nobody answers.");
            } else {
                QDialog dialog(&t.main);
                dialog.exec();
            }
            QCOMPARE(ended, 1);
        }
        QCOMPARE(closes.count, 1);
        QVERIFY(!t.form.isVisible());
        QCOMPARE(storedArrows(t.f.side, 12), (QStringList{"1/1=X", "1/2=9"}));
        QCOMPARE(t.f.dm.IBDBCompetition.connected(), !open.isEmpty());
    }
};

TALLYX_TEST_MAIN(TestClosing)
#include "tst_closing.moc"
