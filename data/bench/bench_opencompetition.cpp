// Opening a competition of 1000 archers with 144 arrows each: the data module against a lower bound that runs
// the same selects bare through the client library, each fetched as far as the module fetches it, each side
// in a process of its own so that resident memory is its own; then reading every archer's arrows (the
// printouts' way) and the statements that leaves on the server.
//
// Run by hand with a folder the server can read and write (see scripts/fbserver.sh, fb_shared_folder):
//   build/bench/bench_opencompetition /var/tmp/<you>/db
// Its files there are its own (named after its process) and gone when it ends, also by SIGTERM, SIGINT or
// SIGHUP, which end it and its running child as their default action does.
#include "BareClient.h"
#include "ProcessEnd.h"
#include "ZintString.h"
#include "uTallyxData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTextStream>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

const int Archers = 1000;
const int Rounds = 12;
const int ArrowsPerRound = 12;
const int OpenRuns = 5;

QTextStream out(stdout);
// The rows the bound's last run fetched per select.
QString boundDepth;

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

// The table a dataset selects from, for the report.
QString tableOf(const db::Query &query)
{
    return query.sql().value(0).section(QLatin1Char(' '), 3, 3);
}

// A dataset's select as the bound runs it: opened, and fetched row by row only as far as the dataset fetches.
struct BoundCursor
{
    QString table;
    bare::Cursor cursor;
    int key = -1;
    std::vector<long long> keys; // the key column of the rows fetched so far (look-ups)

    BoundCursor(bare::Connection &c, bare::Transaction &t, const db::Query &query,
                const char *keyColumn = nullptr)
        : table(tableOf(query)), cursor(c, t, query.sql().join(QLatin1Char('\n')), query.sqlDialect())
    {
        if (keyColumn) key = cursor.column(QLatin1String(keyColumn));
        fetch(); // opening shows the first row
    }
    bool fetch()
    {
        if (!cursor.next()) return false;
        if (key >= 0) keys.push_back(cursor.integer(key));
        return true;
    }
    // As a dataset's locate: from the first row, fetching only as far as the value is found, or to the end.
    void find(long long value)
    {
        for (std::size_t row = 0; row < keys.size() || fetch(); ++row)
            if (keys[row] == value) return;
    }
};

// What the data module's OpenCompetition runs (seen in a trace of the server and in the module's code), bare:
// the same selects of the same datasets, in the same connections and transactions, each fetched as far as the
// module fetches it. Every dataset fetches its first row on opening; the archer list reads every archer (and
// the end), and for each archer its bow type, age class, shooting class and country are located in their
// queries, which fetch further only until the value is found. The datasets stay open, as in the program.
class OpenedAsTheModule
{
public:
    OpenedAsTheModule(bare::Connection &competition, const QString &baseName, const TdmTallyx &dm)
    {
        const int timeout = TdmTallyx::LockTimeoutSeconds;
        bare::Transaction &inCompetition =
            *m_transactions.emplace_back(std::make_unique<bare::Transaction>(competition, timeout));
        open(competition, inCompetition, dm.IBQryCompetition);
        // The template database is connected once the competition's header is read.
        m_base = std::make_unique<bare::Connection>(baseName);
        bare::Transaction &inBase =
            *m_transactions.emplace_back(std::make_unique<bare::Transaction>(*m_base, timeout));
        for (const db::Query *query :
             {&dm.IBQryBaseAgeClass, &dm.IBQryBaseShootingClass, &dm.IBQryBaseBowType})
            open(*m_base, inBase, *query);
        BoundCursor &ageClasses = open(competition, inCompetition, dm.IBQryAgeClass, "AGECLASSNO");
        BoundCursor &shootingClasses =
            open(competition, inCompetition, dm.IBQryShootingClass, "SHOOTINGCLASSNO");
        BoundCursor &bowTypes = open(competition, inCompetition, dm.IBQryBowType, "TYPENO");
        BoundCursor &countries = open(competition, inCompetition, dm.IBQryCountry, "COUNTRYNUMBER");
        BoundCursor &archers = open(competition, inCompetition, dm.IBQryArcher);
        const int bowType = archers.cursor.column(QStringLiteral("BOWTYPE"));
        const int ageClass = archers.cursor.column(QStringLiteral("AGECLASSNO"));
        const int shootingClass = archers.cursor.column(QStringLiteral("SHOOTINGCLASS"));
        const int country = archers.cursor.column(QStringLiteral("COUNTRYNUMBER"));
        bool more = archers.cursor.fetched() > 0;
        while (more) {
            bowTypes.find(archers.cursor.integer(bowType));
            ageClasses.find(archers.cursor.integer(ageClass));
            shootingClasses.find(archers.cursor.integer(shootingClass));
            countries.find(archers.cursor.integer(country));
            more = archers.fetch();
        }
        bare::Transaction &inPoints =
            *m_transactions.emplace_back(std::make_unique<bare::Transaction>(competition, timeout));
        open(competition, inPoints, dm.IBQryPoints);
        open(competition, inCompetition, dm.IBQryResultListsIndividual);
        open(competition, inCompetition, dm.IBQryResultListsTeam);
    }

    // "TABLE rows" per select, in the order run.
    QString depth() const
    {
        QStringList rows;
        for (const auto &cursor : m_cursors)
            rows << QStringLiteral("%1 %2").arg(cursor->table).arg(cursor->cursor.fetched());
        return rows.join(QStringLiteral(", "));
    }

private:
    BoundCursor &open(bare::Connection &c, bare::Transaction &t, const db::Query &query,
                      const char *keyColumn = nullptr)
    {
        return *m_cursors.emplace_back(std::make_unique<BoundCursor>(c, t, query, keyColumn));
    }

    // In this order, so the cursors close before their transactions end, and those before the connection.
    std::unique_ptr<bare::Connection> m_base;
    std::vector<std::unique_ptr<bare::Transaction>> m_transactions;
    std::vector<std::unique_ptr<BoundCursor>> m_cursors;
};

QString pointsOf(int archer)
{
    return QStringLiteral("SELECT * FROM POINTS WHERE ARCHERID = '%1' ORDER BY ROUNDNO, ARROWNO").arg(archer);
}

int runBare(const QString &competition, const QString &base, bool read)
{
    const TdmTallyx dm; // only for its statements: the bound runs the very same
    QElapsedTimer clock;
    clock.start();
    bare::Connection c(connectionName(competition));
    const OpenedAsTheModule opened(c, connectionName(base), dm);
    report(QStringLiteral("bare-open"), clock.elapsed());
    if (read) {
        clock.restart();
        for (int archer = 1; archer <= Archers; ++archer)
            c.fetchAll({pointsOf(archer)});
        report(QStringLiteral("bare-read"), clock.elapsed());
    } else {
        out << "rows-fetched: " << opened.depth() << Qt::endl;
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
    // A child ends with the benchmark, however that ends.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.start(QCoreApplication::applicationFilePath(), {mode, competition, base});
    process.waitForFinished(-1);
    // What a child that did not end well printed is no measurement: the run fails.
    if (process.error() == QProcess::FailedToStart)
        throw std::runtime_error(QStringLiteral("the child %1 could not be started: %2")
                                     .arg(mode, process.errorString())
                                     .toStdString());
    if (process.exitStatus() == QProcess::CrashExit)
        throw std::runtime_error(QStringLiteral("the child %1 was ended by signal %2 (%3)")
                                     .arg(mode)
                                     .arg(process.exitCode())
                                     .arg(QString::fromLocal8Bit(::strsignal(process.exitCode())))
                                     .toStdString());
    if (process.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("the child %1 ended with exit code %2")
                                     .arg(mode)
                                     .arg(process.exitCode())
                                     .toStdString());
    QMap<QString, QMap<QString, long long>> result;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("rows-fetched: ")) {
            boundDepth = QString::fromLatin1(line.mid(14));
            continue;
        }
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

long long median(QList<long long> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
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

// The run's files, for the signal handler: made before it is installed.
char competitionFile[PATH_MAX];
char baseFile[PATH_MAX];

// SIGTERM, SIGINT, SIGHUP: the files go, then the signal's default action ends the run (the handler is reset
// on entry, and the signal raised again is delivered when it returns).
void endByTheSignal(int signal)
{
    ::unlink(competitionFile);
    ::unlink(baseFile);
    ::raise(signal);
}

void removeFilesOnSignals(const QString &competition, const QString &base)
{
    std::snprintf(competitionFile, sizeof competitionFile, "%s", QFile::encodeName(competition).constData());
    std::snprintf(baseFile, sizeof baseFile, "%s", QFile::encodeName(base).constData());
    struct sigaction action = {};
    action.sa_handler = endByTheSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : db::EndSignals) {
        struct sigaction current = {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
    }
}

int drive(const QString &folder)
{
    // Named after this process: a killed run's files, which the server may still hold, are never met again.
    const QString prefix = QStringLiteral("%1/bench-%2-").arg(folder).arg(QCoreApplication::applicationPid());
    const QString competition = prefix + QStringLiteral("competition.fdb");
    const QString base = prefix + QStringLiteral("base.fdb");
    removeFilesOnSignals(competition, base);
    const auto removeFiles = qScopeGuard([&] {
        QFile::remove(competition);
        QFile::remove(base);
    });
    for (const QString &path : {competition, base}) {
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
    // A few runs of each, taken in turns; an opening takes a few hundred milliseconds, so single runs are
    // noisy.
    QMap<QString, QMap<QString, long long>> module, bare;
    QList<long long> moduleTimes, bareTimes;
    for (int run = 0; run < OpenRuns; ++run) {
        module = child(QStringLiteral("--module"), competition, base);
        bare = child(QStringLiteral("--bare"), competition, base);
        moduleTimes << module["module-open"]["ms"];
        bareTimes << bare["bare-open"]["ms"];
    }
    out << Qt::endl << "the bound's rows per select: " << boundDepth << Qt::endl;
    out << Qt::endl
        << QStringLiteral("%1 %2   %3").arg("", -22).arg("data module", 12).arg("bare bound", 12) << Qt::endl;
    row(QStringLiteral("open: time (median)"), median(moduleTimes), median(bareTimes), "ms");
    row(QStringLiteral("open: VmRSS"), module["module-open"]["rss"], bare["bare-open"]["rss"], "kB");
    row(QStringLiteral("open: VmHWM"), module["module-open"]["hwm"], bare["bare-open"]["hwm"], "kB");
    auto moduleRead = child(QStringLiteral("--module-read"), competition, base);
    auto bareRead = child(QStringLiteral("--bare-read"), competition, base);
    row(QStringLiteral("read 1000: time"), moduleRead["module-read"]["ms"], bareRead["bare-read"]["ms"], "ms");
    row(QStringLiteral("read 1000: VmHWM"), moduleRead["module-read"]["hwm"], bareRead["bare-read"]["hwm"], "kB");
    out << "server statements of the module's connection: " << moduleRead["statements"]["before"]
        << " before reading, " << moduleRead["statements"]["after"] << " after ("
        << moduleRead["statements"]["arrows"] << " arrows read)" << Qt::endl;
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
