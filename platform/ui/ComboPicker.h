#pragma once
// The cell editor of a grid's combo column: a list of fixed items to pick from, picked by typing. Typing
// drops the list and picks the first item that starts with the letters typed since the editor opened (a
// letter no item continues with is passed over; Backspace takes the last one back). While the list is dropped
// the keys still reach the picker, so Tab and Backtab take the pick and go on to the next cell as with the
// list closed, and text typed ahead lands where it was meant to.

#include <QComboBox>

namespace ui {

class ComboPicker : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboPicker(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Picks by a typed key; false when the key is not for picking.
    bool typeAhead(const QKeyEvent *event);
    void pick(int index);

    QString m_typed;
};

} // namespace ui
