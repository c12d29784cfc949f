#pragma once
// `Billede`, the picture area: shows a picture as large as fits, its proportions kept, centred or at the top
// left, drawn from pixels made for the size shown (PictureJob.h), and made again when that size changes.

#include "PictureJob.h"

#include <QWidget>

#include <memory>
#include <optional>

class QTimer;

class TPictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit TPictureBox(QWidget *parent = nullptr);
    ~TPictureBox() override;

    // Shows `picture`, made from `fileName`. Pixels made for another size are shown scaled until pixels for
    // this one are made.
    void Show(const QString &fileName, const TPicture &picture);
    QString FileName() const { return fileName; }
    // The pixels shown, for their size; null before any picture.
    QImage Pixels() const { return picture ? picture->pixels : QImage(); }
    bool Center() const { return center; }
    void setCenter(bool value);
    // The box's size in the screen's pixels: what its pictures are made for.
    QSize PixelSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void remakeForSize();

    std::optional<TPicture> picture;
    QString fileName;
    bool center = false;
    QTimer *resizing; // a pause in resizing before the picture is made again
    std::unique_ptr<TPictureJob> remaking;
};
