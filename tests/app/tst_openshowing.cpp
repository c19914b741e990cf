#include <QtTest>
#include <QStandardItemModel>
#include <QTimer>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "panels/bonewidget.h"
#include "panels/boneview.h"
#include "panels/objectsinframeview.h"
#include "panels/objectsinframewidget.h"
#include "support/editorstart.h"
#include "support/largeproject.h"
#include "support/testsupport.h"

namespace {

// Whether the picture holds a pixel of the colour.
bool showsColour(const QImage& image, QRgb colour)
{
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < plain.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            if ((row[x] & 0xffffff) == (colour & 0xffffff))
                return true;
        }
    }
    return false;
}

QImage canvasPicture(KelvaneWindow* window)
{
    return window->canvas->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The names of the list's rows, top to bottom.
QStringList rowNames(const QStandardItemModel* model)
{
    QStringList names;
    for (int r = 0; model && r < model->rowCount(); ++r)
        names << model->index(r, 0).data(Qt::DisplayRole).toString();
    return names;
}

}

// The window shows an opened project in steps. Each pose of the canvas told the panels that
// follow it (the drawing order list, the hierarchy, the object table), and each refilled all
// its rows: a handful of whole refills per open, every one over all the sprites. They fill once
// now, from the last pose, and show what they would show refilled by hand, as does the canvas;
// the canvas poses for its setup and once for the view options, the character maps and the
// pictures together.
class TestOpenShowing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void panelsFillOnceFromTheLastPose_data()
    {
        QTest::addColumn<int>("sprites");
        QTest::newRow("smaller") << 150;
        QTest::newRow("larger") << 600;
    }

    void panelsFillOnceFromTheLastPose()
    {
        QFETCH(int, sprites);
        const LargeProject first(3, 2);
        const LargeProject project(sprites, 2);
        // Before the window: they outlive whatever it tells as it goes.
        int told = 0;
        int burstsPosed = 0;
        EditorStart start;
        KelvaneWindow* window = start.window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->loadOnOpen(first.path());
        QVERIFY(openEnded(window));

        KelvaneCanvasScene* scene = window->canvas->scene();
        BoneView* tree = window->boneWidget->ui.treeView;
        ObjectsInFrameView* list = window->objsInFrameWidget->ui.listView;
        connect(scene, &KelvaneCanvasScene::refreshedEntityInstance, this, [&told]() { ++told; });
        const int treeFills = tree->rebuildCount();
        QSignalSpy arrived(KelvaneWindow::kelx->pictureLoader(), &PictureLoader::allArrived);
        // The bursts of pictures that came while the canvas posed at once.
        connect(KelvaneWindow::kelx->pictureLoader(), &PictureLoader::picturesArrived, this,
                [&burstsPosed, canvas = QPointer<KelvaneCanvasScene>(scene)]() {
                    burstsPosed += canvas && canvas->posesHeld() ? 0 : 1;
                });
        const quint64 posesBefore = EntityInstance::posesRun();
        window->loadOnOpen(project.path());
        QVERIFY(openEnded(window));
        // The canvas poses for its setup and once for all the showing asked after it; each burst
        // of pictures that came outside that poses it once more.
        QVERIFY2(EntityInstance::posesRun() - posesBefore <= quint64(2 + burstsPosed),
                 qPrintable(QStringLiteral("%1 poses, %2 bursts of pictures posed at once")
                                .arg(EntityInstance::posesRun() - posesBefore)
                                .arg(burstsPosed)));
        // Once, whatever the size: the panels' rows each made once.
        QCOMPARE(told, 1);
        QCOMPARE(tree->rebuildCount() - treeFills, 1);
        QCOMPARE(list->model()->rowCount(), sprites);
        QCOMPARE(tree->model()->rowCount(), sprites);
        QVERIFY(!scene->posesHeld());
        QVERIFY(!scene->refreshedInstancesHeld());

        // The canvas and the panels as a pose and a refill by hand leave them.
        QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty() && !KelvaneWindow::kelx->pictureLoader()->busy(), 60000);
        QVERIFY(showsColour(canvasPicture(window), 0xff3080c0));
        const QImage shown = canvasPicture(window);
        const QStringList listed = rowNames(list->model());
        const QStringList tree0 = rowNames(tree->model());
        scene->refreshViewOptions();
        KelvaneWindow::kelx->refreshAllPixmaps();
        window->objsInFrameWidget->refreshToEntityInstance(scene->entityInstance(-1));
        window->boneWidget->refreshToEntityInstance(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(canvasPicture(window), shown, 60000);
        QCOMPARE(rowNames(list->model()), listed);
        QCOMPARE(rowNames(tree->model()), tree0);
    }

    // An open that takes the place of one still showing leaves nothing held.
    void replacedOpenLeavesNothingHeld()
    {
        const LargeProject first(3, 2);
        const LargeProject project(400, 2);
        EditorStart start;
        KelvaneWindow* window = start.window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        KelvaneCanvasScene* scene = window->canvas->scene();
        // Replaced at the first turn of the loop that finds its showing holding the canvas's
        // poses; a showing that fit in one turn is opened again.
        int opens = 0;
        bool replaced = false;
        QTimer turns;
        turns.setInterval(0);
        connect(&turns, &QTimer::timeout, this, [&]() {
            if (replaced)
                return;
            if (window->runningOpen() && scene->posesHeld()) {
                replaced = true;
                window->loadOnOpen(first.path());
            } else if (!window->runningOpen() && opens < 50) {
                ++opens;
                window->loadOnOpen(project.path());
            }
        });
        turns.start();
        QTRY_VERIFY_WITH_TIMEOUT(replaced || (opens == 50 && !window->runningOpen()), 600000);
        turns.stop();
        QVERIFY2(replaced, "no open was caught while its showing held the poses");
        QVERIFY(openEnded(window));
        QVERIFY(!scene->posesHeld());
        QVERIFY(!scene->refreshedInstancesHeld());
        QCOMPARE(window->objsInFrameWidget->ui.listView->model()->rowCount(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(showsColour(canvasPicture(window), 0xff3080c0), 60000);
    }
};

QTEST_MAIN(TestOpenShowing)
#include "tst_openshowing.moc"
