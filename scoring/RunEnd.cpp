#include "RunEnd.h"

#include "ErrorHandling.h"
#include "MessageBoxes.h"
#include "ProcessEnd.h"
#include "TallyxEnd.h"
#include "TerminationSignal.h"
#include "uArcherAdmin.h"
#include "uTallyxData.h"
#include "uTallyxMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> running{false};

// As the run ends no box is shown: each text goes to the error output as one line.
void toErrorOutput(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    if (!text.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(QString(text).replace(lineBreaks, QStringLiteral(" "))));
}

ui::Answer toErrorOutput(const ui::Message &message)
{
    toErrorOutput(message.text);
    return ui::Answer::No;
}

void textsToErrorOutput()
{
    ui::setMessageHandler(qOverload<const ui::Message &>(&toErrorOutput));
}

// The visible windows but the main window and the modal ones: those that close before Tallyx does.
QList<QWidget *> otherWindows(const QWidget &main)
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != &main && window->isVisible() && !window->isModal()) windows << window;
    }
    return windows;
}

// What the open modal windows hold, one line each: a dialog's work, Administration naming the archer whose
// row is being typed; a box alone, that nothing more was stored. Empty when none is open.
QStringList notStoredInModalWindows()
{
    QStringList lines;
    bool box = false;
    // A dialog's OK whose commit lost its answer may have stored what was done there, or did.
    const auto either = [](bool (db::Transaction::*state)() const) {
        return dmTallyx &&
               ((dmTallyx->IBTransCompetition.*state)() || (dmTallyx->IBTransBaseClasses.*state)());
    };
    const bool undecided = either(&db::Transaction::commitUndecided);
    const bool landed = !undecided && either(&db::Transaction::unansweredCommitLanded);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isModal()) continue;
        if (qobject_cast<QMessageBox *>(window)) {
            box = true;
            continue;
        }
        QString typed;
        if (const auto *admin = qobject_cast<const TfrmAdmin *>(window)) {
            try {
                if (const std::optional<QString> archer = admin->TypedArcher())
                    typed = undecided ? QStringLiteral("; %1 being typed was not stored").arg(*archer)
                                      : QStringLiteral(", %1 being typed included").arg(*archer);
            } catch (...) {
                // Named without him, then.
            }
        }
        const QString title = window->windowTitle();
        lines << (undecided
                      ? QStringLiteral("Tallyx ended while %1 was open: what was done there may not have "
                                       "been stored (the connection went after the database was asked "
                                       "to store it, before any answer came)%2.")
                  : landed
                      ? QStringLiteral("Tallyx ended while %1 was open: what was done there up to its last "
                                       "OK was stored, though the connection went before the answer "
                                       "came; what was done after it was not stored%2.")
                      : QStringLiteral("Tallyx ended while %1 was open: what was done there was not "
                                       "stored%2."))
                     .arg(title.isEmpty() ? QStringLiteral("a dialog")
                                          : QLatin1Char('"') + title + QLatin1Char('"'),
                          typed);
    }
    if (lines.isEmpty() && box)
        lines << QStringLiteral("Tallyx ended while a message was open: nothing more was stored.");
    return lines;
}

// The exit() of a run whose windows are up.
void endAtExit(int)
{
    if (!running.exchange(false) || !frmMainTallyx || !dmTallyx) return;
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return;
    if (QThread::currentThread()->loopLevel() == 1 && !QApplication::activeModalWidget()) {
        RunEnd::EndOnExit(*frmMainTallyx);
        return;
    }
    // Inside a dialog or a box the window thread may be in the middle of a store or of a dialog's work.
    textsToErrorOutput();
    QStringList lines = notStoredInModalWindows();
    if (lines.isEmpty())
        lines << QStringLiteral("Tallyx ended in the middle of an action: nothing more was stored.");
    for (QWidget *window : otherWindows(*frmMainTallyx)) {
        if (const auto *store = dynamic_cast<const TStoresAsTallyxEnds *>(window))
            lines << store->NotStored();
    }
    for (const QString &line : std::as_const(lines))
        toErrorOutput(line);
}

} // namespace

RunEnd::RunEnd()
    : m_signal(std::make_unique<TerminationSignal>(
          [](int signal) {
              if (running.exchange(false) && frmMainTallyx) EndOnSignal(*frmMainTallyx);
              db::endBySignal(signal);
          },
          true))
{
    static const bool registered = [] {
        db::atProcessEnd(endAtExit);
        return true;
    }();
    (void)registered;
    running = true;
}

RunEnd::~RunEnd()
{
    running = false;
}

bool RunEnd::Exit(TfrmMainTallyx &main)
{
    bool givenUp = false;
    for (QWidget *window : otherWindows(main)) {
        QString question;
        if (auto *store = dynamic_cast<TStoresAsTallyxEnds *>(window)) {
            const QString notStored = store->StoreAsTallyxEnds(true);
            if (notStored.isEmpty()) continue;
            question =
                notStored + (store->MayBeStored()
                                 ? QStringLiteral("\rClose Tallyx anyway? What of the arrows typed for "
                                                  "this archer did not reach the database will be lost.")
                                 : QStringLiteral("\rClose Tallyx anyway? The arrows typed for this "
                                                  "archer will be lost."));
        } else {
            if (window->close()) continue;
            question = QStringLiteral("The window \"%1\" could not be closed.\rClose Tallyx anyway?")
                           .arg(window->windowTitle());
        }
        if (!ui::askYesNo(question, ui::MessageKind::Warning, ui::Answer::No)) return false;
        window->hide();
        givenUp = true;
    }
    // After the user has given up what a window held, nothing more is asked or shown.
    const ui::MessageHandler shown =
        givenUp ? ui::setMessageHandler(qOverload<const ui::Message &>(&toErrorOutput))
                : ui::MessageHandler();
    ui::runGuarded([&main] { main.FormClose(); });
    if (givenUp) ui::setMessageHandler(shown);
    return true;
}

void RunEnd::EndOnSignal(TfrmMainTallyx &main)
{
    textsToErrorOutput();
    for (QWidget *window : otherWindows(main)) {
        if (auto *store = dynamic_cast<TStoresAsTallyxEnds *>(window))
            toErrorOutput(store->StoreAsTallyxEnds(true));
        else if (!window->close())
            toErrorOutput(
                QStringLiteral("The window \"%1\" could not be closed: what it holds was not stored.")
                    .arg(window->windowTitle()));
    }
    // What a dialog or a box left uncommitted is rolled back by the server when the run ends.
    const QStringList held = notStoredInModalWindows();
    for (const QString &line : held)
        toErrorOutput(line);
    if (held.isEmpty() && !QApplication::activeModalWidget()) ui::runGuarded([&main] { main.FormClose(); });
}

void RunEnd::EndOnExit(TfrmMainTallyx &main)
{
    // No window is closed, hidden or painted: the display may be gone, and the window system's statics with
    // it.
    textsToErrorOutput();
    for (QWidget *window : otherWindows(main)) {
        if (auto *store = dynamic_cast<TStoresAsTallyxEnds *>(window))
            toErrorOutput(store->StoreAsTallyxEnds(false));
    }
    ui::runGuarded([&main] { main.Disconnect(); });
}
