/*
 * Tests the About box: its fixed size, texts, fonts, colours and picture, and the ShowAbout flow
 * that shows the global AboutBox modally and then releases it. In each round a zero-delay timer
 * acts inside the modal loop. It reads the version label and clicks OK, so that ShowAbout returns.
 */
#include "MessageCapture.h"
#include "ModalButton.h"
#include "TestEnd.h"
#include "UAbout.h"
#include "WindowStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QtTest>

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void layout()
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        // Equal minimum and maximum sizes mean the 314 x 317 box cannot be resized.
        QCOMPARE(box.size(), QSize(314, 317));
        QCOMPARE(box.minimumSize(), box.maximumSize()); // fixed border
        QCOMPARE(box.palette().color(QPalette::Window), ui::WindowColor);
        QCOMPARE(box.Panel1->frameShadow(), QFrame::Raised);

        QCOMPARE(box.lblMaker->text(), QStringLiteral("Varnholt"));
        QCOMPARE(box.lblProduct->text(), QStringLiteral("Tallyx"));
        QCOMPARE(box.lblMaker->font().pixelSize(), 32);
        QCOMPARE(box.lblProduct->font().pixelSize(), 32);
        QCOMPARE(box.lblVersionCaption->text(), QStringLiteral("Version:"));
        QCOMPARE(box.GroupBox1->title(), QStringLiteral(" Varnholt "));
        QCOMPARE(box.lblEMail->text(), QStringLiteral("info@example.org"));
        QCOMPARE(box.lblWeb->text(), QStringLiteral("https://www.example.org"));
        QCOMPARE(box.OKButton->text(), QStringLiteral("OK"));
        QCOMPARE(box.OKButton->modalResult(), int(QDialog::Accepted));

        // The picture keeps its proportions inside 113 x 105.
        const QPixmap picture = box.ProgramIcon->pixmap();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() <= 113 && picture.height() <= 105);
        // At least one side reaches its bound, so the picture is scaled to fit the area instead of
        // staying at some smaller size.
        QVERIFY(picture.width() == 113 || picture.height() == 105);
        // Everything lies inside the box.
        for (QWidget *child : box.findChildren<QWidget *>())
            QVERIFY2(QRect(QPoint(), box.size()).contains(QRect(child->mapTo(&box, QPoint()), child->size())),
                     qPrintable(child->metaObject()->className()));

        // When TALLYX_SCREENSHOT_DIR is set, a picture of the box is saved there as about.png;
        // otherwise nothing is written.
        const QString screenshots = qEnvironmentVariable("TALLYX_SCREENSHOT_DIR");
        if (!screenshots.isEmpty())
            box.grab().save(screenshots + QStringLiteral("/about.png"));
    }

    void showAboutShowsTheProgramVersionAndReleasesTheBox()
    {
        MessageCapture messages;
        AboutBox = new TAboutBox; // as program start makes it
        const TAboutBox *first = AboutBox;
        // The first round must show the box made here. After it AboutBox is null, so the second
        // round checks that ShowAbout makes a box again and releases that one too.
        for (int showing = 0; showing < 2; ++showing) {
            QString version;
            const TAboutBox *shown = nullptr;
            // The timer fires once ShowAbout has entered its modal loop, and the click on OK ends
            // that loop.
            QTimer::singleShot(0, [&] {
                QVERIFY(AboutBox && AboutBox->isVisible());
                shown = AboutBox;
                version = AboutBox->lblVersion->text();
                QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
            });
            ShowAbout();
            QCOMPARE(version, QStringLiteral("1.0.3.4"));
            QCOMPARE(AboutBox, nullptr);
            if (showing == 0)
                QCOMPARE(shown, first);
        }
        QVERIFY(messages.messages.isEmpty());
    }
};

TALLYX_TEST_MAIN(TestAbout)
#include "tst_uabout.moc"
