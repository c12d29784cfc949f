// The settings file: every value reads back exactly as written (commas, quotes, "=", blanks at the ends), a
// file edited by hand or written by QSettings reads as meant, and the file stays its owner's alone.

#include "TallyxSettings.h"
#include "TestEnd.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_tallyxsettings : public QObject
{
    Q_OBJECT

    QTemporaryDir config;

    void writeFile(const QByteArray &text)
    {
        QFile file(TallyxSettings::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), text.size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QCOMPARE(TallyxSettings::filePath(), config.path() + "/Tallyx/tallyx.conf");
    }

    void defaultsOnFirstUse()
    {
        QCOMPARE(TallyxSettings::databaseUser(), QStringLiteral("SYSDBA"));
        QCOMPARE(TallyxSettings::databasePassword(), QStringLiteral("masterkey"));
        QCOMPARE(TallyxSettings::tournamentHolder(), QString());
        QCOMPARE(QFile::permissions(TallyxSettings::filePath()) & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void valuesReadBackExactly_data()
    {
        QTest::addColumn<QString>("value");
        for (const char *value :
             {"Odense Bueskyttelaug, Fyn", "a,b,,c", "\"Quoted\"", "say \"hi\" twice", "x=y=z", "  leading",
              "trailing  ", " both ", "", "semi; colon # not a comment", "back\\slash\\", "Århus Bueskytter",
              "@String(x)", "[not a section]", "two\nlines", "<b>Cup</b>", "\""})
            QTest::newRow(value) << QString::fromUtf8(value);
    }
    void valuesReadBackExactly()
    {
        QFETCH(QString, value);
        TallyxSettings::setTournamentHolder(value);
        QCOMPARE(TallyxSettings::tournamentHolder(), value);
        // The other keys are untouched, and the file stays its owner's.
        QCOMPARE(TallyxSettings::databaseUser(), QStringLiteral("SYSDBA"));
        QCOMPARE(TallyxSettings::databasePassword(), QStringLiteral("masterkey"));
        QCOMPARE(QFile::permissions(TallyxSettings::filePath()) & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void filesAsWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected"); // user, password, holder
        QTest::newRow("comma") << QByteArray("[database]\nuser=SYSDBA\npassword=a,b\n[tournament]\n"
                                             "holder=Odense Bueskyttelaug, Fyn\n")
                               << QStringList{"SYSDBA", "a,b", "Odense Bueskyttelaug, Fyn"};
        QTest::newRow("blanks around =")
            << QByteArray("[database]\n user = admin \n[tournament]\nholder = Vejle \n")
            << QStringList{"admin", "masterkey", "Vejle"};
        QTest::newRow("as QSettings wrote it")
            << QByteArray("[database]\npassword=\"x, y\"\n\n[tournament]\nholder=\"Odense, \\\"Fyn\\\"\"\n")
            << QStringList{"SYSDBA", "x, y", "Odense, \"Fyn\""};
        QTest::newRow("comments, CR LF, other sections")
            << QByteArray("; settings\r\n[other]\r\nholder=no\r\n[tournament]\r\n# note\r\nholder=Ribe\r\n")
            << QStringList{"SYSDBA", "masterkey", "Ribe"};
        QTest::newRow("empty file") << QByteArray() << QStringList{"SYSDBA", "masterkey", ""};
    }
    void filesAsWrittenByHand()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        writeFile(text);
        QCOMPARE((QStringList{TallyxSettings::databaseUser(), TallyxSettings::databasePassword(),
                              TallyxSettings::tournamentHolder()}),
                 expected);
    }

    // Setting the holder keeps every other line of a hand-edited file.
    void writingKeepsTheRest()
    {
        writeFile("; mine\n[database]\nuser=admin\npassword=p,q\n\n[printing]\nfooter=x\n");
        TallyxSettings::setTournamentHolder(QStringLiteral("Vejle <Small> Bow Cup"));
        QFile file(TallyxSettings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("; mine\n[database]\nuser=admin\npassword=p,q\n\n[printing]\nfooter=x\n"
                            "\n[tournament]\nholder=Vejle <Small> Bow Cup\n"));
        QCOMPARE(TallyxSettings::databasePassword(), QStringLiteral("p,q"));
    }

    // Lines that are not UTF-8 (a password typed in Latin-1, a comment) keep their bytes when another key is
    // written, and so do the line ends; the file stays its owner's alone.
    void untouchedLinesKeepTheirBytes()
    {
        // Latin-1 å, æ, ø and a byte no text uses.
        const QByteArray handWritten(
            "[database]\r\nuser=SYSDBA\r\npassword=bl\345b\346r\r\n; r\370d \377\r\n");
        writeFile(handWritten);
        QVERIFY(QFile::setPermissions(TallyxSettings::filePath(), QFile::ReadOwner | QFile::WriteOwner));
        TallyxSettings::setTournamentHolder(QString::fromUtf8("Århus"));
        TallyxSettings::setTournamentHolder(QString::fromUtf8("Åbenrå"));
        QFile file(TallyxSettings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 handWritten + "\r\n[tournament]\r\nholder=" + QString::fromUtf8("Åbenrå").toUtf8() + "\r\n");
        QCOMPARE(QFile::permissions(TallyxSettings::filePath()) & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Read as Latin-1, as the competition files' lines are.
        QCOMPARE(TallyxSettings::databasePassword(), QString::fromUtf8("blåbær"));
    }
};

TALLYX_TEST_GUILESS_MAIN(tst_tallyxsettings)
#include "tst_tallyxsettings.moc"
