/*
 * Checks how competition-type modules are found, named when missing and loaded. FindPointModule is
 * tried against a temporary program folder that initTestCase fills with dummy files, one with an
 * upper-case extension, one outside types/ and a folder with a module's name. BindPointModule is
 * run on a built fixture module, whose export records its call as properties on the data module,
 * and on paths that must fail with the loader's own reason. The last two tests read version
 * strings from the built program and start it as a child process.
 */
#include "ChildProcess.h"
#include "PointModule.h"
#include "TestEnd.h"
#include "ZintString.h"
#include "uTallyxData.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QString fixtureModule()
{
    // The fixture module is expected in the types folder beside the test program.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/types/PointEntryFixture.trn");
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of text make a file that exists but is no loadable library.
    file.write(QByteArray(4096, 'x'));
}

} // namespace

class TestPointModule : public QObject
{
    Q_OBJECT

    // A program folder: types/ with the modules, and a module beside it.
    QTemporaryDir program;
    // Built from program, which is declared first, so the temporary folder already exists when
    // this path is taken.
    QDir types{program.filePath(QStringLiteral("types"))};

private slots:
    void initTestCase()
    {
        // Files are created once for all tests in this class.
        QVERIFY(QDir(program.path()).mkdir(QStringLiteral("types")));
        touch(types.filePath(QStringLiteral("Greenrange.trn")));
        touch(types.filePath(QStringLiteral("Upper.TRN")));
        touch(program.filePath(QStringLiteral("Outside.trn")));
        // A folder named like a module, which the search must not return.
        QVERIFY(types.mkdir(QStringLiteral("Folder.trn")));
    }

    void find_data()
    {
        // clang-format off
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file"); // in the types folder; empty: none
        QTest::newRow("exact") << "Greenrange" << "Greenrange.trn";
        // Type and extension match in any letter case, and the result keeps the file's own
        // spelling.
        QTest::newRow("other letter case") << "greenRANGE" << "Greenrange.trn";
        QTest::newRow("upper-case extension") << "Upper" << "Upper.TRN";
        QTest::newRow("not installed") << "Duelmatch" << "";
        QTest::newRow("a folder") << "Folder" << "";
        // A type that climbs out of the types folder finds nothing, though Outside.trn exists one
        // level up.
        QTest::newRow("outside the folder") << "../Outside" << "";
        QTest::newRow("empty type") << "" << "";
        // clang-format on
    }

    void find()
    {
        QFETCH(QString, type);
        QFETCH(QString, file);
        // An expected empty file name means FindPointModule returns an empty QString.
        QCOMPARE(FindPointModule(types.path(), type), file.isEmpty() ? QString() : types.filePath(file));
    }

    void missingModuleMessage()
    {
        // The type keeps its "%1" as written in both lines, and the folder gets a trailing slash;
        // the two lines are separated by a carriage return.
        QCOMPARE(MissingModuleMessage(QStringLiteral("Field %1"), QStringLiteral("/opt/tallyx/types")),
                 QStringLiteral(
                     "You have tried to open a competition type: \"Field %1\" you do not have installed.\r"
                     "Please install the file: \"Field %1.trn\" in \"/opt/tallyx/types/\""));
    }

    void bindingCallsTheExportWithTheHostsModule()
    {
        const PointModuleBinding binding = BindPointModule(fixtureModule());
        // On failure the loader's error is shown with the check.
        QVERIFY2(binding.entry, qPrintable(binding.error));
        QVERIFY(binding.handle);
        QCOMPARE(binding.error, QString());
        TdmTallyx dm;
        // The global points at the local data module only for the call and is cleared afterwards,
        // since dm ends with this test.
        dmTallyx = &dm;
        const QString empty;
        // Both remaining arguments are pointers to an empty string.
        binding.entry(&dm, &empty, &empty);
        dmTallyx = nullptr;
        // The fixture's export leaves these properties on the data module: one call, the host's
        // module seen, and the reserved argument empty.
        QCOMPARE(dm.property("fixtureCalls").toInt(), 1);
        QVERIFY(dm.property("fixtureGotHostModule").toBool());
        QVERIFY(dm.property("fixtureReservedEmpty").toBool());
    }

    void bindingFailuresCarryTheLoadersReason_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // A plain file gives the loader's "invalid ELF header"; a missing file gives "No such
        // file"; a real library without the export names the missing symbol.
        QTest::newRow("not a library") << types.filePath(QStringLiteral("Greenrange.trn")) << "invalid ELF header";
        QTest::newRow("no such file") << types.filePath(QStringLiteral("None.trn")) << "No such file";
        QTest::newRow("no export") << QStringLiteral(TALLYXUI_PATH) << "OpenFormPoints";
        // clang-format on
    }

    void bindingFailuresCarryTheLoadersReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const PointModuleBinding binding = BindPointModule(path);
        // No entry is returned whenever binding fails, and the error keeps the reason.
        QVERIFY(!binding.entry);
        QVERIFY2(binding.error.contains(reason), qPrintable(binding.error));
    }

    void programCarriesItsVersion()
    {
        QCOMPARE(GetVersionInfoString(QStringLiteral(TALLYX_PATH), QStringLiteral("FileVersion")),
                 QStringLiteral("1.0.3.4"));
        QCOMPARE(GetVersionInfoString(QStringLiteral(TALLYX_PATH), QStringLiteral("ProductName")),
                 QStringLiteral("Tallyx"));
    }

    // The program starts and waits for its user (a failed start-up would end it at once); the desktop's end
    // then ends it as SIGTERM's default action does.
    void programStarts()
    {
        ChildProcess tallyx(QStringLiteral(TALLYX_PATH), {});
        QVERIFY(tallyx.started());
        // waitForEnd returning false means the program was still running after 1.5 seconds.
        QVERIFY2(!tallyx.waitForEnd(1500), qPrintable(tallyx.endText()));
        tallyx.sendSignal(SIGTERM);
        QVERIFY(tallyx.waitForEnd(10000));
        // Ending by the signal itself, not by an exit code, matches the default action of SIGTERM.
        QVERIFY2(tallyx.endSignal() == SIGTERM, qPrintable(tallyx.endText()));
    }
};

TALLYX_TEST_MAIN(TestPointModule)
#include "tst_pointmodule.moc"
