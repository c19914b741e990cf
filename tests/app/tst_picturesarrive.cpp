#include <QtTest>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <memory>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/ui/jobprogresswindow.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureloader.h"
#include "export/exporttopngdialog.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Acts once on the wait for pictures when its progress shows; records whether it showed
// and what it said.
struct PictureWaitWatch
{
    explicit PictureWaitWatch(const std::function<void(JobProgressWindow*)>& act)
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this, act]() {
            JobProgressWindow* progress = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<JobProgressWindow*>(widget); found && found->isVisible())
                    progress = found;
            if (!progress || !labelOf(progress).startsWith(QStringLiteral("Waiting for pictures")))
                return;
            poll.stop();
            ++shown;
            label = labelOf(progress);
            act(progress);
            acted = true;
        });
        poll.start();
    }
    static QString labelOf(JobProgressWindow* progress) { return progress->findChild<QLabel*>()->text(); }
    static int valueOf(JobProgressWindow* progress) { return progress->findChild<QProgressBar*>()->value(); }
    static void cancel(JobProgressWindow* progress)
    {
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    }

    QTimer poll;
    int shown = 0;
    bool acted = false;
    QString label;
};

QList<ExportToPngDialog*> exportDialogs()
{
    QList<ExportToPngDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ExportToPngDialog*>(widget); dialog && dialog->isVisible())
            found << dialog;
    }
    return found;
}

// The frames written in a folder, by name.
QMap<QString, QImage> framesIn(const QString& folder)
{
    QMap<QString, QImage> frames;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        frames.insert(name, QImage(QDir(folder).filePath(name)));
    return frames;
}

QStringList imagePaths(KelxData* document)
{
    QStringList paths;
    for (int f = 0; f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            if (File* file = folder->file(i); file && file->isImage())
                paths << file->fullPath();
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int colourCount(const QImage& shot)
{
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    }
    return colours.size();
}

QImage canvasShot(KelvaneWindow* window)
{
    return window->canvas->viewport()->grab().toImage();
}

// Opens the export from its menu entry and, when its dialog shows, exports the frames into
// folder; returns once the export has ended, or once the wait before it has ended without
// the dialog.
void exportThroughDialog(KelvaneWindow* window, ScriptedPrompts* prompts, const QString& folder)
{
    window->actionExport_To_PNG->trigger();
    if (!QTest::qWaitFor([&]() { return exportDialogs().size() == 1 || LongJob::running().isEmpty(); }, 60000))
        return;
    // A wait that ended lets its dialog open from the next turn of the loop.
    QTest::qWait(0);
    const QList<ExportToPngDialog*> shown = exportDialogs();
    if (shown.size() != 1)
        return;
    prompts->saveFileNames << QDir(folder).filePath(QStringLiteral("walk.png"));
    QTest::mouseClick(shown.first()->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    (void)QTest::qWaitFor([&]() { return window->findChildren<ExportToPngDialog*>().isEmpty(); }, 120000);
}

const QString EXAMPLE = QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example");

using Edit = QPair<QRegularExpression, QString>;

// The project's text written again with each edit made in turn.
bool rewriteProject(const QString& path, const QVector<Edit>& edits)
{
    QFile read(path);
    if (!read.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(read.readAll());
    read.close();
    for (const Edit& edit : edits)
        text.replace(edit.first, edit.second);
    QFile write(path);
    return write.open(QIODevice::WriteOnly | QIODevice::Truncate) && write.write(text.toUtf8()) == text.toUtf8().size();
}

}

// The window opens a project without waiting for its pictures: they are decoded
// on workers, each once, and the canvas draws them as they arrive.
class TestPicturesArrive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void drawnAsTheyArrive()
    {
        const FolderCopy files(EXAMPLE);
        const QString project = files.dir.filePath(QStringLiteral("walker.kelx"));
        QImage atRest;
        {
            EditorStart plain({project});
            plain.window->resize(1000, 800);
            QVERIFY(QTest::qWaitForWindowExposed(plain.window));
            QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
            QTRY_VERIFY(colourCount(atRest = canvasShot(plain.window)) > 20);
        }

        GatedDecodes decodes;
        EditorStart start({project});
        KelvaneWindow* window = start.window;
        window->resize(1000, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The window is up while every picture is still on its way.
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());
        // The character's bones and boxes are there, its pictures not yet.
        QVERIFY(canvasShot(window) != atRest);

        decodes.open();
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_COMPARE(canvasShot(window), atRest);
        const QStringList paths = imagePaths(KelvaneWindow::kelx);
        QVERIFY(paths.size() >= 5);
        QCOMPARE(decodes.counts().keys(), paths);
        for (const QString& path : paths)
            QCOMPARE(decodes.counts().value(path), 1);
    }

    // A save while the pictures are still on their way (File, Save As) writes what a save
    // after they arrived writes, byte for byte: each file at its real size, even where the
    // project recorded none.
    void saveWhilePicturesArrive()
    {
        const FolderCopy files(EXAMPLE);
        const QString project = files.dir.filePath(QStringLiteral("walker.kelx"));
        QVERIFY(rewriteProject(project, {{QRegularExpression(QStringLiteral("(<file [^>]*) width=\"\\d+\" height=\"\\d+\"")),
                                          QStringLiteral("\\1")}}));
        const auto saved = [](const QString& path) {
            QFile read(path);
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        };
        const QString early = files.dir.filePath(QStringLiteral("early.kelx"));
        const QString late = files.dir.filePath(QStringLiteral("late.kelx"));

        ScriptedPrompts prompts;
        prompts.saveFileNames << early << late;
        GatedDecodes decodes;
        EditorStart start({project});
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());
        window->actionSave_Project_As->trigger();
        QTRY_VERIFY(!window->runningSave());
        QVERIFY(QFile::exists(early));
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());

        decodes.open();
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        window->actionSave_Project_As->trigger();
        QTRY_VERIFY(!window->runningSave());
        const QByteArray afterwards = saved(late);
        QVERIFY2(afterwards.contains("name=\"images/torso.png\" width=\"44\" height=\"76\""),
                 afterwards.left(600).constData());
        QCOMPARE(saved(early), afterwards);
        QCOMPARE(decodes.onWindowThread.load(), 0);
    }

    // While the pictures are on their way each file stands at the size its header gives,
    // except on a side the project records, and is known to be readable; once a picture
    // arrives its own size holds.
    void recordedSidesStandWhilePicturesArrive()
    {
        const FolderCopy files(EXAMPLE);
        const QString project = files.dir.filePath(QStringLiteral("walker.kelx"));
        const auto recordAs = [](const char* name, const char* sides) {
            return Edit{QRegularExpression(QStringLiteral("name=\"images/%1.png\" width=\"\\d+\" height=\"\\d+\"")
                                               .arg(QLatin1String(name))),
                        QStringLiteral("name=\"images/%1.png\"%2").arg(QLatin1String(name), QLatin1String(sides))};
        };
        QVERIFY(rewriteProject(project, {recordAs("torso", ""), recordAs("head", " width=\"7\" height=\"9\""),
                                         recordAs("arm", " width=\"30\""), recordAs("leg", " height=\"31\"")}));
        const QMap<QString, QSize> whileOnTheirWay{{QStringLiteral("torso"), QSize(44, 76)},
                                                   {QStringLiteral("head"), QSize(7, 9)},
                                                   {QStringLiteral("arm"), QSize(30, 56)},
                                                   {QStringLiteral("leg"), QSize(20, 31)}};
        const QMap<QString, QSize> arrived{{QStringLiteral("torso"), QSize(44, 76)},
                                           {QStringLiteral("head"), QSize(48, 50)},
                                           {QStringLiteral("arm"), QSize(16, 56)},
                                           {QStringLiteral("leg"), QSize(20, 66)}};
        const auto sizes = [](KelxData* document) {
            QMap<QString, QSize> found;
            for (int f = 0; f < document->folderCount(); ++f) {
                Folder* folder = document->folder(f);
                for (int i = 0; folder && i < folder->fileCount(); ++i) {
                    File* file = folder->file(i);
                    const QString name = QFileInfo(file->fullPath()).completeBaseName();
                    if (file->isImage() && name != QLatin1String("tail") && file->fileStillValid())
                        found.insert(name, file->size());
                }
            }
            return found;
        };

        GatedDecodes decodes;
        EditorStart start({project});
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(!window->runningOpen());
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());
        QCOMPARE(sizes(KelvaneWindow::kelx), whileOnTheirWay);

        decodes.open();
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QCOMPARE(sizes(KelvaneWindow::kelx), arrived);
    }

    // Closing while pictures are decoded cancels them: the window goes without
    // waiting for the decodes to end.
    void closingCancelsDecodes()
    {
        const FolderCopy files(EXAMPLE);
        GatedDecodes decodes;
        auto start = std::make_unique<EditorStart>(QStringList{files.dir.filePath(QStringLiteral("walker.kelx"))});
        QVERIFY(QTest::qWaitForWindowExposed(start->window));
        QTRY_VERIFY(decodes.entered.load() > 0);
        start->window->close();
        start.reset();
        QCOMPARE(decodes.cancelSeen.load(), decodes.entered.load());
    }

    // A picture its header reader refuses is named with why in one message once
    // the pictures are in; a picture that is gone is told among the missing ones.
    void refusedNamedApartFromMissing()
    {
        const FolderCopy files(EXAMPLE);
        const QString big = files.dir.filePath(QStringLiteral("images/big.png"));
        QImage(16385, 1, QImage::Format_ARGB32).save(big);
        const QString torso = files.dir.filePath(QStringLiteral("images/torso.png"));
        QVERIFY(QFile::rename(torso, big.left(big.size() - 7) + QStringLiteral("torso-gone.png")));
        const QString head = files.dir.filePath(QStringLiteral("images/head.png"));
        QFile kelx(files.dir.filePath(QStringLiteral("walker.kelx")));
        QVERIFY(kelx.open(QIODevice::ReadOnly));
        QByteArray text = kelx.readAll();
        kelx.close();
        QVERIFY(text.contains("name=\"images/head.png\""));
        text.replace("name=\"images/head.png\"", "name=\"images/big.png\"");
        QVERIFY(kelx.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kelx.write(text);
        kelx.close();
        QString reason;
        QVERIFY(ImageLimits::readImage(big, false, &reason).isNull());

        // The pictures are held until the window is up, so they always arrive after the open.
        ScriptedPrompts prompts;
        GatedDecodes decodes;
        EditorStart start({kelx.fileName()}, {{QStringLiteral("showMessageAboutMissingImages"), true}});
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        PictureLoader* loader = KelvaneWindow::kelx->pictureLoader();
        QVERIFY(loader->busy());
        // Nothing is told while pictures are still on their way.
        QCOMPARE(prompts.warnings, QStringList());
        QCOMPARE(prompts.missingImageReports, QStringList());

        QSignalSpy last(loader, &PictureLoader::allArrived);
        decodes.open();
        QVERIFY(last.wait(60000));
        // Arrivals are told at most every ArrivalIntervalMs: whatever a late one would tell has come by then.
        QTest::qWait(2 * PictureLoader::ArrivalIntervalMs);
        QCOMPARE(last.count(), 1);
        QCOMPARE(prompts.warnings.size(), 1);
        const QString told = prompts.warnings.first();
        QVERIFY2(told.contains(big + ": " + reason), qPrintable(told));
        QVERIFY(!told.contains(torso));
        QVERIFY(!told.contains(head));
        // Named once, in the text and in the details.
        QCOMPARE(told.count(big), 1);
        QCOMPARE(prompts.warningDetails.size(), 1);
        QCOMPARE(prompts.warningDetails.first().count(big), 1);
        QCOMPARE(prompts.missingImageReports, QStringList{torso});
    }

    // The wait for pictures counts those to come down as they arrive, one by one, to none.
    void waitCountsDownAsPicturesArrive()
    {
        const FolderCopy files(EXAMPLE);
        ScriptedPrompts prompts;
        GatedDecodes decodes;
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))});
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());
        const int images = imagePaths(KelvaneWindow::kelx).size();
        const QRegularExpression toCome(QStringLiteral("(\\d+) to come"));
        const auto shown = [&toCome](JobProgressWindow* progress) {
            const QRegularExpressionMatch found = toCome.match(PictureWaitWatch::labelOf(progress));
            return found.hasMatch() ? found.captured(1).toInt() : -1;
        };
        QList<int> counts;
        QList<int> values;
        PictureWaitWatch watch([&](JobProgressWindow* progress) {
            const QPointer<JobProgressWindow> held(progress);
            counts << shown(progress);
            values << PictureWaitWatch::valueOf(progress);
            for (int left = images; left > 0; --left) {
                decodes.letOneThrough();
                // An ended progress stays a moment, hidden, for a close given as it ended.
                const auto ended = [&held]() { return !held || held->hasEnded(); };
                if (!QTest::qWaitFor([&]() { return ended() || shown(held) < counts.last(); }, 20000)) {
                    decodes.open();
                    return;
                }
                // The last arrival ends the wait, and its progress goes.
                if (ended())
                    return;
                counts << shown(progress);
                values << PictureWaitWatch::valueOf(progress);
            }
        });
        start.window->actionExport_To_PNG->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(watch.acted, 60000);
        QCOMPARE(watch.shown, 1);
        QList<int> down;
        QList<int> up;
        for (int left = images; left > 0; --left) {
            down << left;
            up << images - left;
        }
        QCOMPARE(counts, down);
        // The bar moves with each arrival.
        QCOMPARE(values, up);
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_COMPARE(exportDialogs().size(), 1);
    }

    // An export started while pictures are on their way waits for them behind a progress of
    // its own, the window's thread decoding none: Cancel ends it with nothing written; once
    // they came it writes the frames it writes with every picture in.
    void exportWaitsForArrivingPictures_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("pictures arrive") << false;
    }
    void exportWaitsForArrivingPictures()
    {
        QFETCH(bool, cancel);
        const FolderCopy files(EXAMPLE);
        const QString project = files.dir.filePath(QStringLiteral("walker.kelx"));
        QTemporaryDir out;
        const QString plainFolder = out.filePath(QStringLiteral("plain"));
        const QString heldFolder = out.filePath(QStringLiteral("held"));
        QVERIFY(QDir().mkpath(plainFolder) && QDir().mkpath(heldFolder));
        ScriptedPrompts prompts;
        {
            EditorStart plain({project});
            QVERIFY(QTest::qWaitForWindowExposed(plain.window));
            QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
            // Nothing on its way: the export starts at once, with no wait shown.
            PictureWaitWatch watch([](JobProgressWindow*) {});
            exportThroughDialog(plain.window, &prompts, plainFolder);
            QCOMPARE(watch.shown, 0);
        }
        const QMap<QString, QImage> expected = framesIn(plainFolder);
        QVERIFY(!expected.isEmpty());

        GatedDecodes decodes;
        EditorStart start({project});
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());
        const int images = imagePaths(KelvaneWindow::kelx).size();
        PictureWaitWatch watch([&](JobProgressWindow* progress) {
            if (cancel)
                PictureWaitWatch::cancel(progress);
            else
                decodes.open();
        });
        exportThroughDialog(start.window, &prompts, heldFolder);
        QCOMPARE(watch.shown, 1);
        QVERIFY2(watch.label.startsWith(QStringLiteral("Waiting for pictures")), qPrintable(watch.label));
        QVERIFY2(watch.label.contains(QString::number(images)), qPrintable(watch.label));
        QCOMPARE(decodes.onWindowThread.load(), 0);
        if (cancel) {
            // Nothing opens after a cancel, not even once the pictures came.
            decodes.open();
            QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
            QTest::qWait(50);
            QVERIFY(exportDialogs().isEmpty());
            QVERIFY(framesIn(heldFolder).isEmpty());
            return;
        }
        QVERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QCOMPARE(framesIn(heldFolder).keys(), expected.keys());
        QCOMPARE(framesIn(heldFolder), expected);
    }

    // The other jobs that read pictures wait for those on their way the same way, before
    // their own windows open: cancelled, none opens and nothing is decoded on the window's thread.
    void jobsWaitForArrivingPictures_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("baked project") << "actionExport_Baked_Project";
        QTest::newRow("batch export") << "actionBatch_Export_To_PNG_GIF";
        QTest::newRow("resized project") << "actionSave_As_Resized_Project_and_images";
        QTest::newRow("sprite sheets") << "actionGenerate_SpriteSheets_for_project_images";
    }
    void jobsWaitForArrivingPictures()
    {
        QFETCH(QString, action);
        const FolderCopy files(EXAMPLE);
        GatedDecodes decodes;
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))});
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());
        QAction* entry = start.window->findChild<QAction*>(action);
        QVERIFY(entry);
        // Any other window the job opens is noted and closed.
        QStringList opened;
        QTimer others;
        others.setInterval(10);
        connect(&others, &QTimer::timeout, [&opened]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            opened << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        others.start();
        PictureWaitWatch watch([](JobProgressWindow* progress) { PictureWaitWatch::cancel(progress); });
        entry->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(watch.acted, 60000);
        QCOMPARE(watch.shown, 1);
        QTRY_VERIFY(LongJob::running().isEmpty());
        // Nothing opens after the cancel, not even once the pictures came.
        decodes.open();
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTest::qWait(50);
        QCOMPARE(opened, QStringList());
        QCOMPARE(decodes.onWindowThread.load(), 0);
    }
};

QTEST_MAIN(TestPicturesArrive)
#include "tst_picturesarrive.moc"
