// Two scorers on one archer, each with a Tallyx of their own on one server, and a connection lost while
// storing.

#include "ConnectionCut.h"
#include "MessageCapture.h"
#include "ModalButton.h"
#include "PointEntryFixture.h"
#include "TestEnd.h"
#include "uDuelmatch.h"
#include "uFieldrunCompetition.h"
#include "uStandardGUIClasses.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

namespace {

struct Scorers
{
    CompetitionFixture f{sampleCompetition()};
    TContest secondContest;
    TdmTallyx &secondDm = *new TdmTallyx;
    std::unique_ptr<TfrmFieldrunCompetition> a, b;

    Scorers()
    {
        openSecondScorer(secondDm, secondContest, f);
        a = std::make_unique<TfrmFieldrunCompetition>(&f.dm);
        b = std::make_unique<TfrmFieldrunCompetition>(&secondDm);
        a->show();
        b->show();
    }
    ~Scorers()
    {
        a.reset();
        b.reset();
        // A cut connection was already dropped by the data layer; ending it waits on nothing.
        secondDm.IBDBCompetition.disconnect();
        secondDm.IBDBBaseClasses.disconnect();
        delete &secondDm;
    }
};

// B's store failed with one message naming Carl; B stays on him with the value typed and the change flag.
void checkStayedOnCarl(Scorers &s, const MessageCapture &messages, int round, int arrow, const QString &typed)
{
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts()[0].contains("Carl") && messages.texts()[0].contains("not stored"),
             qPrintable(messages.texts()[0]));
    QCOMPARE(s.b->lblNameVal->text(), QString("Carl"));
    QCOMPARE(pointEdit(*s.b, round, arrow)->text(), typed);
    QVERIFY(s.b->FChanged);
}

} // namespace

class TestPointEntryScorers : public QObject
{
    Q_OBJECT
private slots:
    // One after the other on different ends: both ends are kept.
    void sequentialStoresKeepBothEnds()
    {
        Scorers s;
        typeInto(pointEdit(*s.a, 1, 1), "X\r9\r8");
        typeInto(pointEdit(*s.b, 1, 4), "7\r6\r5");
        MessageCapture messages;
        s.a->dxBtnNext->click();
        s.b->dxBtnNext->click();
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(storedArrows(s.f.side, 12),
                 (QStringList{"1/1=X", "1/2=9", "1/3=8", "1/4=7", "1/5=6", "1/6=5"}));
        QCOMPARE(storedCount(s.f.side, 12), 144);
        // A corrects arrow 2 later; B's end stays.
        s.a->dxBtnPrior->click();
        QCOMPARE(pointEdit(*s.a, 1, 4)->text(), QString("7"));
        typeInto(pointEdit(*s.a, 1, 2), "\b10");
        s.a->dxBtnNext->click();
        QCOMPARE(storedArrows(s.f.side, 12),
                 (QStringList{"1/1=X", "1/2=10", "1/3=8", "1/4=7", "1/5=6", "1/6=5"}));
    }

    // Both changed the same arrow: the last store wins and its scorer is told once.
    void bothChangedOneArrow()
    {
        Scorers s;
        s.f.side.run("insert into POINTS values (12, 1, 1, 3, 'F', 'F')");
        s.a->hide();
        s.b->hide();
        s.a->show();
        s.b->show();
        QCOMPARE(pointEdit(*s.b, 1, 1)->text(), QString("3"));
        typeInto(pointEdit(*s.a, 1, 1), "\b9");
        typeInto(pointEdit(*s.b, 1, 1), "\b5\r4");
        s.a->dxBtnNext->click();
        MessageCapture messages;
        s.b->dxBtnNext->click();
        QCOMPARE(messages.texts(),
                 QStringList{"Another user or program had changed 1 of the arrows of Carl (ID 12) that were "
                             "changed here too:\rround 1, arrow 1: 9 replaced by 5\rThe values typed here were "
                             "stored."});
        QCOMPARE(storedArrows(s.f.side, 12), (QStringList{"1/1=5", "1/2=4"}));
    }

    // Another program stored seven of the arrows typed here: the notice names the first five, with the value
    // each replaced, and says how many more.
    void manyReplacedArrowsAreNamedInPart()
    {
        Scorers s;
        typeInto(pointEdit(*s.a, 1, 1), "1\r2\r3\r4\r5\r6\rM");
        for (int arrow = 1; arrow <= 7; ++arrow)
            s.f.side.run(QString("insert into POINTS values (12, 1, %1, 9, 'F', 'F')").arg(arrow));
        MessageCapture messages;
        s.a->dxBtnNext->click();
        QCOMPARE(messages.texts(),
                 QStringList{"Another user or program had changed 7 of the arrows of Carl (ID 12) that were "
                             "changed here too:\rround 1, arrow 1: 9 replaced by 1\rround 1, arrow 2: 9 replaced "
                             "by 2\rround 1, arrow 3: 9 replaced by 3\rround 1, arrow 4: 9 replaced by 4\rround "
                             "1, arrow 5: 9 replaced by 5\rand 2 more\rThe values typed here were stored."});
        QCOMPARE(storedArrows(s.f.side, 12),
                 (QStringList{"1/1=1", "1/2=2", "1/3=3", "1/4=4", "1/5=5", "1/6=6", "1/7=M"}));
    }

    // A's first store of Carl lands just as B's begins: B reads Carl's rows again and stores his end beside
    // A's, without a message.
    void firstStoresOneAfterTheOther()
    {
        Scorers s;
        typeInto(pointEdit(*s.a, 1, 1), "9\r9\r9");
        typeInto(pointEdit(*s.b, 2, 1), "X\rX");
        int posts = 0;
        s.secondDm.IBQryPoints.beforePost = [&](db::DataSet &) {
            if (++posts == 1) s.a->dxBtnNext->click();
        };
        MessageCapture messages;
        s.b->dxBtnNext->click();
        s.secondDm.IBQryPoints.beforePost = nullptr;
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(s.b->lblNameVal->text(), QString("Bo"));
        QCOMPARE(storedArrows(s.f.side, 12), (QStringList{"1/1=9", "1/2=9", "1/3=9", "2/1=X", "2/2=X"}));
        QCOMPARE(storedCount(s.f.side, 12), 144);
    }

    // While B writes Carl's rows read anew, the other scorer changes one of B's arrows: one message, B stays
    // with his values, and his next move stores them without losing A's.
    void overlappingFirstStores()
    {
        Scorers s;
        typeInto(pointEdit(*s.a, 1, 1), "9\r9\r9");
        typeInto(pointEdit(*s.b, 2, 1), "X\rX");
        int posts = 0;
        s.secondDm.IBQryPoints.beforePost = [&](db::DataSet &points) {
            // A stores all of Carl before B's first row reaches the server; then, with Carl read again, A
            // corrects arrow 2/1 just before B writes it.
            if (++posts == 1) s.a->dxBtnNext->click();
            if (points.fieldByName("ROUNDNO").asInteger() == 2 && points.fieldByName("ARROWNO").asInteger() == 1)
                s.f.side.run("update POINTS set POINT = 5, EMPTYSCORE = 'F' "
                             "where ARCHERID = 12 and ROUNDNO = 2 and ARROWNO = 1");
        };
        MessageCapture messages;
        s.b->dxBtnNext->click();
        checkStayedOnCarl(s, messages, 2, 1, "X");
        QCOMPARE(storedArrows(s.f.side, 12), (QStringList{"1/1=9", "1/2=9", "1/3=9", "2/1=5"}));

        s.secondDm.IBQryPoints.beforePost = nullptr;
        s.b->dxBtnNext->click();
        QCOMPARE(messages.texts().size(), 2); // told that the 5 was overwritten
        QCOMPARE(s.b->lblNameVal->text(), QString("Bo"));
        QCOMPARE(storedArrows(s.f.side, 12), (QStringList{"1/1=9", "1/2=9", "1/3=9", "2/1=X", "2/2=X"}));
    }

    // An update that collides with another scorer's committed change of the same row is a conflict too.
    void overlappingCorrections()
    {
        Scorers s;
        s.f.side.run("insert into POINTS values (12, 1, 1, 3, 'F', 'F')");
        s.b->dxBtnNext->click();
        s.b->dxBtnPrior->click();
        typeInto(pointEdit(*s.b, 1, 1), "\b4");
        s.secondDm.IBQryPoints.beforePost = [&](db::DataSet &) {
            s.f.side.run("update POINTS set POINT = 8 where ARCHERID = 12 and ROUNDNO = 1 and ARROWNO = 1");
        };
        MessageCapture messages;
        s.b->dxBtnNext->click();
        QCOMPARE(
            messages.texts(),
            QStringList{"The arrows of Carl (ID 12) were not stored: another scorer stored arrows of this "
                        "archer at the same moment.\rMove on again to store the values shown."});
        QVERIFY(s.b->FChanged);
        QCOMPARE(storedArrows(s.f.side, 12), QStringList{"1/1=8"});
        s.secondDm.IBQryPoints.beforePost = nullptr;
        s.b->dxBtnNext->click();
        QCOMPARE(storedArrows(s.f.side, 12), QStringList{"1/1=4"});
        QCOMPARE(messages.texts().size(), 2); // told that the other scorer's 8 was overwritten
    }

    // Another program (a table browser, isql) holds one of Anna's rows changed and uncommitted: Page Down
    // gives up within a short wait, says that another user or program is changing her arrows and keeps the
    // values; once the other program has ended its transaction, the next move stores them.
    void rowHeldByAnotherProgram_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<int>("arrow"); // of round 1
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("stored arrow, then committed")
            << "update POINTS set POINT = 1 where ARCHERID = 10 and ROUNDNO = 1 and ARROWNO = 2" << 2 << "\b4"
            << true << QStringList{"1/1=9", "1/2=4", "2/1=7"};
        QTest::newRow("new arrow, then rolled back")
            << "insert into POINTS values (10, 1, 3, 1, 'F', 'F')" << 3 << "4" << false
            << QStringList{"1/1=9", "1/2=8", "1/3=4", "2/1=7"};
    }
    void rowHeldByAnotherProgram()
    {
        QFETCH(QString, hold);
        QFETCH(int, arrow);
        QFETCH(QString, keys);
        QFETCH(bool, commit);
        QFETCH(QStringList, stored);
        Scorers s;
        s.a->dxBtnPrior->click();
        QCOMPARE(s.a->lblNameVal->text(), QString("Anna"));
        HeldChange other(s.f.competitionFile, hold);
        TPointEdit *edit = pointEdit(*s.a, 1, arrow);
        typeInto(edit, keys);
        MessageCapture messages;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(edit, Qt::Key_PageDown);
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(
            messages.texts(),
            QStringList{"The arrows of Anna (lane 2B, ID 10) were not stored: another user or program is "
                        "changing this archer's arrows.\rMove on again to store the values shown."});
        QCOMPARE(s.a->lblNameVal->text(), QString("Anna"));
        QCOMPARE(edit->text(), QString("4"));
        QVERIFY(s.a->FChanged);

        // The other program ends its transaction: with its change committed, or rolled back.
        other.release();
        if (commit) s.f.side.run(hold);
        messages.messages.clear();
        QTest::keyClick(edit, Qt::Key_PageDown);
        QCOMPARE(s.a->lblNameVal->text(), QString("Carl"));
        QCOMPARE(storedArrows(s.f.side, 10), stored);
        // Over a committed change the values typed here win, and the scorer is told which value they replaced.
        QCOMPARE(messages.texts(),
                 commit ? QStringList{"Another user or program had changed 1 of the arrows of Anna (lane 2B, ID 10) "
                                      "that were changed here too:\rround 1, arrow 2: 1 replaced by 4\rThe values "
                                      "typed here were stored."}
                        : QStringList());
    }

    // The server cuts B's connection while Next stores: one clear error, Carl and his values stay, no crash.
    void connectionLostDuringNext()
    {
        Scorers s;
        typeInto(pointEdit(*s.b, 1, 1), "7\r8");
        const qint64 attachment = attachmentId(s.secondDm.IBDBCompetition);
        int posts = 0;
        s.secondDm.IBQryPoints.beforePost = [&](db::DataSet &) {
            if (++posts == 2) cutConnection(s.secondDm.IBDBCompetition.databaseName(), attachment);
        };
        MessageCapture messages;
        s.b->dxBtnNext->click();
        checkStayedOnCarl(s, messages, 1, 2, "8");
        QCOMPARE(storedCount(s.f.side, 12), 0);
        s.secondDm.IBQryPoints.beforePost = nullptr;
    }

    // The connection goes during the commit of Page Down's store: sent, with its answer lost, the arrows may
    // be stored (they are here) and the message says so, not that they were not; lost before it was sent,
    // they were not. Either way the values stay, and the next Page Down stores what is missing, nothing
    // twice.
    void storeWhoseCommitLostItsAnswer_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::newRow("answer lost") << true;
        QTest::newRow("cut before the commit was sent") << false;
    }
    void storeWhoseCommitLostItsAnswer()
    {
        QFETCH(bool, sent);
        CompetitionFixture f(sampleCompetition());
        TfrmDuelmatch w(&f.dm);
        w.show();
        typeInto(pointEdit(w, 1, 1), "8\r8\r8");
        db::Transaction &points = *f.dm.IBQryPoints.transaction();
        auto cut = [&, once = true](db::Transaction &committed) mutable {
            if (&committed != &points || !std::exchange(once, false)) return;
            cutConnection(f.dm.IBDBCompetition);
            f.dm.IBDBCompetition.tableNames(); // meets the cut
        };
        (sent ? db::Transaction::setAfterServerCommit : db::Transaction::setBeforeServerCommit)(cut);
        const auto noHooks = qScopeGuard([] {
            db::Transaction::setBeforeServerCommit({});
            db::Transaction::setAfterServerCommit({});
        });
        MessageCapture messages;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(messages.texts().size(), 1);
        const QString text = messages.texts()[0];
        QVERIFY2(
            text.startsWith(sent ? "The arrows of Carl (ID 12) may not have been stored. The connection went "
                                   "after the database was asked to store them, before any answer came: "
                                   "they may be stored already. The values shown stay; the next move or "
                                   "close finds out what reached the database and stores only what is "
                                   "missing, nothing twice.\rThe connection to the database server"
                                 : "The arrows of Carl (ID 12) were not stored; the values shown stay and "
                                   "are stored by the next move or close.\rThe connection to the database "
                                   "server"),
            qPrintable(text));
        const QStringList typed{"1/1=8", "1/2=8", "1/3=8"};
        QCOMPARE(storedArrows(f.side, 12), sent ? typed : QStringList());
        QCOMPARE(w.lblNameVal->text(), QString("Carl"));
        QVERIFY2(w.NotStored().startsWith(sent
                                              ? "The arrows typed for Carl (ID 12) may not have been stored: "
                                              : "The arrows typed for Carl (ID 12) were not stored."),
                 qPrintable(w.NotStored()));
        QCOMPARE(w.MayBeStored(), sent);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(storedArrows(f.side, 12), typed);
        QCOMPARE(w.lblNameVal->text(), QString("Bo"));
        QVERIFY(!w.MayBeStored());
    }

    // The server's administrator ends the idle connection after 8, Enter, 8, Enter, 8: the first Page Down
    // tells it once and keeps the values, the second stores them on a new connection and moves on, and every
    // other move and the close work after it.
    void connectionEndedWhileTypingRecoversAtTheNextMove()
    {
        CompetitionFixture f(sampleCompetition());
        TfrmDuelmatch w(&f.dm);
        w.show();
        QCOMPARE(w.lblNameVal->text(), QString("Carl"));
        typeInto(pointEdit(w, 1, 1), "8\r8\r8");
        cutConnection(f.dm.IBDBCompetition);
        MessageCapture messages;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts()[0].contains("Carl") && messages.texts()[0].contains("not stored") &&
                     messages.texts()[0].contains(QString("\"%1\" was lost").arg(f.contest.Server)),
                 qPrintable(messages.texts()[0]));
        QCOMPARE(w.lblNameVal->text(), QString("Carl"));
        for (int arrow = 1; arrow <= 3; ++arrow)
            QCOMPARE(pointEdit(w, 1, arrow)->text(), QString("8"));
        QCOMPARE(storedCount(f.side, 12), 0);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(storedArrows(f.side, 12), (QStringList{"1/1=8", "1/2=8", "1/3=8"}));
        QCOMPARE(w.lblNameVal->text(), QString("Bo"));

        w.dxBtnPrior->click();
        QCOMPARE(w.lblNameVal->text(), QString("Carl"));
        QCOMPARE(pointEdit(w, 1, 3)->text(), QString("8"));
        w.dxBtnNext->click();
        w.fctvRange->setCurrentItem(
            w.fctvRange->findItems("Anna", Qt::MatchContains | Qt::MatchRecursive).value(0));
        QCOMPARE(w.lblNameVal->text(), QString("Anna"));
        QVERIFY(w.close());
        QCOMPARE(messages.texts().size(), 1);
    }
};

TALLYX_TEST_MAIN(TestPointEntryScorers)
#include "tst_pointentryscorers.moc"
