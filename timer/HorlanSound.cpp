/*
 * Keeps one QSoundEffect per file, made and given its source on first request and deleted with the
 * player. Playing one file stops any other still sounding.
 */
#include "HorlanSound.h"

#include <QSoundEffect>
#include <QUrl>

TEffectSound::TEffectSound() = default;

TEffectSound::~TEffectSound()
{
    qDeleteAll(effects);
}

QSoundEffect *TEffectSound::effect(const QString &fileName)
{
    // A reference into the hash, so a new entry is filled in place.
    QSoundEffect *&sound = effects[fileName];
    if (!sound) {
        sound = new QSoundEffect;
        sound->setSource(QUrl::fromLocalFile(fileName));
    }
    return sound;
}

void TEffectSound::Prepare(const QString &fileName)
{
    effect(fileName);
}

void TEffectSound::Play(const QString &fileName)
{
    QSoundEffect *sound = effect(fileName);
    for (QSoundEffect *other : std::as_const(effects))
        if (other != sound && other->isPlaying()) other->stop();
    // Stopping first makes a file still sounding start again.
    sound->stop();
    sound->play();
}

bool TEffectSound::IsPlaying(const QString &fileName) const
{
    // value() adds no entry for an unknown file, unlike effect().
    const QSoundEffect *sound = effects.value(fileName);
    return sound && sound->isPlaying();
}
