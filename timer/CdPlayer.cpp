/*
 * Plays the audio tracks of a CD through a row of five tool buttons. Open reads the disc's audio
 * track numbers with libcdio into `tracks`, whose emptiness is the closed state, and `current`
 * indexes it. The media player and its audio output are made on first use. selectTrack points the
 * player at a cdda URL of the opened device with the track number as its fragment. Click handles
 * every button and then emits PostClick, also while closed.
 */
#include "CdPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace {

// The audio tracks of the disc in `device` (the default drive when empty); none without a drive or a disc.
std::vector<int> readAudioTracks(const QString &device, QString *opened)
{
    // A missing drive is an expected answer here, not a warning for the terminal.
    cdio_loglevel_default = CDIO_LOG_ERROR;
    QByteArray name = device.toLocal8Bit();
    // An empty name asks libcdio for the default drive; its name is allocated by libcdio and freed
    // here once copied.
    if (name.isEmpty()) {
        char *defaultDevice = cdio_get_default_device(nullptr);
        if (!defaultDevice) return {};
        name = defaultDevice;
        cdio_free(defaultDevice);
    }
    CdIo_t *cd = cdio_open(name.constData(), DRIVER_DEVICE);
    if (!cd) return {};
    std::vector<int> tracks;
    const track_t first = cdio_get_first_track_num(cd);
    const track_t count = cdio_get_num_tracks(cd);
    if (first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK) {
        // Track numbers run from `first`: a disc starting at 1 with 3 tracks is checked as 1, 2
        // and 3, and only audio tracks are kept.
        for (int track = first; track < first + count; ++track)
            if (cdio_get_track_format(cd, track_t(track)) == TRACK_FORMAT_AUDIO) tracks.push_back(track);
    }
    cdio_destroy(cd);
    *opened = QString::fromLocal8Bit(name);
    return tracks;
}

} // namespace

TCdPlayer::TCdPlayer(QWidget *parent) : QWidget(parent)
{
    // Each button is 29 wide and starts 28 after the one before, so neighbours overlap by one
    // pixel and the last ends at 141, the widget's width.
    resize(141, 22);
    addButton(btPlay, QStyle::SP_MediaPlay, 0, 29);
    addButton(btPause, QStyle::SP_MediaPause, 28, 29);
    addButton(btStop, QStyle::SP_MediaStop, 56, 29);
    addButton(btNext, QStyle::SP_MediaSkipForward, 84, 29);
    addButton(btPrev, QStyle::SP_MediaSkipBackward, 112, 29);
}

TCdPlayer::~TCdPlayer() = default;

QToolButton *TCdPlayer::addButton(TButton button, int styleIcon, int left, int width)
{
    auto *tool = new QToolButton(this);
    tool->setObjectName(QStringLiteral("CdButton%1").arg(int(button)));
    tool->setIcon(style()->standardIcon(QStyle::StandardPixmap(styleIcon)));
    tool->setGeometry(left, 0, width, 22);
    tool->setFocusPolicy(Qt::NoFocus);
    // The button is captured by value, so each lambda clicks as its own button.
    connect(tool, &QToolButton::clicked, this, [this, button] { Click(button); });
    return tool;
}

bool TCdPlayer::Open()
{
    if (IsOpen()) return true;
    tracks = readAudioTracks(deviceName, &openedDevice);
    // A fresh disc starts at its first audio track.
    current = 0;
    return IsOpen();
}

void TCdPlayer::Close()
{
    if (player) {
        player->stop();
        // With no source, the next Play selects the current track again.
        player->setSource(QUrl());
    }
    tracks.clear();
    current = 0;
}

int TCdPlayer::Track() const
{
    // Indexes only while open, as `tracks` is then non-empty.
    return IsOpen() ? tracks[current] : 0;
}

QMediaPlayer *TCdPlayer::mediaPlayer()
{
    if (!player) {
        player = new QMediaPlayer(this);
        output = new QAudioOutput(this);
        player->setAudioOutput(output);
    }
    return player;
}

void TCdPlayer::selectTrack(size_t index)
{
    current = index;
    QUrl url;
    url.setScheme(QStringLiteral("cdda"));
    url.setPath(openedDevice);
    url.setFragment(QString::number(tracks[current]));
    mediaPlayer()->setSource(url);
}

void TCdPlayer::Click(TButton button)
{
    if (IsOpen()) {
        QMediaPlayer *media = mediaPlayer();
        const bool playing = media->playbackState() == QMediaPlayer::PlayingState;
        switch (button) {
        case btPlay:
            // Selects only when no source is set, so Play after Pause resumes the track already
            // loaded.
            if (media->source().isEmpty()) selectTrack(current);
            media->play();
            break;
        case btPause:
            media->pause();
            break;
        case btStop:
            media->stop();
            break;
        case btNext:
        case btPrev: {
            // Next stops at the last track and previous at the first: with 3 tracks at index 2,
            // next selects index 2 again.
            const size_t next =
                button == btNext ? std::min(current + 1, tracks.size() - 1) : (current ? current - 1 : 0);
            selectTrack(next);
            // `playing` was read before the source changed, so the new track plays only if the old
            // one was playing.
            if (playing) media->play();
            break;
        }
        }
    }
    emit PostClick(this, button);
}

void TCdPlayer::Rewind()
{
    if (!IsOpen()) return;
    mediaPlayer()->stop();
    selectTrack(0);
    // Back to the beginning of the first track.
    player->setPosition(0);
}
