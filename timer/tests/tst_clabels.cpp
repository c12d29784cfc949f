// The about box's links: the URL label's colour rules and what it opens, and the mail label.

#include "CLabels.h"
#include "EMailLabel.h"
#include "TestEnd.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QtTest>

// Stands in for the desktop's URL handlers. `QDesktopServices` calls `open` by its name, so it has
// to stay a slot with this signature.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

class tst_clabels : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;

    // Sends the events synchronously to the label itself at a local point; (2, 2) lies inside any
    // label that was resized to at least 3 x 3.
    static void press(QWidget *label, QPoint at = QPoint(2, 2))
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &event);
    }
    static void release(QWidget *label, QPoint at = QPoint(2, 2))
    {
        // The buttons state is `NoButton` because no button is held any more once it has been
        // released.
        QMouseEvent event(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &event);
    }
    static void enter(QWidget *label)
    {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(label, &event);
    }
    static void leave(QWidget *label)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(label, &event);
    }

private slots:
    // Sends every URL opened for these four schemes to the recorder instead of to a browser or a
    // mail program.
    void initTestCase()
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
    }
    // Runs before each test, so each test counts only its own openings.
    void init() { recorder.opened.clear(); }

    void startsAsAnUnvisitedLink()
    {
        TOHUrlLabel label;
        QCOMPARE(label.FontColor(), QColor(0, 0, 255));
        QVERIFY(label.font().underline());
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(label.LinkColor(), QColor(0, 0, 255));
        QCOMPARE(label.ALinkColor(), QColor(255, 0, 0));
        QCOMPARE(label.VLinkColor(), QColor(0, 0, 128));
        QCOMPARE(label.HotColor(), QColor(255, 0, 0));
    }

    // Traces the colours through hover (hot red), press (active red) and release (visited navy). A
    // release at (100, 20) on a 100 x 20 label lies on its far edges and still opens the link.
    void aClickOpensOnceAndTurnsNavy()
    {
        TOHUrlLabel label;
        label.setText(QStringLiteral("Varnholt"));
        label.setURL(QStringLiteral("https://www.example.org/horlan"));
        label.resize(100, 20);
        enter(&label);
        QCOMPARE(label.FontColor(), QColor(255, 0, 0)); // HotColor
        press(&label);
        QCOMPARE(label.FontColor(), QColor(255, 0, 0)); // ALinkColor
        release(&label, QPoint(100, 20));               // the edges count as inside
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/horlan"))});
        QCOMPARE(label.FontColor(), QColor(0, 0, 128));
        leave(&label);
        QCOMPARE(label.FontColor(), QColor(0, 0, 128));
        QCOMPARE(label.LinkColor(), QColor(0, 0, 255));
    }

    // Leaving before the release and releasing at (150, 5) opens nothing and leaves the label in
    // the unvisited blue.
    void releasedOutsideOpensNothing()
    {
        TOHUrlLabel label;
        label.setURL(QStringLiteral("https://www.example.org/"));
        label.resize(100, 20);
        enter(&label);
        press(&label);
        leave(&label);
        release(&label, QPoint(150, 5));
        QVERIFY(recorder.opened.isEmpty());
        QCOMPARE(label.FontColor(), QColor(0, 0, 255));

        // Once visited, it returns to the visited colour.
        enter(&label);
        press(&label);
        // This release at (2, 2) is the only one inside, so it is the one opening counted below;
        // the later release at (5, 25) lies under the 20-high label.
        release(&label);
        leave(&label);
        enter(&label);
        press(&label);
        release(&label, QPoint(5, 25));
        QCOMPARE(label.FontColor(), QColor(0, 0, 128));
        QCOMPARE(recorder.opened.size(), 1);
    }

    void withoutAnAddressTheCaptionIsOpened()
    {
        TOHUrlLabel label;
        label.setText(QStringLiteral("www.example.org"));
        label.resize(100, 20);
        press(&label);
        release(&label);
        QCOMPARE(recorder.opened.size(), 1);
        // Only the host is compared, so which scheme the bare caption is given is left open.
        QCOMPARE(recorder.opened[0].host(), QStringLiteral("www.example.org"));
    }

    void colourRules()
    {
        TOHUrlLabel label;
        // A colour given at rest becomes the link colour.
        label.setFontColor(QColor(0, 128, 0));
        QCOMPARE(label.LinkColor(), QColor(0, 128, 0));
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, QColor(10, 20, 30));
        label.setPalette(palette);
        QCOMPARE(label.LinkColor(), QColor(10, 20, 30));

        // Unvisited: LinkColor shows at once, VLinkColor is kept for later.
        label.setLinkColor(QColor(1, 2, 3));
        QCOMPARE(label.FontColor(), QColor(1, 2, 3));
        label.setVLinkColor(QColor(4, 5, 6));
        QCOMPARE(label.FontColor(), QColor(1, 2, 3));
        QCOMPARE(label.VLinkColor(), QColor(4, 5, 6));

        // Visited: the other way round.
        label.resize(50, 20);
        press(&label);
        release(&label);
        QCOMPARE(label.FontColor(), QColor(4, 5, 6));
        label.setVLinkColor(QColor(7, 8, 9));
        QCOMPARE(label.FontColor(), QColor(7, 8, 9));
        QCOMPARE(label.VLinkColor(), QColor(7, 8, 9));
        label.setLinkColor(QColor(11, 12, 13));
        QCOMPARE(label.FontColor(), QColor(7, 8, 9));
        QCOMPARE(label.LinkColor(), QColor(11, 12, 13));

        // A colour changed while the pointer is over the label is no link colour.
        enter(&label);
        label.setFontColor(QColor(99, 99, 99));
        QCOMPARE(label.VLinkColor(), QColor(7, 8, 9));
    }

    void theMailLabel()
    {
        TEMailLabel label(QStringLiteral("horlan@example.org"));
        // The label is sized to its text so that the default press point falls inside it.
        label.resize(label.sizeHint());
        auto colour = [&] { return label.palette().color(QPalette::WindowText); };
        QCOMPARE(colour(), QColor(0, 0, 0));
        enter(&label);
        QCOMPARE(colour(), QColor(0, 0, 255));
        QVERIFY(label.font().underline());
        leave(&label);
        QCOMPARE(colour(), QColor(0, 0, 0));
        press(&label);
        release(&label);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:horlan@example.org"))});
        // After the click the label stays dark red, even once the pointer has left it.
        QCOMPARE(colour(), QColor(128, 0, 0));
        leave(&label);
        QCOMPARE(colour(), QColor(128, 0, 0));
    }
};

TALLYX_TEST_MAIN(tst_clabels)
#include "tst_clabels.moc"
