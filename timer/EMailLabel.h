#pragma once
// `TEMailLabel`: a mail address that opens the user's mail program when clicked. Black at rest, blue and
// underlined under the pointer, maroon once clicked.

#include <QLabel>

class TEMailLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TEMailLabel(const QString &address = QString(), QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setLook(const QColor &colour, bool underlined);
    bool visited = false;
};
