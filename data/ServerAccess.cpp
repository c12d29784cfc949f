/*
 * Decides from stat results and the user and group databases whether the firebird server account
 * can reach a database file, without attempting any access. serverAccount and currentAccount fill
 * Account values from getpwnam/getgrouplist and from the effective ids/getgroups. allows then
 * picks the owner, group or other mode bits the way the kernel does. problem walks each folder
 * from the root down and checks search permission. It then checks either an existing file's read
 * and write bits, or, for creation, the user's write access and the group groupForNewDatabase
 * would give. A failure becomes one message: the cause, the stat description and advice from
 * elsewhere.
 */
#include "ServerAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TALLYX_COMPETITION_DIR
// Can be overridden at build time; competitionFolder returns this path as it is.
#define TALLYX_COMPETITION_DIR "/var/lib/tallyx"
#endif

namespace ServerAccess {
namespace {

const QString ServerUser = QStringLiteral("firebird");

std::optional<struct stat> statOf(const QString &path)
{
    struct stat info;
    // stat follows symbolic links, so a linked folder or file is judged by its target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return info;
}

// The permission bits of the class `account` falls in: owner, else group, else others (as the kernel decides;
// access control lists are not looked at).
bool allows(const struct stat &info, const Account &account, mode_t read, mode_t write, mode_t enter)
{
    mode_t wanted = read | write | enter;
    if (account.uid == 0) return true;
    // Only one class is consulted: an owner lacking a bit is refused even when group or others
    // have it. The group and other bits sit three and six places below the owner bits, so the
    // shifts select them. For example, 0600 becomes 0060 for group and 0006 for others.
    if (account.uid == info.st_uid) return (info.st_mode & wanted) == wanted;
    if (account.inGroup(info.st_gid)) return (info.st_mode & (wanted >> 3)) == (wanted >> 3);
    return (info.st_mode & (wanted >> 6)) == (wanted >> 6);
}

bool mayEnter(const struct stat &info, const Account &account)
{
    // Passing through a folder needs only the search (execute) bit, not read.
    return allows(info, account, 0, 0, S_IXUSR);
}

QString groupName(gid_t gid)
{
    const struct group *entry = ::getgrgid(gid);
    // An id without an entry falls back to its number, so the message still names something.
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

QString userName(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString describe(const struct stat &info)
{
    // Masking with 07777 keeps the set-group-ID bit, so a folder set up for the server prints as,
    // for example, 2770.
    return QStringLiteral("owner %1, group %2, mode %3")
        .arg(userName(info.st_uid), groupName(info.st_gid))
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

bool mayGiveGroup(const Account &user, gid_t group)
{
    // Mirrors the rule for changing a file's group: root, or an owner who is a member of the
    // target group, as fchown in TemplateCopy then needs.
    return user.uid == 0 || user.inGroup(group);
}

// What to do instead, unless the folder in question is already the competition folder.
QString elsewhere(const QString &folder)
{
    // In the installed folder only joining the group can help, so the advice names the running
    // user. Any other folder is pointed to the installed one.
    if (folder == competitionFolder())
        return QStringLiteral("If you were added to the group firebird, log in again; otherwise ask for it "
                              "(sudo usermod -aG firebird %1) and log in again.")
            .arg(userName(::geteuid()));
    return QStringLiteral("Save the competition in %1, or in another folder of the group firebird with the "
                          "set-group-ID bit (chmod 2770) that the server can enter.")
        .arg(competitionFolder());
}

} // namespace

bool Account::inGroup(gid_t group) const
{
    // The primary group counts even when the list does not hold it.
    return group == gid || std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::optional<Account> serverAccount()
{
    const QByteArray name = ServerUser.toLocal8Bit();
    const struct passwd *entry = ::getpwnam(name.constData());
    if (!entry) return std::nullopt;
    Account account;
    account.uid = entry->pw_uid;
    account.gid = entry->pw_gid;
    account.name = ServerUser;
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When 32 entries are too few, getgrouplist returns -1 and sets count to the size needed. The
    // loop grows the buffer and retries, and the final resize trims it to the entries actually
    // filled.
    while (::getgrouplist(name.constData(), entry->pw_gid, groups.data(), &count) < 0)
        groups.resize(size_t(count));
    groups.resize(size_t(count));
    account.groups = std::move(groups);
    return account;
}

Account currentAccount()
{
    Account account;
    account.uid = ::geteuid();
    account.gid = ::getegid();
    account.name = userName(account.uid);
    // A zero-size call returns the number of supplementary groups. If the second call fails,
    // max(0, ...) leaves the list empty.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        account.groups.resize(size_t(count));
        account.groups.resize(size_t(std::max(0, ::getgroups(count, account.groups.data()))));
    }
    return account;
}

QString competitionFolder()
{
    return QStringLiteral(TALLYX_COMPETITION_DIR);
}

std::optional<gid_t> groupForNewDatabase(const QString &folder, const Account &server, const Account &user)
{
    const std::optional<struct stat> info = statOf(folder);
    if (!info) return std::nullopt;
    // A set-group-ID folder passes its own group to new files; otherwise a new file takes the
    // creator's effective group. Example: mode 2770 with group firebird yields firebird, which the
    // server is in.
    const gid_t given = (info->st_mode & S_ISGID) ? info->st_gid : user.gid;
    if (server.inGroup(given)) return given;
    // Otherwise the file must be moved to the server's primary group, which only root or a member
    // of that group may do.
    if (mayGiveGroup(user, server.gid)) return server.gid;
    return std::nullopt;
}

QString problem(const QString &databaseFile, Use use, const Account &server, const Account &user)
{
    const QFileInfo file(databaseFile);
    const QString folder = QDir::cleanPath(file.absolutePath());
    const QString intro = QStringLiteral("The database server (user %1) cannot open the database \"%2\": ")
                              .arg(server.name, file.absoluteFilePath());
    // Every folder from the root down must let the server pass.
    QString path;
    // For /srv/comp the parts are srv, comp and a final empty entry. The loop therefore stats /,
    // /srv and /srv/comp, appending each part only after checking the path built so far.
    QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts << QString(); // the folder itself
    for (const QString &part : std::as_const(parts)) {
        const QString current = path.isEmpty() ? QStringLiteral("/") : path;
        const std::optional<struct stat> info = statOf(current);
        // For Open a missing folder is not this check's concern and yields no message; for Create
        // it is the whole message.
        if (!info || !S_ISDIR(info->st_mode))
            return use == Use::Open ? QString()
                                    : QStringLiteral("The folder \"%1\" does not exist.").arg(current);
        if (!mayEnter(*info, server))
            return intro +
                   QStringLiteral("it may not enter the folder \"%1\" (%2).\r")
                       .arg(current, describe(*info)) +
                   elsewhere(folder);
        if (!part.isEmpty()) path += QLatin1Char('/') + part;
    }
    // The loop's last pass already found this same path to be a directory.
    const struct stat folderInfo = *statOf(folder);

    if (use == Use::Open) {
        const std::optional<struct stat> existing = statOf(file.absoluteFilePath());
        // A file that does not exist yet passes. An existing one needs both read and write in the
        // server's class.
        if (existing && !allows(*existing, server, S_IRUSR, S_IWUSR, 0))
            return intro +
                   QStringLiteral("it may not read and write it (%1).\rGive it to the group firebird: "
                                  "chgrp firebird \"%2\"; chmod 660 \"%2\"")
                       .arg(describe(*existing), file.absoluteFilePath());
        return {};
    }
    // A new file is written beside its name and renamed into place: the folder must let the user write, and
    // the file's group must be one the server is in.
    if (!allows(folderInfo, user, 0, S_IWUSR, S_IXUSR))
        return QStringLiteral("You may not create files in the folder \"%1\" (%2).\r")
                   .arg(folder, describe(folderInfo)) +
               elsewhere(folder);
    if (!groupForNewDatabase(folder, server, user)) {
        // Recomputes the group with the same rule as groupForNewDatabase, only to name it in the
        // message.
        const gid_t given = (folderInfo.st_mode & S_ISGID) ? folderInfo.st_gid : user.gid;
        return intro +
               QStringLiteral("a new file in \"%1\" gets the group %2, and you are not a member of the group "
                              "firebird, so it cannot be given to the server.\r")
                   .arg(folder, groupName(given)) +
               elsewhere(folder);
    }
    return {};
}

QString problem(const QString &databaseFile, Use use)
{
    const std::optional<Account> server = serverAccount();
    // Without a firebird account there is nothing to check against, so no problem is reported.
    return server ? problem(databaseFile, use, *server, currentAccount()) : QString();
}

} // namespace ServerAccess
