#pragma once
// Sound signals: wave files played asynchronously by their full path, one at a time as on the range's
// loudspeaker: a new signal cuts off one still sounding.

#include <QHash>
#include <QString>

class QSoundEffect;

class THorlanSound
{
public:
    virtual ~THorlanSound() = default;
    // Loads a file ahead of its first use, so that the signal sounds on time.
    virtual void Prepare(const QString &fileName) { (void)fileName; }
    // Starts the file and returns at once; a file that cannot be played stays silent.
    virtual void Play(const QString &fileName) = 0;
};

// Plays through Qt Multimedia's sound effect.
class TEffectSound : public THorlanSound
{
public:
    TEffectSound();
    ~TEffectSound() override;
    void Prepare(const QString &fileName) override;
    void Play(const QString &fileName) override;
    // Whether the file was asked for and is sounding (or about to, while it loads).
    bool IsPlaying(const QString &fileName) const;

private:
    QSoundEffect *effect(const QString &fileName);
    QHash<QString, QSoundEffect *> effects;
};
