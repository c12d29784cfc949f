#pragma once
// `CdAfspiller`: a small player for the audio CD in the drive, with the buttons play, pause, stop, next and
// previous. The drive and its track list are read through libcdio, the music played through Qt Multimedia's
// GStreamer CD source.

#include <QWidget>

#include <vector>

class QAudioOutput;
class QMediaPlayer;
class QToolButton;

class TCdPlayer : public QWidget
{
    Q_OBJECT

public:
    enum TButton
    {
        btPlay,
        btPause,
        btStop,
        btNext,
        btPrev
    };
    Q_ENUM(TButton)

    explicit TCdPlayer(QWidget *parent = nullptr);
    ~TCdPlayer() override;

    // The drive's device file; empty (the default) means the system's default CD drive.
    QString DeviceName() const { return deviceName; }
    void setDeviceName(const QString &name) { deviceName = name; }

    // Opens the drive and reads the disc's audio tracks; false when there is no drive, no disc, or no audio
    // track on it. An open player stays open (and keeps playing).
    bool Open();
    void Close();
    bool IsOpen() const { return !tracks.empty(); }
    // The number of the current track on the disc, 0 while closed.
    int Track() const;

    // What a button does; afterwards PostClick is emitted for it.
    void Click(TButton button);
    // Back to the start of the disc, stopped.
    void Rewind();

signals:
    void PostClick(TCdPlayer *sender, TCdPlayer::TButton button);

private:
    QMediaPlayer *mediaPlayer();
    void selectTrack(size_t index);
    QToolButton *addButton(TButton button, int styleIcon, int left, int width);

    QString deviceName;
    QString openedDevice;
    std::vector<int> tracks; // audio tracks of the disc
    size_t current = 0;
    QMediaPlayer *player = nullptr;
    QAudioOutput *output = nullptr;
};
