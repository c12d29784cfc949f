/*
 * Qt Test cases that drive SideBar, SideBarItem and SideBarContainer through real widgets, mouse
 * clicks and QSignalSpy counts. Each test builds its own window or bar and shows it wherever
 * visibility, geometry or a click matters. The tests expect action items to follow their QAction's
 * text, enabled and visible state and to go when it goes. They also expect run-time items to keep
 * their tags and positions, rollable bars to toggle on a header click, and containers to stack
 * bars top-down and scroll.
 */
#include "SideBar.h"
#include "SideBarContainer.h"
#include "SideBarItem.h"
#include "TestEnd.h"

#include <QAction>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using ui::SideBar;
using ui::SideBarItem;

namespace {

// The header is the bar's first child widget; a click on it rolls a rollable bar.
QWidget *headerOf(SideBar *bar)
{
    // FindDirectChildrenOnly keeps the items' own nested widgets out, and value(0) gives null
    // rather than failing when the bar has no child widget.
    return bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0);
}

} // namespace

class TestSideBar : public QObject
{
    Q_OBJECT
private slots:
    void actionItemFollowsTheAction()
    {
        QWidget window;
        auto *bar = new SideBar(QStringLiteral("Competition"), &window);
        QAction action(QStringLiteral("&Open"));
        SideBarItem *item = bar->addActionItem(&action);
        // The window is shown so that isVisible can become true at the end, since a widget in a
        // hidden window is never visible.
        window.show();
        // The mnemonic ampersand is expected to be stripped, and a doubled one becomes a literal
        // one: "&Open" gives "Open", "Save && Close" gives "Save & Close".
        QCOMPARE(item->caption(), QStringLiteral("Open"));
        QVERIFY(item->isEnabled());

        action.setEnabled(false);
        QVERIFY(!item->isEnabled());
        action.setText(QStringLiteral("Save && Close"));
        QCOMPARE(item->caption(), QStringLiteral("Save & Close"));
        action.setVisible(false);
        // isHidden is checked here because it reflects an explicit hide, while isVisible also
        // depends on the window.
        QVERIFY(item->isHidden());
        action.setVisible(true);
        action.setEnabled(true);
        QVERIFY(item->isEnabled());
        QVERIFY(item->isVisible());
    }

    void clickRunsTheEnabledActionOnly()
    {
        QWidget window;
        auto *bar = new SideBar(QStringLiteral("Archers"), &window);
        QAction points(QStringLiteral("Points"));
        SideBarItem *item = bar->addActionItem(&points);
        window.show();
        QSignalSpy triggered(&points, &QAction::triggered);
        QSignalSpy clicked(bar, &SideBar::itemClicked);

        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<SideBarItem *>(), item);

        points.setEnabled(false);
        QTest::mouseClick(item, Qt::LeftButton);
        // Both a real mouse click and a programmatic click on the disabled item are expected to
        // leave both counts at one.
        item->click();
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(clicked.count(), 1);
    }

    void itemGoesWithItsAction()
    {
        SideBar bar;
        auto *action = new QAction(QStringLiteral("Tools"));
        QPointer<SideBarItem> item = bar.addActionItem(action);
        // The item is expected to leave the bar's list at once but to be destroyed only when
        // deferred deletions are delivered, which the QPointer observes after sendPostedEvents.
        delete action;
        QCOMPARE(bar.count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(item.isNull());
    }

    void runTimeItemsWithTags()
    {
        QWidget window;
        auto *bar = new SideBar(QStringLiteral("Contries/Clubs"), &window);
        bar->addItem(QStringLiteral("DENMARK"), 3);
        bar->addItem(QStringLiteral("SWEDEN"), 7);
        SideBarItem *first = bar->insertItem(0, QStringLiteral("ALAND"), 11, 0);
        // Order trace: after DENMARK and SWEDEN, ALAND at 0 gives ALAND, DENMARK, SWEDEN; NORWAY
        // at 2 then sits before SWEDEN, and ZAMBIA at 99 lands last.
        SideBarItem *middle = bar->insertItem(2, QStringLiteral("NORWAY"), 5);
        bar->insertItem(99, QStringLiteral("ZAMBIA"), 9); // past the end: appended
        window.show();

        QStringList captions;
        for (SideBarItem *item : bar->items())
            captions << QStringLiteral("%1:%2").arg(item->caption()).arg(item->tag());
        QCOMPARE(captions, QStringList({"ALAND:11", "DENMARK:3", "NORWAY:5", "SWEDEN:7", "ZAMBIA:9"}));
        QCOMPARE(first->imageIndex(), 0);
        // Items inserted without the fourth argument are expected to report image index -1.
        QCOMPARE(middle->imageIndex(), -1);
        QCOMPARE(bar->findTag(7)->caption(), QStringLiteral("SWEDEN"));
        QCOMPARE(bar->findTag(42), nullptr);

        QSignalSpy clicked(bar, &SideBar::itemClicked);
        QTest::mouseClick(bar->findTag(7), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<SideBarItem *>()->tag(), 7);

        bar->removeItem(middle);
        QCOMPARE(bar->count(), 4);
        QCOMPARE(bar->indexOf(middle), -1);
        // Removing NORWAY from index 2 moves SWEDEN down from 3 to 2.
        QCOMPARE(bar->item(2)->caption(), QStringLiteral("SWEDEN"));
        bar->clear();
        QCOMPARE(bar->count(), 0);
    }

    void itemMayBeRemovedFromItsOwnClick()
    {
        QWidget window;
        auto *bar = new SideBar(QStringLiteral("Database"), &window);
        QPointer<SideBarItem> item = bar->addItem(QStringLiteral("ARCHER"), 1);
        // The handler removes the very item whose click is still running; the test expects it out
        // of the list immediately and destroyed only after deferred deletion.
        connect(bar, &SideBar::itemClicked, bar, [bar](SideBarItem *clicked) { bar->removeItem(clicked); });
        window.show();
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(bar->count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(item.isNull());
    }

    void rollableBarRollsFixedBarDoesNot()
    {
        QWidget window;
        auto *container = new ui::SideBarContainer(&window);
        auto *fixed = container->addBar(new SideBar(QStringLiteral("Competition")));
        fixed->setRollable(false);
        auto *rollable = container->addBar(new SideBar(QStringLiteral("Help")));
        QVERIFY(rollable->isRollable()); // the default
        fixed->addItem(QStringLiteral("New"));
        SideBarItem *about = rollable->addItem(QStringLiteral("About"));
        container->resize(200, 300);
        window.show();
        QCOMPARE(container->bars(), QList<SideBar *>({fixed, rollable}));
        QVERIFY(fixed->y() < rollable->y());

        // The open height is taken before rolling so the rolled-up hint can be compared against
        // it.
        const int openHeight = rollable->sizeHint().height();
        QSignalSpy rolled(rollable, &SideBar::rolledUpChanged);
        QTest::mouseClick(headerOf(rollable), Qt::LeftButton);
        QVERIFY(rollable->isRolledUp());
        QVERIFY(!about->isVisible());
        QVERIFY(rollable->sizeHint().height() < openHeight);
        QTest::mouseClick(headerOf(rollable), Qt::LeftButton);
        QVERIFY(!rollable->isRolledUp());
        QVERIFY(about->isVisible());
        // Two changes give two emissions, so rolledUpChanged is expected once per actual toggle.
        QCOMPARE(rolled.count(), 2);

        // Neither a header click nor setRolledUp is expected to roll a fixed bar.
        QTest::mouseClick(headerOf(fixed), Qt::LeftButton);
        fixed->setRolledUp(true);
        QVERIFY(!fixed->isRolledUp());
        // Making a rolled-up bar fixed shows its items again.
        rollable->setRolledUp(true);
        rollable->setRollable(false);
        QVERIFY(!rollable->isRolledUp());
    }

    void barsStackFromTheTopAndScroll()
    {
        ui::SideBarContainer container;
        auto *bar = container.addBar(new SideBar(QStringLiteral("Database")));
        for (int i = 0; i < 40; ++i)
            bar->addItem(QStringLiteral("TABLE%1").arg(i), i);
        auto *top = container.insertBar(0, new SideBar(QStringLiteral("Archers")));
        container.resize(185, 200);
        container.show();
        // The wait lets layout and the scroll range settle before geometry is asserted.
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        QCOMPARE(container.bars().first(), top);
        QVERIFY(top->y() < bar->y());
        QCOMPARE(bar->width(), container.viewport()->width() - 16);
        // Forty items in a 200-pixel-high container are expected to overflow it, giving the scroll
        // bar a positive range.
        QVERIFY(container.verticalScrollBar()->maximum() > 0);
    }
};

TALLYX_TEST_MAIN(TestSideBar)
#include "tst_sidebar.moc"
