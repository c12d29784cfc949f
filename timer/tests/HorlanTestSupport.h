#pragma once
// What the window tests record instead of sounding or showing: sound requests and message boxes.

#include "HorlanSound.h"
#include "MessageBoxes.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct SoundLog
{
    QStringList files;                                        // full paths, in the order asked for
    std::vector<std::chrono::steady_clock::time_point> times; // when each was asked for
    std::function<void(const QString &fileName)> onPlay;      // when set, called as each is asked for
};

class RecordingSound : public THorlanSound
{
public:
    explicit RecordingSound(SoundLog *log) : log(log) {}
    void Play(const QString &fileName) override
    {
        log->files << fileName;
        log->times.push_back(std::chrono::steady_clock::now());
        if (log->onPlay) log->onPlay(fileName);
    }

private:
    SoundLog *log;
};

// Records every message box while it lives.
class MessageLog
{
public:
    MessageLog()
    {
        SetMessageSink([this](TMessageKind kind, const QString &text) { messages.emplace_back(kind, text); });
    }
    ~MessageLog() { SetMessageSink(nullptr); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    std::vector<std::pair<TMessageKind, QString>> messages;
    QStringList texts() const
    {
        QStringList all;
        for (const auto &message : messages)
            all << message.second;
        return all;
    }
};
