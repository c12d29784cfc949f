#pragma once
// One line of a side bar: bound to an action (its text, enabled state, visibility and picture follow the
// action; a click runs it), or made at run time with a caption, a tag and an image index into the bar's
// image list. Items are made and removed by their SideBar only.

#include "tallyxui_export.h"

#include <QPointer>
#include <QWidget>

class QAction;

namespace ui {

class SideBar;

class TALLYXUI_EXPORT SideBarItem : public QWidget
{
    Q_OBJECT
public:
    SideBar *bar() const { return m_bar; }
    // The bound action; null for a run-time item, or once the action is gone.
    QAction *action() const { return m_action; }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Index into the bar's image list; -1 shows no picture. Action items show the action's icon instead.
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);

    // What a mouse click does: nothing while disabled, otherwise runs the action and emits clicked().
    void click();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked(ui::SideBarItem *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class SideBar;
    SideBarItem(SideBar *bar, QWidget *parent);
    void bindAction(QAction *action);
    void followAction();
    QIcon picture() const;
    int textLeft() const;

    SideBar *m_bar;
    QPointer<QAction> m_action;
    QString m_caption;
    int m_tag = 0;
    int m_imageIndex = -1;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace ui
