// Both modules as Tallyx binds and calls them, and Tallyx closing while a point-entry window is open.

#include "MessageCapture.h"
#include "ModalButton.h"
#include "PointEntryFixture.h"
#include "PointModule.h"
#include "TestEnd.h"
#include "ZintString.h"
#include "uStandardGUIClasses.h"
#include "uTallyxMain.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// A module's window holds its own copy of the window classes: it is reached through Qt's widget classes.
QWidget *moduleWindow(const QString &objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName) return widget;
    }
    return nullptr;
}

QString shownName(QWidget *form)
{
    return form->findChild<QLabel *>("lblNameVal")->text();
}

QLineEdit *firstArrow(QWidget *form)
{
    return qobject_cast<QLineEdit *>(form->findChild<QWidget *>("RoundPanel1")->childAt(9, 25));
}

void clickNext(QWidget *form)
{
    form->findChild<QPushButton *>("dxBtnNext")->click();
}

void type(QLineEdit *edit, const QString &keys)
{
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    QTest::keyClicks(edit, keys);
}

} // namespace

class TestPointModules : public QObject
{
    Q_OBJECT
private slots:
    void modulesAsTallyxBindsThem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("edits");
        // clang-format off
        QTest::newRow("Greenrange") << GREENRANGE_PATH << "frmFieldrunCompetition" << "Outdoor Fita" << 144;
        QTest::newRow("Duelmatch") << DUELMATCH_PATH << "frmDuelmatch" << "Olympic Round" << 72;
        // clang-format on
    }

    void modulesAsTallyxBindsThem()
    {
        QFETCH(QString, path);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(int, edits);
        QCOMPARE(QFileInfo(path).dir().dirName(), QString("types"));
        const PointModuleBinding binding = BindPointModule(path);
        QVERIFY2(binding.entry, qPrintable(binding.error));
        MessageCapture messages;
        CompetitionFixture f(sampleCompetition());
        f.dm.FilterArchers("ARCHERID = 10"); // as the administration leaves it
        const QString reserved = "ignored";
        binding.entry(&f.dm, &reserved, &reserved);
        QWidget *form = moduleWindow(window);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), caption);
        int points = 0;
        for (const QLineEdit *edit : form->findChildren<QLineEdit *>())
            points += edit->isReadOnly() ? 0 : 1;
        QCOMPARE(points, edits);
        QCOMPARE(f.dm.ArcherList->count(), 3); // every archer again, ordered by lane
        QCOMPARE(shownName(form), QString("Carl"));

        // A second call while it is visible makes and reads nothing.
        clickNext(form);
        f.dm.FilterArchers("ARCHERID = 10");
        binding.entry(&f.dm, nullptr, nullptr);
        QCOMPARE(moduleWindow(window), form);
        QCOMPARE(shownName(form), QString("Bo"));
        QCOMPARE(f.dm.IBQryArcher.sql().last(), QString("WHERE ARCHERID = 10"));

        f.dm.SortArchers("LANENO, LANELETTER");
        type(firstArrow(form), "X");
        QVERIFY(form->close());
        QCOMPARE(storedArrows(f.side, 11), QStringList{"1/1=X"});
        QVERIFY(messages.texts().isEmpty());
        // The window stays made, hidden, for the next call.
    }

    void versionBlocks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("version");
        QTest::newRow("Greenrange") << GREENRANGE_PATH << "Outdoor FITA point unit"
                                    << "1.0.0.1";
        QTest::newRow("Duelmatch") << DUELMATCH_PATH << "Olympic Round point unit"
                                   << "1.0.0.0";
    }

    void versionBlocks()
    {
        QFETCH(QString, path);
        QFETCH(QString, description);
        QFETCH(QString, version);
        QCOMPARE(GetVersionInfoString(path, "FileDescription"), description);
        QCOMPARE(GetVersionInfoString(path, "FileVersion"), version);
        QCOMPARE(GetVersionInfoString(path, "CompanyName"), QString("Varnholt"));
        QCOMPARE(GetVersionInfoString(path, "ProductName"), QString("Tallyx Pro"));
        QCOMPARE(GetVersionInfoString(path, "ProductVersion"), QString("1.0.0.0"));
        QCOMPARE(GetVersionInfoString(path, "Comments"),
                 QString("This module is for Tallyx Pro by Varnholt. The module is for entering points i a "
                         "FITA round"));
        QCOMPARE(GetVersionInfoString(path, "InternalName"), QString());

        // OpenFormPoints is the one symbol a module exports; the data layer is linked, not copied.
        QProcess nm;
        nm.start("nm", {"-D", "--defined-only", path});
        QVERIFY(nm.waitForFinished());
        const QStringList symbols =
            QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(symbols.size(), 1);
        QVERIFY2(symbols[0].endsWith(" T OpenFormPoints"), qPrintable(symbols[0]));
        QProcess ldd;
        ldd.start("ldd", {path});
        QVERIFY(ldd.waitForFinished());
        QVERIFY(ldd.readAllStandardOutput().contains("libtallyxdata.so"));
    }

    // Closing Tallyx closes the point-entry window first, which stores its archer; after a failed store the
    // user is asked, and No keeps Tallyx open.
    void closingTallyxStoresFirst()
    {
        CompetitionFixture f(sampleCompetition());
        const PointModuleBinding binding = BindPointModule(GREENRANGE_PATH);
        QVERIFY(binding.entry);
        TfrmMainTallyx main;
        main.show();
        binding.entry(&f.dm, nullptr, nullptr);
        QWidget *form = moduleWindow("frmFieldrunCompetition");
        QVERIFY(form && form->isVisible());
        // The window comes back on the archer it showed last (Bo, from the test before).
        const int archer = form->findChild<QLabel *>("lblIDVal")->text().toInt();
        QCOMPARE(archer, 11);
        type(firstArrow(form), "7");

        // Another scorer stores the same arrow each time just before this window does, the first time as
        // his first store of the archer: this store fails, and both windows stay.
        f.dm.IBQryPoints.beforePost = [&](db::DataSet &points) {
            if (points.fieldByName("ROUNDNO").asInteger() == 1 && points.fieldByName("ARROWNO").asInteger() == 1)
                f.side.run(QString("update or insert into POINTS values (%1, 1, 1, 1, 'F', 'F') "
                                   "matching (ARCHERID, ROUNDNO, ARROWNO)")
                               .arg(archer));
        };
        MessageCapture messages;
        QVERIFY(!main.close());
        QCOMPARE(messages.texts(),
                 QStringList{"The arrows of Bo (lane 1A, ID 11) were not stored: another scorer stored arrows of "
                             "this archer at the same moment.\rClose Tallyx anyway? The arrows typed for this "
                             "archer will be lost."});
        QCOMPARE(messages.messages[0].buttons, ui::MessageButtons::YesNo); // answered No
        QVERIFY(main.isVisible());
        QVERIFY(form->isVisible());
        QVERIFY(f.dm.IBDBCompetition.connected());

        f.dm.IBQryPoints.beforePost = nullptr;
        QVERIFY(main.close());
        QVERIFY(!form->isVisible());
        QCOMPARE(storedArrows(f.side, archer), QStringList{"1/1=7"});
        // The other scorer's value was overwritten: which, and by what.
        QCOMPARE(messages.texts().size(), 2);
        QCOMPARE(messages.texts()[1], QString("Another user or program had changed 1 of the arrows of Bo (lane 1A, ID "
                                              "11) that were changed here too:\rround 1, arrow 1: 1 replaced by "
                                              "7\rThe values typed here were stored."));
        QVERIFY(!f.dm.IBDBCompetition.connected());
    }
};

TALLYX_TEST_MAIN(TestPointModules)
#include "tst_pointmodules.moc"
