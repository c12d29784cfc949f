#pragma once
// Whether this computer's database server (it runs as the user "firebird") can reach a database file: worked
// out from the owners and mode bits of the file and of every folder above it, not by trying, so the answer is
// the server's and not that of the user running the program (root passes every check).

#include "tallyxdata_export.h"

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace ServerAccess {

// A user as the file system sees it: its user, its group and every group it belongs to (its group too).
struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    QString name;
    bool inGroup(gid_t group) const;
};

// The server's account, "firebird"; nothing when this computer has no such user.
TALLYXDATA_EXPORT std::optional<Account> serverAccount();
// The running program's account: its effective user and group and the groups of this login (a user added to a
// group gets it only at the next login).
TALLYXDATA_EXPORT Account currentAccount();

// The folder made at installation for competitions (group firebird, set-group-ID bit).
TALLYXDATA_EXPORT QString competitionFolder();

// The group a new database file in `folder` made by `user` must get for the server to reach it: the group the
// folder gives new files when the server belongs to it, else the server's group when `user` may give that;
// nothing when neither.
TALLYXDATA_EXPORT std::optional<gid_t> groupForNewDatabase(const QString &folder, const Account &server,
                                                           const Account &user);

enum class Use
{
    Create, // `user` makes the file anew (replacing one that is there) and the server then opens it
    Open,   // the server opens the file as it is (a missing file or folder is no concern of this check)
};

// Empty when the server can reach `databaseFile` for `use`; otherwise one message for the user: what stands
// in the way and what to do.
TALLYXDATA_EXPORT QString problem(const QString &databaseFile, Use use, const Account &server,
                                  const Account &user);
// The same for this computer's server and the running program; empty when there is no user "firebird".
TALLYXDATA_EXPORT QString problem(const QString &databaseFile, Use use);

} // namespace ServerAccess
