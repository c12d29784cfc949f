/*
 * Implements the point-entry controls and the rules for a point's text. Each TPointEdit gets a
 * TPointValidator, whose IsPointText check keeps the resulting text to "", a digit, "10", X or M,
 * and sends typed characters through OnKeyPress. Recalculate adds PointValue of each addend into a
 * TSumEdit and writes only a changed total, so a textChanged handler that recalculates the next
 * sumEdit walks the chain until some sum stays the same.
 */
#include "uStandardGUIClasses.h"

#include "Exception.h"
#include "uTallyxClasses.h"

#include <QKeyEvent>
#include <QPalette>

TRoundPanel::TRoundPanel(QWidget *parent) : QFrame(parent) {}

TPointEdit::TPointEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(true);
    setFixedWidth(30);
    setEnabled(true);
    setValidator(new TPointValidator(this));
    // The round number is copied from the panel only at construction, so a later change to the
    // panel's RoundNo does not reach the edit.
    if (auto *panel = qobject_cast<TRoundPanel *>(parent)) RoundNo = panel->RoundNo;
}

void TPointEdit::keyPressEvent(QKeyEvent *event)
{
    QChar key;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = QLatin1Char('\r');
    else if (event->key() == Qt::Key_Backspace)
        key = QLatin1Char('\b');
    else if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        key = event->text().at(0);
    // Keys that map to no character go straight to QLineEdit, and so does every key when no filter
    // is set.
    if (key.isNull() || !OnKeyPress) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    OnKeyPress(this, key);
    // The filter may have cleared the key; the event is then consumed without typing anything.
    if (key.isNull()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TSumEdit::TSumEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFixedWidth(30);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::ArrowCursor);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::ToolTipBase));
    setPalette(colours);
}

int PointValue(const QString &text)
{
    qint32 value = 0;
    // Integers are tried first, so "01" gives 1 and "7" gives 7. Only texts it refuses fall
    // through to X, M and empty.
    if (TryStrToInt(text, value)) return value;
    if (text == QLatin1String("X") || text == QLatin1String("x")) return 10;
    if (text.isEmpty() || text == QLatin1String("M") || text == QLatin1String("m")) return 0;
    throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

void Recalculate(TSumEdit *sum)
{
    int total = 0;
    for (QLineEdit *addend : std::as_const(sum->sumOfList)) {
        // Only sum and point edits count; any other line edit in the list adds nothing.
        if (qobject_cast<TSumEdit *>(addend) || qobject_cast<TPointEdit *>(addend))
            total += PointValue(addend->text());
    }
    const QString text = QString::number(total);
    // Skipping an equal text keeps textChanged silent, which ends a chain of recalculations. For
    // example, X replaced by 10 leaves the end's 20 untouched.
    if (sum->text() != text) sum->setText(text);
}

bool AcceptPointKey(const QString &text, bool hasSelection, QChar key)
{
    const bool backspace = key == QLatin1Char('\b');
    // Once the edit holds text and nothing is selected, only backspace passes, plus a '0' after
    // "1" to make 10.
    if (!text.isEmpty() && !hasSelection)
        return backspace || (text == QLatin1String("1") && key == QLatin1Char('0'));
    return backspace || (key >= QLatin1Char('0') && key <= QLatin1Char('9')) ||
           QStringLiteral("XxMm").contains(key);
}

QString PointText(const TArcheryPoint &arrow)
{
    if (arrow.Cross) return QStringLiteral("X");
    if (arrow.EmptyScore) return QString();
    return arrow.Point != 0 ? QString::number(arrow.Point) : QStringLiteral("M");
}

bool IsPointText(const QString &text)
{
    // text[0] is read only when the size is 1, because the isEmpty test short-circuits first.
    if (text.size() <= 1)
        return text.isEmpty() || (text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) ||
               QStringLiteral("XxMm").contains(text[0]);
    return text == QLatin1String("10");
}

QValidator::State TPointValidator::validate(QString &input, int &) const
{
    return IsPointText(input) ? Acceptable : Invalid;
}
