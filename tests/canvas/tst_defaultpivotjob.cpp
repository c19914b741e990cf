#include <QtTest>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QUndoStack>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/pivothandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/ui/jobprogresswindow.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/editcanvas.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

const QString PICTURE = QStringLiteral("a/picture.png");
const QString STEP = QStringLiteral("changed default pivot point for file: a/picture.png");

// The main window, made before the canvas and ended after it.
struct WindowFirst
{
    WindowFirst() { EditorContext::mainWindow = &window; }
    ~WindowFirst() { EditorContext::mainWindow = nullptr; }
    KelvaneWindow window;
};

// Sprite "a" shown and selected on the real canvas of the main window's document;
// a second animation holds lines x keys sprite keys that follow a's picture's pivot.
struct Followers : WindowFirst, EditCanvas
{
    Followers(int lines, int keys)
    {
        KelvaneWindow::kelx = &fixture.document;
        sprite = addSprite(QStringLiteral("a"), QPointF(0, 0));
        file = fixture.document.file(PICTURE, false);
        file->setPivotPoint(0.2, 0.3);
        Animation* shown = fixture.animation;
        fixture.animation = new Animation(QStringLiteral("many"));
        fixture.entity->appendAnimation(fixture.animation);
        for (int l = 0; l < lines; ++l) {
            Object* object = fixture.addObject(QStringLiteral("s%1").arg(l), SpriteObjectType);
            for (int k = 0; k < keys; ++k) {
                DisplayInfo pose = transform(l, k, 10 * l + k);
                pose.setPivot(0.2, 0.3, false);
                pose.setPivotFile(file);
                fixture.addKey(object, 10 * k, pose)->fileInfo().setFile(file);
            }
        }
        fixture.animation = shown;
        show();
        item(sprite)->setSelected(true);
        window.show();
    }
    ~Followers() { KelvaneWindow::kelx = nullptr; }

    // Right click on the box's pivot, then the menu's entry, as a user does.
    void overwriteDefaultPivot()
    {
        const QPointF pivot = scene()->transformBox()->pivotHandle->scenePos();
        press(pivot, Qt::RightButton);
        release(pivot, Qt::RightButton);
        const QList<QMenu*> shown = shownMenus();
        QPointer<QMenu> menu = shown.isEmpty() ? nullptr : shown.last();
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Overwrite default pivot"))
                action->trigger();
        if (menu)
            menu->close();
    }

    // What a user keeps of the stack: its steps, where it stands, what it can redo.
    QString stackState() const
    {
        return steps().join(QLatin1Char('|')) + QStringLiteral(" at %1 redo %2").arg(stack.index()).arg(stack.canRedo());
    }

    Object* sprite = nullptr;
    File* file = nullptr;
};

JobProgressWindow* progressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<JobProgressWindow*>(widget); progress && !progress->hasEnded())
            return progress;
    return nullptr;
}

}

// A new default pivot for a picture that thousands of keys follow is a job the
// window's own loop drives in slices: it ends as one step whose undo puts every key
// back, and a Cancel or a close of the window midway leaves the project, the
// picture's pivot and the undo stack as they were, a step to redo included; a
// project emptied under it makes it fail.
class TestDefaultPivotJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void stoppedMidwayOrDone_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("runs to the end") << "";
        QTest::newRow("Cancel in the progress") << "cancel";
        QTest::newRow("main window closed") << "close";
        QTest::newRow("project emptied") << "clear";
    }
    void stoppedMidwayOrDone()
    {
        QFETCH(QString, stop);
        ScriptedPrompts prompts;
        Followers f(40, 100);
        // A step to redo, which only a finished change may drop.
        f.stack.push(new ChangeDefaultPivotPointCommand(f.file, 0.9, 0.9));
        f.stack.undo();
        const QByteArray before = f.saved();
        const QString stackBefore = f.stackState();

        f.overwriteDefaultPivot();
        QCOMPARE(LongJob::running().size(), 1);
        QPointer<LongJob> job = LongJob::running().first();
        QList<LongJob::Outcome> outcomes;
        connect(job.data(), &LongJob::ended, this, [&outcomes](LongJob::Outcome outcome) { outcomes << outcome; });
        // A zero timer armed once keys have shifted fires from the loop while keys are left.
        bool armed = false;
        bool fired = false;
        bool firedBeforeEnd = false;
        bool changedMidway = false;
        int left = 0;
        connect(job.data(), &LongJob::progressed, this, [&](int value, int) {
            if (armed || value < 1)
                return;
            armed = true;
            QTimer::singleShot(0, this, [&]() {
                fired = true;
                left = job->maximum() - job->value();
                changedMidway = f.saved() != before;
                if (stop == QLatin1String("cancel")) {
                    JobProgressWindow* progress = progressWindow();
                    QVERIFY(progress);
                    progress->showNow();
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
                } else if (stop == QLatin1String("close")) {
                    f.window.close();
                } else if (stop == QLatin1String("clear")) {
                    f.fixture.document.clear();
                }
            });
        });
        connect(job.data(), &LongJob::ended, this, [&]() { firedBeforeEnd = fired; });
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 120000);
        QVERIFY(firedBeforeEnd);
        QVERIFY(left > 0);
        QVERIFY(changedMidway);
        QVERIFY(LongJob::running().isEmpty());
        QTRY_VERIFY(!job);
        QTRY_VERIFY(!progressWindow());

        // An emptied project has nothing to take back into: the job fails and says so.
        if (stop == QLatin1String("clear")) {
            QCOMPARE(outcomes.first(), LongJob::Failed);
            QCOMPARE(prompts.warnings.size(), 1);
            QCOMPARE(f.fixture.document.entityCount(), 0);
            QCOMPARE(f.stack.count(), 0);
            return;
        }
        if (!stop.isEmpty()) {
            QCOMPARE(outcomes.first(), LongJob::Cancelled);
            QCOMPARE(f.saved(), before);
            QCOMPARE(f.stackState(), stackBefore);
            QCOMPARE(QPointF(f.file->defaultPivotX(), f.file->defaultPivotY()), QPointF(0.2, 0.3));
            QCOMPARE(f.window.isVisible(), stop != QLatin1String("close"));
            return;
        }
        QCOMPARE(outcomes.first(), LongJob::Succeeded);
        QCOMPARE(f.steps(), QStringList{STEP});
        QCOMPARE(QPointF(f.file->defaultPivotX(), f.file->defaultPivotY()), QPointF(0.5, 0.5));
        Timeline* last = f.fixture.entity->animation(1)->timeline(39);
        QVERIFY(last);
        QCOMPARE(last->key(99)->displayInfo().pivXConst(), 0.5);
        const QByteArray after = f.saved();
        f.stack.undo();
        QCOMPARE(f.saved(), before);
        f.stack.redo();
        QCOMPARE(f.saved(), after);
    }
};

QTEST_MAIN(TestDefaultPivotJob)
#include "tst_defaultpivotjob.moc"
