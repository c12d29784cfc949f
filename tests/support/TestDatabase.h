#pragma once
// A throwaway copy of the template database in the folder the test script shares with the server
// (TALLYX_TEST_DBDIR: the test's own folder in it, TestEnd.h), removed when the guard goes.

#include <QString>

namespace db {
class Database;
}

class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // The file's path, as the server sees it.
    QString path() const { return m_path; }
    // "localhost:" and the path.
    QString connectionName() const;
    // Gives `database` this file's connection name and the settings' credentials; it connects at first use.
    void aim(db::Database &database) const;

    static QString folder();
    static QString templatePath();
    // A new unused path in the shared folder (nothing is created there).
    static QString freshPath(const QString &suffix = QStringLiteral(".fdb"));

private:
    QString m_path;
};
