/*
 * Exercises the INI-style profile functions and the competition-file wrapper against real files in
 * one temporary folder that every test shares. Table-driven tests give WriteProfileString and
 * ReadProfileString raw byte contents and call each function once. They then compare the exact
 * bytes or string that come back, so line ends, encodings and untouched lines are all checked. The
 * round-trip test writes a CompetitionLocation with WriteCompetitionFile and reads it back with
 * ReadCompetitionFile. The failure test checks that bad input raises Exception and leaves the
 * earlier content in place.
 */
#include "CompetitionFile.h"
#include "Exception.h"
#include "TestEnd.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened yields the marker text "<missing>" rather than an empty array, so a
// file that was never written can never match an expected content.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// If the open fails, the running test is marked as failed, but QVERIFY only returns from this
// helper, so the caller carries on.
void put(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestCompetitionFile : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and is removed with it. Each row names its file after its
    // data tag, so rows never see each other's files.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void writeOneKey_data()
    {
        // A null array means no file is created, while QByteArray("") creates an empty one; the
        // "new file" and "empty file" rows depend on this difference.
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        const QString db = QStringLiteral("database");
        QTest::newRow("new file") << QByteArray() << db << "server" << QByteArray("[database]\nserver=NEW\n");
        QTest::newRow("empty file") << QByteArray("") << db << "server" << QByteArray("[database]\nserver=NEW\n");
        // Only the value in the matching section changes. The same key in [other], the leading
        // comment and the blank lines keep their bytes.
        QTest::newRow("replaced in place, the rest kept")
            << QByteArray("; made by hand\n[other]\nserver=x\n\n[database]\nserver=old\nbase=/b\n\n[more]\na=1\n")
            << db << "server"
            << QByteArray("; made by hand\n[other]\nserver=x\n\n[database]\nserver=NEW\nbase=/b\n\n[more]\na=1\n");
        // The new key goes after the section's last key line, before the blank line that separates
        // it from the next section.
        QTest::newRow("missing key at the end of its section")
            << QByteArray("[database]\nserver=s\n\n[other]\nk=v\n") << db << "competition"
            << QByteArray("[database]\nserver=s\ncompetition=NEW\n\n[other]\nk=v\n");
        // A missing section is appended at the very end, with no blank line before it.
        QTest::newRow("missing section at the end of the file")
            << QByteArray("[other]\nserver=x\n") << db << "server"
            << QByteArray("[other]\nserver=x\n[database]\nserver=NEW\n");
        // Section and key match without regard to case. The rewritten line takes the caller's key
        // spelling and loses the blanks around "=", while the header keeps its own spelling.
        QTest::newRow("names without regard to case")
            << QByteArray("[DataBase]\nSERVER = old\nBase=b\n") << db << "server"
            << QByteArray("[DataBase]\nserver=NEW\nBase=b\n");
        // A line that starts with ";" never matches, so the key is added after it as a new line.
        QTest::newRow("a comment is no key")
            << QByteArray("[database]\n;server=kept\n") << db << "server"
            << QByteArray("[database]\n;server=kept\nserver=NEW\n");
        // The rewritten line keeps the CR LF ending, like the lines around it.
        QTest::newRow("CR LF line ends kept")
            << QByteArray("[database]\r\nserver=old\r\nbase=b\r\n") << db << "server"
            << QByteArray("[database]\r\nserver=NEW\r\nbase=b\r\n");
        // The input ends without a line end, and the rewritten last line gains an LF. The
        // non-UTF-8 byte in the other section stays untouched.
        QTest::newRow("Latin-1 line kept byte for byte")
            << QByteArray("[other]\nname=K\xf8ge\n[database]\nserver=old") << db << "server"
            << QByteArray("[other]\nname=K\xf8ge\n[database]\nserver=NEW\n");
    }
    void writeOneKey()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        // For example, the row "new file" writes to "new file.tx1" in the shared folder.
        const QString file = path(QStringLiteral("%1.tx1").arg(QTest::currentDataTag()));
        if (!before.isNull())
            put(file, before);
        // Every row writes the same value, which is why each expected result contains "NEW".
        WriteProfileString(file, section, key, QStringLiteral("NEW"));
        QCOMPARE(contents(file), after);
    }

    void readOneKey_data()
    {
        QTest::addColumn<QByteArray>("text"); // null: no file
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Whether the file, the section or the key is absent, the result is an empty string, not
        // an error.
        QTest::newRow("no file") << QByteArray() << "server" << "";
        QTest::newRow("no section") << QByteArray("[other]\nserver=x\n") << "server" << "";
        QTest::newRow("no key") << QByteArray("[database]\nbase=/b\n") << "server" << "";
        QTest::newRow("names without regard to case") << QByteArray("[DATABASE]\nServer=host\n") << "server"
                                                      << "host";
        // Blanks around the key and the value are dropped, and one pair of enclosing double quotes
        // is removed, but the blank inside the quotes stays.
        QTest::newRow("blanks and quotes") << QByteArray("[database]\n  base =  \"/srv/x y.fdb\"  \n") << "base"
                                           << "/srv/x y.fdb";
        // When a section appears twice, the first one wins.
        QTest::newRow("first of two sections") << QByteArray("[database]\nserver=a\n[database]\nserver=b\n")
                                               << "server" << "a";
        // Only the first "=" separates the key from the value.
        QTest::newRow("equals sign in the value") << QByteArray("[database]\nbase=/a=b\n") << "base" << "/a=b";
        QTest::newRow("UTF-8") << QByteArray("[database]\ncompetition=/data/K\xc3\xb8ge.fdb\n") << "competition"
                               << "/data/K\u00f8ge.fdb";
        // A byte that is not valid UTF-8 gives the same string as the two-byte UTF-8 form in the
        // row above.
        QTest::newRow("Latin-1") << QByteArray("[database]\ncompetition=/data/K\xf8ge.fdb\n") << "competition"
                                 << "/data/K\u00f8ge.fdb";
        // A leading UTF-8 byte order mark is skipped, so the first header is still found.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[database]\nserver=h\n") << "server" << "h";
        QTest::newRow("CR LF") << QByteArray("[database]\r\nserver=h\r\n") << "server" << "h";
    }
    void readOneKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The "read " prefix keeps these files apart from the write rows, because both tables have
        // a row tagged "names without regard to case".
        const QString file = path(QStringLiteral("read %1.tx1").arg(QTest::currentDataTag()));
        if (!text.isNull())
            put(file, text);
        const QString read = ReadProfileString(file, QStringLiteral("database"), key);
        QCOMPARE(read, value);
    }

    void competitionFileRoundTrip()
    {
        // Non-ASCII letters and blanks in both the folder and the file name check that paths and
        // values survive as UTF-8.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("\u00c5lborg \u00f8st")));
        const QString file = path(QStringLiteral("\u00c5lborg \u00f8st/St\u00e6vne 2024.tx1"));
        const CompetitionLocation written{QStringLiteral("scoring-pc"), QStringLiteral("/opt/tallyx/Base/TALLYXMAIN.FDB"),
                                          QStringLiteral("/srv/tallyx/\u00c5lborg \u00f8st/St\u00e6vne 2024.fdb")};
        WriteCompetitionFile(file, written);
        // The writer emits exactly one [database] section with server, base and competition in
        // that order, encoded as UTF-8, with LF line ends.
        QCOMPARE(contents(file), QString("[database]\nserver=scoring-pc\nbase=/opt/tallyx/Base/TALLYXMAIN.FDB\n"
                                         "competition=/srv/tallyx/\u00c5lborg \u00f8st/St\u00e6vne 2024.fdb\n")
                                     .toUtf8());
        const CompetitionLocation read = ReadCompetitionFile(file);
        QCOMPARE(read.server, written.server);
        QCOMPARE(read.base, written.base);
        QCOMPARE(read.competition, written.competition);
        // The written file must be readable by its group.
        QCOMPARE(QFileInfo(file).permissions() & QFile::ReadGroup, QFile::ReadGroup);

        // A missing competition file gives three empty fields instead of an exception.
        const CompetitionLocation missing = ReadCompetitionFile(path(QStringLiteral("none.tx1")));
        QVERIFY(missing.server.isEmpty() && missing.base.isEmpty() && missing.competition.isEmpty());
    }

    void failuresAreErrors()
    {
        const QString file = path(QStringLiteral("kept.tx1"));
        put(file, "[database]\nserver=old\n");
        // A value holding a CR would break its line in two, so the write is refused and the file
        // keeps its old bytes.
        QVERIFY_THROWS_EXCEPTION(Exception, WriteProfileString(file, "database", "server", "a\rb=c"));
        QCOMPARE(contents(file), QByteArray("[database]\nserver=old\n"));
        try {
            // try/catch is used instead of QVERIFY_THROWS_EXCEPTION so the message can be checked:
            // it has to name the path that could not be written.
            WriteProfileString(path(QStringLiteral("no folder/x.tx1")), "database", "server", "s");
            QFAIL("no error");
        } catch (const Exception &error) {
            QVERIFY(error.message().contains(QLatin1String("no folder/x.tx1")));
        }
        QVERIFY_THROWS_EXCEPTION(Exception, WriteProfileString(QString(), "database", "server", "s"));
        // Reading a folder as if it were a file throws, unlike a missing file, which reads as
        // empty.
        QVERIFY_THROWS_EXCEPTION(Exception, ReadProfileString(m_dir.path(), "database", "server"));
        // After all the failed writes, no file named like "*.tx1.*" is left in the folder, hidden
        // ones included.
        QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("*.tx1.*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
};

TALLYX_TEST_GUILESS_MAIN(TestCompetitionFile)
#include "tst_competitionfile.moc"
