// Closing Tallyx while the point-entry window holds typed arrows: by the user when the store fails, and by
// the desktop (SIGTERM) whatever box or dialog is open.

#include "ConnectionCut.h"
#include "MessageCapture.h"
#include "PointEntryFixture.h"
#include "TerminationSignal.h"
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
    CompetitionFixture f{sampleCompetition()};
    TfrmMainTallyx main;
    TfrmFieldrunCompetition form{&f.dm};

    Tallyx()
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
    // The store of the archer shown fails as Tallyx closes: the user is asked, No being the default. No keeps
    // both windows and the typed values; Yes closes Tallyx without them.
    void closingWhenTheStoreFails_data()
    {
        QTest::addColumn<bool>("cut"); // the connection cut; otherwise another program holds the row
        QTest::addColumn<ui::Answer>("answer");
        QTest::newRow("row held, No") << false << ui::Answer::No;
        QTest::newRow("row held, Yes") << false << ui::Answer::Yes;
        QTest::newRow("connection cut, No") << true << ui::Answer::No;
        QTest::newRow("connection cut, Yes") << true << ui::Answer::Yes;
    }
    void closingWhenTheStoreFails()
    {
        QFETCH(bool, cut);
        QFETCH(ui::Answer, answer);
        Tallyx t;
        QCOMPARE(t.form.lblNameVal->text(), QString("Carl"));
        typeInto(pointEdit(t.form, 1, 1), "9\r8");
        std::optional<HeldChange> other;
        if (cut)
            cutConnection(t.f.dm.IBDBCompetition);
        else
            other.emplace(t.f.competitionFile, "insert into POINTS values (12, 1, 1, 5, 'F', 'F')");
        QSignalSpy closed(&t.main, &TfrmMainTallyx::closed);
        MessageCapture messages;
        messages.answer(answer);

        QCOMPARE(t.main.close(), answer == ui::Answer::Yes);
        QCOMPARE(messages.messages.size(), 2); // why the store failed, then the question
        QVERIFY2(messages.texts()[0].contains("Carl") && messages.texts()[0].contains("not stored"),
                 qPrintable(messages.texts()[0]));
        const ui::Message &question = messages.messages[1];
        QCOMPARE(question.buttons, ui::MessageButtons::YesNo);
        QCOMPARE(question.defaultAnswer, ui::Answer::No);
        QCOMPARE(question.text,
                 QString("The arrows typed for Carl (ID 12) were not stored.\rClose Tallyx anyway? "
                         "The arrows typed for this archer will be lost."));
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
            [&] {
                t.main.EndOnSignal();
                ++ended;
                // Where Tallyx ends, the test goes on: the box or dialog is closed for it.
                if (QWidget *modal = QApplication::activeModalWidget()) modal->close();
            },
            std::chrono::minutes(1));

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

QTEST_MAIN(TestClosing)
#include "tst_closing.moc"
