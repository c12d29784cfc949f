#pragma once
// What the window tests of Tallyx share: folders the database server can reach, holding a copy of the
// template database and competitions made from it, and another user's connection to look into them.

#include <QString>
#include <QStringList>
#include <QVariant>

// A folder of its own in the folder the server shares with the tests; removed with everything in it.
class SharedFolder
{
public:
    SharedFolder();
    ~SharedFolder();
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;

    QString path() const { return m_path; }
    QString file(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

// A program folder's Base: a copy of the template database named TALLYXMAIN.FDB.
class TemplateFolder : public SharedFolder
{
public:
    TemplateFolder();
    QString templatePath() const { return file(QStringLiteral("TALLYXMAIN.FDB")); }
};

// Runs statements in a database on this computer's server, each committed.
void runSql(const QString &databasePath, const QStringList &statements);
// The first column of the first row.
QVariant sqlValue(const QString &databasePath, const QString &select);

// A competition as New leaves it: competition file `<folder>/<name>.tx1` pointing to its database beside it
// and to the template; the COMPETITION row names it and its type, `archers` archers are registered.
struct CompetitionOnDisk
{
    QString fileName; // the .tx1
    QString database; // the .fdb
};
CompetitionOnDisk makeCompetition(const SharedFolder &folder, const TemplateFolder &base, const QString &name,
                                  const QString &contestType, int archers);
