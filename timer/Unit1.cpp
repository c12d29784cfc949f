#include "Unit1.h"

#include "HorlanPicture.h"
#include "HorlanSound.h"
#include "MessageBoxes.h"
#include "PictureJob.h"
#include "ProgramFolder.h"
#include "ThdTimer.h"
#include "Unit2.h"
#include "Unit3.h"
#include "uHorlanStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TForm1 *Form1 = nullptr;

namespace {

const QColor digitsRed(255, 0, 0);
const QColor digitsGreen(0, 128, 0);
const QColor digitsYellow(255, 255, 0);

// The window as designed: client area, button panel, and where the right-anchored buttons sit.
constexpr int designedClientWidth = 644;
constexpr int designedClientHeight = 485;
constexpr int panelHeight = 55;

const char *const soundFiles[] = {"1dyt.wav", "2dyt.wav", "3dyt.wav"};

} // namespace

TForm1::TForm1(std::unique_ptr<THorlanSound> sound, QWidget *parent)
    : QWidget(parent), Sound(std::move(sound))
{
    setWindowTitle(QStringLiteral("Varnholt "));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Billede = new TPictureBox(this);
    SekunderTilbage = new QLabel(QStringLiteral("20"), this);
    SekunderTilbage->setTextFormat(Qt::PlainText); // also the language file's judge text
    QFont digits(QStringLiteral("Arial Narrow"));
    digits.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")});
    digits.setBold(true);
    digits.setPixelSize(400);
    SekunderTilbage->setFont(digits);
    SekunderTilbage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setDigitsColour(digitsRed);
    SekunderTilbage->hide();

    Panel1 = new QWidget(this);
    Panel1->setPalette(black);
    Panel1->setAutoFillBackground(true);
    QFont buttons(QStringLiteral("MS Sans Serif"));
    buttons.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    buttons.setPixelSize(11);
    auto button = [&](int left, int top, void (TForm1::*handler)()) {
        auto *push = new QPushButton(Panel1);
        push->setFont(buttons);
        push->setGeometry(left, top, 89, 22);
        connect(push, &QPushButton::clicked, this, handler);
        return push;
    };
    StartKnap = button(16, 28, &TForm1::StartKnapClick);
    Afbryd_TidKnap = button(112, 28, &TForm1::Afbryd_TidKnapClick);
    nulstilleknap = button(224, 28, &TForm1::nulstilleknapClick);
    nulstilholdknap = button(224, 4, &TForm1::nulstilholdknapClick);
    SetupKnap = button(320, 28, &TForm1::SetupKnapClick);
    OmKnap = button(416, 28, &TForm1::OmKnapClick);
    AfslutKnap = button(544, 28, &TForm1::AfslutKnapClick);
    Afbryd_TidKnap->hide();
    nulstilleknap->hide();
    nulstilholdknap->hide();
    CdAfspiller = new TCdPlayer(Panel1);
    CdAfspiller->move(16, 1);
    CdAfspiller->hide();
    connect(CdAfspiller, &TCdPlayer::PostClick, this, &TForm1::CdAfspillerPostClick);

    Timer1 = new TThreadedTimer(this);
    Timer1->setThreadPriority(tpTimeCritical);
    Timer1->OnTimer = [this](TThreadedTimer *) { Timer1OldTimer(); };
    // The tick runs on this thread: behind busy processes it would come late, and an end's closing signal
    // with it. Raised only as far as the user is allowed.
    SetCurrentThreadPriority(tpHighest);

    resize(designedClientWidth, designedClientHeight);
    layoutPanel();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    LoadLanguageStrings();
    ShowAds = false;
    SecondsLeft = 20;
    TotalTime = 120;
    YellowShootingTime = 30;
    RedWaitingTime = 20;
    WavesLeft = 2;
    NoOfWaves = 2;
    SekunderTilbage->hide();
    const QString folder = ProgramFolder();
    ApplyLanguage();
    for (const char *name : soundFiles) {
        const QString fileName = folder + QLatin1String(name);
        if (QFileInfo::exists(fileName)) {
            Sound->Prepare(fileName);
            continue;
        }
        ShowMessageBox(this, TMessageKind::Information,
                       uHorlanStrings::NoSoundFile + QLatin1Char(' ') + QLatin1String(name) +
                           QLatin1Char('\r') + uHorlanStrings::ApplicationRunsNoSound);
    }
}

void TForm1::ApplyLanguage()
{
    using namespace uHorlanStrings;
    StartKnap->setText(StartButtonStart);
    Afbryd_TidKnap->setText(StopTimeButton);
    nulstilholdknap->setText(ResetWaveButton);
    nulstilleknap->setText(ResetTimerButton);
    SetupKnap->setText(SetupButton);
    OmKnap->setText(AboutButton);
    AfslutKnap->setText(ExitButton);
}

void TForm1::setDigitsColour(const QColor &colour)
{
    QPalette digits = SekunderTilbage->palette();
    digits.setColor(QPalette::WindowText, colour);
    SekunderTilbage->setPalette(digits);
}

void TForm1::showDigits(const QString &text, Qt::Alignment alignment)
{
    SekunderTilbage->setText(text);
    SekunderTilbage->setAlignment(alignment | Qt::AlignVCenter);
}

void TForm1::playSound(const char *fileName)
{
    // A signal on the range while a box waits for the operator would call archers to shoot or to stop with
    // nobody at the clock; the box's own event loop may run a handler that asks for one.
    if (MessageBoxOpen()) return;
    // From the program folder, where start-up looked for it, whatever the current folder is.
    Sound->Play(ProgramFolder() + QLatin1String(fileName));
}

void TForm1::InitScreenShooting()
{
    Billede->hide();
    SekunderTilbage->show();
    SekunderTilbage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Afbryd_TidKnap->show();
    SetupKnap->hide();
    OmKnap->hide();
    nulstilleknap->hide();
    nulstilholdknap->hide();
    SecondsLeft = RedWaitingTime;
}

void TForm1::InitScreenKlar()
{
    // Stopped before a picture's warning box can open: its event loop would otherwise go on ticking.
    Timer1->setEnabled(false);
    SecondsLeft = RedWaitingTime;
    SekunderTilbage->hide();
    showDigits(QString::number(SecondsLeft), Qt::AlignRight);
    PrevStartCaption = StartKnap->text();
    StartKnap->setText(uHorlanStrings::StartButtonStart);
    Afbryd_TidKnap->hide();
    SetupKnap->show();
    OmKnap->show();
    nulstilleknap->hide();
    nulstilholdknap->hide();
    WavesLeft = NoOfWaves;
    if (Form2 && Form2->CheckBox1->isChecked()) CdAfspiller->show();
    // The picture last: the screen is in Ready before it, or its warning, shows.
    VisReklamer();
}

void TForm1::VisReklamer()
{
    if (pictureWarningAllowed()) {
        auto held = std::move(HeldPictureFailures);
        HeldPictureFailures.clear();
        for (const auto &[entry, setupFault] : held)
            reportBadPicture(entry, setupFault);
    }
    QListWidget *list = Form2 ? Form2->ListBox_reklamer : nullptr;
    if (!ShowAds || !list || list->count() == 0) return;
    // The list may have shrunk in a setup that was not accepted.
    if (AdIndex >= list->count()) AdIndex = 0;
    Billede->setCenter(true);
    QListWidgetItem *entry = list->item(AdIndex);
    AdFileName = entry->text();
    ShowingEntry = QPersistentModelIndex(list->model()->index(AdIndex, 0));
    // The picture made during the end when it is this one; otherwise it is made now. Until it is made the
    // area keeps the picture it had.
    if (NextPicture && NextPicture->FileName() == AdFileName)
        ShowingPicture = std::move(NextPicture);
    else
        ShowingPicture = std::make_unique<TPictureJob>(AdFileName, Billede->PixelSize());
    NextPicture.reset();
    Billede->show();
    advanceAdIndex(list->count());
    if (ShowingPicture->Finished())
        showingPictureDone();
    else
        connect(ShowingPicture.get(), &TPictureJob::Done, this, &TForm1::showingPictureDone);
}

void TForm1::PrepareNextPicture()
{
    QListWidget *list = Form2 ? Form2->ListBox_reklamer : nullptr;
    if (!ShowAds || !list || list->count() == 0) return;
    const QString fileName = list->item(AdIndex < list->count() ? AdIndex : 0)->text();
    if (NextPicture && NextPicture->FileName() == fileName && NextPicture->Box() == Billede->PixelSize())
        return;
    NextPicture = std::make_unique<TPictureJob>(fileName, Billede->PixelSize());
}

bool TForm1::NextPictureMade() const
{
    return NextPicture && NextPicture->Finished();
}

void TForm1::showingPictureDone()
{
    TPictureJob *job = ShowingPicture.release();
    job->deleteLater(); // it may be emitting
    if (job->Picture()) {
        Billede->Show(job->FileName(), *job->Picture());
        return;
    }
    if (pictureWarningAllowed())
        reportBadPicture(ShowingEntry, job->SetupFault());
    else
        HeldPictureFailures.emplace_back(ShowingEntry, job->SetupFault());
}

bool TForm1::pictureWarningAllowed() const
{
    // Only in Ready: nothing modal opens while the clock runs or the judge has stopped it, and never over
    // another box or the setup.
    return SekunderTilbage->isHidden() && !MessageBoxOpen() && !QApplication::activeModalWidget();
}

void TForm1::reportBadPicture(const QPersistentModelIndex &entry, const QString &setupFault)
{
    // A picture that only this computer cannot show says why, or every metafile would vanish unexplained.
    const QString why = setupFault.isEmpty() ? QString() : setupFault + QLatin1Char('\r');
    ShowMessageBox(this, TMessageKind::Warning,
                   uHorlanStrings::BadPictureInAddError + QLatin1Char('\r') + why +
                       uHorlanStrings::AddWillBeRemoved);
    // The entry that failed, wherever it stands once the box has closed (if it is still there); the cycle
    // goes on from its place.
    QListWidget *list = Form2 ? Form2->ListBox_reklamer : nullptr;
    if (!list || !entry.isValid() || entry.model() != list->model()) return;
    const int row = entry.row();
    delete list->takeItem(row);
    AdIndex = row;
    advanceAdIndex(list->count());
}

void TForm1::advanceAdIndex(int count)
{
    AdIndex = AdIndex >= count - 1 ? 0 : AdIndex + 1;
}

void TForm1::StartKnapClick()
{
    Phase = 1;
    // The end's signal on its second, before the screen changes and the next picture shows.
    if (WavesLeft == 0) playSound("3dyt.wav");
    InitScreenShooting();
    if (WavesLeft >= 1) {
        PrevStartCaption = StartKnap->text();
        StartKnap->setText(WavesLeft >= 2 ? uHorlanStrings::StartButtonChangeWave
                                          : uHorlanStrings::StartButtonGetArrows);
        showDigits(QString::number(SecondsLeft), Qt::AlignRight);
        --WavesLeft;
        playSound("2dyt.wav");
        // A following wave finds the timer running: its next tick still comes a second after the last.
        Timer1->setEnabled(true);
        PrepareNextPicture();
    } else {
        InitScreenKlar();
    }
    setDigitsColour(digitsRed);
}

void TForm1::Timer1OldTimer()
{
    --SecondsLeft;
    SekunderTilbage->setText(QString::number(SecondsLeft));
    // The walk-up's last second leads to the shooting time, unless the count has just reached it.
    if (SecondsLeft == 1 && Phase == 1 && SecondsLeft != TotalTime) SecondsLeft = TotalTime + 1;
    if (SecondsLeft == TotalTime) {
        setDigitsColour(digitsGreen);
        playSound("1dyt.wav");
        Phase = 2;
    }
    if (SecondsLeft == YellowShootingTime && Phase == 2) {
        setDigitsColour(digitsYellow);
        Phase = 3;
    }
    if (SecondsLeft == 0) StartKnapClick();
}

void TForm1::Afbryd_TidKnapClick()
{
    Afbryd_TidKnap->hide();
    Timer1->setEnabled(false);
    SecondsLeft = RedWaitingTime;
    setDigitsColour(digitsRed);
    showDigits(uHorlanStrings::JudgeDisplay, Qt::AlignHCenter);
    nulstilleknap->show();
    nulstilholdknap->show();
}

void TForm1::nulstilholdknapClick()
{
    nulstilholdknap->hide();
    nulstilleknap->hide();
    showDigits(QString::number(SecondsLeft), Qt::AlignRight);
    StartKnap->setText(PrevStartCaption);
    ++WavesLeft;
}

void TForm1::nulstilleknapClick()
{
    InitScreenKlar();
    WavesLeft = NoOfWaves;
}

void TForm1::SetupKnapClick()
{
    // A setup closed without an accepted OK changes nothing here; its boxes go back to what is in force.
    const bool cdWanted = Form2->CheckBox1->isChecked();
    const bool picturesWanted = Form2->CheckBox_visReklamer->isChecked();
    if (Form2->exec() == QDialog::Accepted) {
        TakeOverSetup();
        return;
    }
    Form2->CheckBox1->setChecked(cdWanted);
    Form2->CheckBox_visReklamer->setChecked(picturesWanted);
}

void TForm1::TakeOverSetup()
{
    setWindowTitle(QStringLiteral("Varnholt - ") + Form2->TournamentName);
    TotalTime = Form2->TotalTime;
    YellowShootingTime = Form2->YellowShootingTime;
    RedWaitingTime = Form2->RedWaitingTime;
    WavesLeft = Form2->NoOfWaves;
    NoOfWaves = Form2->NoOfWaves;
    if (Form2->CheckBox1->isChecked()) {
        if (CdAfspiller->Open()) {
            CdAfspiller->show();
        } else {
            ShowMessageBox(this, TMessageKind::Error, uHorlanStrings::CDError);
            Form2->CheckBox1->setChecked(false);
        }
    }
    if (!Form2->CheckBox1->isChecked()) {
        CdAfspiller->Close();
        CdAfspiller->hide();
    }
    ShowAds = Form2->CheckBox_visReklamer->isChecked();
    AdIndex = 0;
    VisReklamer();
}

void TForm1::OmKnapClick()
{
    ShowAboutBox();
}

void TForm1::AfslutKnapClick()
{
    close();
}

void TForm1::CdAfspillerPostClick(TCdPlayer *sender, TCdPlayer::TButton button)
{
    if (button == TCdPlayer::btStop) sender->Rewind();
}

void TForm1::layoutPanel()
{
    Panel1->setGeometry(0, height() - panelHeight, width(), panelHeight);
    SekunderTilbage->setGeometry(0, 0, width(), height() - panelHeight);
    Billede->setGeometry(0, 0, width(), height() - panelHeight);
    // Anchored to the right: they keep their distance from the right edge.
    const std::pair<QPushButton *, int> rightAnchored[] = {
        {SetupKnap, 320}, {OmKnap, 416}, {AfslutKnap, 544}};
    for (const auto &[button, designedLeft] : rightAnchored)
        button->move(width() - (designedClientWidth - designedLeft), button->y());
}

void TForm1::ResizeDigits()
{
    const int clientHeight = height();
    QFont digits = SekunderTilbage->font();
    // A window squeezed below 75 pixels keeps the smallest font rather than an invalid size.
    digits.setPointSize(std::max(1, (2 * clientHeight) / 3 - 50));
    SekunderTilbage->setFont(digits);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
    ResizeDigits();
}
