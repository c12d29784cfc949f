#pragma once
// `TForm1`: the countdown window of the shooting clock. For every wave of an end a red walk-up count, then a
// green shooting count that turns yellow for its last seconds, with sound signals; pictures between ends; a
// CD player.

#include "CdPlayer.h"

#include <QPersistentModelIndex>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class TPictureBox;
class TPictureJob;
class THorlanSound;
class TThreadedTimer;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(std::unique_ptr<THorlanSound> sound, QWidget *parent = nullptr);
    ~TForm1() override;

    // The count holds up to 256: a total shooting time of 255 is preceded by the one-second step to 256.
    int SecondsLeft = 0;
    uint8_t TotalTime = 0;
    uint8_t YellowShootingTime = 0;
    uint8_t RedWaitingTime = 0;
    uint8_t WavesLeft = 0;
    uint8_t NoOfWaves = 0;
    QString PrevStartCaption;
    int Phase = 0; // 1 walk-up, 2 shooting, 3 warning
    int AdIndex = 0;
    QString AdFileName;
    bool ShowAds = false;

    QLabel *SekunderTilbage;
    TPictureBox *Billede;
    QWidget *Panel1;
    QPushButton *StartKnap, *Afbryd_TidKnap, *nulstilleknap, *nulstilholdknap, *SetupKnap, *OmKnap,
        *AfslutKnap;
    TCdPlayer *CdAfspiller;
    TThreadedTimer *Timer1;

    void ApplyLanguage();
    void InitScreenShooting();
    void InitScreenKlar();
    void VisReklamer();
    // Starts making the picture the next Ready shows, while the archers shoot.
    void PrepareNextPicture();
    // Whether the picture of the last Ready is still being made.
    bool PictureBeingMade() const { return ShowingPicture != nullptr; }
    // Whether the picture the next Ready shows has been made (or found not to show).
    bool NextPictureMade() const;
    // What an accepted OK of the setup window brings over.
    void TakeOverSetup();
    void ResizeDigits();

public slots:
    void StartKnapClick();
    void Timer1OldTimer();
    void Afbryd_TidKnapClick();
    void nulstilholdknapClick();
    void nulstilleknapClick();
    void SetupKnapClick();
    void OmKnapClick();
    void AfslutKnapClick();
    void CdAfspillerPostClick(TCdPlayer *sender, TCdPlayer::TButton button);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void layoutPanel();
    void setDigitsColour(const QColor &colour);
    void showDigits(const QString &text, Qt::Alignment alignment);
    void playSound(const char *fileName);
    void showingPictureDone();
    bool pictureWarningAllowed() const;
    void reportBadPicture(const QPersistentModelIndex &entry, const QString &setupFault);
    // The cycle of pictures goes on to the entry after AdIndex among `count`, the first after the last.
    void advanceAdIndex(int count);

    std::unique_ptr<THorlanSound> Sound;
    // The picture of the entry the next Ready shows, made (or being made) during the end.
    std::unique_ptr<TPictureJob> NextPicture;
    // The picture of the last Ready's entry until it is made; shown then, or reported and its entry removed.
    std::unique_ptr<TPictureJob> ShowingPicture;
    QPersistentModelIndex ShowingEntry;
    // Pictures that could not be shown, found while the clock ran: reported at the next Ready.
    std::vector<std::pair<QPersistentModelIndex, QString>> HeldPictureFailures;
};

extern TForm1 *Form1;
