#include "HorlanPicture.h"

#include "EmfRecords.h"
#include "SvgDrawing.h"
#include "WmfToSvg.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <emf2svg.h>

#include <cstdlib>
#include <vector>

namespace {

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray emfToSvg(const QByteArray &emf)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(emf.constData());
    if (!EmfRecordsAreWhole(bytes, size_t(emf.size()))) return {};
    // The records the converter reads are of their exact size (a QByteArray has spare bytes after its end),
    // which lets a memory checker see a read past them.
    std::vector<char> input = EmfRecordsForConverter(bytes, size_t(emf.size()));
    // No namespace prefix: with one, the converter closes clip paths and definitions without it, which is
    // not well-formed XML.
    generatorOptions options{};
    options.emfplus = true;
    options.svgDelimiter = true;
    char *out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(input.data(), size_t(input.size()), &out, &length, &options);
    std::string svg;
    if (ok && out) svg = EmfSvgWithPathClips(std::string(out, length));
    std::free(out);
    return QByteArray(svg.data(), qsizetype(svg.size()));
}

QByteArray metafileToSvg(const QString &suffix, const QByteArray &bytes, QString *setupFault)
{
    if (suffix == QLatin1String("emf")) return emfToSvg(bytes);
    std::string fault;
    const std::string svg = WmfToSvg(std::vector<unsigned char>(bytes.begin(), bytes.end()), &fault);
    if (setupFault && !fault.empty()) *setupFault = QString::fromStdString(fault);
    return QByteArray(svg.data(), qsizetype(svg.size()));
}

} // namespace

struct TPicture::Drawing
{
    std::unique_ptr<SvgDrawing> svg;
    QImage rendered; // at the size it was last drawn at: a window repaints a picture at one size
};

std::optional<TPicture> TPicture::LoadFromFile(const QString &fileName, QString *setupFault)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    TPicture picture;
    if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf")) {
        const QByteArray svg = metafileToSvg(suffix, readFile(fileName), setupFault);
        if (svg.isEmpty()) return std::nullopt;
        auto drawing = std::make_shared<Drawing>();
        drawing->svg = SvgDrawing::parse(std::string_view(svg.constData(), size_t(svg.size())));
        if (!drawing->svg) return std::nullopt;
        picture.drawing = std::move(drawing);
        return picture;
    }
    QByteArray format;
    if (suffix == QLatin1String("bmp"))
        format = "bmp";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "jpeg";
    else if (suffix == QLatin1String("ico"))
        format = "ico";
    else
        return std::nullopt;
    QImageReader reader(fileName, format);
    reader.setDecideFormatFromContent(false);
    picture.image = reader.read();
    if (picture.image.isNull()) return std::nullopt;
    return picture;
}

QSizeF TPicture::size() const
{
    return drawing ? QSizeF(drawing->svg->width(), drawing->svg->height()) : QSizeF(image.size());
}

void TPicture::draw(QPainter &painter, const QRectF &target) const
{
    if (!drawing) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        return;
    }
    const QSize pixels = painter.deviceTransform().mapRect(target).size().toSize();
    if (pixels.isEmpty()) return;
    if (drawing->rendered.size() != pixels) {
        QImage rendered(pixels, QImage::Format_ARGB32_Premultiplied);
        if (rendered.isNull()) return; // more pixels than memory
        rendered.fill(Qt::transparent);
        if (!drawing->svg->render(rendered.bits(), rendered.width(), rendered.height(),
                                  int(rendered.bytesPerLine())))
            return;
        drawing->rendered = std::move(rendered);
    }
    painter.drawImage(target, drawing->rendered);
}

TPictureBox::TPictureBox(QWidget *parent) : QWidget(parent) {}

bool TPictureBox::LoadFromFile(const QString &name, QString *setupFault)
{
    std::optional<TPicture> loaded = TPicture::LoadFromFile(name, setupFault);
    if (!loaded) return false;
    picture = std::move(loaded);
    fileName = name;
    update();
    return true;
}

void TPictureBox::setCenter(bool value)
{
    center = value;
    update();
}

void TPictureBox::paintEvent(QPaintEvent *)
{
    if (!picture) return;
    const QSizeF natural = picture->size();
    if (natural.isEmpty()) return;
    const QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QPointF origin(0, 0);
    if (center) origin = QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    QPainter painter(this);
    picture->draw(painter, QRectF(origin, fitted));
}
