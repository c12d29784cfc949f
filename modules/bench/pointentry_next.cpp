// Next in the point-entry window after one end of 3 arrows (store, move, load the next archer's 144 arrows),
// beside the least the database needs for it: one read of the next archer's arrows, the changed rows written
// with prepared statements, one commit; measured in one run on one server. Also Next with every arrow
// changed.

#include "MessageBoxes.h"
#include "PointEntryFixture.h"
#include "TallyxSettings.h"
#include "uFieldrunCompetition.h"
#include "uStandardGUIClasses.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Firebird;

namespace {

// Archer IDs run from 1 to Archers, each with 144 seeded arrows. The loop in main takes Rounds * 2
// samples of each kind per case, which is 60 with these values.
constexpr int Archers = 24;
constexpr int Rounds = 30;

// Builds the seed: one country, then for each archer an ARCHER row whose lane fields derive from
// its ID (archer 7 gets lane '7A', number 7, letter A) and 144 POINTS rows. Every update below
// therefore finds its row, and every read returns 144 rows.
QStringList competition()
{
    QStringList seed{"insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Denmark')"};
    for (int a = 1; a <= Archers; ++a) {
        seed << QString("insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, LANENO, LANELETTER) values "
                        "(%1, 1, 'Archer %1', '%1A', %1, 'A')")
                    .arg(a);
        // The recursive CTE yields i from 0 to 143. For i = 37 it gives round (37 - 1) / 36 + 1 =
        // 2 and arrow 2, and for archer 3 the point is mod(40, 11) = 7. Points stay within 0 to
        // 10, with neither flag set.
        seed << QString("insert into POINTS with recursive n(i) as (select 0 from RDB$DATABASE union all "
                        "select i + 1 from n where i < 143) select %1, cast((i - mod(i, 36)) / 36 as "
                        "integer) + 1, "
                        "mod(i, 36) + 1, mod(i + %1, 11), 'F', 'F' from n")
                    .arg(a);
    }
    return seed;
}

// Takes the vector by copy, so sorting leaves the caller's samples as they were. With an even
// count it returns the upper middle value, index 30 of 60. Callers pass a non-empty vector.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The lower bound, on an attachment of its own with the Firebird client alone.
class LowerBound
{
public:
    // Attaches with the configured user and password and ISO8859_1 as the character set. It then
    // prepares the select and the update once inside a short transaction. The statements outlive
    // that commit and each next() call reuses them, so preparing stays out of the timing. Any
    // failing call throws through m_status.
    explicit LowerBound(const QString &database)
    {
        IMaster *master = fb_get_master_interface();
        m_provider = master->getDispatcher();
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_status, isc_dpb_user_name,
                          TallyxSettings::databaseUser().toLatin1().constData());
        dpb->insertString(&m_status, isc_dpb_password,
                          TallyxSettings::databasePassword().toLatin1().constData());
        dpb->insertString(&m_status, isc_dpb_lc_ctype, "ISO8859_1");
        m_attachment = m_provider->attachDatabase(&m_status, database.toLatin1().constData(),
                                                  dpb->getBufferLength(&m_status), dpb->getBuffer(&m_status));
        dpb->dispose();
        ITransaction *t = m_attachment->startTransaction(&m_status, 0, nullptr);
        m_select = m_attachment->prepare(
            &m_status, t, 0,
            "select ARCHERID, ROUNDNO, ARROWNO, POINT, \"CROSS\", EMPTYSCORE from POINTS "
            "where ARCHERID = ? order by ROUNDNO, ARROWNO",
            3, IStatement::PREPARE_PREFETCH_METADATA);
        m_update = m_attachment->prepare(&m_status, t, 0,
                                         "update POINTS set POINT = ?, \"CROSS\" = 'F', EMPTYSCORE = 'F' "
                                         "where ARCHERID = ? and ROUNDNO = ? and ARROWNO = ?",
                                         3, IStatement::PREPARE_PREFETCH_METADATA);
        t->commit(&m_status);
    }
    // The statements are freed before the attachment they belong to is detached.
    ~LowerBound()
    {
        m_select->free(&m_status);
        m_update->free(&m_status);
        m_attachment->detach(&m_status);
    }

    // Writes `changed` arrows of one archer and reads the next archer's arrows, in one transaction.
    int next(int archer, int nextArcher, int changed, int value)
    {
        // The updates and the read share one transaction and one commit. Update i targets round i
        // / 36 + 1, arrow i % 36 + 1. So changed = 3 writes arrows 1 to 3 of round 1, and changed
        // = 144 writes every row of the archer.
        ITransaction *t = m_attachment->startTransaction(&m_status, 0, nullptr);
        // The input message is laid out as the update's four parameters in order: POINT, ARCHERID,
        // ROUNDNO, ARROWNO. Each value is followed by its null indicator, where 0 means not null.
        struct
        {
            ISC_LONG point;
            short pointNull;
            ISC_LONG archer;
            short archerNull;
            ISC_LONG round;
            short roundNull;
            ISC_LONG arrow;
            short arrowNull;
        } in{};
        IMessageMetadata *meta = m_update->getInputMetadata(&m_status);
        for (int i = 0; i < changed; ++i) {
            in = {value, 0, archer, 0, i / 36 + 1, 0, i % 36 + 1, 0};
            m_update->execute(&m_status, t, meta, &in, nullptr, nullptr);
        }
        meta->release();

        struct
        {
            ISC_LONG archer;
            short archerNull;
        } key{nextArcher, 0};
        IMessageMetadata *keyMeta = m_select->getInputMetadata(&m_status);
        IMessageMetadata *outMeta = m_select->getOutputMetadata(&m_status);
        IResultSet *rows = m_select->openCursor(&m_status, t, keyMeta, &key, outMeta, 0);
        // The rows are fetched to the client into one reused buffer and only counted, so the bound
        // covers the transfer but no use of the values.
        std::vector<unsigned char> buffer(outMeta->getMessageLength(&m_status));
        int count = 0;
        while (rows->fetchNext(&m_status, buffer.data()) == IStatus::RESULT_OK)
            ++count;
        rows->close(&m_status);
        keyMeta->release();
        outMeta->release();
        t->commit(&m_status);
        // This is 144 for a seeded archer; main does not use the count.
        return count;
    }

private:
    // Every call in this class shares this wrapper, which throws FbException whenever a call
    // reports an error. main catches it and prints the formatted status.
    ThrowStatusWrapper m_status{fb_get_master_interface()->getStatus()};
    IProvider *m_provider = nullptr;
    IAttachment *m_attachment = nullptr;
    IStatement *m_select = nullptr;
    IStatement *m_update = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, so the window runs with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        // A message would mean a store that failed or collided: count it instead of waiting for a click.
        int messages = 0;
        // Returning Ok answers each box at once, so a timed Next never waits for input.
        ui::setMessageHandler([&messages](const ui::Message &) {
            ++messages;
            return ui::Answer::Ok;
        });
        // The window works on the fixture's data module. The bound attaches on its own to the same
        // database through the fixture's connection name.
        CompetitionFixture f(competition());
        TfrmFieldrunCompetition form(&f.dm);
        form.show();
        LowerBound bound(f.competitionFile.connectionName());

        // Fills the first `changed` edits in round and arrow order and marks the window changed so
        // Next stores. It times only the Next handler, converting nanoseconds to milliseconds by
        // dividing by 1e6.
        auto program = [&](int changed, int value) {
            for (int i = 0; i < changed; ++i)
                form.FPointEdits[i]->setText(QString::number(value));
            form.FChanged = true;
            QElapsedTimer timer;
            timer.start();
            form.dxBtnNextClick();
            return timer.nsecsElapsed() / 1e6;
        };
        std::printf(
            "Next in the point-entry window, %d archers of 144 stored arrows, %d moves each (median ms)\n",
            Archers, Rounds);
        std::printf("%-22s %10s %12s %7s\n", "changed arrows", "program", "lower bound", "ratio");
        // 3 is one end of arrows; 144 is every arrow of the archer.
        for (int changed : {3, 144}) {
            std::vector<double> ours, least;
            for (int i = 0; i < Rounds * 2; ++i) {
                // The value cycles from 1 to 9; sample 10 writes 2.
                const int value = 1 + i % 9;
                // Read before program(), because Next moves the window to another archer.
                const int archer = form.FArcher->ID;
                ours.push_back(program(changed, value));
                // Half the range away: never the archer the window has loaded.
                const int other = (archer + Archers / 2) % Archers + 1;
                QElapsedTimer timer;
                timer.start();
                // Reads the archer after `other`, wrapping 24 to 1, so the read and the update hit
                // different archers.
                bound.next(other, other % Archers + 1, changed, value);
                least.push_back(timer.nsecsElapsed() / 1e6);
            }
            const double a = median(ours), b = median(least);
            // A ratio above 1 means the window's Next took longer than the database floor; 2.50x
            // means two and a half times as long.
            std::printf("%-22d %10.2f %12.2f %6.2fx\n", changed, a, b, a / b);
        }
        if (messages > 0)
            std::printf("%d messages were shown: the figures are not those of a clean run\n", messages);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const FbException &error) {
        char text[512];
        // formatStatus writes the Firebird error text into the 512-byte buffer.
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, error.getStatus());
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    return 0;
}
