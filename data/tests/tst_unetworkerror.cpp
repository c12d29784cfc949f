// The connection-error dialog as a user sees it: the names as typed, each beside its text on the same line,
// in the windows' common font.

#include "TestEnd.h"
#include "WindowStyle.h"
#include "uNetWorkError.h"

#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

class tst_unetworkerror : public QObject
{
    Q_OBJECT

    // The fixed label whose text is `text`.
    static QLabel *fixed(const QWidget *dialog, const QString &text)
    {
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text() == text) return label;
        return nullptr;
    }

private slots:
    void namesAsTypedBesideTheirText()
    {
        const QString server = QStringLiteral("<b>Cup</b>");
        const QString file = QStringLiteral("/data/Vejle <Small> Bow Cup.fdb");
        bool inspected = false;
        QTimer::singleShot(0, [&] {
            TfrmNetError *dialog = frmNetError;
            QVERIFY(dialog);
            // A failed check leaves early: never leave the dialog waiting.
            const auto close = qScopeGuard([dialog] { dialog->accept(); });
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            inspected = true;
            QCOMPARE(dialog->font(), ui::windowFont());
            for (QLabel *name : {dialog->lblServerName, dialog->lblServername2, dialog->lblFileName}) {
                QCOMPARE(name->textFormat(), Qt::PlainText);
                QVERIFY(name->sizeHint().width() >= name->fontMetrics().horizontalAdvance(name->text()));
                QTextDocument tip;
                tip.setHtml(name->toolTip());
                QCOMPARE(tip.toPlainText(), name->text());
            }
            QCOMPARE(dialog->lblServerName->text(), server);
            QCOMPARE(dialog->lblFileName->text(), file);
            // Each server name follows its text on the same line, a blank's width away.
            const struct
            {
                const char *text;
                QLabel *name;
            } lines[] = {{"There was an error in finding:", dialog->lblServerName},
                         {"2. The Firebird server is running on ", dialog->lblServername2}};
            for (const auto &line : lines) {
                const QLabel *text = fixed(dialog, QLatin1String(line.text));
                QVERIFY2(text, line.text);
                const int textEnd = text->x() + text->fontMetrics().horizontalAdvance(text->text());
                const QRect name = line.name->geometry();
                QCOMPARE(name.center().y(), text->geometry().center().y());
                QVERIFY2(name.left() >= textEnd && name.left() - textEnd <= 12, line.text);
            }
        });
        ShowNetworkError(server, file, QStringLiteral("ConnectionError"), QStringLiteral("refused"));
        QVERIFY(inspected);
    }
};

TALLYX_TEST_MAIN(tst_unetworkerror)
#include "tst_unetworkerror.moc"
