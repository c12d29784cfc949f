#pragma once
// Text from the database, a file or the user, shown as it stands: labels and tool tips otherwise guess rich
// text, and "Vejle <Small> Bow Cup" would lose its "<Small>" and shrink the rest.

#include "tallyxui_export.h"

#include <QLabel>
#include <QString>

namespace ui {

// A tool tip that shows `text` as it stands (tool tips have no plain-text setting of their own).
TALLYXUI_EXPORT QString plainToolTip(const QString &text);

// A label showing `text` as it stands.
TALLYXUI_EXPORT void setPlainText(QLabel *label, const QString &text);

// A label for such text: plain, and as narrow as its frame, so a long text is cut with "…" at the window's
// width instead of widening the window; the whole text is its tool tip while cut.
class TALLYXUI_EXPORT ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as painted at the label's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect textRect() const;
};

} // namespace ui
