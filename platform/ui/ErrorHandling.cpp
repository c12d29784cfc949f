/*
 * Turns the exception being handled into a message and shows it in an error box, at once or queued
 * until the running event is done. Lost connections get their own text and share two flags,
 * lossDue and lossShown, so that at most one such box is due or open at a time. runGuarded and
 * Application::notify are the places where escaping errors are caught and shown.
 */
#include "ErrorHandling.h"

#include "Exception.h"
#include "MessageBoxes.h"

#include <QScopedValueRollback>
#include <QWidget>

namespace ui {

namespace {

bool lossDue = false;   // a box that tells of a lost connection waits for the running event to end
bool lossShown = false; // such a box is open
const char *const LossNote = "connectionLossNote";

// The window of `where`, else the active modal widget, else the active window, which may be null.
const QWidget *windowOf(const QWidget *where)
{
    if (where) return where->window();
    if (const QWidget *modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// With no server, the error's own message; otherwise what happened, the window's note and the next
// action joined by spaces, then '\r' before the server text, which displayText turns into a line
// break.
QString lossText(const db::ConnectionError &error, const QWidget *where, const QString &next)
{
    if (error.server().isEmpty()) return error.message();
    QStringList line{error.happened()};
    const QWidget *window = windowOf(where);
    if (const QString keeps = window ? window->property(LossNote).toString() : QString(); !keeps.isEmpty())
        line << keeps;
    if (const QString then = next.isEmpty() ? error.nextAction() : next; !then.isEmpty()) line << then;
    return line.join(QLatin1Char(' ')) + QLatin1Char('\r') + error.serverText();
}

// Rethrows the exception being handled to test its type, so it works only inside a catch block.
bool handlingConnectionLoss()
{
    try {
        throw;
    } catch (const db::ConnectionError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

const char *Abort::what() const noexcept
{
    return "Operation aborted";
}

// Abort gives empty text, which callers take as nothing to show.
QString currentErrorText(const QWidget *where, const QString &next)
{
    try {
        throw;
    } catch (const Abort &) {
        return {};
    } catch (const db::ConnectionError &error) {
        return lossText(error, where, next);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void showCurrentError(const QWidget *where, const QString &next)
{
    const QString text = currentErrorText(where, next);
    if (text.isEmpty()) return;
    if (handlingConnectionLoss())
        showConnectionLoss(text);
    else
        showError(text);
}

void showCurrentErrorLater(const QWidget *where)
{
    const QString text = currentErrorText(where);
    if (text.isEmpty()) return;
    const bool loss = handlingConnectionLoss();
    if (loss) {
        if (connectionLossPending()) return;
        // Set now rather than in the queued call, so a second loss before the box opens returns at
        // the check above.
        lossDue = true;
    }
    // On the application, so that the box comes (and stops being due) also when `where` is gone by then.
    QMetaObject::invokeMethod(
        qApp,
        [text, loss] {
            if (!loss) {
                showError(text);
                return;
            }
            lossDue = false;
            showConnectionLoss(text);
        },
        Qt::QueuedConnection);
}

void showConnectionLoss(const QString &text)
{
    if (connectionLossPending()) return;
    // The rollback puts lossShown back even if showError throws.
    const QScopedValueRollback open(lossShown, true);
    showError(text);
}

bool connectionLossPending()
{
    return lossDue || lossShown;
}

void setConnectionLossNote(QWidget *window, const QString &keeps)
{
    window->setProperty(LossNote, keeps);
}

bool runGuarded(const std::function<void()> &handler, const QWidget *where)
{
    try {
        handler();
        return true;
    } catch (...) {
        showCurrentError(where);
    }
    return false;
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // No std::function here: this runs for every event.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A caught error counts as an unhandled event.
        showCurrentError();
    }
    return false;
}

} // namespace ui
