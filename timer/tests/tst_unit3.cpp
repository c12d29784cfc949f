// The about box and the version block of the built program.

#include "CLabels.h"
#include "EMailLabel.h"
#include "ProgramFolder.h"
#include "TestEnd.h"
#include "Unit3.h"
#include "ZintString.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Tests of the about box and of the version block in the built program.
class tst_unit3 : public QObject
{
    Q_OBJECT

private slots:
    void theProgramCarriesItsVersion()
    {
        // Reads the version block of the built program at HORLAN_PATH.
        QCOMPARE(GetVersionInfoString(QStringLiteral(HORLAN_PATH), QStringLiteral("FileVersion")),
                 QStringLiteral("3.2.0.3"));
        QCOMPARE(GetVersionInfoString(QStringLiteral(HORLAN_PATH), QStringLiteral("ProductName")),
                 QStringLiteral("Horlan"));
    }

    // Presses About twice and checks that each press builds a new box and that both are deleted
    // afterwards.
    void everyAboutShowsAFreshBox()
    {
        SetProgramFile(QStringLiteral(HORLAN_PATH));
        QList<QPointer<TAboutBox>> shown;
        QStringList versions;
        for (int press = 0; press < 2; ++press) {
            // A single-shot timer fires only once, so one is set before each press. It runs inside
            // the box's modal loop.
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<TAboutBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                // While the box is shown it is the global AboutBox. Once ShowAboutBox returns,
                // AboutBox is null again.
                QCOMPARE(box, AboutBox);
                shown << box;
                versions << box->lblVersion->text();
                QCOMPARE(box->windowTitle(), QStringLiteral("About"));
                QCOMPARE(box->size(), QSize(314, 317));
                QCOMPARE(box->Label2->text(), QStringLiteral("Horlan"));
                QVERIFY(!box->Image1->pixmap().isNull());
                QCOMPARE(box->OHUrlLabel1->URL(), box->OHUrlLabel1->text());
                QVERIFY(box->OHUrlLabel1->URL().startsWith(QLatin1String("https://")));
                QVERIFY(box->EMailLabel1->text().contains(QLatin1Char('@')));
                box->OKButton->click();
            });
            ShowAboutBox();
            QCOMPARE(AboutBox, nullptr);
        }
        QCOMPARE(versions, (QStringList{"3.2.0.3", "3.2.0.3"}));
        // Runs the pending deferred deletions, after which each QPointer must have become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.size() == 2 && !shown[0] && !shown[1]);
    }

    void aFileWithoutVersionGivesAnEmptyVersion()
    {
        // A language file has no version block, so the label should come out empty.
        SetProgramFile(QStringLiteral(HORLAN_SOURCE_DIR "/horlan-english.lng"));
        // Starting from "unset" shows that the lambda really ran and read an empty text.
        QString version = QStringLiteral("unset");
        QTimer::singleShot(0, [&] {
            version = AboutBox->lblVersion->text();
            // reject ends the modal loop just as the OK button does.
            AboutBox->reject();
        });
        ShowAboutBox();
        QCOMPARE(version, QString());
    }
};

TALLYX_TEST_MAIN(tst_unit3)
#include "tst_unit3.moc"
