#pragma once
// The about box: the maker, the program and the running program file's version.

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;

namespace ui {
class ModalButton;
}

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *ProgramIcon;
    QLabel *lblMaker;
    QLabel *lblProduct;
    QLabel *lblVersionCaption;
    QLabel *lblVersion;
    QGroupBox *GroupBox1;
    QLabel *lblEMail;
    QLabel *lblWeb;
    ui::ModalButton *OKButton;
};

// The about box of the run: made hidden at program start, released after each showing.
extern TAboutBox *AboutBox;

// Shows the about box modally (making it when there is none) with the file version of the running program
// file, then releases it and clears AboutBox, also on an error.
void ShowAbout();
