#include <QtTest>
#include <QDir>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "export/exportrun.h"
#include "document/longjob.h"
#include "export/exporttopngdialog.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "panels/objectformwidget.h"
#include "panels/paneldrop.h"
#include "support/animationdockeditor.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

const QRgb LanternColour = qRgb(0, 160, 0);
const QRgb FlameColours[] = {qRgb(255, 128, 0), qRgb(255, 200, 0)};
const QRgb BodyColour = qRgb(150, 100, 50);
const QRgb PoleColour = qRgb(200, 0, 0);
// The lantern's pixels that its flame leaves showing.
const int WholeLantern = 40 * 60 - 16 * 16;

// Whether a pixel shows the colour, give or take what a GIF's palette changes.
bool near(QRgb pixel, QRgb colour)
{
    return qAbs(qRed(pixel) - qRed(colour)) + qAbs(qGreen(pixel) - qGreen(colour))
        + qAbs(qBlue(pixel) - qBlue(colour)) < 30;
}

// tests/fixtures/export/lantern copied with its images drawn: a "lantern" entity whose "glow"
// shows a green lantern with an orange flame that turns yellow half-way, and a "stage" entity
// whose "night" plays it through a sub-entity at the origin. In fox.kelx a "fox" walks with a
// brown body at the origin, a bone above it, and an "arm" sub-entity beside the body whose red
// pole holds the lantern further out, a sub-entity of the sub-entity. In barefox.kelx the fox
// walks with its body alone, which drops at its second key (400 ms); no lantern is played yet.
struct LanternFolder
{
    explicit LanternFolder(const QString& project)
    {
        QFile::copy(QStringLiteral(KELVANE_FIXTURES_DIR "/export/lantern/") + project, dir.filePath("stage.kelx"));
        QDir(dir.path()).mkpath(QStringLiteral("lamp"));
        solid(40, 60, LanternColour).save(dir.filePath("lamp/lantern.png"));
        solid(16, 16, FlameColours[0]).save(dir.filePath("lamp/flame_1.png"));
        solid(16, 16, FlameColours[1]).save(dir.filePath("lamp/flame_2.png"));
        solid(40, 40, BodyColour).save(dir.filePath("lamp/body.png"));
        solid(60, 8, PoleColour).save(dir.filePath("lamp/pole.png"));
    }
    static QImage solid(int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
    QTemporaryDir dir;
};

// A saved project open in the editor's window, shown.
struct LanternEditor : AnimationDockEditor
{
    explicit LanternEditor(const QString& path) : AnimationDockEditor({path})
    {
        window->setGeometry(0, 0, 1280, 800);
        window->show();
    }
    // The stage's animation cloned with the dock's Clone button and the clone picked there;
    // null unless the canvas shows the clone.
    Animation* cloneAndShowIt()
    {
        QTest::mouseClick(list()->ui.cloneButton, Qt::LeftButton);
        Animation* clone = stage()->animationCount() == 2 ? stage()->animation(1) : nullptr;
        click(row(0, 1));
        QCoreApplication::processEvents();
        return clone && instance()->animation() == clone ? clone : nullptr;
    }
    EntityInstance* instance() const { return EditorContext::mainScene->entityInstance(-1); }
    Entity* stage() const { return KelvaneWindow::kelx->entity(0); }
    // File > Export Animation To PNG/GIF..., chosen with the mouse; null unless the dialog shows.
    ExportToPngDialog* openExportDialog()
    {
        QMenuBar* bar = window->QMainWindow::menuBar();
        QMenu* file = window->menuFile;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file->menuAction()).center());
        if (!QTest::qWaitFor([file]() { return file->isVisible(); }))
            return nullptr;
        const QPoint entry = file->actionGeometry(window->actionExport_To_PNG).center();
        QTest::mouseMove(file, entry);
        QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, entry);
        ExportToPngDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&]() { return (dialog = window->findChild<ExportToPngDialog*>()) && dialog->isVisible(); });
        return shown ? dialog : nullptr;
    }
    // The dialog's OK with the output name given; true once the dialog has gone.
    bool exportAs(ExportToPngDialog* dialog, const QString& name)
    {
        QPointer<ExportToPngDialog> open(dialog);
        prompts.saveFileNames << out.filePath(name);
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // The export runs from the window's loop; its files come at its end.
        return QTest::qWaitFor([&open]() { return open.isNull(); })
            && QTest::qWaitFor([]() { return LongJob::running().isEmpty(); }, 60000);
    }

    // The stage's first animation picked, and the lantern's "glow" dragged from the Animations
    // dock onto the canvas's origin; true once dropped.
    bool dropGlowOnOrigin()
    {
        click(row(0, 0));
        if (instance()->animation() != stage()->animation(0))
            return false;
        window->canvas->centerOn(0, 0);
        QCoreApplication::processEvents();
        const QModelIndex glow = row(1, 0);
        rows()->scrollTo(glow);
        return dropDuringDrag(rows(), rows()->visualRect(glow).center(), window->canvas->mapFromScene(0, 0),
                              window->canvas->viewport());
    }
    // The File toolbar's Save Project button.
    void save()
    {
        QAction* action = window->findChild<QAction*>(QStringLiteral("actionSave_Project"));
        QToolBar* bar = window->findChild<QToolBar*>(QStringLiteral("fileToolBar"));
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
        // The save runs as a job of the window's loop: the project is written once it has ended.
        QVERIFY(QTest::qWaitFor([this]() { return !window->runningSave(); }));
    }

    ScriptedPrompts prompts;
    QTemporaryDir out;
};

// The fixture's project copied and open in the editor's window.
struct LanternStart : LanternFolder, LanternEditor
{
    explicit LanternStart(const QString& project = QStringLiteral("stage.kelx"))
        : LanternFolder(project), LanternEditor(dir.filePath(QStringLiteral("stage.kelx")))
    {
    }
};

// How many pixels are near the colour, and how many show the editor's pale blue handle.
struct Count
{
    explicit Count(const QImage& picture)
    {
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                if (near(pixel, LanternColour))
                    ++lantern;
                if (near(pixel, PoleColour))
                    ++pole;
                if (near(pixel, BodyColour))
                    ++body;
                // Nothing of the lantern has any blue.
                if (qBlue(pixel) > 100)
                    ++handle;
            }
        }
    }
    int lantern = 0;
    int pole = 0;
    int body = 0;
    int handle = 0;
};

ExportSettings settingsFor(ExportSettings::FileType type)
{
    ExportSettings settings;
    settings.fileType = type;
    settings.sourceMode = ExportSettings::CustomRect;
    settings.customRect = QRectF(-100, -100, 200, 200);
    settings.columns = 4;
    settings.rows = 3;
    return settings;
}

}

// Exports draw what the canvas draws of an animation: the entities its sub-entities play,
// at every depth, and none of the editor's handles.
class TestSubEntityExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The stage's animation, which plays the lantern, cloned with the Animations dock's Clone
    // button and picked there: the clone's frames, sheet and GIF hold the lantern as the canvas
    // shows it, and no frame holds the sub-entity's handle.
    void clonedAnimationExportsItsSubEntity_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("numbered frames") << int(ExportSettings::NumberedPngs);
        QTest::newRow("sprite sheet") << int(ExportSettings::SpriteSheet);
        QTest::newRow("gif") << int(ExportSettings::Gif);
    }
    void clonedAnimationExportsItsSubEntity()
    {
        QFETCH(int, type);
        LanternStart editor;
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        editor.click(editor.row(0, 0));
        QCOMPARE(editor.instance()->animation(), editor.stage()->animation(0));
        KelvaneGraphicsView* canvas = editor.window->canvas;
        canvas->centerOn(0, 0);
        QCOMPARE(editor.stage()->objectCount(), 1);
        QVERIFY(editor.stage()->object(0)->isSubEntity());

        Animation* clone = editor.cloneAndShowIt();
        QVERIFY(clone);
        // The canvas draws the lantern.
        QVERIFY(Count(canvas->viewport()->grab().toImage()).lantern > 0);

        exportHoldsTheLantern(editor, clone, type);
    }

    // The user's way: the lantern's animation dragged from the Animations dock onto the
    // stage's empty canvas, the stage's animation cloned, and the clone exported from
    // File > Export to PNG with the dialog's defaults.
    void droppedSubEntityExportsInTheClone()
    {
        // A drag between widgets runs only on a real window system.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run)");
        LanternStart editor(QStringLiteral("emptystage.kelx"));
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        QVERIFY(editor.dropGlowOnOrigin());
        KelvaneGraphicsView* canvas = editor.window->canvas;
        QCOMPARE(editor.stage()->objectCount(), 1);
        QVERIFY(editor.stage()->object(0)->isSubEntity());
        QCOMPARE(editor.instance()->animation(), editor.stage()->animation(0));

        QVERIFY(editor.cloneAndShowIt());
        QVERIFY(Count(canvas->viewport()->grab().toImage()).lantern > 0);

        // File > Export to PNG, its defaults, OK.
        editor.window->findChild<QAction*>(QStringLiteral("actionExport_To_PNG"))->trigger();
        ExportToPngDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = editor.window->findChild<ExportToPngDialog*>()) && dialog->isVisible());
        QPointer<ExportToPngDialog> open(dialog);
        editor.prompts.saveFileNames << editor.out.filePath(QStringLiteral("clone.png"));
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(open.isNull());
        const QStringList names = QDir(editor.out.path()).entryList({QStringLiteral("clone_*.png")});
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            const Count count(QImage(editor.out.filePath(name)));
            QVERIFY2(count.lantern > 0, qPrintable(name));
            QCOMPARE(count.handle, 0);
        }
    }

    // The fox holds its lantern beside its body, the lantern played by the arm it holds.
    // Exported from File > Export Animation To PNG/GIF... with the default trim to the animation, every frame,
    // sheet cell and GIF frame holds the arm's pole and the lantern, as the canvas shows them.
    void trimmedExportTakesInSubEntities_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::newRow("numbered frames") << "separateImagesRadio";
        QTest::newRow("sprite sheet") << "spriteStringSheetRadio";
        QTest::newRow("gif") << "gifRadio";
    }
    void trimmedExportTakesInSubEntities()
    {
        QFETCH(QString, radio);
        LanternStart editor(QStringLiteral("fox.kelx"));
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        editor.click(editor.row(0, 0));
        KelvaneGraphicsView* canvas = editor.window->canvas;
        canvas->centerOn(60, 0);
        QCoreApplication::processEvents();
        const Count shown(canvas->viewport()->grab().toImage());
        QVERIFY(shown.pole > 0 && shown.lantern > 0);

        QList<QImage> frames;
        exportEightFrames(editor, radio, &frames);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(frames.size(), 8);
        for (int i = 0; i < frames.size(); ++i) {
            const Count count(frames.at(i));
            QVERIFY2(count.pole > 0 && count.lantern > 0, qPrintable(QStringLiteral("frame %1").arg(i)));
        }
    }

    // The user's way: the lantern's animation dragged from the Animations dock onto the fox's
    // body at its first key and moved beside it in Object Properties, the project saved and
    // opened again, and exported with the dialog's default trim to the animation. The lantern
    // plays in the first key only: the frames, sheet cells or GIF frames up to the second key
    // hold the whole lantern, though the trim walked past it first; all hold the body.
    void droppedSubEntityIsTrimmedInAfterReopening_data() { trimmedExportTakesInSubEntities_data(); }
    void droppedSubEntityIsTrimmedInAfterReopening()
    {
        QFETCH(QString, radio);
        // A drag between widgets runs only on a real window system.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run)");
        LanternFolder project(QStringLiteral("barefox.kelx"));
        const QString path = project.dir.filePath(QStringLiteral("stage.kelx"));
        {
            LanternEditor editor(path);
            QVERIFY(QTest::qWaitForWindowExposed(editor.window));
            QVERIFY(editor.dropGlowOnOrigin());
            QDoubleSpinBox* x = editor.window->objectForm->ui.xSpinBox;
            x->setFocus();
            QTest::keyClick(x, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(x, QStringLiteral("300"));
            QTest::keyClick(x, Qt::Key_Return);
            editor.save();
        }

        LanternEditor editor(path);
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        Object* dropped = editor.stage()->objectFromName(QStringLiteral("lantern"));
        QVERIFY(dropped && dropped->isSubEntity());
        editor.click(editor.row(0, 0));
        KelvaneGraphicsView* canvas = editor.window->canvas;
        canvas->centerOn(150, 0);
        QCoreApplication::processEvents();
        QVERIFY(Count(canvas->viewport()->grab().toImage()).lantern > 0);

        QList<QImage> frames;
        exportEightFrames(editor, radio, &frames);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(frames.size(), 8);
        for (int i = 0; i < frames.size(); ++i) {
            const Count count(frames.at(i));
            QVERIFY2(count.lantern == (i < 4 ? WholeLantern : 0) && count.body > 0,
                     qPrintable(QStringLiteral("frame %1: %2 lantern pixels, %3 body pixels")
                                    .arg(i).arg(count.lantern).arg(count.body)));
        }
        // The canvas, back at the first key, draws the lantern again.
        QCoreApplication::processEvents();
        QVERIFY(Count(canvas->viewport()->grab().toImage()).lantern > 0);
    }

    // After an export from File > Export Animation To PNG/GIF..., the canvas draws the fox as
    // it did before: its bone and the handle of the sub-entity it holds are back.
    void canvasDrawsBonesAndSubEntitiesAfterExport()
    {
        LanternStart editor(QStringLiteral("fox.kelx"));
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        editor.click(editor.row(0, 0));
        KelvaneGraphicsView* canvas = editor.window->canvas;
        canvas->centerOn(60, 0);
        QCoreApplication::processEvents();
        const QImage before = canvas->viewport()->grab().toImage();

        ExportToPngDialog* dialog = editor.openExportDialog();
        QVERIFY(dialog);
        QVERIFY(editor.exportAs(dialog, QStringLiteral("fox.png")));
        QVERIFY(!QDir(editor.out.path()).entryList({QStringLiteral("fox_*.png")}).isEmpty());

        QCoreApplication::processEvents();
        const QImage after = canvas->viewport()->grab().toImage();
        QVERIFY2(after == before, "the canvas draws the fox otherwise than before the export");
    }

private:
    // File > Export Animation To PNG/GIF... with the dialog's defaults but the file type picked
    // by its radio button and an image every 100 ms, written as fox.png or fox.gif; the frames,
    // sheet cells or GIF frames read back.
    static void exportEightFrames(LanternEditor& editor, const QString& radio, QList<QImage>* frames)
    {
        ExportToPngDialog* dialog = editor.openExportDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->ui.sourceRectComboBox->currentText(), QStringLiteral("trim rect to animation"));
        auto* type = dialog->findChild<QRadioButton*>(radio);
        QTest::mouseClick(type, Qt::LeftButton, Qt::NoModifier, QPoint(8, type->height() / 2));
        QVERIFY(type->isChecked());
        QSpinBox* interval = dialog->ui.keyframeIntervalSpinBox;
        interval->setFocus();
        QTest::keyClick(interval, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(interval, QStringLiteral("100"));
        QTest::keyClick(interval, Qt::Key_Return);
        QCOMPARE(dialog->ui.keyframeImagesSpinBox->value(), 8);
        QVERIFY(editor.exportAs(dialog, QStringLiteral("fox.png")));

        if (radio == QLatin1String("separateImagesRadio")) {
            for (const QString& name : QDir(editor.out.path()).entryList({QStringLiteral("fox_*.png")}))
                *frames << QImage(editor.out.filePath(name));
        } else if (radio == QLatin1String("spriteStringSheetRadio")) {
            // One column of eight cells.
            const QImage sheet(editor.out.filePath(QStringLiteral("fox.png")));
            for (int cell = 0; cell < 8; ++cell)
                *frames << sheet.copy(0, cell * sheet.height() / 8, sheet.width(), sheet.height() / 8);
        } else {
            QImageReader gif(editor.out.filePath(QStringLiteral("fox.gif")));
            while (gif.canRead())
                *frames << gif.read();
        }
    }

    static void exportHoldsTheLantern(LanternStart& editor, Animation* clone, int type)
    {
        ExportRun run(settingsFor(ExportSettings::FileType(type)), clone, editor.window);
        QVERIFY(run.run(editor.out.filePath(QStringLiteral("clone")), {ExportRun::Job{clone, 10, 100}}, false));
        QList<QImage> frames;
        if (type == ExportSettings::NumberedPngs) {
            for (const QString& name : QDir(editor.out.path()).entryList({QStringLiteral("clone_*.png")}))
                frames << QImage(editor.out.filePath(name));
        } else if (type == ExportSettings::SpriteSheet) {
            frames << QImage(editor.out.filePath(QStringLiteral("clone.png")));
        } else {
            QImageReader gif(editor.out.filePath(QStringLiteral("clone.gif")));
            while (gif.canRead())
                frames << gif.read();
        }
        QCOMPARE(frames.size(), type == ExportSettings::NumberedPngs ? 10 : type == ExportSettings::Gif ? 10 : 1);
        for (const QImage& frame : frames) {
            const Count count(frame);
            QVERIFY(count.lantern > 0);
            QCOMPARE(count.handle, 0);
        }
    }
};

QTEST_MAIN(TestSubEntityExport)
#include "tst_gl_subentityexport.moc"
