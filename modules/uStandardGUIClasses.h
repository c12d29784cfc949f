#pragma once
// The controls the point-entry windows are laid out from: a panel per round, an edit per arrow and read-only
// sum edits chained end by end up to the round's (and the grand) total. Also the rules of a point's text.

#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QValidator>

#include <functional>

class TArcheryPoint;
class TSumEdit;

// A panel holding one round's edits.
class TRoundPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TRoundPanel(QWidget *parent = nullptr);
    int RoundNo = 0;
};

// The edit of one arrow's value.
class TPointEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TPointEdit(QWidget *parent = nullptr);

    int ArrowNo = 0;
    int RoundNo = 0;
    TSumEdit *sumEdit = nullptr;
    // A key other than Enter reached the key filter, or the user changed the text by other means.
    bool ChangedByUser = false;

    // The key filter: gets every typed character (Enter as '\r', backspace as '\b'); setting it to the null
    // character discards the key. Keys that type nothing (arrows, Home, End, Delete, Tab) never reach it.
    std::function<void(TPointEdit *, QChar &)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A read-only edit showing the sum of the edits in its sumOfList.
class TSumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TSumEdit(QWidget *parent = nullptr);

    // The edits adding into this sum, in order; not owned.
    QList<QLineEdit *> sumOfList;
    // The next sum of the chain; null for the last.
    TSumEdit *sumEdit = nullptr;
};

// The points of one value text: an integer as the platform converts it, "X"/"x" 10, "", "M", "m" 0. Any other
// text raises "'<text>' is not a valid integer value".
int PointValue(const QString &text);

// Sets the sum's text to the total of its addends; only a different total replaces the text (and so goes on
// along the chain). A text PointValue refuses leaves the sum as it was and raises.
void Recalculate(TSumEdit *sum);

// Whether the key filter lets `key` through into an edit holding `text` (hasSelection: typing replaces a
// selection). Backspace is '\b'.
bool AcceptPointKey(const QString &text, bool hasSelection, QChar key);

// An arrow as its edit shows it: "X", "M", the points, or "" when empty.
QString PointText(const TArcheryPoint &arrow);

// True for the texts an arrow can hold: "", "0" to "10", "X" or "M" in either case.
bool IsPointText(const QString &text);

// Keeps an edit's resulting text a point text, whatever typing, selecting or pasting tried; "1" may still
// become "10".
class TPointValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
