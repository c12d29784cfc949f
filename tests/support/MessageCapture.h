#pragma once
// For widget tests: while it lives, message boxes are recorded instead of shown, and questions get the
// answers queued with answer() (No once the queue is empty). Each box runs the events due while it is "up",
// as a box on screen runs its own event loop: what was posted before it (queued boxes, keys, fetches) runs
// then, and a second box opened meanwhile is recorded too.

#include "MessageBoxes.h"

#include <QCoreApplication>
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
            // Answers go to the boxes in the order they opened, a box opened by this one's events after it.
            const ui::Answer answer = message.buttons == ui::MessageButtons::Ok ? ui::Answer::Ok
                                      : m_answers.isEmpty()                     ? ui::Answer::No
                                                                                : m_answers.takeFirst();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (whileShown) whileShown(message);
            return answer;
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
