/*
 * Checks the program's pictures and the side-bar widgets that show them. The first test asks that
 * each of the 12 main images and each side-bar heading icon puts at least one non-transparent
 * pixel on screen, and that the about picture keeps its proportions. The second test builds two
 * side-bar columns in a styled window and checks that bars are rollable unless told otherwise and
 * that items follow their actions. It can also save a screenshot.
 */
#include "SideBar.h"
#include "SideBarContainer.h"
#include "SideBarItem.h"
#include "TallyxImages.h"
#include "TestEnd.h"
#include "WindowStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QtTest>

namespace {

// True when the icon draws something at 16 x 16.
bool paintsSomething(const QIcon &icon, int side = 16)
{
    // Scans every pixel of whatever pixmap the icon gives back, and one pixel with alpha above
    // zero is enough. A null or fully transparent image yields false.
    const QImage image = icon.pixmap(side, side).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class TestTallyxImages : public QObject
{
    Q_OBJECT
private slots:
    void everyPictureDraws()
    {
        const ui::ImageList images = MainImageList();
        QCOMPARE(images.count(), 12);
        for (int i = 0; i < images.count(); ++i)
            QVERIFY2(paintsSomething(images.icon(i)), qPrintable(QString::number(i)));
        // Indices outside 0..11, here one below the first and one past the last, give a null icon
        // rather than failing.
        QVERIFY(images.icon(-1).isNull());
        QVERIFY(images.icon(12).isNull());
        for (BarIcon icon : {BarIcon::Competition, BarIcon::Classes, BarIcon::Archers, BarIcon::Printouts,
                             BarIcon::Help})
            QVERIFY(paintsSomething(SideBarIcon(icon), 20));
        // Fitting the 113 x 105 picture into 226 x 500 with its proportions: the width factor 2 is
        // smaller than 500 / 105, so the height becomes 105 * 2 = 210.
        QCOMPARE(AboutPicture(QSize(113, 105)).size(), QSize(113, 105));
        QCOMPARE(AboutPicture(QSize(226, 500)).size(), QSize(226, 210));
    }

    // Two columns of bars as the main window has them; saved for a look when TALLYX_SCREENSHOT_DIR is set.
    void twoSideBarsInAWindow()
    {
        const ui::ImageList images = MainImageList();
        QWidget window;
        ui::applyWindowStyle(&window);
        window.resize(406, 290);
        auto *layout = new QHBoxLayout(&window);
        auto *left = new ui::SideBarContainer;
        auto *right = new ui::SideBarContainer;
        layout->addWidget(left);
        layout->addWidget(right);

        // Each action takes one of the main images by index and is parented to the window, so it
        // is freed with it; its enabled state is what the side-bar item copies.
        auto action = [&](const char *text, int image, bool enabled) {
            auto *result = new QAction(images.icon(image), QString::fromLatin1(text), &window);
            result->setEnabled(enabled);
            return result;
        };
        auto *competition = left->addBar(new ui::SideBar(QStringLiteral("Competition")));
        competition->setIcon(SideBarIcon(BarIcon::Competition));
        competition->setRollable(false);
        competition->addActionItem(action("New", imgNew, true));
        competition->addActionItem(action("Open", imgOpen, true));
        competition->addActionItem(action("Tools", imgTools, false));
        auto *classes = left->addBar(new ui::SideBar(QStringLiteral("Classes")));
        classes->setIcon(SideBarIcon(BarIcon::Classes));
        classes->setRollable(false);
        classes->setShowImages(false);
        classes->addActionItem(action("Edit Classes", imgEditClasses, false));
        auto *help = right->addBar(new ui::SideBar(QStringLiteral("Help")));
        help->setIcon(SideBarIcon(BarIcon::Help));
        help->addActionItem(action("Help", imgHelp, false));
        help->addActionItem(action("About", imgAbout, true));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The Help bar never had setRollable called, so this shows that bars are rollable by
        // default.
        QVERIFY(help->isRollable());
        // The Classes item comes from a disabled action and must be disabled too, even though that
        // bar hides its images.
        QVERIFY(!classes->item(0)->isEnabled());

        const QString screenshots = qEnvironmentVariable("TALLYX_SCREENSHOT_DIR");
        if (!screenshots.isEmpty())
            window.grab().save(screenshots + QStringLiteral("/sidebars.png"));
    }
};

TALLYX_TEST_MAIN(TestTallyxImages)
#include "tst_tallyximages.moc"
