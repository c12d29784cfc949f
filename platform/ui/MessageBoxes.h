#pragma once
// Message boxes of the windows. Every box goes through one replaceable handler, so tests can record the
// texts and give the answers without a box ever blocking.
//
// Texts are kept exactly as given: a two-line message joins its lines with one carriage return ("\r"), which
// only the box on screen turns into a line break.

#include "tallyxui_export.h"

#include <QString>

#include <functional>

namespace ui {

enum class MessageKind { Plain, Information, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Message
{
    MessageKind kind = MessageKind::Plain;
    MessageButtons buttons = MessageButtons::Ok;
    QString title;
    QString text;
    // The button that Enter presses in a question.
    Answer defaultAnswer = Answer::Yes;
};

using MessageHandler = std::function<Answer(const Message &)>;

// A box with an OK button; Plain shows no icon (titled with the application's name), the others their icon.
TALLYXUI_EXPORT void showMessage(const QString &text, MessageKind kind = MessageKind::Plain);
// A question with Yes and No (a warning unless told otherwise), Enter pressing `defaultAnswer`; true when the
// answer is Yes.
TALLYXUI_EXPORT bool askYesNo(const QString &text, MessageKind kind = MessageKind::Warning,
                              Answer defaultAnswer = Answer::Yes);
// An error's message, as the windows show errors that end a handler.
TALLYXUI_EXPORT void showError(const QString &text);

// The application's title, which titles the plain boxes (a window caption of the program's own; Qt's
// application display name is never set, as Qt would append it to every window's caption).
TALLYXUI_EXPORT void setApplicationTitle(const QString &title);
TALLYXUI_EXPORT QString applicationTitle();

// Installs the handler that every box goes through and returns the one it replaces; an empty handler
// brings back the boxes on screen.
TALLYXUI_EXPORT MessageHandler setMessageHandler(MessageHandler handler);

// The text as a box shows it: each carriage return (or CR LF) a line break.
TALLYXUI_EXPORT QString displayText(const QString &text);

} // namespace ui
