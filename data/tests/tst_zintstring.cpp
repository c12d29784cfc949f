/*
 * Tests the computer-name and version-text helpers. The name must equal the host name in full. A
 * version value comes only from the first translation listed in the block. A program without a
 * block, a path that does not exist and a plain text file each give empty text.
 */
#include "TestEnd.h"
#include "ZintString.h"

#include <QSysInfo>
#include <QTemporaryFile>
#include <QtTest>

class TestZintString : public QObject
{
    Q_OBJECT
private slots:
    void computerNameInFull()
    {
        QVERIFY(!LocalComputerName().isEmpty());
        QCOMPARE(LocalComputerName(), QSysInfo::machineHostName());
    }

    void firstTranslationOnly()
    {
        QCOMPARE(GetVersionInfoString(FIXTURE_PATH, "FileVersion"), QString("9.8.7.6"));
        // The value exists only in the second table, which is never tried.
        QCOMPARE(GetVersionInfoString(FIXTURE_PATH, "Comments"), QString());
    }

    void noBlockGivesEmptyText()
    {
        // The test program itself carries no version block, so its own path must give empty text.
        QCOMPARE(GetVersionInfoString(QCoreApplication::applicationFilePath(), "FileVersion"), QString());
        QCOMPARE(GetVersionInfoString("/nonexistent/file", "FileVersion"), QString());
        QTemporaryFile text;
        QVERIFY(text.open());
        text.write("not a program file");
        text.flush();
        QCOMPARE(GetVersionInfoString(text.fileName(), "FileVersion"), QString());
    }
};

TALLYX_TEST_GUILESS_MAIN(TestZintString)
#include "tst_zintstring.moc"
