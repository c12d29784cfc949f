#pragma once
// `TForm2`: the setup window of the shooting clock. Its fields change only on an accepted OK; its two boxes
// and the picture list are read directly by the countdown window.

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    // Stored by an accepted OK.
    QString TournamentName;
    uint8_t TotalTime = 0;
    uint8_t YellowShootingTime = 0;
    uint8_t RedWaitingTime = 0;
    uint8_t NoOfWaves = 0;

    QLabel *lblTournamentName, *lblNumberOfWaves, *lblTotalShootingTime, *lblSeconds, *lblMax,
        *lblYellowShootingTime, *lblSecondsYellow, *lblRedWaitingTime, *lblSecondsRed, *lblCDPlayer, *lblAdds,
        *Lbl_reklamer;
    QLineEdit *Staevnenavn, *AntalHold, *Skydetid, *gul_tid, *edRedWatingTime;
    QCheckBox *CheckBox1, *CheckBox_visReklamer;
    QListWidget *ListBox_reklamer;
    QToolButton *Btn_op;
    QPushButton *Btn_slet, *Btn_vaelgFiler, *Btn_ok;

    // The files picked in `OpenDialog`, in the dialog's order; empty when it was cancelled. Tests replace it.
    std::function<QStringList(QWidget *parent)> OpenDialog;

    void ApplyLanguage();

public slots:
    void CheckBox_visReklamerClick();
    void Btn_vaelgFilerClick();
    void Btn_sletClick();
    void Btn_opClick();
    void Btn_okClick();

private:
    void FormCreate();
    QString openDialogFolder;
};

extern TForm2 *Form2;

// The file-open dialog's choices; Qt reads the patterns from the text in parentheses.
QStringList PictureFileFilters();
