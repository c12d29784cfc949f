#include "TemplateCopy.h"

#include "ServerAccess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the outcome (a failed close can be a failed write).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool copyBytes(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

bool giveToServer(int fd, const QString &folder)
{
    const std::optional<ServerAccess::Account> server = ServerAccess::serverAccount();
    if (!server) return true;
    const std::optional<gid_t> group =
        ServerAccess::groupForNewDatabase(folder, *server, ServerAccess::currentAccount());
    struct stat info;
    if (!group || ::fstat(fd, &info) != 0 || info.st_gid == *group) return true;
    return ::fchown(fd, uid_t(-1), *group) == 0;
}

} // namespace

TemplateCopy::TemplateCopy(const QString &source, const QString &target) : m_source(source), m_target(target)
{
    Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fail(errno);
    struct stat sourceInfo;
    if (::fstat(in.get(), &sourceInfo) != 0) fail(errno);
    if (!S_ISREG(sourceInfo.st_mode)) fail(S_ISDIR(sourceInfo.st_mode) ? EISDIR : EINVAL);

    const QFileInfo targetInfo(target);
    // The rename would refuse it only after the copy has been filled.
    if (targetInfo.isDir()) fail(EISDIR);
    QByteArray temporary = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") +
                                             targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) fail(errno);
    // The server reaches the file through its group; nobody else may. The group is the one the folder gives
    // (a set-group-ID folder's), or the server's when that one would keep it out and the user may give it;
    // the template's own group plays no part.
    const bool written = copyBytes(in.get(), out.get()) && ::fsync(out.get()) == 0 &&
                         ::fchmod(out.get(), S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP) == 0 &&
                         giveToServer(out.get(), targetInfo.absolutePath()) && out.close();
    if (!written) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(error);
    }
    m_temporary = temporary;
}

TemplateCopy::~TemplateCopy()
{
    if (!m_temporary.isEmpty()) ::unlink(m_temporary.constData());
}

QString TemplateCopy::path() const
{
    return QFile::decodeName(m_temporary);
}

void TemplateCopy::commit()
{
    if (::rename(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0) fail(errno);
    m_temporary.clear();
}

void TemplateCopy::fail(int error) const
{
    throw ETemplateCopyError(QStringLiteral("Cannot copy the template database \"%1\" to \"%2\": %3")
                                 .arg(m_source, m_target, QString::fromLocal8Bit(std::strerror(error))));
}

void CopyTemplateDatabase(const QString &source, const QString &target)
{
    TemplateCopy(source, target).commit();
}
