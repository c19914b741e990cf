/*
 * Drives the animation length tree with mouse and key events and checks what its cells show, what
 * it reports for checked rows and what it writes back to the document. Tree holds a document of
 * two entities together with the view; a test that needs other names or more animations changes
 * the document first, then calls open() and addresses cells by entity row, animation row and
 * column. An edit stays in the view until setAnimIntervalsToSelfCommand() carries it into the
 * document as one undo step. Interval, frame rate and frame count depend on one another, so
 * editing one recomputes the others.
 */
#include <QtTest>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QMenu>
#include <QStandardItemModel>
#include <QUndoStack>

#include <climits>

#include "export/animationlengthtreeview.h"
#include "model/animation.h"
#include "model/entity.h"
#include "support/documentcanvas.h"

namespace {

// The fixture entity "hero" with "walk" (1000 ms at 33) and "run" (600 ms at 100),
// then "ghost" with "idle" (500 ms at 50), listed in a shown tree.
struct Tree
{
    Tree()
    {
        canvas.fixture.entity->setName(QStringLiteral("hero"));
        walk = canvas.fixture.animation;
        walk->setName(QStringLiteral("walk"));
        walk->setSnappingInterval(33);
        run = addAnimation(canvas.fixture.entity, QStringLiteral("run"), 600, 100);
        ghost = new Entity;
        // With -1 ghost comes after hero, which makes it entity row 1 in the tests.
        canvas.fixture.document.appendEntity(ghost, -1);
        ghost->setName(QStringLiteral("ghost"));
        idle = addAnimation(ghost, QStringLiteral("idle"), 500, 50);
    }
    static Animation* addAnimation(Entity* entity, const QString& name, int length, int interval)
    {
        auto* animation = new Animation(name, false);
        animation->setLength(length);
        animation->setSnappingInterval(interval);
        entity->appendAnimation(animation);
        return animation;
    }
    AnimationLengthTreeView* open()
    {
        // Replaces the view of an earlier call. The rows are there without a call to
        // setTreeToKelx(), so renames and added animations go in before this point.
        view.reset(new AnimationLengthTreeView);
        view->resize(600, 400);
        view->show();
        // The clicks are aimed at item rectangles, so the window has to be on screen first. Null
        // tells the test that it was not; callers check for it.
        if (!QTest::qWaitForWindowExposed(view.data()))
            return nullptr;
        return view.data();
    }
    QModelIndex cell(int entity, int animation, int column) const
    {
        // Animations are children of the top-level entity rows, so the entity's index is the
        // parent and the column belongs to the animation's row. An entity's own row is taken from
        // the model directly.
        return view->model()->index(animation, column, view->model()->index(entity, 0));
    }
    QVariant value(int entity, int animation, int column) const { return cell(entity, animation, column).data(); }
    QPoint centre(const QModelIndex& index) const { return view->visualRect(index).center(); }
    // Clicks the cell, opens its editor with F2, types the text and confirms it.
    void type(const QModelIndex& index, const QString& text)
    {
        // F2 edits the current cell, so the click has to come first to make this one current.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(index));
        QTest::keyClick(view->viewport(), Qt::Key_F2);
        QWidget* editor = view->indexWidget(index);
        // A failed check returns from type() and not from the test, which is marked failed but
        // runs on.
        QVERIFY(editor);
        // Selects the old text so that the typed text replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the typed value from the event loop.
        QCoreApplication::processEvents();
    }
    // Selects the row by its name and toggles its check box with the space bar.
    void toggle(const QModelIndex& index)
    {
        // The space bar acts on the current row, hence the click before it. A second call on the
        // same row flips the state back.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(index));
        QTest::keyClick(view->viewport(), Qt::Key_Space);
    }
    // Right-clicks the cell and chooses the entry of its context menu.
    void menuEntry(const QModelIndex& index, const QString& text)
    {
        // The lookup below runs as soon as the click returns, so the menu has to open without
        // blocking in its own event loop.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centre(index));
        QMenu* menu = nullptr;
        for (QMenu* each : view->findChildren<QMenu*>()) {
            // Menus of earlier clicks may still be children of the view; the visible one is the
            // one just opened.
            if (each->isVisible())
                menu = each;
        }
        QVERIFY(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                chosen = action;
        }
        QVERIFY2(chosen, qPrintable(text));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }
    Qt::CheckState state(const QModelIndex& index) const
    {
        // An index without a check state reads as 0, which is Qt::Unchecked.
        return Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    }

    DocumentCanvas canvas;
    Animation* walk;
    Animation* run;
    Entity* ghost;
    Animation* idle;
    // Declared after canvas, so the view is destroyed before the document it shows.
    QScopedPointer<AnimationLengthTreeView> view;
};

}

class TestAnimationLengthTree : public QObject
{
    Q_OBJECT

private slots:
    void rebuildShowsTheDocument()
    {
        Tree tree;
        AnimationLengthTreeView* view = tree.open();
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 2);
        QCOMPARE(tree.value(0, 0, 0).toString(), QStringLiteral("walk"));
        QCOMPARE(tree.value(0, 0, 1).toDouble(), 33.0);
        // 1000 / 33 is 30.3 frames per second, and also 30.3 frames in walk's 1000 ms. A row not
        // yet edited keeps the fraction in its frame count.
        QCOMPARE(tree.value(0, 0, 2).toDouble(), 1000.0 / 33);
        QCOMPARE(tree.value(0, 0, 3).toDouble(), 1000.0 / 33);
        QCOMPARE(tree.value(1, 0, 0).toString(), QStringLiteral("idle"));

        // Fills the tree a second time; headers, the hidden column and check states have to hold
        // after that too.
        view->setTreeToKelx();
        QStringList headers;
        for (int column = 0; column < 5; ++column)
            headers << view->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"name", "interval(ms)", "~fps", "total frames", "length"}));
        QVERIFY(view->isColumnHidden(4));
        // Rows start checked; the tests below that read the selected animations right after open()
        // rely on it.
        QCOMPARE(tree.state(tree.cell(0, 1, 0)), Qt::Checked);
    }

    void editRecomputesTheRow_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("written");

        // 1000 / 40 gives 25 frames per second and 25 frames over 1000 ms.
        QTest::newRow("interval 40") << 1 << "40" << 40.0 << 25.0 << 25 << 40 << 40;
        // 1000 / 24 is 41.67, cut to 41. The rate is then recomputed from 41 and shows 24.39
        // instead of the typed 24.
        QTest::newRow("fps 24") << 2 << "24" << 41.0 << 1000.0 / 41 << 24 << 41 << 41;
        // 1000 ms / 30 frames is 33.3, cut to 33; 1000 / 33 cut to a whole number gives the 30
        // frames again.
        QTest::newRow("frames 30") << 3 << "30" << 33.0 << 1000.0 / 33 << 30 << 33 << 33;
        // Zero cannot be divided by. Typed into any of the three columns it ends as the smallest
        // interval, 1 ms, with 1000 frames.
        QTest::newRow("frames 0") << 3 << "0" << 1.0 << 1000.0 << 1000 << 1 << 1;
        QTest::newRow("fps 0") << 2 << "0" << 1.0 << 1000.0 << 1000 << 1 << 1;
        QTest::newRow("interval 0") << 1 << "0" << 1.0 << 1000.0 << 1000 << 1 << 1;
        // The cell keeps 33.6. Rate, frame count and reported interval use it rounded to 34 (1000
        // / 34 is 29.4, so 29 frames), while the write-back cuts it to 33.
        QTest::newRow("interval 33.6") << 1 << "33.6" << 33.6 << 1000.0 / 34 << 29 << 34 << 33;
        // The cell keeps 3e9, but what is computed, reported and written stops at INT_MAX; 1000 ms
        // hold no whole frame of that length.
        QTest::newRow("interval beyond int")
            << 1 << "3000000000" << 3e9 << 1000.0 / INT_MAX << 0 << INT_MAX << INT_MAX;
    }
    void editRecomputesTheRow()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        Tree tree;
        AnimationLengthTreeView* view = tree.open();
        QVERIFY(view);
        tree.type(tree.cell(0, 0, column), typed);

        QTEST(tree.value(0, 0, 1).toDouble(), "interval");
        QTEST(tree.value(0, 0, 2).toDouble(), "fps");
        // The type is checked by itself, since toInt() would also accept a fraction.
        QCOMPARE(tree.value(0, 0, 3).type(), QVariant::Int);
        QTEST(tree.value(0, 0, 3).toInt(), "frames");
        // walk is the first checked row, so its value is at position 0.
        QTEST(view->selectedAnimationIntervals().value(0), "reported");
        QTEST(view->selectedAnimationFrameCounts(false).value(0), "frames");
        // The other rows and the document are untouched until the write-back.
        QCOMPARE(tree.value(0, 1, 1).toDouble(), 100.0);
        QCOMPARE(tree.walk->snappingInterval(), 33);

        view->setAnimIntervalsToSelfCommand();
        QTEST(tree.walk->snappingInterval(), "written");
        QCOMPARE(tree.run->snappingInterval(), 100);
    }

    void writeBackIsOneMacro()
    {
        Tree tree;
        AnimationLengthTreeView* view = tree.open();
        QVERIFY(view);
        // Nothing has been edited yet, so no command may reach the undo stack.
        view->setAnimIntervalsToSelfCommand();
        QCOMPARE(tree.canvas.stack.count(), 0);

        tree.type(tree.cell(0, 1, 1), QStringLiteral("40"));
        // Five frames in idle's 500 ms make an interval of 100.
        tree.type(tree.cell(1, 0, 3), QStringLiteral("5"));
        // Unchecked rows are written back all the same.
        tree.toggle(tree.cell(1, 0, 0));
        view->setAnimIntervalsToSelfCommand();
        QCOMPARE(tree.canvas.undoTexts(), QStringList{"Animation Snapping Intervals Edited"});
        // One child command for run and one for idle; walk kept its interval and gets none.
        QCOMPARE(tree.canvas.stack.command(0)->childCount(), 2);
        QCOMPARE(tree.walk->snappingInterval(), 33);
        QCOMPARE(tree.run->snappingInterval(), 40);
        QCOMPARE(tree.idle->snappingInterval(), 100);

        tree.canvas.stack.undo();
        QCOMPARE(tree.walk->snappingInterval(), 33);
        QCOMPARE(tree.run->snappingInterval(), 100);
        QCOMPARE(tree.idle->snappingInterval(), 50);
    }

    void checkStatesSpreadAndSelect()
    {
        Tree tree;
        Tree::addAnimation(tree.canvas.fixture.entity, QStringLiteral("jump"), 400, 40);
        AnimationLengthTreeView* view = tree.open();
        QVERIFY(view);
        const QModelIndex hero = view->model()->index(0, 0);
        const QModelIndex ghost = view->model()->index(1, 0);

        // One of hero's three animations is now unchecked, so hero is neither fully checked nor
        // unchecked.
        tree.toggle(tree.cell(0, 1, 0));
        QCOMPARE(tree.state(hero), Qt::PartiallyChecked);
        QCOMPARE(view->selectedAnimations(), (QVector<Animation*>{tree.walk, tree.canvas.fixture.entity->animation(2),
                                                                  tree.idle}));
        QCOMPARE(view->selectedAnimationIntervals(), (QVector<int>{33, 40, 50}));
        // 1000 / 33 is 30.3, cut to 30; 400 / 40 and 500 / 50 are 10.
        QCOMPARE(view->selectedAnimationFrameCounts(false), (QVector<int>{30, 10, 10}));
        tree.toggle(tree.cell(0, 1, 0));
        QCOMPARE(tree.state(hero), Qt::Checked);

        // Toggling an entity's row passes its new state down to its animations.
        tree.toggle(ghost);
        QCOMPARE(tree.state(tree.cell(1, 0, 0)), Qt::Unchecked);
        tree.toggle(hero);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(tree.state(tree.cell(0, row, 0)), Qt::Unchecked);
        QVERIFY(view->selectedAnimations().isEmpty());

        tree.toggle(tree.cell(0, 2, 0));
        QCOMPARE(view->selectedAnimations(), QVector<Animation*>{tree.canvas.fixture.entity->animation(2)});
        // Opened on one row, the entry still reaches both entities: hero's three animations and
        // ghost's one.
        tree.menuEntry(tree.cell(0, 2, 0), QStringLiteral("Select All"));
        QCOMPARE(view->selectedAnimations().size(), 4);
        QCOMPARE(tree.state(ghost), Qt::Checked);
        tree.menuEntry(ghost, QStringLiteral("Unselect All"));
        QVERIFY(view->selectedAnimations().isEmpty());
    }

    void copyValueToTheProject()
    {
        Tree tree;
        AnimationLengthTreeView* view = tree.open();
        QVERIFY(view);
        tree.type(tree.cell(0, 0, 3), QStringLiteral("20"));
        // The clicked column decides what is copied: here the frame count, further down the
        // interval.
        tree.menuEntry(tree.cell(0, 0, 3), QStringLiteral("Copy Value to All Animations in Project"));
        // Twenty frames of each animation's own length.
        QCOMPARE(view->selectedAnimationIntervals(), (QVector<int>{50, 30, 25}));
        QCOMPARE(view->selectedAnimationFrameCounts(false), (QVector<int>{20, 20, 20}));

        tree.type(tree.cell(1, 0, 1), QStringLiteral("40"));
        tree.menuEntry(tree.cell(1, 0, 1), QStringLiteral("Copy Value to All Animations in Project"));
        QCOMPARE(view->selectedAnimationIntervals(), (QVector<int>{40, 40, 40}));
        // 1000 / 40 is 25, 600 / 40 is 15, and 500 / 40 is 12.5, cut to 12.
        QCOMPARE(view->selectedAnimationFrameCounts(false), (QVector<int>{25, 15, 12}));
    }

    void likeNamedRowsResolveToTheirOwn()
    {
        Tree tree;
        // After the renames three rows read "hero" and "walk" alike, so finding an animation by
        // its names would give the wrong one for two of them.
        tree.run->setName(QStringLiteral("walk"));
        tree.ghost->setName(QStringLiteral("hero"));
        tree.idle->setName(QStringLiteral("walk"));
        AnimationLengthTreeView* view = tree.open();
        QVERIFY(view);
        QCOMPARE(view->selectedAnimations(), (QVector<Animation*>{tree.walk, tree.run, tree.idle}));
        QCOMPARE(view->selectedAnimationFrameCounts(true).size(), 3);

        tree.type(tree.cell(1, 0, 1), QStringLiteral("25"));
        view->setAnimIntervalsToSelfCommand();
        QCOMPARE(tree.idle->snappingInterval(), 25);
        QCOMPARE(tree.walk->snappingInterval(), 33);
        QCOMPARE(tree.run->snappingInterval(), 100);
    }

    void hidingTheIntervalColumnsKeepsTheNameWidth()
    {
        Tree tree;
        AnimationLengthTreeView* view = tree.open();
        QVERIFY(view);
        QCOMPARE(view->columnWidth(0), 150);
        // Hiding remembers this width of 90. The 300 set while the columns are hidden is dropped
        // when they come back.
        view->setColumnWidth(0, 90);
        view->setHideIntervalColumns(true);
        for (int column = 1; column < 5; ++column)
            QVERIFY(view->isColumnHidden(column));
        view->setColumnWidth(0, 300);
        view->setHideIntervalColumns(false);
        QCOMPARE(view->columnWidth(0), 90);
        QVERIFY(!view->isColumnHidden(2));
        // Showing the interval columns again must not reveal the length column.
        QVERIFY(view->isColumnHidden(4));
        view->setColumnWidth(0, 120);
        // The columns are already shown, so this call must leave the width at 120 and not bring
        // back the remembered 90.
        view->setHideIntervalColumns(false);
        QCOMPARE(view->columnWidth(0), 120);
    }
};

QTEST_MAIN(TestAnimationLengthTree)
#include "tst_animationlengthtree.moc"
