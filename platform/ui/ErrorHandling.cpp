#include "ErrorHandling.h"

#include "MessageBoxes.h"

namespace ui {

const char *Abort::what() const noexcept
{
    return "Operation aborted";
}

QString currentErrorText()
{
    try {
        throw;
    } catch (const Abort &) {
        return {};
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void showCurrentError()
{
    try {
        throw;
    } catch (const Abort &) {
    } catch (...) {
        showError(currentErrorText());
    }
}

bool runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        showCurrentError();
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
        showCurrentError();
    }
    return false;
}

} // namespace ui
