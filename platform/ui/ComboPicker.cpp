/*
 * Lets a non-editable combo pick its items by typing, whether its list is closed or dropped. Both
 * keyPressEvent and the filter on the list view send keys through typeAhead. typeAhead grows or
 * trims the typed prefix in m_typed and moves the pick to the first matching item. Tab and Backtab
 * in the dropped list take the highlighted row, close the list and send the key on to the combo
 * itself.
 */
#include "ComboPicker.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>

namespace ui {

ComboPicker::ComboPicker(QWidget *parent) : QComboBox(parent)
{
    // The dropped list gets the keys first: ours runs before the combo's own filter of its list.
    view()->installEventFilter(this);
}

bool ComboPicker::typeAhead(const QKeyEvent *event)
{
    // Shortcut keys go to the combo, so Ctrl plus a letter never adds to the typed prefix.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (event->key() == Qt::Key_Backspace) {
        if (m_typed.isEmpty()) return false;
        m_typed.chop(1);
        if (!m_typed.isEmpty()) pick(findText(m_typed, Qt::MatchStartsWith));
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    // With "M" typed, pressing "a" searches for "Ma"; if nothing matches, m_typed stays "M" but
    // the key is still used up.
    const int found = findText(m_typed + text, Qt::MatchStartsWith);
    if (found >= 0) {
        m_typed += text;
        pick(found);
    }
    return true;
}

void ComboPicker::pick(int index)
{
    if (index < 0) return;
    setCurrentIndex(index);
    // The dropped list's highlight moves with the pick, or Tab would take the row it showed
    // before.
    view()->setCurrentIndex(model()->index(index, modelColumn(), rootModelIndex()));
}

void ComboPicker::keyPressEvent(QKeyEvent *event)
{
    if (!typeAhead(event)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!view()->isVisible()) showPopup();
}

bool ComboPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view() || event->type() != QEvent::KeyPress) return QComboBox::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // Taken as a pick, then handed to the picker itself, where the grid moves on with it.
        if (view()->currentIndex().isValid()) setCurrentIndex(view()->currentIndex().row());
        hidePopup();
        // A new event is sent because the original is still being filtered on its way to the view.
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(this, &again);
        return true;
    }
    return typeAhead(key);
}

} // namespace ui
