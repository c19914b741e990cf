#include <QtTest>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "document/ui/doubleprogressdialog.h"

class TestDoubleProgressDialog : public QObject
{
    Q_OBJECT

private slots:
    // Texts appear with the next value; a value beyond the maximum is shown
    // in the label while the bar keeps its last value.
    void progressTexts()
    {
        DoubleProgressDialog dialog(nullptr, QStringLiteral("Animations"), QStringLiteral("Frames"), 10);
        QLabel* overall = dialog.findChild<QLabel*>(QStringLiteral("overallLabel"));
        QLabel* sub = dialog.findChild<QLabel*>(QStringLiteral("subLabel"));
        QProgressBar* overallBar = dialog.findChild<QProgressBar*>(QStringLiteral("overallProgressBar"));
        QVERIFY(overall && sub && overallBar);
        QCOMPARE(overall->text(), QString());

        dialog.setOverallProgress(3);
        QCOMPARE(overall->text(), QStringLiteral("Animations (3/10)"));
        QCOMPARE(overallBar->value(), 3);
        dialog.setOverallProgress(12);
        QCOMPARE(overall->text(), QStringLiteral("Animations (12/10)"));
        QCOMPARE(overallBar->value(), 3);

        dialog.setSubMaximum(4);
        dialog.setSubText(QStringLiteral("Frames of walk"));
        QCOMPARE(sub->text(), QString());
        dialog.setSubProgress(2);
        QCOMPARE(sub->text(), QStringLiteral("Frames of walk (2/4)"));
        QVERIFY(!dialog.wasCanceled());
    }

    void abortAndClose_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("abort button") << false;
        QTest::newRow("window closed") << true;
    }
    void abortAndClose()
    {
        QFETCH(bool, byClosing);
        DoubleProgressDialog dialog(nullptr, QString(), QString(), 1);
        dialog.show();
        if (byClosing)
            dialog.close();
        else
            QTest::mousePress(dialog.findChild<QPushButton*>(QStringLiteral("abortButton")), Qt::LeftButton);
        QVERIFY(dialog.wasCanceled());
    }

    void hiddenAbortButton()
    {
        DoubleProgressDialog dialog(nullptr, QString(), QString(), 1);
        dialog.show();
        dialog.setAbortButtonVisible(false);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("abortButton"))->isVisible());
    }
};

QTEST_MAIN(TestDoubleProgressDialog)
#include "tst_doubleprogressdialog.moc"
