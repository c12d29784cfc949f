#include "PictureJob.h"

#include "PictureFit.h"
#include "ProgramFolder.h"

#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>
#include <QTimer>

#include <cstring>

#include <mutex>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString &programOverride()
{
    static QString fileName;
    return fileName;
}

// A picture of several megabytes takes seconds, more on a busy computer; the next end is minutes away.
int timeLimitMs = 60000;

// Nothing made for a picture may compete with the clock: the window thread that starts the work runs with a
// raised priority, which threads and processes started from it would inherit.
constexpr int backgroundNice = 10;

// The picture program's header line is short; what follows is the pixels asked for.
constexpr qsizetype headerRoom = 256;

// Runs in the picture program's process between fork and exec: only system calls.
void limitPictureProgram(pid_t parent, int cpuSeconds)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL); // it ends with the clock
    if (getppid() != parent) _exit(127);
    const rlimit memory{rlim_t(PictureMemoryLimit), rlim_t(PictureMemoryLimit)};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0}; // an abort there leaves no gigabyte of core behind
    setrlimit(RLIMIT_CORE, &noCore);
    const sched_param ordinary{};
    sched_setscheduler(0, SCHED_BATCH, &ordinary);
    setpriority(PRIO_PROCESS, 0, backgroundNice);
}

// The pixels the picture program wrote after its header line, when they are what was asked for.
std::optional<TPicture> pictureFromOutput(const QByteArray &output, const QSize &box)
{
    const qsizetype lineEnd = output.indexOf('\n');
    if (lineEnd < 0) return std::nullopt;
    const QList<QByteArray> fields = output.left(lineEnd).split(' ');
    if (fields.size() != 5 || fields[0] != "picture") return std::nullopt;
    bool ok[4];
    const QSizeF natural(fields[1].toDouble(&ok[0]), fields[2].toDouble(&ok[1]));
    const QSize size(fields[3].toInt(&ok[2]), fields[4].toInt(&ok[3]));
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || natural.isEmpty() || size.isEmpty() ||
        size.width() > box.width() || size.height() > box.height())
        return std::nullopt;
    const qsizetype row = qsizetype(size.width()) * 4;
    if (output.size() - (lineEnd + 1) != row * size.height()) return std::nullopt;
    QImage pixels(size, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return std::nullopt;
    const char *from = output.constData() + lineEnd + 1;
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(pixels.scanLine(y), from + y * row, size_t(row));
    return TPicture{std::move(pixels), natural};
}

} // namespace

QSize FittedPixels(const QSizeF &natural, const QSize &box)
{
    const PixelSize fitted = FitPicture(natural.width(), natural.height(), {box.width(), box.height()});
    return QSize(fitted.width, fitted.height);
}

QString PictureProgram()
{
    const QString &fileName = programOverride();
    return fileName.isEmpty() ? ProgramFolder() + QStringLiteral("horlan-picture") : fileName;
}

void SetPictureProgram(const QString &fileName)
{
    programOverride() = fileName;
}

int PictureTimeLimit()
{
    return timeLimitMs;
}

void SetPictureTimeLimit(int milliseconds)
{
    timeLimitMs = milliseconds;
}

// What a bitmap's worker thread shares with its job: the job, until it is gone.
struct TPictureJob::Worker
{
    std::mutex lock;
    TPictureJob *job = nullptr;
};

TPictureJob::TPictureJob(const QString &fileName, const QSize &box, QObject *parent)
    : QObject(parent), fileName(fileName), box(box)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (box.isEmpty())
        finish(std::nullopt);
    else if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf"))
        startProgram();
    else if (suffix == QLatin1String("bmp"))
        readBitmap("bmp");
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        readBitmap("jpeg");
    else if (suffix == QLatin1String("ico"))
        readBitmap("ico");
    else
        finish(std::nullopt);
}

TPictureJob::~TPictureJob()
{
    if (worker) {
        std::lock_guard guard(worker->lock);
        worker->job = nullptr;
    }
    dropProgram();
}

void TPictureJob::readBitmap(const QByteArray &format)
{
    worker = std::make_shared<Worker>();
    worker->job = this;
    QThreadPool::globalInstance()->start([worker = worker, fileName = fileName, box = box, format] {
        setpriority(PRIO_PROCESS, id_t(gettid()), backgroundNice);
        QImageReader reader(fileName, format);
        reader.setDecideFormatFromContent(false);
        const QImage image = reader.read();
        std::optional<TPicture> made;
        if (!image.isNull()) {
            const QSize size = FittedPixels(QSizeF(image.size()), box);
            QImage pixels = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (!pixels.isNull()) made = TPicture{std::move(pixels), QSizeF(image.size())};
        }
        std::lock_guard guard(worker->lock);
        // Posted while the job is alive; a job destroyed before it arrives takes the call with it.
        if (TPictureJob *job = worker->job)
            QMetaObject::invokeMethod(
                job, [job, made = std::move(made)]() mutable { job->finish(std::move(made)); },
                Qt::QueuedConnection);
    });
}

void TPictureJob::startProgram()
{
    program = new QProcess(this);
    program->setProgram(PictureProgram());
    program->setArguments({fileName, QString::number(box.width()), QString::number(box.height())});
    program->setStandardInputFile(QProcess::nullDevice());
    program->setProcessChannelMode(QProcess::ForwardedErrorChannel); // its complaints, for whoever reads them
    const pid_t parent = getpid();
    const int cpuSeconds = (timeLimitMs + 999) / 1000 + 1;
    program->setChildProcessModifier([parent, cpuSeconds] { limitPictureProgram(parent, cpuSeconds); });
    connect(program, &QProcess::readyReadStandardOutput, this, &TPictureJob::readOutput);
    connect(program, &QProcess::finished, this, &TPictureJob::programEnded);
    connect(program, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(std::nullopt,
                   QStringLiteral("the picture program %1 cannot be started").arg(PictureProgram()));
    });
    timeLimit = new QTimer(this);
    timeLimit->setSingleShot(true);
    connect(timeLimit, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    timeLimit->start(timeLimitMs);
    program->start();
}

void TPictureJob::readOutput()
{
    output += program->readAllStandardOutput();
    // More than the pixels of the whole box: not a picture, and not to be held in the clock's memory.
    if (output.size() > headerRoom + qsizetype(box.width()) * box.height() * 4) finish(std::nullopt);
}

void TPictureJob::programEnded(int exitCode, QProcess::ExitStatus status)
{
    if (finished) return;
    output += program->readAllStandardOutput();
    if (status == QProcess::NormalExit && exitCode == 0) {
        finish(pictureFromOutput(output, box));
        return;
    }
    QString fault;
    if (status == QProcess::NormalExit && output.startsWith("setup-fault ") && output.endsWith('\n'))
        fault = QString::fromUtf8(output.mid(12).chopped(1));
    finish(std::nullopt, fault);
}

void TPictureJob::finish(std::optional<TPicture> made, const QString &fault)
{
    if (finished) return;
    finished = true;
    picture = std::move(made);
    setupFault = fault;
    output.clear();
    if (timeLimit) timeLimit->stop();
    dropProgram();
    emit Done();
}

void TPictureJob::dropProgram()
{
    if (!program) return;
    QProcess *ending = program;
    program = nullptr;
    ending->disconnect(this);
    if (ending->state() == QProcess::NotRunning) {
        ending->deleteLater();
        return;
    }
    // Killed, and reaped when it has ended: the window thread never waits for it.
    ending->setParent(nullptr);
    QObject::connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
    ending->kill();
}
