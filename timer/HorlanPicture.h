#pragma once
// The pictures shown between ends: bitmaps (BMP, JPEG, ICO) and metafiles (WMF, EMF, drawn as vectors), and
// the picture area that shows one scaled to fit with its proportions kept.

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class TPicture
{
public:
    // The file's picture, its format taken from the extension in any letter case ("bmp", "jpg", "jpeg",
    // "ico", "wmf", "emf"); nothing when the extension is another or the file cannot be read as that format.
    // A failure that is this computer's fault and not the file's (a library that cannot start) is described
    // in `setupFault` when given.
    static std::optional<TPicture> LoadFromFile(const QString &fileName, QString *setupFault = nullptr);

    QSizeF size() const;
    // Draws the picture stretched over `target`; a metafile is drawn for the pixels `target` covers on the
    // painter's device, so it stays sharp however large.
    void draw(QPainter &painter, const QRectF &target) const;

private:
    struct Drawing; // a metafile's vectors and its last rendering

    QImage image;
    std::shared_ptr<Drawing> drawing;
};

// `Billede`: shows its picture as large as fits, keeping its proportions, centred or at the top left.
class TPictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit TPictureBox(QWidget *parent = nullptr);

    // Loads the file; on failure the picture shown stays as it was and false is returned (`setupFault` as
    // for TPicture).
    bool LoadFromFile(const QString &fileName, QString *setupFault = nullptr);
    QString FileName() const { return fileName; }
    bool Center() const { return center; }
    void setCenter(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<TPicture> picture;
    QString fileName;
    bool center = false;
};
