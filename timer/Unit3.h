#pragma once
// `TAboutBox`: Horlan's about box, with the program's file version read from its own file.

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TEMailLabel;
class TOHUrlLabel;

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *Image1, *Label1, *Label2, *Label3, *lblVersion;
    QPushButton *OKButton;
    QGroupBox *GroupBox1;
    TEMailLabel *EMailLabel1;
    TOHUrlLabel *OHUrlLabel1;
};

extern TAboutBox *AboutBox;

// Builds a fresh about box, fills in the version, shows it modally and releases it.
void ShowAboutBox();
