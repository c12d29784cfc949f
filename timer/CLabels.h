#pragma once
// `TOHUrlLabel`: a label that opens its address through the desktop when clicked, coloured like a web link.

#include <QColor>
#include <QLabel>

class TOHUrlLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(QColor LinkColor READ LinkColor WRITE setLinkColor)
    Q_PROPERTY(QColor ALinkColor READ ALinkColor WRITE setALinkColor)
    Q_PROPERTY(QColor VLinkColor READ VLinkColor WRITE setVLinkColor)
    Q_PROPERTY(QColor HotColor READ HotColor WRITE setHotColor)

public:
    explicit TOHUrlLabel(QWidget *parent = nullptr);

    // The address opened by a click; when empty, the caption is opened.
    QString URL() const { return url; }
    void setURL(const QString &value) { url = value; }

    QColor LinkColor() const { return linkColor; }
    void setLinkColor(const QColor &value);
    QColor ALinkColor() const { return aLinkColor; }
    void setALinkColor(const QColor &value) { aLinkColor = value; }
    QColor VLinkColor() const { return vLinkColor; }
    void setVLinkColor(const QColor &value);
    QColor HotColor() const { return hotColor; }
    void setHotColor(const QColor &value) { hotColor = value; }

    // The colour of the text; while the label is at rest it becomes the link colour of its state.
    QColor FontColor() const;
    void setFontColor(const QColor &value);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fontChanged();

    QString url;
    QColor linkColor{0, 0, 255};
    QColor aLinkColor{255, 0, 0};
    QColor vLinkColor{0, 0, 128};
    QColor hotColor{255, 0, 0};
    bool LinkVisited = false;
    bool LinkPressed = false;
    bool MouseInside = false;
};

// Opens a target as the desktop's "open" action would: a web or mail address, or a file.
void OpenWithDesktop(const QString &target);
