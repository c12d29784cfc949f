// Opening a competition of 1000 archers with 144 arrows each: the data module against the same selects run
// bare through the client library, each in a process of its own so that resident memory is its own; then
// reading every archer's arrows (the printouts' way) and the statements that leaves on the server.
//
// Run by hand with a folder the server can read and write (see scripts/fbserver.sh, fb_shared_folder):
//   build/bench/bench_opencompetition /var/tmp/<you>/db
#include "BareClient.h"
#include "ZintString.h"
#include "uTallyxData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTextStream>
#include <cstdio>

namespace {

const int Archers = 1000;
const int Rounds = 12;
const int ArrowsPerRound = 12;

QTextStream out(stdout);

// VmRSS and VmHWM of this process, in kB.
QMap<QString, long long> memory()
{
    QMap<QString, long long> result;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : status.readAll().split('\n')) {
        for (const char *key : {"VmRSS", "VmHWM"}) {
            if (line.startsWith(key))
                result[QLatin1String(key)] = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return result;
}

void report(const QString &what, qint64 ms, long long extra = -1)
{
    const auto kb = memory();
    out << what << " ms=" << ms << " rss=" << kb.value("VmRSS") << " hwm=" << kb.value("VmHWM");
    if (extra >= 0)
        out << " extra=" << extra;
    out << Qt::endl;
}

QString connectionName(const QString &path) { return LocalComputerName() + QLatin1Char(':') + path; }

void fill(const QString &path)
{
    bare::Connection c(connectionName(path));
    c.execute(QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= 20) do begin "
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (:i, 'Country ' || :i); i = i + 1; end "
        "insert into AGECLASS values (1, 'Senior'); insert into SHOOTINGCLASSES values (1, 'Recurve Men'); "
        "insert into BOWTYPES values (1, 'Recurve'); end"));
    c.execute(QStringLiteral(
                  "execute block as declare a integer = 1; declare r integer; declare n integer; begin "
                  "while (a <= %1) do begin "
                  "insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, SEX, BOWTYPE, AGECLASSNO, SHOOTINGCLASS, "
                  "ENABLETEAM, ENABLEFINALS, LANENO, LANELETTER) values (:a, mod(:a, 20) + 1, 'Archer ' || :a, "
                  "(mod(:a, 40) + 1) || 'A', 'M', 1, 1, 1, 'T', 'T', mod(:a, 40) + 1, 'A'); "
                  "r = 1; while (r <= %2) do begin n = 1; while (n <= %3) do begin "
                  "insert into POINTS values (:a, :r, :n, mod(:a + :r + :n, 11), 'F', 'F'); n = n + 1; end "
                  "r = r + 1; end a = a + 1; end end")
                  .arg(Archers)
                  .arg(Rounds)
                  .arg(ArrowsPerRound));
}

// What opening runs, as the data module states it.
QStringList competitionSelects()
{
    return {"select * from COMPETITION", "select * from AGECLASS", "select * from SHOOTINGCLASSES",
            "select * from BOWTYPES", "select * from COUNTRY ORDER BY NAME", "select * from ARCHER",
            "select * from POINTS", "select * from RESULTLISTS WHERE APPLYTO = 'INDIVIDUAL' ORDER BY LISTNAME",
            "select * from RESULTLISTS WHERE APPLYTO = 'TEAM' ORDER BY LISTNAME"};
}

QStringList baseSelects()
{
    return {"select * from BASEAGECLASS", "select * from BASESHOOTINGCLASSES", "select * from BASEBOWTYPES"};
}

QString pointsOf(int archer)
{
    return QStringLiteral("SELECT * FROM POINTS WHERE ARCHERID = '%1' ORDER BY ROUNDNO, ARROWNO").arg(archer);
}

int runBare(const QString &competition, const QString &base, bool read)
{
    QElapsedTimer clock;
    clock.start();
    bare::Connection c(connectionName(competition));
    bare::Connection b(connectionName(base));
    c.fetchAll(competitionSelects());
    b.fetchAll(baseSelects());
    report(QStringLiteral("bare-open"), clock.elapsed());
    if (read) {
        clock.restart();
        for (int archer = 1; archer <= Archers; ++archer)
            c.fetchAll({pointsOf(archer)});
        report(QStringLiteral("bare-read"), clock.elapsed());
    }
    return 0;
}

int runModule(const QString &competition, const QString &base, bool read)
{
    QElapsedTimer clock;
    clock.start();
    TContest contest;
    contest.Server = LocalComputerName();
    contest.CompetitionFile = competition;
    contest.BaseFile = base;
    TdmTallyx dm;
    dmTallyx = &dm;
    dm.SetContest(&contest);
    dm.OpenCompetition();
    report(QStringLiteral("module-open"), clock.elapsed(), dm.ArcherList->count());
    if (read) {
        bare::Connection side(connectionName(competition));
        db::Transaction reader(&dm.IBDBCompetition);
        db::Query id;
        id.setDatabase(&dm.IBDBCompetition);
        id.setTransaction(&reader);
        id.setSql({QStringLiteral("select current_connection from RDB$DATABASE")});
        id.open();
        const QString count = QStringLiteral("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = %1")
                                  .arg(id.field(0).value().toLongLong());
        reader.commit();
        const long long before = side.value(count);
        clock.restart();
        long long arrows = 0;
        for (TArcher *archer : *dm.ArcherList) {
            archer->pointsDataset = &dm.IBQryPoints;
            archer->ReadPointsInDatabase();
            arrows += archer->Results.count();
        }
        const qint64 ms = clock.elapsed();
        out << "statements before=" << before << " after=" << side.value(count) << " arrows=" << arrows << Qt::endl;
        report(QStringLiteral("module-read"), ms);
    }
    dm.IBDBCompetition.disconnect();
    dm.IBDBBaseClasses.disconnect();
    dmTallyx = nullptr;
    return 0;
}

QMap<QString, QMap<QString, long long>> child(const QString &mode, const QString &competition, const QString &base)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {mode, competition, base});
    process.waitForFinished(-1);
    QMap<QString, QMap<QString, long long>> result;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 2)
            continue;
        for (int i = 1; i < words.size(); ++i) {
            const QList<QByteArray> pair = words[i].split('=');
            if (pair.size() == 2)
                result[QString::fromLatin1(words[0])][QString::fromLatin1(pair[0])] = pair[1].toLongLong();
        }
    }
    return result;
}

void row(const QString &what, long long module, long long bare, const QString &unit)
{
    out << QStringLiteral("%1 %2 %3   %4 %5   ratio %6")
               .arg(what, -22)
               .arg(module, 9)
               .arg(unit, -2)
               .arg(bare, 9)
               .arg(unit, -2)
               .arg(bare > 0 ? QString::number(double(module) / double(bare), 'f', 2) : QStringLiteral("-"))
        << Qt::endl;
}

int drive(const QString &folder)
{
    const QString competition = folder + QStringLiteral("/bench-competition.fdb");
    const QString base = folder + QStringLiteral("/bench-base.fdb");
    for (const QString &path : {competition, base}) {
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral(TALLYX_TEMPLATE_PATH), path) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup)) {
            out << "cannot copy the template to " << path << Qt::endl;
            return 1;
        }
    }
    QElapsedTimer clock;
    clock.start();
    fill(competition);
    out << "filled " << Archers << " archers x " << Rounds * ArrowsPerRound << " arrows in " << clock.elapsed()
        << " ms" << Qt::endl;
    child(QStringLiteral("--bare"), competition, base); // warms the server's cache for both runs
    auto module = child(QStringLiteral("--module"), competition, base);
    auto bare = child(QStringLiteral("--bare"), competition, base);
    out << Qt::endl << QStringLiteral("%1 %2   %3").arg("", -22).arg("data module", 12).arg("bare client", 12) << Qt::endl;
    row(QStringLiteral("open: time"), module["module-open"]["ms"], bare["bare-open"]["ms"], "ms");
    row(QStringLiteral("open: VmRSS"), module["module-open"]["rss"], bare["bare-open"]["rss"], "kB");
    row(QStringLiteral("open: VmHWM"), module["module-open"]["hwm"], bare["bare-open"]["hwm"], "kB");
    auto moduleRead = child(QStringLiteral("--module-read"), competition, base);
    auto bareRead = child(QStringLiteral("--bare-read"), competition, base);
    row(QStringLiteral("read 1000: time"), moduleRead["module-read"]["ms"], bareRead["bare-read"]["ms"], "ms");
    row(QStringLiteral("read 1000: VmHWM"), moduleRead["module-read"]["hwm"], bareRead["bare-read"]["hwm"], "kB");
    out << "server statements of the module's connection: " << moduleRead["statements"]["before"]
        << " before reading, " << moduleRead["statements"]["after"] << " after ("
        << moduleRead["statements"]["arrows"] << " arrows read)" << Qt::endl;
    QFile::remove(competition);
    QFile::remove(base);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("--bare"))
            return runBare(args[2], args[3], false);
        if (args.size() == 4 && args[1] == QLatin1String("--bare-read"))
            return runBare(args[2], args[3], true);
        if (args.size() == 4 && args[1] == QLatin1String("--module"))
            return runModule(args[2], args[3], false);
        if (args.size() == 4 && args[1] == QLatin1String("--module-read"))
            return runModule(args[2], args[3], true);
        if (args.size() == 2)
            return drive(args[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s <folder the database server can write>\n", argv[0]);
    return 2;
}
