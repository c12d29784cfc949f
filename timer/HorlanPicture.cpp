#include "HorlanPicture.h"

#include <QPainter>
#include <QTimer>

namespace {
// A window dragged larger resizes many times a second: the picture is made again once it rests.
constexpr int resizePause = 150;
} // namespace

TPictureBox::TPictureBox(QWidget *parent) : QWidget(parent), resizing(new QTimer(this))
{
    resizing->setSingleShot(true);
    resizing->setInterval(resizePause);
    connect(resizing, &QTimer::timeout, this, &TPictureBox::remakeForSize);
}

TPictureBox::~TPictureBox() = default;

void TPictureBox::Show(const QString &name, const TPicture &shown)
{
    remaking.reset();
    picture = shown;
    fileName = name;
    update();
    if (shown.pixels.size() != FittedPixels(shown.natural, PixelSize())) resizing->start();
}

void TPictureBox::setCenter(bool value)
{
    center = value;
    update();
}

QSize TPictureBox::PixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void TPictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (picture) resizing->start();
}

void TPictureBox::remakeForSize()
{
    if (!picture || picture->pixels.size() == FittedPixels(picture->natural, PixelSize())) return;
    remaking = std::make_unique<TPictureJob>(fileName, PixelSize());
    auto made = [this] {
        TPictureJob *job = remaking.release();
        job->deleteLater(); // it is emitting
        // Not made at this size: the old pixels go on, scaled.
        if (job->Picture() && job->FileName() == fileName) {
            picture = job->Picture();
            update();
        }
    };
    if (remaking->Finished())
        made();
    else
        connect(remaking.get(), &TPictureJob::Done, this, made);
}

void TPictureBox::paintEvent(QPaintEvent *)
{
    if (!picture) return;
    const QSize box = PixelSize();
    const QSize pixels = FittedPixels(picture->natural, box);
    if (pixels.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // On whole pixels of the screen, so that pixels made for this size are copied one to one.
    QPointF origin(0, 0);
    if (center)
        origin = QPointF((box.width() - pixels.width()) / 2, (box.height() - pixels.height()) / 2) / ratio;
    QPainter painter(this);
    if (picture->pixels.size() != pixels) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(origin, QSizeF(pixels) / ratio), picture->pixels);
}
