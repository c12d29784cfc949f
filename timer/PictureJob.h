#pragma once
// A picture made from its file for the size it is shown at, off the window thread: a bitmap (BMP, JPEG, ICO)
// is read and scaled on a worker thread; a metafile (WMF, EMF) is drawn by the picture program, a process of
// its own with a time and a memory limit, so that whatever a converter or renderer does with a file (crash,
// endless loop, all the memory there is) the clock goes on and the picture is simply not shown.

#include <QImage>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

// Pixels made for one size, and the picture's own size, which gives its proportions.
struct TPicture
{
    QImage pixels; // premultiplied ARGB
    QSizeF natural;
};

// The largest size of `natural`'s proportions within `box`, in whole pixels; empty when either has no size.
QSize FittedPixels(const QSizeF &natural, const QSize &box);

// The picture program: horlan-picture in the program folder, unless a test names another (empty: that one
// again).
QString PictureProgram();
void SetPictureProgram(const QString &fileName);

// How long the picture program may work on one picture, in milliseconds.
int PictureTimeLimit();
void SetPictureTimeLimit(int milliseconds);

// The address space the picture program may take: plenty for a picture the size of a large screen, far
// from what would push the clock out of memory.
constexpr long long PictureMemoryLimit = 1024LL * 1024 * 1024;

class TPictureJob : public QObject
{
    Q_OBJECT

public:
    // Starts making the picture of `fileName` (its format from the extension, in any letter case: "bmp",
    // "jpg", "jpeg", "ico", "wmf", "emf") as large as fits in `box` pixels, proportions kept.
    TPictureJob(const QString &fileName, const QSize &box, QObject *parent = nullptr);
    // Work still going on is dropped; a picture program still running is killed, never waited for.
    ~TPictureJob() override;

    QString FileName() const { return fileName; }
    QSize Box() const { return box; }
    bool Finished() const { return finished; }
    // Once finished: the picture, or nothing when it cannot be shown (another extension, a file that cannot
    // be read or drawn, a picture program that failed, ended or took too long).
    const std::optional<TPicture> &Picture() const { return picture; }
    // Why not, when it is this computer's fault and not the file's; empty otherwise.
    QString SetupFault() const { return setupFault; }

signals:
    // Emitted once, on the job's thread, when it has finished. A job can finish in its constructor (another
    // extension, a picture program that cannot start): look at Finished() before waiting for this.
    void Done();

private:
    struct Worker;

    void readBitmap(const QByteArray &format);
    void startProgram();
    void readOutput();
    void programEnded(int exitCode, QProcess::ExitStatus status);
    void finish(std::optional<TPicture> made, const QString &fault = {});
    void dropProgram();

    QString fileName;
    QSize box;
    bool finished = false;
    std::optional<TPicture> picture;
    QString setupFault;
    std::shared_ptr<Worker> worker;
    QProcess *program = nullptr;
    QTimer *timeLimit = nullptr;
    QByteArray output;
};
