#include <QtTest>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/ui/jobprogresswindow.h"
#include "export/exportjob.h"
#include "export/exportrun.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// The example open in a full editor, with scripted prompts and a folder for the output.
struct BatchExample : ExampleStart
{
    EntityInstance* instance() const { return EditorContext::mainScene->entityInstance(-1); }
    Entity* walker() const { return KelvaneWindow::kelx->entity(0); }
    Animation* walk() const { return walker()->animation(0); }
    QString path(const QString& name) const { return out.filePath(name); }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }
    // An empty stack file (no maps, no palettes): it applies to every entity.
    QString stackFile(const QString& name) const
    {
        QDir().mkpath(QFileInfo(stacks.filePath(name)).path());
        QFile file(stacks.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("{\"kelm\": {\"cm\": [], \"ps\": []}}");
        return file.fileName();
    }

    ScriptedPrompts prompts;
    QTemporaryDir out;
    QTemporaryDir stacks;
};

// Sheets of five columns whose cells are 201 pixels square.
ExportSettings sheetSettings()
{
    ExportSettings settings;
    settings.fileType = ExportSettings::SpriteSheet;
    settings.batchFixed = ExportSettings::FixedColumns;
    settings.columns = 5;
    settings.sourceMode = ExportSettings::CustomRect;
    settings.customRect = QRectF(-100, -100, 201, 201);
    return settings;
}

// Presses Cancel on the measuring progress once it shows. Without a Cancel button it
// shortens the animation so that the measuring ends at once, and tells so.
struct CancelMeasuring
{
    explicit CancelMeasuring(Animation* measured) : animation(measured)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { poll(); });
        timer.start();
    }
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<JobProgressWindow*>(widget);
            QLabel* label = progress ? progress->findChild<QLabel*>() : nullptr;
            if (!label || !label->text().startsWith(QStringLiteral("Updating Box To Animation")))
                continue;
            progress->showNow();
            QPushButton* cancel = progress->findChild<QPushButton*>();
            if (cancel && cancel->isVisible()) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                pressed = true;
            } else {
                noButton = true;
                animation->setLength(0);
            }
            timer.stop();
        }
    }
    Animation* animation;
    QTimer timer;
    bool pressed = false;
    bool noButton = false;
};

}

// Batch runs: every output kept under its own name, and a cancelled measuring ends the run.
class TestExportBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Names that are equal once cleaned are numbered, all outputs are written, and the
    // status message says which got a number.
    void collidingNamesAreNumbered_data()
    {
        QTest::addColumn<QStringList>("animationNames");
        QTest::addColumn<QStringList>("stackNames");
        QTest::addColumn<QStringList>("written");
        // Sheet rows of each file in that order: ten frames of the first animation make
        // two, four of the second one.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("notice");
        QTest::newRow("animations") << QStringList{"x/y", "x_y"} << QStringList{}
                                    << QStringList{"b_walker_x_y.png", "b_walker_x_y_2.png"} << QList<int>{2, 1}
                                    << "walker/x_y was written as b_walker_x_y_2 instead of b_walker_x_y";
        QTest::newRow("stack files with points")
            << QStringList{"walk", "idle"} << QStringList{"skin.red.kelm", "skin.blue.kelm"}
            << QStringList{"b_walker_idle_skin.blue.png", "b_walker_idle_skin.red.png", "b_walker_walk_skin.blue.png",
                           "b_walker_walk_skin.red.png"}
            << QList<int>{1, 1, 2, 2} << "";
        QTest::newRow("same stack name in two folders")
            << QStringList{"walk", "idle"} << QStringList{"a/red.kelm", "b/red.kelm"}
            << QStringList{"b_walker_idle_red.png", "b_walker_idle_red_2.png", "b_walker_walk_red.png",
                           "b_walker_walk_red_2.png"}
            << QList<int>{1, 1, 2, 2} << "walker/walk was written as b_walker_walk_red_2 instead of b_walker_walk_red";
    }
    void collidingNamesAreNumbered()
    {
        QFETCH(QStringList, animationNames);
        QFETCH(QStringList, stackNames);
        QFETCH(QString, notice);
        BatchExample example;
        Animation* first = example.walker()->animation(0);
        Animation* second = example.walker()->animation(1);
        first->setName(animationNames.at(0));
        second->setName(animationNames.at(1));
        QStringList stacks;
        for (const QString& name : stackNames)
            stacks << example.stackFile(name);
        ExportRun run(sheetSettings(), first, example.window);
        QVERIFY(run.run(example.path(QStringLiteral("b")),
                        {ExportRun::Job{first, 10, 100}, ExportRun::Job{second, 4, 500}}, true, stacks));
        QTEST(example.files(), "written");
        QList<int> rows;
        for (const QString& name : example.files())
            rows << QImage(example.path(name)).height() / 201;
        QTEST(rows, "rows");
        const QString status = EditorFeedback::current().currentStatusMessage();
        if (notice.isEmpty())
            QVERIFY2(!status.contains(QStringLiteral("same name")), qPrintable(status));
        else
            QVERIFY2(status.contains(notice), qPrintable(status));
        QVERIFY(example.prompts.warnings.isEmpty());
    }

    // The batch entry point of the batch dialog keeps both animations too.
    void startBatchKeepsBothOutputs()
    {
        BatchExample example;
        Animation* first = example.walker()->animation(0);
        Animation* second = example.walker()->animation(1);
        first->setName(QStringLiteral("x/y"));
        second->setName(QStringLiteral("x_y"));
        example.prompts.saveFileNames << example.path(QStringLiteral("b.png"));
        QVERIFY(ExportRun::startBatch(example.window, sheetSettings(), {first, second}, {10, 4}, {100, 500}));
        // The job runs from the window's loop; its files come together at its end.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        QCOMPARE(example.files(), (QStringList{"b_walker_x_y.png", "b_walker_x_y_2.png"}));
        QCOMPARE(QImage(example.path(QStringLiteral("b_walker_x_y.png"))).height(), 2 * 201);
    }

    // Cancel on the measuring progress stops the measuring and the export: the job ends
    // cancelled, writes nothing, and puts the canvas back.
    void cancelledMeasuringAbortsTheExport_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("mode");
        QTest::newRow("one animation") << false << int(ExportSettings::TrimToAnimation);
        QTest::newRow("preset missing") << false << int(ExportSettings::AnimationPreset);
        QTest::newRow("batch, all entities") << true << int(ExportSettings::TrimToAllEntities);
        QTest::newRow("batch, entity") << true << int(ExportSettings::TrimToEntity);
    }
    void cancelledMeasuringAbortsTheExport()
    {
        QFETCH(bool, batch);
        QFETCH(int, mode);
        BatchExample example;
        Animation* walk = example.walk();
        // Long enough that the measuring shows its progress well before it ends.
        walk->setLength(200000);
        walk->setExportBox(QRect());
        example.instance()->setCurrentTime(250);
        ExportSettings settings = sheetSettings();
        settings.sourceMode = ExportSettings::SourceMode(mode);
        CancelMeasuring canceller(walk);
        LongJob::Outcome outcome = LongJob::Running;
        ExportJob::launch(example.window, settings, walk, example.path(QStringLiteral("m")),
                          {ExportRun::Job{walk, 10, 1}}, batch, {},
                          [&outcome](LongJob::Outcome ended) { outcome = ended; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome != LongJob::Running, 60000);
        QVERIFY(!canceller.noButton);
        QVERIFY(canceller.pressed);
        QCOMPARE(outcome, LongJob::Cancelled);
        QVERIFY(example.files().isEmpty());
        QVERIFY(example.prompts.warnings.isEmpty());
        QCOMPARE(example.instance()->currentTime(false), 250);
        QCOMPARE(example.instance()->animation(), walk);
    }
};

QTEST_MAIN(TestExportBatch)
#include "tst_exportbatch.moc"
