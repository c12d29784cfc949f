#pragma once
// Message boxes with one OK button. A message's lines are joined with a carriage return, as the texts are
// composed.

#include <QString>

#include <functional>

class QWidget;

enum class TMessageKind
{
    Information,
    Warning,
    Error
};

void ShowMessageBox(QWidget *parent, TMessageKind kind, const QString &text);

// Whether one of the clock's message boxes is open (shown, or being handed to a sink).
bool MessageBoxOpen();

// While a sink is set, messages go to it instead of a box; tests record them this way.
using TMessageSink = std::function<void(TMessageKind kind, const QString &text)>;
void SetMessageSink(TMessageSink sink);
