#pragma once
// For widget tests: while it lives, message boxes are recorded instead of shown, and questions get the
// answers queued with answer() (No once the queue is empty).

#include "MessageBoxes.h"

#include <QList>
#include <QStringList>

#include <functional>

class MessageCapture
{
public:
    MessageCapture()
    {
        m_previous = ui::setMessageHandler([this](const ui::Message &message) {
            messages.append(message);
            if (whileShown) whileShown(message);
            if (message.buttons == ui::MessageButtons::Ok)
                return ui::Answer::Ok;
            return m_answers.isEmpty() ? ui::Answer::No : m_answers.takeFirst();
        });
    }
    ~MessageCapture() { ui::setMessageHandler(std::move(m_previous)); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    // Queues the answer to the next Yes/No question.
    void answer(ui::Answer answer) { m_answers.append(answer); }

    QStringList texts() const
    {
        QStringList result;
        for (const ui::Message &message : messages)
            result.append(message.text);
        return result;
    }

    QList<ui::Message> messages;
    // Runs while each box is up, for what happens around a box on screen (its window activated and left).
    std::function<void(const ui::Message &)> whileShown;

private:
    ui::MessageHandler m_previous;
    QList<ui::Answer> m_answers;
};
