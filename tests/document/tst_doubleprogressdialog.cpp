/*
 * Reads the labels, bar and button inside a two-level progress dialog, found by object name, to
 * check what the user would see. One test drives the concrete class, another gets it from the
 * current EditorFeedback and steers it through TwoLevelProgress, and the rest cover canceling and
 * the abort button. Call order matters: a maximum or text set beforehand shows up only with the
 * next progress value.
 */
#include <QtTest>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "document/ui/doubleprogressdialog.h"
#include "model/editorfeedback.h"
#include "model/kelvanesettings.h"

#include <memory>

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
        // QProgressBar ignores a value outside its range, so 12 of 10 cannot move the bar from 3,
        // while the label is plain text and has no such limit.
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

    // The settings make the dialog for code that knows only the two-level interface.
    void madeAndDrivenThroughTheInterface()
    {
        // The pointer owns the dialog through the interface, and `dialog` below only borrows it to
        // reach the widgets.
        const std::unique_ptr<TwoLevelProgress> progress(
            EditorFeedback::current().createTwoLevelProgress(QStringLiteral("Entities"), QString(), 4));
        auto* dialog = dynamic_cast<DoubleProgressDialog*>(progress.get());
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        // Hidden before the dialog is shown. A child also counts as invisible while its window is
        // hidden, so the button is checked only after showProgress().
        progress->setAbortButtonVisible(false);
        progress->showProgress();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("abortButton"))->isVisible());
        progress->setOverallProgress(1);
        progress->setSubMaximum(3);
        progress->setSubText(QStringLiteral("animation: walk"));
        progress->setSubProgress(2);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("overallLabel"))->text(), QStringLiteral("Entities (1/4)"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("subLabel"))->text(),
                 QStringLiteral("animation: walk (2/3)"));
        dialog->close();
        QVERIFY(progress->wasCanceled());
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
        // Only a press is sent, with no release, so canceling must not wait for a full click.
        if (byClosing)
            dialog.close();
        else
            QTest::mousePress(dialog.findChild<QPushButton*>(QStringLiteral("abortButton")), Qt::LeftButton);
        QVERIFY(dialog.wasCanceled());
    }

    void hiddenAbortButton()
    {
        // The reverse order of the interface test: the button is hidden while the dialog is
        // already on screen.
        DoubleProgressDialog dialog(nullptr, QString(), QString(), 1);
        dialog.show();
        dialog.setAbortButtonVisible(false);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("abortButton"))->isVisible());
    }
};

QTEST_MAIN(TestDoubleProgressDialog)
#include "tst_doubleprogressdialog.moc"
