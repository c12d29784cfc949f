// Pictures between ends: the formats by extension, metafiles through libwmf and libemf2svg (here in the
// test's own process, and through the picture program), pixels made for the size shown, proportions kept,
// centred; pictures that kill or hang the picture program.

#include "EmfRecords.h"
#include "HorlanPicture.h"
#include "MetafileDrawing.h"
#include "MetafileFixtures.h"
#include "PictureJob.h"
#include "TestEnd.h"
#include "WmfToSvg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

// A 200 x 100 metafile: its left half red, its right half blue.
QByteArray wmfTwoHalves()
{
    Bytes records;
    auto windowCall = [&](quint16 function, qint16 a, qint16 b) {
        records.u32(5).u16(function).i16(a).i16(b);
    };
    windowCall(0x020B, 0, 0);     // SETWINDOWORG y, x
    windowCall(0x020C, 100, 200); // SETWINDOWEXT height, width
    const struct
    {
        quint32 colour;
        qint16 left, right;
    } halves[] = {{0x0000FF, 0, 100}, {0xFF0000, 100, 200}};
    for (const auto &half : halves) {
        // Each brush takes the object table's first free slot, 0, and frees it again.
        records.u32(7).u16(0x02FC).u16(0).u32(half.colour).u16(0);                 // CREATEBRUSHINDIRECT
        records.u32(4).u16(0x012D).u16(0);                                         // SELECTOBJECT
        records.u32(7).u16(0x041B).i16(100).i16(half.right).i16(0).i16(half.left); // RECTANGLE b, r, t, l
        records.u32(4).u16(0x01F0).u16(0);                                         // DELETEOBJECT
    }
    records.u32(3).u16(0x0000); // EOF
    const quint32 words = quint32((18 + records.data.size()) / 2);

    Bytes placeable;
    placeable.u32(0x9AC6CDD7).u16(0).i16(0).i16(0).i16(200).i16(100).u16(96).u32(0);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= quint16(uchar(placeable.data[2 * i]) | uchar(placeable.data[2 * i + 1]) << 8);
    placeable.u16(checksum);

    Bytes header;
    header.u16(1).u16(9).u16(0x0300).u32(words).u16(1).u32(7).u16(0);
    return placeable.data + header.data + records.data;
}

QByteArray emfTwoHalves()
{
    Bytes records;
    const struct
    {
        quint32 colour;
        qint32 left, right;
    } halves[] = {{0x0000FF, 0, 100}, {0xFF0000, 100, 200}};
    quint32 handle = 1;
    int count = 0;
    for (const auto &half : halves) {
        records.u32(39).u32(24).u32(handle).u32(0).u32(half.colour).u32(0);     // CREATEBRUSHINDIRECT
        records.u32(37).u32(12).u32(handle);                                    // SELECTOBJECT
        records.u32(43).u32(24).i32(half.left).i32(0).i32(half.right).i32(100); // RECTANGLE
        ++handle;
        count += 3;
    }
    records.u32(14).u32(20).u32(0).u32(16).u32(20); // EOF
    count += 2;                                     // with the header
    Bytes header;
    header.u32(1).u32(88);
    header.i32(0).i32(0).i32(199).i32(99);    // bounds, device units
    header.i32(0).i32(0).i32(6250).i32(3125); // frame, 0.01 mm at 1024 pixels per 320 mm
    header.u32(0x464D4520).u32(0x00010000);
    header.u32(quint32(88 + records.data.size())).u32(quint32(count)).u16(3).u16(0);
    header.u32(0).u32(0).u32(0);
    header.i32(1024).i32(768).i32(320).i32(240);
    return header.data + records.data;
}

// The two halves with a header of 100 bytes, whose pixel format lies where it says.
QByteArray emfWithPixelFormat(quint32 size, quint32 offset)
{
    QByteArray emf = emfTwoHalves();
    Bytes extension;
    extension.u32(size).u32(offset).u32(0);
    emf.insert(88, extension.data);
    put32(emf, 4, 100);
    put32(emf, 48, quint32(emf.size()));
    return emf;
}

const QByteArray emfEnd = "0e000000 14000000 00000000 10000000 14000000";
const QByteArray emfSetBkMode = "12000000 0c000000 01000000";
// A red brush, 1, selected; a red square over the whole picture with it.
const QByteArray emfRedBrush = "27000000 18000000 01000000 00000000 ff000000 00000000"
                               "25000000 0c000000 01000000";
const QByteArray emfRedSquare = emfRedBrush + "2b000000 18000000 00000000 00000000 63000000 63000000";
// What a drawing program writes as the description: its name and the picture's title, each ended by a 0, and
// one 0 more.
const QByteArray emfDescription = QByteArray("Drawing\0Halves\0\0", 16);
// A clip rectangle (10, 10) to (60, 60) for what follows.
const QByteArray emfClipRectangle = "1e000000 18000000 0a000000 0a000000 3c000000 3c000000";
// A rectangle as a path (begin, move to, lines to, close, end), as records in hex.
QByteArray emfRectanglePath(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    Bytes records;
    records.u32(59).u32(8);
    records.u32(27).u32(16).i32(left).i32(top);
    for (const auto &[x, y] : {std::pair{right, top}, {right, bottom}, {left, bottom}})
        records.u32(54).u32(16).i32(x).i32(y);
    records.u32(61).u32(8).u32(60).u32(8);
    return records.data.toHex();
}
// The path filled, with the brush selected.
QByteArray emfFilledRectanglePath(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    Bytes fill;
    fill.u32(62).u32(24).i32(left).i32(top).i32(right).i32(bottom);
    return emfRectanglePath(left, top, right, bottom) + fill.data.toHex();
}
// A red stripe narrower than a pixel, from x = 50.05 to 50.35 the whole height: a world transform of 0.01,
// the red brush with no pen, and the rectangle from 5005 to 5035.
const QByteArray emfNarrowStripe = "23000000 20000000 0ad7233c 00000000 00000000 0ad7233c 00000000 00000000"
                                   "27000000 18000000 01000000 00000000 ff000000 00000000"
                                   "25000000 0c000000 01000000"
                                   "25000000 0c000000 08000080"
                                   "2b000000 18000000 8d130000 00000000 ab130000 10270000";
// A bitmap of two pixels, red and blue, stretched over the whole picture.
const QByteArray emfBitmap = "51000000 80000000 00000000 00000000 63000000 63000000" // bounds
                             "00000000 00000000 00000000 00000000 02000000 01000000" // to, from, its size
                             "50000000 28000000 78000000 08000000 00000000 2000cc00" // offsets, copied
                             "63000000 63000000"                                     // drawn size
                             "28000000 02000000 01000000 0100 1800 00000000 08000000"
                             "00000000 00000000 00000000 00000000"
                             "0000ff ff0000 0000";

// A header alone, as a file cut short after it.
const char truncatedEmf[] =
    "0100000058000000000000000000000064000000500000000000000000000000560a00004508000020454d4600"
    "00010058000000020000000100000000000000000000000000000000040000000300000e010000cb000000";
// A placeable header with no units per inch, which gives libwmf a box of no finite size.
const char wmfWithoutUnits[] =
    "d7cdc69a0000000000002c01c800000000ef00009556010009000003580000000100080000000000050000"
    "000bff00000000040000002d01000007000000180478005a0050000a0004000000f0010000030000000000";

// The two halves as Inkscape 1.2 writes them: a red rectangle on the left, a blue one on the right inside a
// clip path larger than it, comments with EMF+ records and a header with a description.
QByteArray drawingProgramEmf()
{
    QFile file(QStringLiteral(HORLAN_SOURCE_DIR "/tests/pictures/halves-inkscape.emf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage twoHalvesImage()
{
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::blue);
    return image;
}

bool reddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}
bool bluish(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// A metafile drawn in this process, as the picture program draws it.
std::unique_ptr<SvgDrawing> drawnHere(const QString &suffix, const QByteArray &bytes)
{
    return DrawMetafile(suffix == QLatin1String("emf") ? MetafileKind::Emf : MetafileKind::Wmf,
                        std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// A drawing's pixels at `size`, over black.
QImage rendered(const SvgDrawing &drawing, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    if (!drawing.render(image.bits(), image.width(), image.height(), int(image.bytesPerLine()))) return {};
    return image;
}

// Waits until the job has finished; false when it has not within the time.
bool finishes(TPictureJob &job, int milliseconds = 30000)
{
    if (job.Finished()) return true;
    QSignalSpy done(&job, &TPictureJob::Done);
    return done.wait(milliseconds);
}

// The picture of a file made for a box the way Horlan makes it (a metafile by the picture program).
std::optional<TPicture> made(const QString &fileName, const QSize &box)
{
    TPictureJob job(fileName, box);
    return finishes(job) ? job.Picture() : std::nullopt;
}

// Whether a process runs with this command line (its arguments separated by blanks).
bool processRuns(const QByteArray &commandLine)
{
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &process : processes) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(process));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QByteArray line = file.readAll();
        line.replace('\0', ' ');
        if (line.trimmed() == commandLine) return true;
    }
    return false;
}

} // namespace

class tst_horlanpicture : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        return file.fileName();
    }
    QString writeImage(const QString &name, const char *format)
    {
        const QString fileName = folder.filePath(name);
        return twoHalvesImage().save(fileName, format) ? fileName : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        SetPictureProgram(QStringLiteral(HORLAN_PROGRAM_DIR "/horlan-picture"));
        QVERIFY(!writeImage("halves.bmp", "BMP").isEmpty());
        QVERIFY(!writeImage("HALVES.BMP", "BMP").isEmpty());
        QVERIFY(!writeImage("halves.jpg", "JPEG").isEmpty());
        QVERIFY(!writeImage("halves.JPEG", "JPEG").isEmpty());
        QVERIFY(!writeImage("halves.ico", "ICO").isEmpty());
        QVERIFY(!writeImage("halves.png", "PNG").isEmpty());
        QVERIFY(!writeImage("png-inside.bmp", "PNG").isEmpty());
        write("halves.wmf", wmfTwoHalves());
        write("Halves.EMF", emfTwoHalves());
        const QByteArray drawn = drawingProgramEmf();
        QVERIFY(!drawn.isEmpty());
        write("inkscape.emf", drawn);
        write("garbage.wmf", QByteArray(300, 'x'));
        write("garbage.emf", QByteArray(300, 'x'));
        write("empty.jpg", QByteArray());
    }

    void loadsByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow("bmp") << "halves.bmp" << true;
        QTest::newRow("BMP") << "HALVES.BMP" << true;
        QTest::newRow("jpg") << "halves.jpg" << true;
        QTest::newRow("JPEG") << "halves.JPEG" << true;
        QTest::newRow("ico") << "halves.ico" << true;
        QTest::newRow("wmf") << "halves.wmf" << true;
        QTest::newRow("EMF") << "Halves.EMF" << true;
        QTest::newRow("another extension") << "halves.png" << false;
        QTest::newRow("content of another format") << "png-inside.bmp" << false;
        QTest::newRow("no such file") << "missing.bmp" << false;
        QTest::newRow("damaged wmf") << "garbage.wmf" << false;
        QTest::newRow("damaged emf") << "garbage.emf" << false;
        QTest::newRow("empty jpg") << "empty.jpg" << false;
    }
    void loadsByExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        const std::optional<TPicture> picture = made(folder.filePath(name), QSize(300, 300));
        QCOMPARE(picture.has_value(), loads);
        // About two to one, as large as fits.
        if (!loads) return;
        QCOMPARE(picture->pixels.size(), FittedPixels(picture->natural, QSize(300, 300)));
        QCOMPARE(picture->pixels.width(), 300);
        QVERIFY2(qAbs(picture->pixels.height() - 150) <= 2,
                 qPrintable(QString::number(picture->pixels.height())));
    }

    // A metafile whose records or box lie is refused before a converter reads it. The memory-checked run
    // of this test sees that no converter reads past the file's bytes.
    void refusesMalformedMetafiles_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        const QByteArray emf = emfTwoHalves();
        const qsizetype select = 88 + 24, rectangle = select + 12; // the first brush's records
        auto withSize = [&](qsizetype record, quint32 size) {
            QByteArray bytes = emf;
            put32(bytes, record + 4, size);
            return bytes;
        };
        auto withDescription = [&](quint32 characters, quint32 offset) {
            QByteArray bytes = emf;
            put32(bytes, 60, characters);
            put32(bytes, 64, offset);
            return bytes;
        };

        QTest::newRow("emf") << "emf" << emf << true;
        QTest::newRow("emf with a pixel format") << "emf" << emfWithPixelFormat(0, 0) << true;
        QTest::newRow("emf from a drawing program") << "emf" << drawingProgramEmf() << true;
        // The converter turns a clip record into a clip path, which Qt must be able to read.
        QTest::newRow("emf with a clip")
            << "emf" << smallEmf(emfClipRectangle + emfRedSquare + emfEnd, 5) << true;
        // Its characters lie where a longer header has its pixel format.
        QTest::newRow("emf description right after the base header")
            << "emf" << smallEmf(emfRedSquare + emfEnd, 4, emfDescription) << true;
        // The fields the converter reads must lie in the record: a polypolyline of 8 bytes has none of them.
        QTest::newRow("emf record shorter than its type")
            << "emf" << smallEmf("07000000 08000000" + emfEnd, 2) << false;
        // A polyline of 16-bit points that claims 2 and holds none.
        QTest::newRow("emf points past their record")
            << "emf" << smallEmf("57000000 1c000000 00000000 00000000 0a000000 0a000000 02000000" + emfEnd, 2)
            << false;
        QTest::newRow("emf cut after its header") << "emf" << QByteArray::fromHex(truncatedEmf) << false;
        QTest::newRow("emf size not a multiple of 4") << "emf" << withSize(select, 14) << false;
        QTest::newRow("emf size below 8") << "emf" << withSize(select, 4) << false;
        QTest::newRow("emf size 0") << "emf" << withSize(select, 0) << false;
        QTest::newRow("emf size past the end") << "emf" << withSize(rectangle, 4096) << false;
        QTest::newRow("emf header size past the end") << "emf" << withSize(0, 4096) << false;
        QTest::newRow("emf without its end record") << "emf" << emf.left(emf.size() - 20) << false;
        QTest::newRow("emf end record cut short")
            << "emf" << withSize(emf.size() - 20, 12).left(emf.size() - 8) << false;
        QTest::newRow("emf description past its header") << "emf" << withDescription(10, 4000) << false;
        QTest::newRow("emf description in the fixed header") << "emf" << withDescription(10, 8) << false;
        QTest::newRow("emf pixel format past its header") << "emf" << emfWithPixelFormat(40, 100) << false;
        // One fixture for each check of the record chain, which no other check refuses.
        QTest::newRow("small emf") << "emf" << smallEmf(emfSetBkMode + emfEnd, 2) << true;
        QTest::newRow("emf record size not a multiple of 4")
            << "emf" << smallEmf("12000000 0e000000 01000000 0000" + emfEnd, 2) << false;
        // The record of 4 bytes ends at its size, which is read next as the type of a polyline of no points.
        QTest::newRow("emf record size 4")
            << "emf"
            << smallEmf("12000000 04000000 1c000000 00000000 00000000 00000000 00000000 00000000" + emfEnd, 3)
            << false;
        QTest::newRow("emf first record not the header")
            << "emf" << QByteArray::fromHex(emfSetBkMode + emfEnd) << false;
        QTest::newRow("emf record of no known type")
            << "emf" << smallEmf("7b000000 08000000" + emfEnd, 2) << false;
        // A header of 84 bytes, whose last field (the device's height in millimetres) starts the next record.
        QTest::newRow("emf header below 88 bytes") << "emf" << [] {
            QByteArray bytes = smallEmf("0c000000 01000000" + emfEnd, 2);
            put32(bytes, 4, 84);
            put32(bytes, 84, 0x12);
            return bytes;
        }() << false;
        QTest::newRow("emf header without its signature") << "emf" << [&] {
            QByteArray bytes = emf;
            put32(bytes, 40, 0x464D4521);
            return bytes;
        }() << false;
        QTest::newRow("emf end record past the end") << "emf" << withSize(emf.size() - 20, 24) << false;
        QTest::newRow("emf palette past its end record") << "emf" << [&] {
            QByteArray bytes = emf;
            put32(bytes, emf.size() - 12, 2);
            return bytes;
        }() << false;
        // The converter reads a description of no characters up to a terminator, here past the file.
        QTest::newRow("emf empty description at the end")
            << "emf" << withDescription(0, quint32(emf.size())) << false;
        QTest::newRow("emf header twice") << "emf" << emf.left(88) + emf << false;
        QTest::newRow("emf second header") << "emf" << [&] {
            QByteArray bytes = emf;
            put32(bytes, select, 1);
            return bytes;
        }() << false;
        QTest::newRow("wmf") << "wmf" << wmfTwoHalves() << true;
        QTest::newRow("wmf without units per inch") << "wmf" << QByteArray::fromHex(wmfWithoutUnits) << false;
        QTest::newRow("wmf cut in its placeable header") << "wmf" << wmfTwoHalves().left(20) << false;
    }
    void refusesMalformedMetafiles()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        if (suffix == QLatin1String("emf"))
            QCOMPARE(EmfRecordsAreWhole(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                        size_t(bytes.size())),
                     loads);
        QCOMPARE(drawnHere(suffix, bytes) != nullptr, loads);
    }

    // The WMF checks one at a time: in a whole file libwmf, or the box's sides, refuse each of these too.
    void wmfPlaceableHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sound");
        const QByteArray wmf = wmfTwoHalves();
        QTest::newRow("placeable") << wmf << true;
        QTest::newRow("not placeable") << wmf.mid(22) << true;
        QTest::newRow("cut after its units per inch") << wmf.left(20) << false;
        QTest::newRow("cut before its units per inch") << wmf.left(12) << false;
        QTest::newRow("no units per inch") << QByteArray::fromHex(wmfWithoutUnits) << false;
    }
    void wmfPlaceableHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sound);
        QCOMPARE(WmfPlaceableHeaderIsSound(std::vector<unsigned char>(bytes.begin(), bytes.end())), sound);
    }

    void wmfBox_data()
    {
        QTest::addColumn<QList<double>>("box"); // left, top, right, bottom
        QTest::addColumn<bool>("hasSides");
        QTest::addColumn<QSize>("sides");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("two halves") << QList<double>{-0.5, -0.5, 150.5, 75.5} << true << QSize(151, 76);
        QTest::newRow("right no number") << QList<double>{0, 0, nan, 100} << false << QSize();
        QTest::newRow("bottom infinite") << QList<double>{0, 0, 200, inf} << false << QSize();
        QTest::newRow("no width") << QList<double>{0, 0, 0, 100} << false << QSize();
        QTest::newRow("upside down") << QList<double>{0, 100, 200, 0} << false << QSize();
        QTest::newRow("wider than an unsigned number") << QList<double>{0, 0, 1e10, 100} << false << QSize();
    }
    void wmfBox()
    {
        QFETCH(QList<double>, box);
        QFETCH(bool, hasSides);
        QFETCH(QSize, sides);
        const WmfBox wmfBox{box[0], box[1], box[2], box[3]};
        unsigned int width = 0, height = 0;
        QCOMPARE(WmfBoxSides(wmfBox, &width, &height), hasSides);
        if (hasSides) QCOMPARE(QSize(int(width), int(height)), sides);
    }

    // Metafiles are drawn with their clips and for the device's pixels: a picture drawn large, or on a
    // screen of two pixels a point, shows details smaller than one of its own pixels. Points are in device
    // pixels, on black; the pictures are 99 pixels square.
    void drawsMetafiles_data()
    {
        QTest::addColumn<QByteArray>("emf");
        QTest::addColumn<int>("side"); // of the target, in points
        QTest::addColumn<qreal>("pixelRatio");
        QTest::addColumn<QList<QPoint>>("red");
        QTest::addColumn<QList<QPoint>>("notRed");
        // Twice as large: the clip covers 20 to 120.
        QTest::newRow("clip rectangle")
            << smallEmf(emfClipRectangle + emfRedSquare + emfEnd, 5) << 198 << 1.0
            << QList<QPoint>{{25, 25}, {70, 70}, {115, 115}, {25, 115}}
            << QList<QPoint>{{10, 10}, {70, 10}, {70, 150}, {150, 70}, {150, 150}};
        // Drawing programs draw all through paths, and clip as Inkscape does: the clip path selected in a
        // saved state, which is restored after the shapes it clips. Here the red square in the clip
        // (40, 40) to (90, 90), and after it a red stripe from 0 to 20 that is not clipped.
        QTest::newRow("paths in a clip path")
            << smallEmf("21000000 08000000" + emfRectanglePath(40, 40, 90, 90) +
                            "43000000 0c000000 05000000" + emfRedBrush +
                            emfFilledRectanglePath(0, 0, 99, 99) + "22000000 0c000000 ffffffff" +
                            "25000000 0c000000 01000000" + emfFilledRectanglePath(0, 0, 20, 99) + emfEnd,
                        30)
            << 198 << 1.0 << QList<QPoint>{{120, 120}, {170, 90}, {20, 20}, {20, 180}}
            << QList<QPoint>{{70, 40}, {170, 40}, {60, 180}, {190, 190}};
        // A world transform set within the path (to none) comes before it in the SVG.
        QTest::newRow("path in a clip, with a transform set within it")
            << smallEmf(emfClipRectangle + emfRedBrush +
                            "3b000000 08000000 1b000000 10000000 00000000 00000000"
                            "36000000 10000000 63000000 00000000"
                            "23000000 20000000 0000803f 00000000 00000000 0000803f 00000000 00000000"
                            "36000000 10000000 63000000 63000000 36000000 10000000 00000000 63000000"
                            "3d000000 08000000 3c000000 08000000"
                            "3e000000 18000000 00000000 00000000 63000000 63000000" +
                            emfEnd,
                        13)
            << 198 << 1.0 << QList<QPoint>{{70, 70}} << QList<QPoint>{{10, 10}, {150, 150}};
        // Clips that the converter would draw smaller than they are are left out: the picture shows more
        // than it should, but never less.
        QTest::newRow("rectangle left out of the clip")
            << smallEmf("1d000000 18000000 0a000000 0a000000 3c000000 3c000000" + emfRedSquare + emfEnd, 5)
            << 198 << 1.0 << QList<QPoint>{{40, 160}, {160, 160}} << QList<QPoint>{};
        // Joined to the clip rectangle: only in the rectangle (40, 40), only in what is joined (160, 160).
        QTest::newRow("clip path joined")
            << smallEmf(emfClipRectangle + emfRectanglePath(40, 40, 90, 90) + "43000000 0c000000 02000000" +
                            emfRedSquare + emfEnd,
                        13)
            << 198 << 1.0 << QList<QPoint>{{40, 40}, {160, 160}} << QList<QPoint>{};
        QTest::newRow("clip region joined")
            << smallEmf(emfClipRectangle +
                            "4b000000 40000000 30000000 02000000" // 48 bytes of region, joined
                            "20000000 01000000 01000000 10000000 28000000 28000000 5a000000 5a000000"
                            "28000000 28000000 5a000000 5a000000" +
                            emfRedSquare + emfEnd,
                        6)
            << 198 << 1.0 << QList<QPoint>{{40, 40}, {160, 160}} << QList<QPoint>{};
        // Ten times as large: the stripe covers 500.5 to 503.5, wholly two pixels.
        const QList<QPoint> stripe{{501, 10}, {502, 500}};
        const QList<QPoint> besideStripe{{499, 500}, {505, 500}};
        QTest::newRow("narrow stripe ten times as large")
            << smallEmf(emfNarrowStripe + emfEnd, 6) << 990 << 1.0 << stripe << besideStripe;
        QTest::newRow("narrow stripe on two pixels a point")
            << smallEmf(emfNarrowStripe + emfEnd, 6) << 495 << 2.0 << stripe << besideStripe;
        QTest::newRow("bitmap") << smallEmf(emfBitmap + emfEnd, 2) << 99 << 1.0 << QList<QPoint>{{10, 50}}
                                << QList<QPoint>{{90, 50}};
    }
    void drawsMetafiles()
    {
        QFETCH(QByteArray, emf);
        QFETCH(int, side);
        QFETCH(qreal, pixelRatio);
        QFETCH(QList<QPoint>, red);
        QFETCH(QList<QPoint>, notRed);
        const std::unique_ptr<SvgDrawing> drawing = drawnHere(QStringLiteral("emf"), emf);
        QVERIFY(drawing);
        QVERIFY(!rendered(*drawing, QSize(50, 50)).isNull()); // drawn at another size before
        // Made for the screen's pixels: `side` points of `pixelRatio` pixels each.
        const QImage shot = rendered(*drawing, QSize(side, side) * pixelRatio);
        QVERIFY(!shot.isNull());
        for (const QPoint &point : red)
            QVERIFY2(reddish(shot.pixel(point)), qPrintable(QColor(shot.pixel(point)).name()));
        for (const QPoint &point : notRed)
            QVERIFY2(!reddish(shot.pixel(point)), qPrintable(QColor(shot.pixel(point)).name()));
    }

    void drawsFittedAndCentred_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp") << "halves.bmp";
        QTest::newRow("jpeg") << "halves.jpg";
        QTest::newRow("wmf") << "halves.wmf";
        QTest::newRow("emf") << "Halves.EMF";
        QTest::newRow("emf from a drawing program") << "inkscape.emf";
    }
    void drawsFittedAndCentred()
    {
        QFETCH(QString, name);
        TPictureBox box;
        box.resize(400, 400);
        QPalette black = box.palette();
        black.setColor(QPalette::Window, Qt::black);
        box.setPalette(black);
        box.setAutoFillBackground(true);
        box.setCenter(true);
        const std::optional<TPicture> picture = made(folder.filePath(name), box.PixelSize());
        QVERIFY(picture);
        QCOMPARE(picture->pixels.size(),
                 FittedPixels(picture->natural, QSize(400, 400))); // for the size shown
        QCOMPARE(picture->pixels.width(), 400);
        box.Show(folder.filePath(name), *picture);
        QCOMPARE(box.FileName(), folder.filePath(name));
        const QImage shot = box.grab().toImage();
        shot.save(
            QDir::temp().filePath(QStringLiteral("horlan-picture-%1.png").arg(QTest::currentDataTag())));
        // Two to one, 400 wide: rows 100 to 300, red left and blue right; black above and below.
        QVERIFY2(reddish(shot.pixel(100, 200)), qPrintable(QColor(shot.pixel(100, 200)).name()));
        QVERIFY2(bluish(shot.pixel(300, 200)), qPrintable(QColor(shot.pixel(300, 200)).name()));
        QVERIFY(reddish(shot.pixel(50, 120)) && bluish(shot.pixel(350, 280)));
        QCOMPARE(QColor(shot.pixel(200, 50)), QColor(Qt::black));
        QCOMPARE(QColor(shot.pixel(200, 350)), QColor(Qt::black));
    }

    // A picture shown in a box that grows is shown scaled at once and made again, sharp, for the new size:
    // the stripe narrower than one of its pixels at its own size covers two whole pixels at ten times that.
    void madeAgainForTheSizeShown()
    {
        TPictureBox box;
        box.resize(99, 99);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QString fileName = write("stripe.emf", smallEmf(emfNarrowStripe + emfEnd, 6));
        const std::optional<TPicture> small = made(fileName, box.PixelSize());
        QVERIFY(small);
        box.Show(fileName, *small);
        box.resize(990, 990);
        QCOMPARE(box.Pixels().size(), QSize(99, 99)); // the old pixels, until the new ones are made
        QTRY_COMPARE_WITH_TIMEOUT(box.Pixels().size(), QSize(990, 990), 30000);
        const QImage shot = box.grab().toImage();
        for (const QPoint &point : {QPoint(501, 10), QPoint(502, 500)})
            QVERIFY2(reddish(shot.pixel(point)), qPrintable(QColor(shot.pixel(point)).name()));
        for (const QPoint &point : {QPoint(499, 500), QPoint(505, 500)})
            QVERIFY2(!reddish(shot.pixel(point)), qPrintable(QColor(shot.pixel(point)).name()));
    }

    // EMFs with text written as glyph numbers, one after another in one process that draws text with Qt and
    // librsvg too: the converter ends fontconfig after each, which aborted the second under the others.
    void textMetafilesInARow()
    {
        const QByteArray pictures[] = {textEmf("Sponsor", "DejaVu Sans", -40, true),
                                       textEmf("Sponsor", "Liberation Serif", -30, true)};
        for (int round = 0; round < 3; ++round) {
            for (const QByteArray &emf : pictures) {
                const std::unique_ptr<SvgDrawing> drawing = drawnHere(QStringLiteral("emf"), emf);
                QVERIFY(drawing);
                const QImage shot = rendered(*drawing, QSize(400, 200));
                QVERIFY(!shot.isNull());
                int white = 0;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        white += qGray(shot.pixel(x, y)) > 200;
                QVERIFY2(white > 50, qPrintable(QString::number(white)));
                // Qt's own text, through its fontconfig database.
                QImage label(200, 50, QImage::Format_RGB32);
                QPainter painter(&label);
                painter.setFont(
                    QFont(round % 2 ? QStringLiteral("Liberation Sans") : QStringLiteral("DejaVu Serif")));
                painter.drawText(label.rect(), QStringLiteral("Horlan %1").arg(round));
            }
        }
    }

    // Pictures that kill, hang or flood the picture program, or find none: the job ends without a picture,
    // within the time limit, and leaves no picture program behind.
    void hostilePictures_data()
    {
        QTest::addColumn<QString>("picture");
        // A script in place of the picture program; empty: ours; "missing": none.
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("timeLimit");
        QTest::addColumn<int>("within"); // the time the job ends in at the latest
        QTest::addColumn<QString>("setupFault");
        QTest::addColumn<QByteArray>("leftRunning"); // the command line of a process that must be gone
        const QSize screen(644, 430);
        const int usual = 30000, soon = 5000;
        // librsvg panics (a Rust assertion) on a font that large, which aborts the program.
        QTest::newRow("font height of -4,000,000")
            << "huge-font.emf" << QByteArray() << screen << usual << usual << QString() << QByteArray();
        // A square picture for a box of 16384 x 16384 pixels needs more than the memory limit: the program
        // ends at once rather than drawing a gigabyte, which takes seconds.
        QTest::newRow("more memory than allowed") << "square.emf" << QByteArray() << QSize(16384, 16384)
                                                  << usual << soon << QString() << QByteArray();
        QTest::newRow("picture program aborts") << "Halves.EMF" << QByteArray("#!/bin/sh\nkill -ABRT $$\n")
                                                << screen << usual << soon << QString() << QByteArray();
        QTest::newRow("picture program never ends")
            << "Halves.EMF" << QByteArray("#!/bin/sh\nexec sleep 987\n") << screen << 1500 << 2500
            << QString() << QByteArray("sleep 987");
        QTest::newRow("picture program writes without end")
            << "Halves.EMF" << QByteArray("#!/bin/sh\nexec cat /dev/zero\n") << screen << usual << soon
            << QString() << QByteArray("cat /dev/zero");
        QTest::newRow("picture program writes a picture larger than asked")
            << "Halves.EMF" << QByteArray("#!/bin/sh\nprintf 'picture 2 1 4 2\\n'; head -c 32 /dev/zero\n")
            << QSize(2, 2) << usual << soon << QString() << QByteArray();
        QTest::newRow("picture program missing")
            << "Halves.EMF" << QByteArray("missing") << screen << usual << soon
            << QStringLiteral("the picture program %1 cannot be started") << QByteArray();
    }
    void hostilePictures()
    {
        QFETCH(QString, picture);
        QFETCH(QByteArray, program);
        QFETCH(QSize, box);
        QFETCH(int, timeLimit);
        QFETCH(int, within);
        QFETCH(QString, setupFault);
        QFETCH(QByteArray, leftRunning);
        write("huge-font.emf", textEmf("Huge", "DejaVu Sans", -4000000, false, 1000, 500));
        write("square.emf", smallEmf(emfRedSquare + emfEnd, 4));
        QString fake;
        if (program == "missing") {
            fake = folder.filePath("no-such-program");
        } else if (!program.isEmpty()) {
            fake = write("fake-picture-program", program);
            QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        if (!fake.isEmpty()) SetPictureProgram(fake);
        const int usualLimit = PictureTimeLimit();
        SetPictureTimeLimit(timeLimit);
        QElapsedTimer clock;
        clock.start();
        auto job = std::make_unique<TPictureJob>(folder.filePath(picture), box);
        const bool finished = finishes(*job, within);
        const qint64 took = clock.elapsed();
        const QString fault = job->SetupFault();
        const bool shown = job->Picture().has_value();
        job.reset();
        SetPictureProgram(QStringLiteral(HORLAN_PROGRAM_DIR "/horlan-picture"));
        SetPictureTimeLimit(usualLimit);
        QVERIFY(finished);
        QVERIFY(!shown);
        QVERIFY2(took < within, qPrintable(QString::number(took)));
        QCOMPARE(fault, setupFault.contains(QLatin1String("%1")) ? setupFault.arg(fake) : setupFault);
        if (!leftRunning.isEmpty()) QTRY_VERIFY_WITH_TIMEOUT(!processRuns(leftRunning), 5000);
    }
};

TALLYX_TEST_MAIN(tst_horlanpicture)
#include "tst_horlanpicture.moc"
