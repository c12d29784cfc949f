/*
 * Turns exceptions from UI handlers into error boxes and checks how those boxes look and answer.
 * guarded and runGuarded catch what a handler throws and show it as one box, and a ModalButton's
 * dialog still ends with its modal result after its click handler throws. Most tests use a
 * MessageCapture, which records boxes instead of showing them; captures nest, and the innermost
 * one takes messages until it is destroyed. Tests with no capture drive a real modal box from a
 * zero-delay timer, which fires once the box's own event loop is running.
 */
#include "ErrorHandling.h"
#include "Exception.h"
#include "MessageBoxes.h"
#include "PlainText.h"
#include "WaitCursor.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "TestEnd.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <stdexcept>
#include <utility>

// Lets ui::Answer be a QTest data column, as enterGivesTheDefaultAnswer_data needs.
Q_DECLARE_METATYPE(ui::Answer)

namespace {

// A member-function target for guarded; calls shows that a run which throws still ran.
class Failing : public QObject
{
public:
    int calls = 0;
    void run(int value)
    {
        ++calls;
        // The count is raised before the throw, so run(1) then run(-1) leaves calls at 2.
        if (value < 0)
            throw std::runtime_error("Value out of range");
    }
};

// A widget whose handler of one event fails the way an unwrapped slot would.
class Throwing : public QWidget
{
protected:
    bool event(QEvent *event) override
    {
        // Only QEvent::User throws; every other event goes to QWidget, so the widget still works
        // as usual.
        if (event->type() == QEvent::User)
            throw std::runtime_error("Escaped the handler");
        return QWidget::event(event);
    }
};

// Runs exec() on a dialog while `click` presses one of its buttons once the loop runs.
int execClicking(QDialog &dialog, QWidget *button)
{
    // A zero-delay timer fires only after exec() has entered its loop, so the click reaches a
    // dialog that is showing.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    // Returns -99 when the click left the dialog open; the keepOpen and NoResult rows expect this
    // value.
    QTimer::singleShot(300, &dialog, [&dialog] { dialog.done(-99); }); // never hang the test
    return dialog.exec();
}

} // namespace

class TestErrorHandling : public QObject
{
    Q_OBJECT
private slots:
    void modalResultSurvivesAFailingHandler()
    {
        MessageCapture messages;
        QDialog dialog;
        // Parented to the dialog, which owns and deletes it.
        auto *ok = new ui::ModalButton(QStringLiteral("OK"), QDialog::Accepted, &dialog);
        int resultSeenByHandler = -1;
        ok->setOnClick([&] {
            // Records the result while the handler runs: it is already Accepted before the throw.
            resultSeenByHandler = dialog.result();
            throw std::runtime_error("Unable to write the file");
        });
        // exec() still returns Accepted although the handler threw; the error becomes a single
        // Error box.
        QCOMPARE(execClicking(dialog, ok), int(QDialog::Accepted));
        QCOMPARE(resultSeenByHandler, int(QDialog::Accepted));
        QCOMPARE(messages.texts(), QStringList{"Unable to write the file"});
        QCOMPARE(messages.messages.first().kind, ui::MessageKind::Error);
    }

    void modalResults_data()
    {
        QTest::addColumn<int>("modalResult");
        QTest::addColumn<bool>("keepOpen");
        QTest::addColumn<int>("expected");
        QTest::newRow("ok") << int(QDialog::Accepted) << false << int(QDialog::Accepted);
        QTest::newRow("cancel") << int(QDialog::Rejected) << false << int(QDialog::Rejected);
        QTest::newRow("other code") << 7 << false << 7;
        QTest::newRow("handler keeps it open") << int(QDialog::Accepted) << true << -99;
        // With no modal result the click does not close the dialog, so only the 300 ms fallback
        // ends it, with -99.
        QTest::newRow("no modal result") << int(ui::ModalButton::NoResult) << false << -99;
    }
    void modalResults()
    {
        QFETCH(int, modalResult);
        QFETCH(bool, keepOpen);
        QFETCH(int, expected);
        MessageCapture messages;
        QDialog dialog;
        auto *button = new ui::ModalButton(QStringLiteral("Go"), modalResult, &dialog);
        int clicks = 0;
        button->setOnClick([&] {
            ++clicks;
            // keepOpen called inside the handler stops this click from closing the dialog, so the
            // fallback's -99 is returned.
            if (keepOpen)
                button->keepOpen();
        });
        QCOMPARE(execClicking(dialog, button), expected);
        QCOMPARE(clicks, 1);
        QVERIFY(messages.messages.isEmpty());
    }

    void guardedSlots()
    {
        MessageCapture messages;
        Failing target;
        QAction source;
        // The wrapped member keeps run's int parameter; member(-1)'s exception becomes one box
        // instead of propagating.
        std::function<void(int)> member = ui::guarded(&target, &Failing::run);
        member(1);
        member(-1);
        QCOMPARE(target.calls, 2);
        QCOMPARE(messages.texts(), QStringList{"Value out of range"});

        // As a slot of a signal with arguments the functor does not take.
        int timeouts = 0;
        // triggered carries a bool that the lambda does not take, and the guarded functor still
        // connects.
        connect(&source, &QAction::triggered, &target, ui::guarded([&] {
                    ++timeouts;
                    // Abort ends the handler without a box, so the box count stays at 1 after the
                    // trigger.
                    throw ui::Abort(); // ends the handler silently
                }));
        source.trigger();
        QCOMPARE(timeouts, 1);
        QCOMPARE(messages.messages.size(), 1);

        // Returns true when nothing was thrown. A thrown int, which is not an exception class, is
        // reported as "Unknown error".
        QVERIFY(ui::runGuarded([] {}));
        QVERIFY(!ui::runGuarded([] { throw 42; }));
        QCOMPARE(messages.texts().last(), QStringLiteral("Unknown error"));
    }

    // A lost connection's box is the only one while it is up, as on screen, where its events run meanwhile:
    // an action queued before it meets the loss then, and a fetch inside a paint meets it at the box's last
    // moment (its box would come once this one closed); neither shows a box. The next action shows its own.
    void oneLossBoxWhileOneIsUp()
    {
        MessageCapture messages;
        // Each call throws a fresh connection-lost error.
        const auto lose = [] {
            throw db::ConnectionError::lost(QStringLiteral("localhost/3050"),
                                            QStringLiteral("Error reading data from the connection."));
        };
        bool queuedRan = false;
        const QObject queue;
        // Queued before the box, it runs only when events are processed; runGuarded still reports
        // the failure but adds no box.
        QTimer::singleShot(0, &queue, [&] { queuedRan = !ui::runGuarded(lose); });
        bool paintFailed = false;
        messages.whileShown = [&](const ui::Message &) {
            // std::exchange lets only the first shown box simulate a failing paint, so a later box
            // cannot repeat it.
            if (std::exchange(paintFailed, true)) return;
            try {
                lose();
            } catch (...) {
                // Defers the caught error rather than showing a box while this box is up.
                ui::showCurrentErrorLater();
            }
        };
        QVERIFY(!ui::runGuarded(lose));
        QCoreApplication::processEvents();
        QVERIFY(queuedRan);
        QCOMPARE(messages.messages.size(), 1);
        // After the events ran, no loss is left pending: the deferred loss was absorbed by the box
        // already shown.
        QVERIFY(!ui::connectionLossPending());
        // A new action after that box closed gets a box of its own, which makes 2.
        QVERIFY(!ui::runGuarded(lose));
        QCOMPARE(messages.messages.size(), 2);
    }

    void escapedErrorIsShown()
    {
        MessageCapture messages;
        Throwing widget;
        QEvent event(QEvent::User);
        // The exception does not leave sendEvent, which returns false; the error still reaches the
        // capture as a box.
        QCOMPARE(QCoreApplication::sendEvent(&widget, &event), false);
        QCOMPARE(messages.texts(), QStringList{"Escaped the handler"});
    }

    void messagesAndAnswers()
    {
        // The \r break is stored in the message as given; only displayText converts it for the
        // screen.
        const QString twoLines = QStringLiteral("Changing the lane letters could remove some archers from the range\r"
                                                "Do you want to continue?");
        MessageCapture messages;
        messages.answer(ui::Answer::Yes);
        QVERIFY(ui::askYesNo(twoLines));
        // With no answer queued, the capture answers No.
        QVERIFY(!ui::askYesNo(QStringLiteral("Again?"))); // no answer queued: No
        ui::showMessage(QStringLiteral("There are no Archers in the database!"));

        QCOMPARE(messages.messages.size(), 3);
        const ui::Message &question = messages.messages.first();
        QCOMPARE(question.text, twoLines); // kept as given
        // askYesNo gives a Warning with Yes and No buttons; showMessage gives a Plain box with Ok.
        QCOMPARE(question.kind, ui::MessageKind::Warning);
        QCOMPARE(question.buttons, ui::MessageButtons::YesNo);
        QCOMPARE(messages.messages.last().buttons, ui::MessageButtons::Ok);
        QCOMPARE(messages.messages.last().kind, ui::MessageKind::Plain);
    }

    // On screen, Enter presses the question's default answer.
    void enterGivesTheDefaultAnswer_data()
    {
        QTest::addColumn<ui::Answer>("defaultAnswer");
        QTest::newRow("Yes") << ui::Answer::Yes;
        QTest::newRow("No") << ui::Answer::No;
    }
    void enterGivesTheDefaultAnswer()
    {
        QFETCH(ui::Answer, defaultAnswer);
        QString shown;
        // No capture here: a real QMessageBox opens, and this timer runs inside its modal loop,
        // where Enter presses the default button.
        QTimer::singleShot(0, [&shown] {
            QWidget *box = QApplication::activeModalWidget();
            // With no modal box, shown stays empty and the compare below fails.
            if (!box) return;
            shown = qobject_cast<QMessageBox *>(box)->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool yes =
            ui::askYesNo(QStringLiteral("Close anyway?"), ui::MessageKind::Warning, defaultAnswer);
        QCOMPARE(shown, QStringLiteral("Close anyway?"));
        QCOMPARE(yes, defaultAnswer == ui::Answer::Yes);
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one line") << "Exit" << "Exit";
        // A lone CR and a CR LF each become LF; a plain LF stays as it is.
        QTest::newRow("carriage return") << "a\rb\rc" << "a\nb\nc";
        QTest::newRow("CR LF") << "a\r\nb" << "a\nb";
        QTest::newRow("line feed") << "a\nb" << "a\nb";
    }
    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ui::displayText(text), shown);
    }

    void handlerIsRestored()
    {
        {
            MessageCapture outer;
            {
                // While it lives, the inner capture takes messages; once it is destroyed, the
                // outer one takes them again.
                MessageCapture inner;
                ui::showMessage(QStringLiteral("inner"));
                QCOMPARE(inner.texts(), QStringList{"inner"});
            }
            ui::showMessage(QStringLiteral("outer"));
            QCOMPARE(outer.texts(), QStringList{"outer"});
        }
        // No capture left: a box on screen, closed by the test as a user would.
        QString shown;
        QTimer::singleShot(0, [&shown] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            // qt_msgbox_label is the object name of QMessageBox's text label; it shows \r already
            // turned into \n.
            shown = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ui::showMessage(QStringLiteral("first\rsecond"));
        QCOMPARE(shown, QStringLiteral("first\nsecond"));
    }

    // A box shown while a handler's hourglass is up has the plain pointer; the hourglass is back afterwards.
    void boxOverAnHourglassHasThePlainPointer()
    {
        // Puts up the hourglass override cursor for this scope.
        ui::WaitCursor wait;
        std::optional<Qt::CursorShape> inBox;
        QTimer::singleShot(0, [&inBox] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            // While the box is up, the override cursor is the arrow; after it closes, the
            // WaitCursor is back.
            inBox = QApplication::overrideCursor()->shape();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ui::showMessage(QStringLiteral("The row is held."));
        QCOMPARE(inBox, std::optional(Qt::ArrowCursor));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }

    // A box on screen shows its text as typed and carries the program's title, not Qt's display name.
    void boxShowsPlainTextUnderTheProgramsTitle()
    {
        // The title carries markup to show that it is used literally and not rendered.
        ui::setApplicationTitle(QStringLiteral("Tallyx Pro - <b>Odense</b>"));
        const QString text = QStringLiteral("Vejle <Small> Bow Cup");
        QTimer::singleShot(0, [&text] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Tallyx Pro - <b>Odense</b>"));
            const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // The label is at least as wide as the whole text, so "<Small>" was not taken as a
            // tag.
            QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ui::showMessage(text);
        // Setting the title leaves Qt's display name as the plain application name.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        // Cleared so that later tests see no title.
        ui::setApplicationTitle(QString());
    }

    void plainToolTips_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *text : {"Vejle <Small> Bow Cup", "<b>Cup</b>", "a &amp; b", "  two  blanks"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void plainToolTips()
    {
        QFETCH(QString, text);
        QTextDocument shown;
        // plainToolTip returns rich text; reading it back through QTextDocument must give the
        // original text, including its entities and runs of blanks.
        shown.setHtml(ui::plainToolTip(text));
        QCOMPARE(shown.toPlainText(), text);
    }
};

int main(int argc, char **argv)
{
    // Called with argc and argv before ui::Application is built; qExec then runs every slot under
    // that application.
    beginTest(argc, argv);
    ui::Application app(argc, argv);
    TestErrorHandling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorhandling.moc"
