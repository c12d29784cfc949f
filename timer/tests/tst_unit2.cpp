// The setup window: its checks on OK, the picture part and the picture list's operations.

#include "HorlanTestSupport.h"
#include "ProgramFolder.h"
#include "TestEnd.h"
#include "Unit2.h"
#include "uHorlanStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// A test class for the setup window. A new TForm2 is built before every test and deleted after it,
// so no test sees state left by another. The helpers below read and set the picture list by item
// text.
class tst_unit2 : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Set by init before each test and deleted by cleanup, so each test starts from a freshly
    // built setup window.
    TForm2 *form = nullptr;

    // Texts of the picture list from top to bottom, which lets a test compare order as well as
    // content.
    QStringList entries() const
    {
        QStringList names;
        for (int row = 0; row < form->ListBox_reklamer->count(); ++row)
            names << form->ListBox_reklamer->item(row)->text();
        return names;
    }
    // Texts of the selected rows, in list order rather than in the order they were selected.
    QStringList selected() const
    {
        QStringList names;
        for (int row = 0; row < form->ListBox_reklamer->count(); ++row)
            if (form->ListBox_reklamer->item(row)->isSelected())
                names << form->ListBox_reklamer->item(row)->text();
        return names;
    }
    // Selects exactly the rows whose text is in names. With duplicate texts, every matching row is
    // selected.
    void select(const QStringList &names)
    {
        form->ListBox_reklamer->clearSelection();
        for (int row = 0; row < form->ListBox_reklamer->count(); ++row)
            form->ListBox_reklamer->item(row)->setSelected(
                names.contains(form->ListBox_reklamer->item(row)->text()));
    }

private slots:
    void initTestCase()
    {
        // The program file sits in the empty temporary folder, so the language load finds no
        // horlan.lng there.
        SetProgramFile(folder.filePath(QStringLiteral("horlan")));
        LoadLanguageStrings(); // no file there: Danish
    }
    // The form reads its captions from the texts loaded at the moment it is built.
    void init() { form = new TForm2; }
    void cleanup() { delete form; }

    void captionsFromTheLanguageTexts()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral(" Varnholt Horlan Setup"));
        QCOMPARE(form->lblTournamentName->text(), QStringLiteral("Stævnets navn:"));
        for (QLabel *unit : {form->lblSeconds, form->lblSecondsYellow, form->lblSecondsRed})
            QCOMPARE(unit->text(), QStringLiteral("Sekunder"));
        QCOMPARE(form->lblAdds->text(), QStringLiteral("Vis reklamer:"));
        QCOMPARE(form->Lbl_reklamer->text(), QStringLiteral("Reklamer:"));
        QCOMPARE(form->Btn_vaelgFiler->text(), QStringLiteral("Reklamer"));
        QCOMPARE(form->Btn_slet->text(), QStringLiteral("Slet"));
        QCOMPARE(form->Btn_ok->text(), QStringLiteral("OK"));
        QCOMPARE(form->Btn_slet->toolTip(), QStringLiteral("Fjern reklamer"));
        QCOMPARE(form->Btn_vaelgFiler->toolTip(), QStringLiteral("Tilføj reklamer"));
        // 551 x 260 with OK at y 200 is the size with the picture part hidden.
        // picturePartFollowsTheBox expects the same numbers again after hiding it.
        QCOMPARE(form->size(), QSize(551, 260));
        QCOMPARE(form->Btn_ok->y(), 200);
    }

    // Right-aligned captions keep their right edge beside the edits and grow to the left; every label of the
    // window shows its whole text.
    void captionsShowWhole_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Danish built-ins") << false;
        QTest::newRow("English language file") << true;
    }
    // Runs once with the built-in Danish texts and once with the English file copied in as
    // horlan.lng, because the English captions are longer.
    void captionsShowWhole()
    {
        QFETCH(bool, english);
        QTemporaryDir programFolder;
        // Puts the program file back in the first folder and reloads Danish even when a check
        // returns early, so later tests still get the Danish texts.
        const auto backToDanish = qScopeGuard([this] {
            SetProgramFile(folder.filePath(QStringLiteral("horlan")));
            LoadLanguageStrings();
        });
        if (english)
            QVERIFY(QFile::copy(QStringLiteral(HORLAN_SOURCE_DIR "/horlan-english.lng"),
                                programFolder.filePath(QStringLiteral("horlan.lng"))));
        // Without the copy, this second folder holds no horlan.lng and the load gives Danish.
        SetProgramFile(programFolder.filePath(QStringLiteral("horlan")));
        LoadLanguageStrings();
        // Built after the load, so its captions are in the language chosen by this row.
        TForm2 window;
        // Confirms which language is actually in effect before the layout checks depend on it.
        QCOMPARE(window.lblTotalShootingTime->text(),
                 english ? QStringLiteral("Total shootingtime:") : QStringLiteral("Total skydetid:"));
        for (QLabel *caption :
             {window.lblTournamentName, window.lblNumberOfWaves, window.lblTotalShootingTime,
              window.lblYellowShootingTime, window.lblRedWaitingTime, window.lblCDPlayer, window.lblAdds}) {
            // geometry().right() is the last pixel column, so adding 1 gives the right edge. Every
            // caption must end at x 136 whatever the length of its text.
            QCOMPARE(caption->geometry().right() + 1, 38 + 98);
            // A text too long for its room would push the caption past the left border. The
            // caption's text names it in the failure message.
            QVERIFY2(caption->x() >= 0, qPrintable(caption->text()));
            QVERIFY(caption->alignment() & Qt::AlignRight);
        }
        // The first and last captions are expected at y 12 and y 182.
        QCOMPARE(window.lblTournamentName->y(), 14 - 2);
        QCOMPARE(window.lblAdds->y(), 184 - 2);
        window.CheckBox_visReklamer->setChecked(true); // the picture part's label too
        // findChildren collects every QLabel of the window, including the picture part shown by
        // the line above. Each one is compared with its own sizeHint.
        for (QLabel *label : window.findChildren<QLabel *>()) {
            const QSize needed = label->sizeHint();
            QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(),
                     qPrintable(QStringLiteral("\"%1\": %2 x %3 for %4 x %5")
                                    .arg(label->text())
                                    .arg(label->width())
                                    .arg(label->height())
                                    .arg(needed.width())
                                    .arg(needed.height())));
        }
    }

    // Each row holds the four field texts and the expected error text. An empty text means OK is
    // accepted.
    void okChecks_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("yellow");
        QTest::addColumn<QString>("red");
        QTest::addColumn<QString>("waves");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString wholeNumbers = QStringLiteral("Der skal være hele tal i felterne");
        const QString range = QStringLiteral("Tallene skal være hele tal fra 0 til 255");
        // One message holding both rules, joined by '\r'. It is expected even when only one rule
        // is broken: "walk-up 4" breaks only the red rule, and "total below yellow" breaks only
        // the total rule.
        const QString twoLines = QStringLiteral(
            "Den totale skydetid må ikke være mindre end gul tid\rRød tid må ikke være mindre end fem");

        QTest::newRow("the starting values") << "120"
                                             << "30"
                                             << "20"
                                             << "2"
                                             << "";
        // The boundaries that still pass: yellow equal to total, and red exactly 5.
        QTest::newRow("yellow equal to total, walk-up 5") << "120"
                                                          << "120"
                                                          << "5"
                                                          << "2"
                                                          << "";
        QTest::newRow("the largest numbers") << "255"
                                             << "255"
                                             << "255"
                                             << "255"
                                             << "";
        // Zero is accepted in total, yellow and waves. Only red has a floor, of 5.
        QTest::newRow("zero waves, zero shooting") << "0"
                                                   << "0"
                                                   << "5"
                                                   << "0"
                                                   << "";
        // Blanks around the total and plus signs are accepted. The accepted branch trims the total
        // before comparing it.
        QTest::newRow("signs and blanks") << " +90 "
                                          << "+0"
                                          << "20"
                                          << "3"
                                          << "";
        QTest::newRow("walk-up 4") << "120"
                                   << "30"
                                   << "4"
                                   << "2" << twoLines;
        QTest::newRow("total below yellow") << "29"
                                            << "30"
                                            << "20"
                                            << "2" << twoLines;
        QTest::newRow("total 300") << "300"
                                   << "30"
                                   << "20"
                                   << "2" << range;
        // -5 is below both 0 and five, and the range message is the one expected. The range check
        // therefore decides before the red rule.
        QTest::newRow("walk-up -5") << "120"
                                    << "30"
                                    << "-5"
                                    << "2" << range;
        QTest::newRow("waves 256") << "120"
                                   << "30"
                                   << "20"
                                   << "256" << range;
        // Twenty digits fit no integer type, yet they count as out of range and not as "not a
        // whole number".
        QTest::newRow("more digits than any number") << "120"
                                                     << "99999999999999999999"
                                                     << "20"
                                                     << "2" << range;
        // Together with the next row, this shows that the fault in the total field decides the
        // message over a fault in the waves field. Here 300 gives range despite the empty waves;
        // below, "abc" gives whole numbers despite waves 256.
        QTest::newRow("out of range before an empty field") << "300"
                                                            << "30"
                                                            << "20"
                                                            << "" << range;
        QTest::newRow("letters before a number out of range") << "abc"
                                                              << "30"
                                                              << "20"
                                                              << "256" << wholeNumbers;
        // The letter O in place of a zero.
        QTest::newRow("a letter") << "120"
                                  << "3O"
                                  << "20"
                                  << "2" << wholeNumbers;
        QTest::newRow("an empty field") << "120"
                                        << "30"
                                        << "20"
                                        << "" << wholeNumbers;
        QTest::newRow("a decimal point") << "12.5"
                                         << "5"
                                         << "20"
                                         << "2" << wholeNumbers;
    }
    void okChecks()
    {
        QFETCH(QString, total);
        QFETCH(QString, yellow);
        QFETCH(QString, red);
        QFETCH(QString, waves);
        QFETCH(QString, message);
        // Collects the messages raised while it exists as kind and text pairs, so the checks read
        // them from log.messages.
        MessageLog log;
        // Shown so that isVisible tells an accepted press, which hides the window, from a refused
        // one.
        form->show();
        // A non-empty name, so a refused press can be seen to leave TournamentName empty.
        form->Staevnenavn->setText(QStringLiteral("DM Udendørs"));
        form->Skydetid->setText(total);
        form->gul_tid->setText(yellow);
        form->edRedWatingTime->setText(red);
        form->AntalHold->setText(waves);
        QTest::mouseClick(form->Btn_ok, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(log.messages.empty());
            QCOMPARE(form->result(), int(QDialog::Accepted));
            QVERIFY(!form->isVisible());
            QCOMPARE(form->TournamentName, QStringLiteral("DM Udendørs"));
            // Only the total is trimmed here, matching the blanks used in the "signs and blanks"
            // row.
            QCOMPARE(int(form->TotalTime), total.trimmed().toInt());
            QCOMPARE(int(form->YellowShootingTime), yellow.toInt());
            QCOMPARE(int(form->RedWaitingTime), red.toInt());
            QCOMPARE(int(form->NoOfWaves), waves.toInt());
        } else {
            QCOMPARE(log.messages.size(), size_t(1));
            QCOMPARE(log.messages[0].first, TMessageKind::Error);
            QCOMPARE(log.messages[0].second, message);
            QVERIFY(form->isVisible());
            // A refused press stores nothing.
            QVERIFY(form->TournamentName.isEmpty());
            // int() on the first term makes the sum an int. Zero means none of the four numbers
            // was stored.
            QCOMPARE(int(form->TotalTime) + form->YellowShootingTime + form->RedWaitingTime + form->NoOfWaves,
                     0);
        }
    }

    void picturePartFollowsTheBox()
    {
        form->show();
        // The picture part starts hidden.
        QVERIFY(!form->ListBox_reklamer->isVisible());
        form->CheckBox_visReklamer->click();
        // Ticking the box makes the window 384 high and moves OK from y 200 to y 320.
        QCOMPARE(form->height(), 384);
        QCOMPARE(form->Btn_ok->y(), 320);
        for (QWidget *part :
             {static_cast<QWidget *>(form->ListBox_reklamer), static_cast<QWidget *>(form->Lbl_reklamer),
              static_cast<QWidget *>(form->Btn_op), static_cast<QWidget *>(form->Btn_slet),
              static_cast<QWidget *>(form->Btn_vaelgFiler)})
            QVERIFY(part->isVisible());
        // Delete stays disabled while the list is empty.
        QVERIFY(!form->Btn_slet->isEnabled());
        form->CheckBox_visReklamer->click();
        QCOMPARE(form->height(), 260);
        QCOMPARE(form->Btn_ok->y(), 200);
        QVERIFY(!form->ListBox_reklamer->isVisible());
    }

    // Adds pictures through the button and removes them by selection, including a press with
    // nothing selected.
    void addAndDeletePictures()
    {
        MessageLog log;
        QStringList picked = {QStringLiteral("/p/a.bmp"), QStringLiteral("/p/b.jpg"),
                              QStringLiteral("/p/c.wmf")};
        // Replaces the file dialog, so no window opens. The lambda captures picked by reference,
        // so each later change to picked decides what the next click adds.
        form->OpenDialog = [&](QWidget *) { return picked; };
        form->show();
        form->CheckBox_visReklamer->click();
        form->Btn_vaelgFiler->click();
        // The three picks are appended in the order returned, and Delete becomes enabled once the
        // list has entries.
        QCOMPARE(entries(), picked);
        QVERIFY(form->Btn_slet->isEnabled());

        // The same file again is added again; a cancelled dialog adds nothing.
        picked = {QStringLiteral("/p/a.bmp")};
        form->Btn_vaelgFiler->click();
        picked.clear();
        form->Btn_vaelgFiler->click();
        // 3 + 1 for the repeated a.bmp + 0 for the cancelled dialog gives 4.
        QCOMPARE(entries().size(), 4);

        form->ListBox_reklamer->clearSelection();
        form->Btn_slet->click();
        // Delete with no selection reports the ChoosePicture text as information and leaves all
        // four entries.
        QCOMPARE(log.texts(), QStringList{QStringLiteral("Du skal vælge et eller flere billeder")});
        QCOMPARE(log.messages[0].first, TMessageKind::Information);
        QCOMPARE(entries().size(), 4);

        // Rows 0 and 2 hold a.bmp and c.wmf of [a, b, c, a]. The result [b, a] shows that deleting
        // goes by row: the second a.bmp stays.
        form->ListBox_reklamer->item(0)->setSelected(true);
        form->ListBox_reklamer->item(2)->setSelected(true);
        form->Btn_slet->click();
        QCOMPARE(entries(), (QStringList{QStringLiteral("/p/b.jpg"), QStringLiteral("/p/a.bmp")}));
        QVERIFY(form->Btn_slet->isEnabled());
        // Emptying the list disables Delete again.
        form->ListBox_reklamer->selectAll();
        form->Btn_slet->click();
        QCOMPARE(form->ListBox_reklamer->count(), 0);
        QVERIFY(!form->Btn_slet->isEnabled());
    }

    // The expected orders match moving each selected row, from the top down, one place up past
    // whatever is above it at that moment, with the top row left in place. For all three rows, A
    // stays, B passes A (B A C), and then C passes A (B C A).
    void moveUp_data()
    {
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("the last") << QStringList{"C"} << QStringList{"A", "C", "B"};
        QTest::newRow("the first two") << QStringList{"A", "B"} << QStringList{"B", "A", "C"};
        QTest::newRow("the top stays") << QStringList{"A"} << QStringList{"A", "B", "C"};
        QTest::newRow("all") << QStringList{"A", "B", "C"} << QStringList{"B", "C", "A"};
    }
    void moveUp()
    {
        QFETCH(QStringList, select);
        QFETCH(QStringList, order);
        // Filled directly and never shown; the up button works on the hidden list.
        form->ListBox_reklamer->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // this-> is needed because the fetched column named select hides the member function.
        this->select(select);
        form->Btn_op->click();
        QCOMPARE(entries(), order);
        // The selection follows the moved items. Both sides are sorted because selected() returns
        // list order.
        QStringList stillSelected = select;
        stillSelected.sort();
        QStringList nowSelected = selected();
        nowSelected.sort();
        QCOMPARE(nowSelected, stillSelected);
    }

    // Opens the real file dialog. The single-shot timer fires inside the dialog's modal loop,
    // reads its settings and rejects it.
    void theOpenDialog()
    {
        QStringList seenFilters;
        QString seenTitle, seenFolder;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // A failure here only returns from the lambda. The checks after the click then fail on
            // the empty seen values.
            QVERIFY(dialog);
            seenFilters = dialog->nameFilters();
            seenTitle = dialog->windowTitle();
            // The slash is added because ProgramFolder() ends with one: uHorlanStrings appends
            // "horlan.lng" to it directly.
            seenFolder = dialog->directory().absolutePath() + QLatin1Char('/');
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            dialog->reject();
        });
        form->Btn_vaelgFiler->click();
        QCOMPARE(seenTitle, QStringLiteral("Vælg grafik til reklamer"));
        QCOMPARE(seenFilters, PictureFileFilters());
        QCOMPARE(seenFilters.size(), 5);
        QCOMPARE(seenFolder, ProgramFolder());
        // The rejected dialog adds nothing.
        QCOMPARE(form->ListBox_reklamer->count(), 0);
    }
};

TALLYX_TEST_MAIN(tst_unit2)
#include "tst_unit2.moc"
