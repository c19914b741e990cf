/*
 * Exercises the dialog that spreads a list of pictures over a time span and hands them to the
 * canvas as a drag. Import builds the document and the picture names; open() makes the dialog on
 * them and drop() replays on the scene the bytes that the drag carried. The result is then read
 * back as key times and undo texts. The dialog also works through the shared KelvaneSettings,
 * where it marks its span. It deletes itself once closed, so the tests hold it in a QPointer and
 * wait for that to become null.
 */
#include <QtTest>
#include <QGraphicsSceneDragDropEvent>
#include <QLabel>
#include <QSpinBox>

#include "canvas/entityinstance.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/clickablelabel.h"
#include "panels/importframesdialog.h"
#include "panelfixture.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "support/gateddecodes.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Frames f0.png .. f9.png in the main document, the canvas at a time of the animation.
struct Import
{
    explicit Import(int length = 1000, int time = 0, int count = 10) : document(QString(), length)
    {
        document.scene.setSceneRect(-500, -500, 1000, 1000);
        Folder* folder = new Folder(QStringLiteral("frames"));
        document.fixture.document.appendFolder(folder);
        for (int i = 0; i < count; ++i) {
            File* file = new File(QStringLiteral("frames/f%1.png").arg(i));
            file->setId(i);
            // The picture is made in memory and set directly, so no image file has to be written.
            QImage picture(12, 8, QImage::Format_ARGB32);
            picture.fill(Qt::yellow);
            file->setPixmap(QPixmap::fromImage(picture));
            folder->appendFile(file);
            // The names come from the files themselves, in frame order, and are what open() passes
            // to the dialog.
            names << file->fileName(false);
        }
        document.fixture.addMainlineKey(0);
        document.show(time);
    }
    ImportFramesDialog* open()
    {
        auto* dialog = new ImportFramesDialog(nullptr, names);
        // switchingAnimationCloses() depends on this connection: emitRefreshAll() reaches the
        // dialog through it.
        QObject::connect(&document.scene, &KelvaneCanvasScene::refreshAll, dialog,
                         &ImportFramesDialog::setSpinBoxMinMaxes);
        dialog->show();
        return dialog;
    }
    // Drops the data on the canvas as a drag would.
    void drop(const QByteArray& bytes, QPointF at, QWidget* source)
    {
        // One data object serves all three events and must outlive them. sendEvent() delivers at
        // once, so the drop has been handled when this method returns.
        QMimeData data;
        data.setData(QStringLiteral("imageFileNameList"), bytes);
        for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop}) {
            QGraphicsSceneDragDropEvent event(type);
            event.setScenePos(at);
            event.setMimeData(&data);
            event.setSource(source);
            event.setPossibleActions(Qt::MoveAction);
            event.setProposedAction(Qt::MoveAction);
            QCoreApplication::sendEvent(&document.scene, &event);
        }
    }
    QList<int> keyTimes(const QString& objectName) const
    {
        // An unknown object or one without a timeline gives an empty list, so a comparison fails
        // instead of following a null pointer.
        QList<int> times;
        Object* object = document.fixture.entity->objectFromName(objectName);
        Timeline* timeline = object ? document.fixture.animation->timelineFromObjectId(object->id()) : nullptr;
        for (int k = 0; timeline && k < timeline->keyCount(); ++k)
            times << timeline->key(k)->time(true);
        return times;
    }

    MainDocument document;
    QStringList names;
};

}

class TestImportFramesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void spanFollowsTheAnimationAndTheFrames()
    {
        Import import(1000, 300);
        QPointer<ImportFramesDialog> dialog = import.open();
        // Ten frames have nine gaps of at least 1 ms, so the end cannot go below 9.
        QCOMPARE(dialog->ui.startTimeSpinBox->minimum(), 0);
        QCOMPARE(dialog->ui.startTimeSpinBox->maximum(), 989);
        QCOMPARE(dialog->ui.endTimeSpinBox->minimum(), 9);
        QCOMPARE(dialog->ui.endTimeSpinBox->maximum(), 1000);
        // The start begins at the canvas time and the end at the animation's length: 1000 - 300 =
        // 700.
        QCOMPARE(dialog->ui.startTimeSpinBox->value(), 300);
        QCOMPARE(dialog->ui.endTimeSpinBox->value(), 1000);
        QCOMPARE(dialog->ui.durationLabel->text(), QStringLiteral("700"));
        QVERIFY(KelvaneSettings::showTimelineRange);
        QCOMPARE(KelvaneSettings::timelineRangeStart, 300);
        // Pulling the end below start + 9 pulls the start along.
        dialog->ui.endTimeSpinBox->setFocus();
        // Selecting all first makes the typed digits replace the old value, and Return commits
        // them as a user would.
        QTest::keyClick(dialog->ui.endTimeSpinBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->ui.endTimeSpinBox, QStringLiteral("305"));
        QTest::keyClick(dialog->ui.endTimeSpinBox, Qt::Key_Return);
        QCOMPARE(dialog->ui.endTimeSpinBox->value(), 305);
        // 305 - 9 = 296, the latest start that still leaves each frame its own millisecond. The
        // current time moves with it.
        QCOMPARE(dialog->ui.startTimeSpinBox->value(), 296);
        QCOMPARE(KelvaneSettings::mainCurrentTime(), 296);
        dialog->close();
        QTRY_VERIFY(!dialog);
        QVERIFY(!KelvaneSettings::showTimelineRange);
    }

    void tooShortAnimationWarnsAndCloses()
    {
        // The prompts are scripted before the dialog opens, because the warning comes up while it
        // opens.
        ScriptedPrompts prompts;
        // Ten frames need at least 9 ms; 5 cannot hold them.
        Import import(5);
        QPointer<ImportFramesDialog> dialog = import.open();
        QCOMPARE(prompts.warnings, QStringList({"|Animation too short to import all frames."}));
        QTRY_VERIFY(!dialog);
    }

    void dropSpreadsTheFrames_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("times");
        // The step is the span divided by the number of frames, not of gaps: 1000 / 10 = 100, so
        // the last frame starts at 900 and not at the end. Fractions are dropped, so 3 frames over
        // 100 start at 0, 33 and 66.
        QTest::newRow("10 over 1000") << 10 << 1000 << QList<int>({0, 100, 200, 300, 400, 500, 600, 700, 800, 900});
        QTest::newRow("3 over 100") << 3 << 100 << QList<int>({0, 33, 66});
        // Spread over 9 ms the times would repeat; each frame keeps its own millisecond.
        QTest::newRow("10 over 9") << 10 << 9 << QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    void dropSpreadsTheFrames()
    {
        QFETCH(int, count);
        QFETCH(int, end);
        QFETCH(QList<int>, times);
        Import import(1000, 0, count);
        QPointer<ImportFramesDialog> dialog = import.open();
        // With ten frames, 9 is exactly the minimum of the end box, so the shortest case is taken
        // without being clamped.
        dialog->ui.endTimeSpinBox->setValue(end);
        dialog->ui.startTimeSpinBox->setValue(0);
        // The press on the preview starts the drag. Its data is captured here and dropped
        // separately below, under the same format name that drop() uses.
        const CapturedDrag drag = captureDrag(dialog->ui.initialImageLabel, [&]() {
            QTest::mousePress(dialog->ui.initialImageLabel, Qt::RightButton);
        });
        QVERIFY(drag.started);
        QCOMPARE(drag.formats, QStringList({"imageFileNameList"}));
        import.drop(drag.bytes, QPointF(10, 10), dialog->ui.initialImageLabel);
        QCOMPARE(import.document.undoTexts(), QStringList({"new sprite created"}));
        // All frames become keys on one timeline, that of a single sprite named after the first
        // frame.
        QCOMPARE(import.keyTimes(QStringLiteral("f0")), times);
        QTRY_VERIFY(!dialog);
    }

    // The span belongs to the animation it was opened on: another one on the canvas, or that
    // one gone, ends the dialog.
    void switchingAnimationCloses()
    {
        Import import;
        // The second animation is added before the dialog opens, so only the switch to it can be
        // what ends the dialog.
        Animation* other = new Animation(QStringLiteral("other"), true);
        import.document.fixture.entity->appendAnimation(other);
        QPointer<ImportFramesDialog> dialog = import.open();
        import.document.instance->setCurrentAnimation(other, QTime::currentTime());
        import.document.instance->setCurrentTime(0);
        import.document.scene.emitRefreshAll();
        QTRY_VERIFY(!dialog);
        QVERIFY(!KelvaneSettings::showTimelineRange);
    }

    // The first frame's picture still on its way (held on its worker): the dialog opens at
    // once, its preview in the frame's judged shape, and shows the picture once it arrives.
    void firstFrameArrivesLater()
    {
        ProjectFolder folder;
        QStringList names;
        for (int i = 0; i < 2; ++i)
            folder.image(QStringLiteral("frames/f%1.png").arg(i), 12, 8, Qt::yellow);
        MainDocument document(folder.path);
        KelxData& project = document.fixture.document;
        for (int i = 0; i < 2; ++i) {
            File* file = project.file(QStringLiteral("frames/f%1.png").arg(i), true);
            QVERIFY(file);
            // The first pictures must have arrived before the decodes are held, so that the later
            // request for f0 is the only one pending.
            QTRY_VERIFY(!file->picturePending());
            names << file->fileName(false);
        }
        document.fixture.addMainlineKey(0);
        document.show(0);
        // The new picture differs in both size and colour, so the preview's shape and its content
        // can be told apart.
        folder.image(QStringLiteral("frames/f0.png"), 24, 16, Qt::blue);
        SettledDecodes decodes(project.pictureLoader());
        File* first = project.file(names.first(), false);
        project.pictureLoader()->request(first);
        QVERIFY(first->picturePending());

        QPointer<ImportFramesDialog> dialog = new ImportFramesDialog(nullptr, names);
        dialog->show();
        QVERIFY2(first->picturePending(), "the dialog waited for the picture");
        const auto preview = [&]() { return dialog->ui.initialImageLabel->pixmap(Qt::ReturnByValue).toImage(); };
        // The size is already that of the new file while the centre pixel, (12, 8) of 24 x 16, is
        // not yet blue.
        QCOMPARE(preview().size(), QSize(24, 16));
        QVERIFY(QColor(preview().pixel(12, 8)) != QColor(Qt::blue));
        decodes.open();
        QTRY_VERIFY(!first->picturePending());
        // The preview is waited for separately, as it may follow the end of the pending state.
        QTRY_COMPARE(QColor(preview().pixel(12, 8)), QColor(Qt::blue));
        QCOMPARE(decodes.onWindowThread.load(), 0);
        // Nothing in this test closes the dialog, so it is deleted here.
        delete dialog.data();
    }

    // A right-button press is a click too.
    void clickableLabelReportsEveryButton()
    {
        ClickableLabel label;
        QSignalSpy clicked(&label, &ClickableLabel::clicked);
        // Only presses are sent, no releases: the signal comes with the press.
        QTest::mousePress(&label, Qt::RightButton);
        QTest::mousePress(&label, Qt::LeftButton);
        QTest::mousePress(&label, Qt::MiddleButton);
        QCOMPARE(clicked.count(), 3);
    }
};

QTEST_MAIN(TestImportFramesDialog)
#include "tst_importframesdialog.moc"
