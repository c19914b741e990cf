/*
 * Checks how an Animation keeps its guide lines, export box and snapping interval, and how changes
 * to them are undone. The undo tests build a ModelFixture on a local QUndoStack, call the methods
 * ending in Command, then compare both the model and the stack's count or texts while stepping
 * back and forth. Plain appendGuideLine and setSnappingInterval calls prepare state without adding
 * a stack entry. Two tests are data driven: QtTest takes their rows from the matching _data slot
 * and runs the body once per row.
 */
#include <QtTest>
#include <QUndoStack>

#include "model/animation.h"
#include "model/guideline.h"
#include "support/modelfixture.h"

class TestGuideLines : public QObject
{
    Q_OBJECT

private slots:
    void placedAndMovedWithUndo_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QPointF>("addAt");
        QTest::addColumn<QPointF>("moveTo");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("moved");

        // Placing cuts off the fraction while moving rounds, so 10.9 is stored as 10 but 10.5
        // becomes 11. The y value 99 must have no influence on a vertical line.
        QTest::newRow("vertical truncates, halves round up")
            << true << QPointF(10.9, 99) << QPointF(10.5, 99) << 10 << 11;
        // The cut goes towards zero: -3.7 gives -3, not the floor -4. A half moves up rather than
        // away from zero, so -2.5 gives -2.
        QTest::newRow("vertical below zero") << true << QPointF(-3.7, 5) << QPointF(-2.5, 5) << -3 << -2;
        QTest::newRow("horizontal uses y") << false << QPointF(50, 7.9) << QPointF(-40, 3.4) << 7 << 3;
    }

    void placedAndMovedWithUndo()
    {
        QFETCH(bool, vertical);
        QFETCH(QPointF, addAt);
        QFETCH(QPointF, moveTo);
        QFETCH(int, added);
        QFETCH(int, moved);
        // The stack is declared before the fixture that receives its pointer, so it is destroyed
        // after it.
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Animation* animation = fixture.animation;

        animation->appendGuidelineCommand(addAt, vertical);
        QCOMPARE(animation->guidelineCount(), 1);
        QCOMPARE(*animation->guideline(0), GuideLine(added, vertical));
        animation->moveGuidelineCommand(moveTo, 0);
        QCOMPARE(*animation->guideline(0), GuideLine(moved, vertical));
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.text(0), QStringLiteral("guideline added"));
        QCOMPARE(stack.text(1), QStringLiteral("guideline changed"));

        stack.undo();
        QCOMPARE(*animation->guideline(0), GuideLine(added, vertical));
        stack.undo();
        QCOMPARE(animation->guidelineCount(), 0);
        // Two redos replay the add and then the move, so the line must come back at the moved
        // position. Index -1 asks guideline() for the last entry, which here is also the only one.
        stack.redo();
        stack.redo();
        QCOMPARE(animation->guidelineCount(), 1);
        QCOMPARE(*animation->guideline(-1), GuideLine(moved, vertical));
    }

    void deleteWithUndoAndRangeChecks()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Animation* animation = fixture.animation;
        animation->appendGuideLine(100, true);
        animation->appendGuideLine(20, false);

        // With two lines the valid indexes are 0 and 1. Indexes 2, -1 and 5 must change nothing
        // and leave no empty undo step behind.
        animation->deleteGuidelineCommand(2);
        animation->deleteGuidelineCommand(-1);
        animation->moveGuidelineCommand(QPointF(1, 1), 5);
        QCOMPARE(stack.count(), 0);
        // Reading past the end gives null, whereas -1 means the last line. The delete command
        // above does not share that meaning of -1.
        QVERIFY(!animation->guideline(2));
        QCOMPARE(animation->guideline(-1)->position(), 20);

        animation->deleteGuidelineCommand(0);
        QCOMPARE(stack.text(0), QStringLiteral("guideline removed"));
        QCOMPARE(animation->guidelineCount(), 1);
        QCOMPARE(*animation->guideline(0), GuideLine(20, false));
        // Undo must put the line back at index 0, ahead of the one at 20, since the commands
        // address lines by index.
        stack.undo();
        QCOMPARE(animation->guidelineCount(), 2);
        QCOMPARE(*animation->guideline(0), GuideLine(100, true));

        // Outside a document the commands change nothing.
        Animation loose("loose", false);
        loose.appendGuidelineCommand(QPointF(5, 5), true);
        // The direct append works without a document and gives the next two commands a target. A
        // final count of 1 shows that neither the add nor the delete command acted, and position 1
        // that the move to 9 did not.
        loose.appendGuideLine(1, true);
        loose.moveGuidelineCommand(QPointF(9, 9), 0);
        loose.deleteGuidelineCommand(0);
        QCOMPARE(loose.guidelineCount(), 1);
        QCOMPARE(loose.guideline(0)->position(), 1);
    }

    void guidelineAtPosIsStrictAndFirstWins()
    {
        Animation animation("a", false);
        animation.appendGuideLine(100, true);
        animation.appendGuideLine(102, true);
        animation.appendGuideLine(100, false);

        // The distance must be below the tolerance, and the lowest matching index wins over the
        // nearest line. At x 104 the distances are 4 and 2, yet index 0 is returned; at 106 they
        // are 6 and 4, leaving index 1; at 107 the second is exactly 5, which no longer counts.
        QCOMPARE(animation.guidelineAtPos(QPoint(104, 0), 5.0), 0);
        QCOMPARE(animation.guidelineAtPos(QPoint(106, 0), 5.0), 1);
        QCOMPARE(animation.guidelineAtPos(QPoint(107, 0), 5.0), -1);
        // Horizontal lines are measured along y: 96 is 4 away from the line at 100 and hits, 95 is
        // 5 away and misses.
        QCOMPARE(animation.guidelineAtPos(QPoint(0, 96), 5.0), 2);
        QCOMPARE(animation.guidelineAtPos(QPoint(0, 95), 5.0), -1);
    }

    // Guide lines travel with animation snapshots; the export box never does.
    void snapshotsCarryGuideLinesButNotTheExportBox()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Animation* animation = fixture.animation;
        animation->appendGuidelineCommand(QPointF(30, 0), true);
        const QRect box(10, 20, 300, 200);
        animation->setExportBoxCommand(box);
        QCOMPARE(animation->getExportBox(), box);
        QCOMPARE(stack.text(1), QStringLiteral("change export box size"));

        stack.setIndex(0);
        QVERIFY(animation->getExportBox().isNull());
        QCOMPARE(animation->guidelineCount(), 0);
        stack.setIndex(2);
        QCOMPARE(animation->getExportBox(), box);
        // Undoing the guide line (a whole-animation snapshot) keeps the changed box.
        animation->moveGuidelineCommand(QPointF(44, 0), 0);
        stack.undo();
        QCOMPARE(animation->guideline(0)->position(), 30);
        QCOMPARE(animation->getExportBox(), box);

        Animation copy(*animation, false);
        QCOMPARE(copy.guidelineCount(), 1);
        QVERIFY(copy.getExportBox().isNull());

        // The same box again is still an undo step.
        animation->setExportBoxCommand(box);
        QCOMPARE(stack.count(), 3);
    }

    void snappingIntervalCommand_data()
    {
        QTest::addColumn<int>("oldInterval");
        QTest::addColumn<int>("newInterval");
        QTest::addColumn<int>("redone");
        QTest::addColumn<int>("undone");
        QTest::addColumn<QString>("text");

        QTest::newRow("changed") << 100 << 50 << 50 << 100 << "Changed anim interval from 100 to 50";
        // Intervals below 1 are raised to 1 before they are stored or named in the text, so
        // undoing this row ends at 1, not 0.
        QTest::newRow("old zero counts as 1") << 0 << 40 << 40 << 1 << "Changed anim interval from 1 to 40";
        QTest::newRow("new negative counts as 1") << 100 << -5 << 1 << 100 << "Changed anim interval from 100 to 1";
        QTest::newRow("unchanged pushes nothing") << 100 << 100 << 100 << 100 << QString();
    }

    void snappingIntervalCommand()
    {
        QFETCH(int, oldInterval);
        QFETCH(int, newInterval);
        QFETCH(int, redone);
        QFETCH(int, undone);
        QFETCH(QString, text);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Animation* animation = fixture.animation;
        // Starts the animation at the value undo should return to, raising 0 to 1 just as the
        // command does with its old interval.
        animation->setSnappingInterval(oldInterval > 0 ? oldInterval : 1);

        animation->setSnappingIntervalCommand(oldInterval, newInterval);
        // A row without a text stands for a call that must push nothing, so there is no step to
        // undo and the test ends early.
        QCOMPARE(stack.count(), text.isEmpty() ? 0 : 1);
        QCOMPARE(animation->snappingInterval(), redone);
        if (text.isEmpty())
            return;
        QCOMPARE(stack.text(0), text);
        stack.undo();
        QCOMPARE(animation->snappingInterval(), undone);
        stack.redo();
        QCOMPARE(animation->snappingInterval(), redone);
    }
};

QTEST_MAIN(TestGuideLines)
#include "tst_guidelines.moc"
