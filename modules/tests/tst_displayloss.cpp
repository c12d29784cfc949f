// The X display goes while Tallyx runs (the window system then ends the process with exit(1)): Tallyx ends
// without a crash, having stored the point-entry window's typed arrows once when nothing else was open, and
// nothing when a box was open, which it says on its error output.
#include "ChildProcess.h"
#include "CompetitionFixture.h"
#include "PointEntryFixture.h"
#include "RunEnd.h"
#include "TestDatabase.h"
#include "XServer.h"
#include "ZintString.h"
#include "uFieldrunCompetition.h"
#include "uTallyxMain.h"

#include <QDir>
#include <QMessageBox>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

constexpr auto ChildCompetition = "TALLYX_DISPLAYLOSS_COMPETITION";
constexpr auto ChildBase = "TALLYX_DISPLAYLOSS_BASE";

// Tallyx's windows on the competition, arrows typed for its first archer (Carl, ID 12), a box open in "box"
// mode; then the window system runs until the display goes.
int runChild(const QString &mode)
{
    TContest contest;
    contest.Server = LocalComputerName();
    contest.CompetitionFile = qEnvironmentVariable(ChildCompetition);
    contest.BaseFile = qEnvironmentVariable(ChildBase);
    // Never destroyed, as the globals of a run that exit() ends.
    dmTallyx = new TdmTallyx;
    dmTallyx->SetContest(&contest);
    dmTallyx->OpenCompetition();
    frmMainTallyx = new TfrmMainTallyx;
    auto *form = new TfrmFieldrunCompetition(dmTallyx);
    const RunEnd runEnd;
    frmMainTallyx->show();
    form->show();
    typeInto(pointEdit(*form, 1, 1), "5\r5\r5");
    QTimer::singleShot(0, [mode] {
        std::puts("ready");
        std::fflush(stdout);
        if (mode == QLatin1String("box"))
            QMessageBox::information(frmMainTallyx, QStringLiteral("Tallyx"),
                                     QStringLiteral("Nobody answers."));
    });
    return QApplication::exec();
}

} // namespace

class TestDisplayLoss : public QObject
{
    Q_OBJECT
private slots:
    void endsWithoutCrash_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("point-entry window with typed arrows")
            << "typed" << QStringList{"1/1=5", "1/2=5", "1/3=5"} << QStringList{};
        QTest::newRow("a box open") << "box" << QStringList{}
                                    << QStringList{
                                           "Tallyx ended while a message was open: nothing more was stored.",
                                           "The arrows typed for Carl (ID 12) were not stored."};
    }
    void endsWithoutCrash()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, said);
        const CompetitionFixture seeded(sampleCompetition());
        const QString competition = seeded.competitionFile.path();
        const QString base = seeded.baseFile.path();
        XServer display;
        QVERIFY2(!display.name.isEmpty(), "Xvfb did not start");
        ChildProcess tallyx(QCoreApplication::applicationFilePath(), {},
                            {childModeEntry(mode), "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name,
                             QStringLiteral("%1=%2").arg(ChildCompetition, competition),
                             QStringLiteral("%1=%2").arg(ChildBase, base)});
        QVERIFY(tallyx.started());
        QVERIFY2(tallyx.waitForLine("ready", 30000), qPrintable(tallyx.endText()));
        QTest::qWait(200);
        display.server->sendSignal(SIGTERM);
        QVERIFY2(tallyx.waitForEnd(20000), "Tallyx did not end");
        // Qt's own end when its display breaks.
        QVERIFY2(tallyx.exited() && tallyx.exitCode() == 1, qPrintable(tallyx.endText()));
        SideConnection side(seeded.competitionFile);
        QCOMPARE(storedArrows(side, 12), stored);
        const QStringList lines = QString::fromLocal8Bit(tallyx.errorOutput()).split('\n');
        for (const QString &line : said)
            QVERIFY2(lines.contains(line), qPrintable(tallyx.errorOutput()));
    }
};

TALLYX_TEST_MAIN_WITH_CHILDREN(QApplication, TestDisplayLoss, runChild)

#include "tst_displayloss.moc"
