#include <QtTest>

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"
#include "support/nextmodal.h"
#include "support/paintsduring.h"
#include "support/testsupport.h"
#include "timeline/curveeditordialog.h"
#include "timeline/mainlineview.h"
#include "timeline/texteditmodal.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"
#include "timelineeditor.h"

namespace {

// Questions are scripted from before the start.
struct ScriptedFirst
{
    ScriptedPrompts prompts;
};

// The whole editor on a copy of the fixture project, shown and active at a desktop size.
struct Window : ScriptedFirst, FolderCopy, EditorStart
{
    Window()
        : FolderCopy(TestSupport::fixturePath(QStringLiteral("project"))),
          EditorStart({dir.filePath(QStringLiteral("hero.kelx"))})
    {
        window->resize(1200, 900);
        window->show();
        window->activateWindow();
    }
    EntityInstance* instance() const { return window->canvas->scene()->entityInstance(-1); }
    TimelineDockWidget* dock() const { return window->timelineDock(); }
    TimelineView* rows() const { return dock()->timelineView(); }
    QList<TimelineKeyGraphicsProxy*> selectedKeys() const
    {
        QList<TimelineKeyGraphicsProxy*> keys;
        for (QGraphicsItem* item : rows()->scene()->selectedItems())
            if (item->type() == TimelineKeyGraphicsProxy::Type)
                keys << static_cast<TimelineKeyGraphicsProxy*>(item);
        return keys;
    }
    // Clicks an animation in the animation list.
    void showAnimation(int entity, int animation) const
    {
        AnimationListDockWidget* list = window->animationWidget;
        const QModelIndex row = list->model()->index(animation, 0, list->model()->index(entity, 0));
        list->ui.treeView->scrollTo(row);
        QTest::mouseClick(list->ui.treeView->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->ui.treeView->visualRect(row).center());
    }
    // The view point on the name of the timeline's row in the names column; null when not shown.
    QPoint onName(const QString& name) const
    {
        TimelineRowAccess* access = rows()->rowAccess();
        for (int y = 5; access->hasRowAt(y); y += 5) {
            Timeline* timeline = access->timelineFromY(y);
            if (timeline && timeline->name() == name)
                return dock()->timelineLabelView->mapFromScene(access->textLabelRectAt(y).center());
        }
        return QPoint();
    }
    // Where the ruler, the rows and the names column sit in the dock.
    QRect ruler() const { return QRect(dock()->mainlineView->mapTo(dock(), QPoint()), dock()->mainlineView->size()); }
    QRect rowsRect() const { return QRect(rows()->mapTo(dock(), QPoint()), rows()->size()); }
    QRect names() const
    {
        return QRect(dock()->timelineLabelView->mapTo(dock(), QPoint()), dock()->timelineLabelView->size());
    }
};

}

// The timeline dock inside the editor's window: the rename box, the layout and the curve editor.
class TestTimelineInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // A double-click on a row's name opens the rename box with the keyboard: Ctrl+A and the
    // letters and digits typed go into it, not to the window's shortcuts or the keys.
    void renameBoxTakesTheKeyboard()
    {
        Window start;
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        start.window->resizeDocks({start.dock()}, {400}, Qt::Vertical);
        start.showAnimation(0, 0);
        QCOMPARE(start.dock()->animationNameButton->text(), QStringLiteral("walk"));
        QTest::qWait(20);
        Entity* entity = start.instance()->entityIndex();
        Object* torso = entity->objectFromName(QStringLiteral("torso"));
        QVERIFY(torso);
        const QPoint name = start.onName(QStringLiteral("torso"));
        QVERIFY(!name.isNull());
        QVERIFY(start.dock()->timelineLabelView->viewport()->rect().contains(name));
        const int time = start.instance()->currentTime(false);
        const int keysSelected = start.selectedKeys().size();
        QTest::mouseDClick(start.dock()->timelineLabelView->viewport(), Qt::LeftButton, Qt::NoModifier, name);
        // As a window manager may do, the window that had the keyboard keeps it.
        start.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(focused));
        QVERIFY(qobject_cast<TextEditModal*>(focused->parentWidget()));
        QCOMPARE(static_cast<QLineEdit*>(focused)->selectedText(), QStringLiteral("torso"));

        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, QStringLiteral("chest2"));
        QTest::keyClick(focused, Qt::Key_Return);
        QCOMPARE(torso->name(), QStringLiteral("chest2"));
        QCOMPARE(start.window->undoStack->count(), 1);
        QCOMPARE(start.window->undoStack->text(0), QStringLiteral("Object renamed from torso to chest2"));
        // Neither "select all keys" nor "next key" ran.
        QCOMPARE(start.selectedKeys().size(), keysSelected);
        QCOMPARE(start.instance()->currentTime(false), time);
        QTRY_VERIFY(start.dock()->findChildren<TextEditModal*>().isEmpty());
    }

    // The ruler sits right above the rows and keeps its place in the dock whatever the
    // project shows: a one-row animation, a many-row one, a new empty project.
    void rulerAndRowsKeepTheirPlace()
    {
        Window start;
        QTemporaryDir fresh;
        start.window->resizeDocks({start.dock()}, {400}, Qt::Vertical);
        QTest::qWait(20);
        const int height = start.dock()->height();
        QVERIFY(height > 300);
        QHBoxLayout* controls = start.dock()->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"));
        QVERIFY(controls);
        QRect first;
        const auto check = [&](const char* step) {
            QTest::qWait(20);
            QCOMPARE(start.dock()->height(), height);
            const QRect ruler = start.ruler();
            if (first.isNull())
                first = ruler;
            QVERIFY2(ruler == first, step);
            // No band between the control row and the ruler, nor between the ruler and the rows.
            QVERIFY2(controls->geometry().bottom() + 1 == start.dock()->mainlineView->y(), step);
            const int below = start.rowsRect().top() - ruler.bottom() - 1;
            QVERIFY2(below >= 0 && below <= 4, qPrintable(QStringLiteral("%1: %2").arg(step).arg(below)));
            QCOMPARE(start.names().top(), start.rowsRect().top());
        };
        check("opened");
        start.showAnimation(0, 0);
        QCOMPARE(start.dock()->animationNameButton->text(), QStringLiteral("walk"));
        check("walk");
        start.showAnimation(0, 1);
        QCOMPARE(start.dock()->animationNameButton->text(), QStringLiteral("idle"));
        check("idle");
        QTest::mouseClick(start.dock()->animLengthButton, Qt::LeftButton);
        QVERIFY(start.dock()->animLengthSpinBox->isVisible());
        check("length editor");
        QTest::mouseClick(start.dock()->cancelLengthButton, Qt::LeftButton);
        start.prompts.directories << fresh.path();
        QTimer::singleShot(0, qApp, [] {
            if (QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
        start.window->actionNew_Project->trigger();
        QCOMPARE(KelvaneWindow::kelx->filePath(), fresh.path() + QLatin1Char('/'));
        check("new project");
    }

    // Zoom In with the timeline in focus zooms the timeline; its ruler is painted on the loop's
    // next turn, with whatever else changed, not at once inside the command.
    void timelineZoomPaintsTheRulerLater()
    {
        Window start;
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        start.showAnimation(0, 0);
        QWidget* rows = start.rows()->viewport();
        QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, QPoint(rows->width() - 5, rows->height() - 5));
        QTRY_VERIFY(start.window->timelineHasFocus());
        const double zoom = start.rows()->zoomFactor();
        PaintsDuring paints(start.window->actionZoom_In, QEvent::Shortcut, {start.dock()->mainlineView->viewport()});
        QTest::keySequence(QApplication::focusWidget(), start.window->actionZoom_In->shortcut());
        QVERIFY(start.rows()->zoomFactor() > zoom);
        QCOMPARE(paints.during, 0);
        QTRY_VERIFY(paints.after > 0);
    }

    // The curve editor opened from a key's menu in the window (whose style pads the buttons)
    // shows its buttons' whole labels, and changing the curve type neither widens the
    // dialog nor moves "apply".
    void curveEditorKeepsItsButtons()
    {
        Window start;
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        start.window->resizeDocks({start.dock()}, {400}, Qt::Vertical);
        start.showAnimation(0, 0);
        Object* torso = start.instance()->entityIndex()->objectFromName(QStringLiteral("torso"));
        Timeline* timeline = start.instance()->currentAnimationIndex()->timelineFromObjectId(torso->id());
        QList<TimelineKeyGraphicsProxy*> keys = rowItems(start.rows(), timeline);
        QVERIFY(!keys.isEmpty());
        start.rows()->ensureVisible(keys.first());

        QStringList problems;
        bool seen = false;
        const auto cut = [](CurveEditorDialog* dialog) {
            QStringList cut;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                if (button->fontMetrics().horizontalAdvance(button->text()) > contents.width())
                    cut << button->text();
            }
            return cut;
        };
        onNextModal<CurveEditorDialog>(this, [&](CurveEditorDialog* dialog) {
            seen = true;
            QTest::qWait(20);
            const int width = dialog->width();
            const QPoint apply = dialog->applyButton->mapTo(dialog, QPoint());
            problems << cut(dialog);
            for (QRadioButton* type : {dialog->curveTypeBezier, dialog->curveType1D, dialog->curveTypeInstant,
                                       dialog->curveTypeLinear, dialog->curveTypeBezier}) {
                QTest::mouseClick(type, Qt::LeftButton, Qt::NoModifier, QPoint(8, type->height() / 2));
                QTest::qWait(20);
                if (!type->isChecked())
                    problems << type->objectName() + QStringLiteral(" not chosen");
                if (dialog->width() != width || dialog->applyButton->mapTo(dialog, QPoint()) != apply)
                    problems << QStringLiteral("%1: width %2, apply at %3,%4")
                                    .arg(type->objectName()).arg(dialog->width())
                                    .arg(dialog->applyButton->mapTo(dialog, QPoint()).x())
                                    .arg(dialog->applyButton->mapTo(dialog, QPoint()).y());
                problems << cut(dialog);
            }
            QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
        });
        QVERIFY(triggerKeyMenu(start.rows(), keys.first(), QStringLiteral("custom")));
        QVERIFY(seen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(start.window->undoStack->count(), 0);
    }
};

QTEST_MAIN(TestTimelineInWindow)
#include "tst_timelineinwindow.moc"
