#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGraphicsRectItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "canvas/canvasposesampler.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/longjob.h"
#include "document/pictures/imagebudget.h"
#include "document/ui/jobprogresswindow.h"
#include "packing/jsonspritesheet.h"
#include "packing/packingsearchjob.h"
#include "packing/quarvelexport.h"
#include "panels/windowplacement.h"
#include "packing/ui/graphicsviewwithmousewheelzoom.h"
#include "packing/ui/imagepackingdialog.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/wavvisualizer.h"
#include "support/editorstart.h"
#include "support/fakesoundplayer.h"
#include "support/heldroom.h"
#include "support/nextmodal.h"
#include "support/progresswindow.h"
#include "support/projectfolderfixture.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

Q_DECLARE_METATYPE(QMargins)

namespace {

QStringList items(QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

QPushButton* okButton(ImagePackingDialog& dialog)
{
    return dialog.ui.buttonBox->button(QDialogButtonBox::Ok);
}

// Clicks OK and waits until the output it started writing, if any, has been written,
// has failed or was cancelled.
void clickOk(ImagePackingDialog& dialog)
{
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    const QPointer<LongJob> job = dialog.writingJob();
    QVERIFY(QTest::qWaitFor([job]() { return !job || !job->isRunning(); }, 120000));
}

// Types a base name and leaves the field, as a user would.
void typeBaseName(ImagePackingDialog& dialog, const QString& name)
{
    dialog.ui.baseFileNameLineEdit->setFocus();
    dialog.ui.baseFileNameLineEdit->selectAll();
    QTest::keyClicks(dialog.ui.baseFileNameLineEdit, name);
    QTest::keyClick(dialog.ui.baseFileNameLineEdit, Qt::Key_Return);
}

int wheel(GraphicsViewWithMouseWheelZoom* view, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPoint centre = view->viewport()->rect().center();
    QWheelEvent event(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
    return view->zoomPercent();
}

// The image a.png and the sound sounds/step.wav in the project.
void addImageAndSound(ProjectFolderFixture& project)
{
    project.writeImage("a.png", ProjectFolderFixture::solid(8, 8, qRgba(255, 0, 0, 255)));
    project.document.file("a.png", true);
    project.writeBytes("sounds/step.wav", "RIFF");
    project.document.file("sounds/step.wav", true);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// Everything below folder, hidden files too, by relative path: a file's bytes,
// a folder's path with a trailing "/" and no bytes.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            contents.insert(relative + '/', QByteArray());
            continue;
        }
        QFile file(path);
        contents.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return contents;
}

// File > "Generate spritesheets for project images", clicked in the menu; in
// the dialog the base name typed and OK clicked. Whether the dialog ran;
// stillOpen tells whether it was open after OK.
bool packFromMenu(KelvaneWindow* window, const QString& base, bool* stillOpen = nullptr)
{
    QMenuBar* bar = window->QMainWindow::menuBar();
    QMenu* file = window->findChild<QMenu*>(QStringLiteral("menuFile"));
    if (!file)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file->menuAction()).center());
    if (!QTest::qWaitFor([file]() { return file->isVisible(); }))
        return false;
    QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier,
                      file->actionGeometry(window->actionGenerate_SpriteSheets_for_project_images).center());
    // The dialog shows itself; it packs once its pictures are read.
    QPointer<ImagePackingDialog> dialog;
    const auto shown = [window, &dialog]() {
        for (ImagePackingDialog* open : window->findChildren<ImagePackingDialog*>())
            if (open->isVisible())
                dialog = open;
        return !dialog.isNull();
    };
    if (!QTest::qWaitFor(shown, 60000))
        return false;
    typeBaseName(*dialog, base);
    if (!QTest::qWaitFor([&dialog]() { return !dialog || okButton(*dialog)->isEnabled(); }, 60000) || !dialog)
        return false;
    QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
    if (stillOpen)
        *stillOpen = dialog && dialog->isVisible();
    if (dialog && dialog->isVisible())
        dialog->reject();
    // The output is written once it has gone.
    return QTest::qWaitFor([]() { return LongJob::running().isEmpty(); }, 120000);
}

// The searches for the settings held on their workers while it lives (or until released).
struct SearchesHeld
{
    SearchesHeld() { PackingSearchJob::holdSearches(true); }
    ~SearchesHeld() { release(); }
    SearchesHeld(const SearchesHeld&) = delete;
    SearchesHeld& operator=(const SearchesHeld&) = delete;
    void release() { PackingSearchJob::holdSearches(false); }
};

// Counts the Show events a widget takes.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return QObject::eventFilter(watched, event);
    }
};

// The parts of the window's that take edits: its menu bar, its central part and its docks.
QList<QWidget*> windowParts(KelvaneWindow* window)
{
    QList<QWidget*> parts{window->QMainWindow::menuBar(), window->QMainWindow::centralWidget()};
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        parts << dock;
    return parts;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An opaque picture of noise, the same in every run: its PNG is about as large as its pixels.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

// A large sheet to write and a large file to copy beside it, added to the open example:
// the picture big.png (noise, NOISE_SIDE pixels square) and the sound sounds/big.wav
// (BIG_FILE_BYTES, read as zeros).
const int NOISE_SIDE = 2048;
const qint64 BIG_FILE_BYTES = qint64(64) << 20;

void addLargeOutput(const QString& folder, KelxData* document)
{
    const QDir project(folder);
    QVERIFY(noise(NOISE_SIDE).save(project.filePath("big.png"), "PNG"));
    QVERIFY(document->file(QStringLiteral("big.png"), true));
    QFile big(project.filePath("sounds/big.wav"));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(BIG_FILE_BYTES));
    big.close();
    QVERIFY(document->file(QStringLiteral("sounds/big.wav"), true));
    // Sheets as large as the noise takes, the user's own choice from before.
    QSettings settings;
    settings.setValue("packing width", 4096);
    settings.setValue("packing height", 4096);
}

// The job's text at every turn of the window's loop while the job runs, with the time of the turn.
class LoopTurns : public QObject
{
public:
    explicit LoopTurns(std::function<void()> atTurn = {}) : atTurn(std::move(atTurn))
    {
        clock.start();
        ticks.setInterval(0);
        connect(&ticks, &QTimer::timeout, this, &LoopTurns::turn);
        ticks.start();
    }

    // The job's end ends its last step, whether or not the loop turned after it.
    void watch(LongJob* watched)
    {
        job = watched;
        connect(watched, &LongJob::ended, this, [this]() { turns.append(Turn{clock.nsecsElapsed(), QString()}); });
    }

    struct Turn
    {
        qint64 nanoseconds;
        QString text;
    };
    QVector<Turn> turns;

    // The turns from the first one that saw text to the first one after the last that did:
    // how long the step shown with text ran on, the longest wait of the loop for a turn
    // meanwhile, and how many turns saw it. False when the text was never seen.
    bool step(const QString& text, qint64* duration, qint64* longestGap, int* count) const
    {
        int first = -1;
        int last = -1;
        for (int i = 0; i < turns.size(); ++i) {
            if (turns.at(i).text != text)
                continue;
            if (first < 0)
                first = i;
            last = i;
        }
        if (first < 0 || last + 1 >= turns.size())
            return false;
        *duration = turns.at(last + 1).nanoseconds - turns.at(first).nanoseconds;
        *count = 0;
        for (int i = first; i <= last; ++i)
            *count += turns.at(i).text == text ? 1 : 0;
        *longestGap = 0;
        for (int i = first; i <= last; ++i)
            *longestGap = qMax(*longestGap, turns.at(i + 1).nanoseconds - turns.at(i).nanoseconds);
        return true;
    }

private:
    void turn()
    {
        if (!job)
            return;
        turns.append(Turn{clock.nsecsElapsed(), job->isRunning() ? job->text() : QString()});
        if (atTurn && job->isRunning())
            atTurn();
    }

    QElapsedTimer clock;
    QTimer ticks;
    QPointer<LongJob> job;
    std::function<void()> atTurn;
};

// The most bytes a file this process writes in folder holds so far (while it is written,
// its temporary may have no name there yet), or -1 when it writes none there.
qint64 bytesBeingWritten(const QString& folder)
{
    const QByteArray prefix = QFile::encodeName(QDir(folder).canonicalPath() + '/');
    qint64 most = -1;
    const QStringList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& descriptor : descriptors) {
        const QByteArray link = QFile::encodeName("/proc/self/fd/" + descriptor);
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof(target) - 1);
        if (length <= 0 || !QByteArray(target, int(length)).startsWith(prefix))
            continue;
        struct stat status;
        if (::stat(link.constData(), &status) == 0 && S_ISREG(status.st_mode))
            most = qMax<qint64>(most, status.st_size);
    }
    return most;
}

// Clicks OK with the loop's turns watched and waits for the job it starts to end.
void runWatched(ImagePackingDialog& dialog, LoopTurns& loop, QPointer<LongJob>& job, LongJob::Outcome* outcome)
{
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    job = dialog.writingJob();
    QVERIFY(job);
    loop.watch(job);
    QSignalSpy ended(job.data(), &LongJob::ended);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 120000);
    *outcome = ended.first().first().value<LongJob::Outcome>();
}

// Clicks Cancel on the job's progress window, shown at once.
// The dialog's sheets packed for the settings it shows, and their preview up.
bool packedAsShown(ImagePackingDialog& dialog)
{
    return !dialog.readingJob() && dialog.packer()->packSettings() == dialog.currentUIPackSettings()
           && !PNGPacker::searchRunning() && dialog.packer()->previewRect()
           && !dialog.packer()->previewRect()->rect().isEmpty();
}

void clickCancel()
{
    JobProgressWindow* progress = progressWindow();
    QVERIFY(progress);
    progress->showNow();
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel && cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
}

// The sounds extra/s0000.wav and on, count of them, each of the bytes "sound", added to the project.
void addSounds(const QString& project, KelxData* document, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("extra/s%1.wav").arg(i, 4, 10, QLatin1Char('0'));
        TestSupport::writeFileBytes(project + QLatin1Char('/') + name, "sound");
        QVERIFY(document->file(name, true));
    }
}


}

class TestImagePackingDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QSettings settings;
        settings.clear();
    }

    void freshSettings()
    {
        ProjectFolderFixture project;
        project.writeImage("a.png", ProjectFolderFixture::solid(20, 20, qRgba(255, 0, 0, 255)));
        project.document.file("a.png", true);
        ImagePackingDialog dialog(nullptr, &project.document);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pack Images"));
        QCOMPARE(dialog.ui.heuristicRuleComboBox->currentText(), QStringLiteral("Optimal (Slowest)"));
        QCOMPARE(dialog.ui.multipleSpriteSheetComboBox->currentIndex(), 0);
        QCOMPARE(dialog.ui.paddingSpinBox->value(), 0);
        QCOMPARE(dialog.ui.sizeTypeWidthComboBox->currentText(), QStringLiteral("max"));
        QVERIFY(!dialog.ui.saveSpriteSheetedProjectGroupBox->isChecked());
        QVERIFY(dialog.ui.keljRadioButton->isChecked());
        QVERIFY(!dialog.ui.listStyleCheckBox->isChecked());
        // Without a name OK waits; the hint asks for one.
        QTRY_VERIFY(dialog.ui.invalidFileLabel->text().contains("select an output filename"));
        QVERIFY(!okButton(dialog)->isEnabled());
    }

    // The dialog shows at once, modeless, before any of its pictures is read (their decodes
    // wait here for room in the image budget): the window it stands over stays closable.
    // Once they are read it packs them, modeless still and shown once; Cancel on the read's
    // progress, or the dialog's own close, ends the read and the dialog, with nothing packed.
    void opensBeforeItsPicturesAreRead_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("read") << "read";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("dialog closed") << "dialog closed";
    }
    void opensBeforeItsPicturesAreRead()
    {
        QFETCH(QString, then);
        ProjectFolderFixture project;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            project.writeImage(name, ProjectFolderFixture::solid(30, 20, qRgba(255, 0, 0, 255)));
            project.document.file(name, true);
        }
        HeldRoom room;
        QVERIFY(room.held);
        ImagePackingDialog dialog(nullptr, &project.document);
        ShowCounter shows(&dialog);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.isModal());
        const QPointer<LongJob> reading = dialog.readingJob();
        QVERIFY(reading);
        QSignalSpy ended(reading.data(), &LongJob::ended);
        QCOMPARE(dialog.packer()->packedImagesCount(), 0);
        QVERIFY(!okButton(dialog)->isEnabled());
        if (then == "read") {
            room.release();
            QTRY_VERIFY(!dialog.readingJob());
            QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Succeeded);
            QTRY_COMPARE(dialog.packer()->packedImagesCount(), 3);
            QTRY_VERIFY(dialog.ui.widthLabel->text().toInt() >= 30);
            QVERIFY(dialog.isVisible());
            QVERIFY(!dialog.isModal());
            QCOMPARE(shows.shows, 0);
            return;
        }
        if (then == "cancelled")
            clickCancel();
        else
            dialog.close();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.packer()->packedImagesCount(), 0);
    }

    // Writing refuses up front, naming the size, when the sheet and the largest picture drawn
    // into it, held whole at once, would not fit the image budget: nothing is written.
    void writingOverTheBudgetIsRefused()
    {
        ProjectFolderFixture project;
        project.writeImage("big.png", ProjectFolderFixture::solid(600, 600, qRgba(0, 0, 255, 255)));
        project.document.file("big.png", true);
        // Fixed sides, as large as the sides of the sheet may be: 602 x 602.
        QSettings settings;
        settings.setValue("packing size type width", 1);
        settings.setValue("packing size type height", 1);
        settings.setValue("packing width", 1024);
        settings.setValue("packing height", 1024);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(nullptr, &project.document);
        typeBaseName(dialog, out.filePath("s.png"));
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        const qint64 limit = ImageBudget::limit();
        QCOMPARE(dialog.ui.widthLabel->text(), QStringLiteral("602"));
        // The sheet, 1.4 MB, and the picture with its trimmed and turned copies, 4.1 MB: 6 MB.
        ImageBudget::setLimit(ImageBudget::used() + ImageBudget::reserved() + (qint64(5) << 20));
        clickOk(dialog);
        ImageBudget::setLimit(limit);
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY2(prompts.warnings.first().startsWith("Sprite sheets not written|"), qPrintable(prompts.warnings.first()));
        QVERIFY2(prompts.warnings.first().contains("(6 MB;"), qPrintable(prompts.warnings.first()));
        QCOMPARE(folderContents(out.path()), (QMap<QString, QByteArray>()));
    }

    // S = 300, L = 5000: the lists start at S, hold L in place and offer
    // nothing the image reader would refuse.
    void sizeLists()
    {
        ProjectFolderFixture project;
        project.writeImage("square.png", ProjectFolderFixture::solid(298, 298, qRgba(0, 0, 255, 255)));
        project.writeImage("tall.png", ProjectFolderFixture::solid(10, 4698, qRgba(0, 255, 0, 255)));
        project.document.file("square.png", true);
        project.document.file("tall.png", true);
        ImagePackingDialog dialog(nullptr, &project.document);
        // The sides come from the pictures.
        QTRY_VERIFY(!dialog.readingJob());
        const QStringList expected{"300 (min length)", "512",  "1024", "2048", "4096", "5000 (max length)",
                                   "8192",             "16384"};
        QCOMPARE(items(dialog.ui.widthComboBox), expected);
        QCOMPARE(items(dialog.ui.heightComboBox), expected);
        QCOMPARE(dialog.ui.wSlider->minimum(), 300);
        QCOMPARE(dialog.ui.wSlider->maximum(), 5000);
        QCOMPARE(dialog.ui.hSlider->maximum(), 5000);
        QCOMPARE(dialog.widthComboValueAtIndex(5), 5000);
        QCOMPARE(dialog.widthComboValueAtIndex(8), -1);
        // The slider sets the combo's text.
        dialog.ui.wSlider->setValue(700);
        QCOMPARE(dialog.ui.widthComboBox->currentText(), QStringLiteral("700"));
    }

    void wheelZoom()
    {
        ProjectFolderFixture project;
        ImagePackingDialog dialog(nullptr, &project.document);
        GraphicsViewWithMouseWheelZoom* view = dialog.ui.textureView;
        QCOMPARE(wheel(view, 120, Qt::NoModifier), 107);
        view->setZoom(100);
        QCOMPARE(wheel(view, -120, Qt::NoModifier), 92);
        view->setZoom(100);
        QCOMPARE(wheel(view, 120, Qt::ControlModifier), 139);
        view->setZoom(100);
        QCOMPARE(wheel(view, -120, Qt::ControlModifier), 60);
        QCOMPARE(view->transform().m11(), 0.6);
        view->setZoom(10000);
        QCOMPARE(wheel(view, 120, Qt::NoModifier), 10000);
        view->setZoom(1);
        QCOMPARE(wheel(view, -120, Qt::NoModifier), 1);
    }

    void keepSquareHidesTheHeightRow()
    {
        ProjectFolderFixture project;
        ImagePackingDialog dialog(nullptr, &project.document);
        // On its box: a wide check box takes clicks on its box and text only.
        QTest::mouseClick(dialog.ui.keepDimensionsSquareCheckBox, Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, dialog.ui.keepDimensionsSquareCheckBox->height() / 2));
        QVERIFY(dialog.ui.keepDimensionsSquareCheckBox->isChecked());
        QTRY_VERIFY(dialog.ui.hSlider->isHidden());
        QCOMPARE(dialog.ui.widthWordLabel->text(), QStringLiteral("side"));
        QCOMPARE(dialog.heightComboValue(), dialog.widthComboValue());
    }

    // Each settings change packs a copy of the sheets on a worker; a change while a search
    // is under way stops it and packs again for the newer settings, from the sheets shown.
    // The dialog settles on the last settings, its preview showing them.
    void settingsChangesRestartTheSearch()
    {
        ProjectFolderFixture project;
        for (int i = 0; i < 24; ++i) {
            const QString name = QStringLiteral("%1/i%2.png").arg(i % 3 ? "a" : "b").arg(i);
            project.writeImage(name, ProjectFolderFixture::solid(10 + 3 * i, 40 - i, qRgba(i * 9, 0, 0, 255)));
            project.document.file(name, true);
        }
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(nullptr, &project.document);
        const auto settled = [&dialog]() {
            return !dialog.readingJob() && !dialog.searchingJob()
                   && dialog.packer()->packSettings() == dialog.currentUIPackSettings();
        };
        QTRY_VERIFY(settled());
        typeBaseName(dialog, "/nowhere/out");
        dialog.ui.sizeTypeWidthComboBox->setCurrentText("max");
        QTRY_VERIFY(settled());
        for (int changes = 1; changes <= 6; ++changes) {
            SearchesHeld held;
            dialog.ui.multipleSpriteSheetComboBox->setCurrentIndex(changes % 4);
            QTRY_VERIFY(dialog.searchingJob());
            QPointer<LongJob> first = dialog.searchingJob();
            QSignalSpy firstEnded(first.data(), &LongJob::ended);
            // OK waits for the search.
            QVERIFY(!okButton(dialog)->isEnabled());
            dialog.ui.paddingSpinBox->setValue(changes % 3);
            dialog.ui.wSlider->setValue(80 + changes);
            QTRY_COMPARE(firstEnded.size(), 1);
            QCOMPARE(firstEnded.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
            QTRY_VERIFY(dialog.searchingJob() && dialog.searchingJob() != first);
            held.release();
            QTRY_VERIFY(settled());
        }
        QCOMPARE(dialog.packer()->packSettings().multipleSheetsMode, 2);
        QCOMPARE(dialog.packer()->packSettings().padding, 0);
        QCOMPARE(dialog.packer()->packedImagesCount(), 24);
        QCOMPARE(dialog.ui.widthLabel->text().toInt(), dialog.packer()->widthLabelValue());
        QVERIFY(dialog.packer()->previewRect());
        QCOMPARE(dialog.packer()->previewRect()->rect().width(), qreal(dialog.packer()->widthLabelValue()));
        QTRY_VERIFY(okButton(dialog)->isEnabled());
    }

    // Cancel on a search's progress stops it: the dialog stays with the sheets it showed, says
    // so, and takes no OK until a setting changes, which packs again.
    void cancelledSearchKeepsTheDialog()
    {
        ProjectFolderFixture project;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            project.writeImage(name, ProjectFolderFixture::solid(30, 20, qRgba(255, 0, 0, 255)));
            project.document.file(name, true);
        }
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(nullptr, &project.document);
        QTRY_VERIFY(!dialog.readingJob() && !dialog.searchingJob());
        typeBaseName(dialog, "/nowhere/out");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        const int width = dialog.packer()->widthLabelValue();
        {
            SearchesHeld held;
            dialog.ui.paddingSpinBox->setValue(4);
            QTRY_VERIFY(dialog.searchingJob());
            clickCancel();
            QTRY_VERIFY(!dialog.searchingJob());
        }
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.ui.invalidFileLabel->text().contains("the packing was stopped"));
        QVERIFY(!okButton(dialog)->isEnabled());
        QCOMPARE(dialog.packer()->widthLabelValue(), width);
        QCOMPARE(dialog.packer()->padding(), 0);
        dialog.ui.paddingSpinBox->setValue(5);
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        QCOMPARE(dialog.packer()->padding(), 5);
        QVERIFY(!dialog.ui.invalidFileLabel->text().contains("stopped"));
    }

    // Pack Images from the menu: the dialog is shown once and stays modeless, the window's
    // parts taking no edits while it is up; its Cancel gives them back. Ctrl+Q in it closes
    // the window, and the dialog goes with it.
    void holdsTheWindowWhileUp_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("quit keys") << "quit keys";
    }
    void holdsTheWindowWhileUp()
    {
        QFETCH(QString, end);
        FolderCopy example(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
        EditorStart editor({example.dir.filePath("walker.kelx")});
        KelvaneWindow* window = editor.window;
        QList<QWidget*> parts;
        for (QWidget* part : windowParts(window))
            if (part->isEnabled())
                parts << part;
        QVERIFY(parts.contains(window->QMainWindow::menuBar()));
        QVERIFY(parts.contains(window->QMainWindow::centralWidget()));
        window->actionGenerate_SpriteSheets_for_project_images->trigger();
        QPointer<ImagePackingDialog> dialog;
        QTRY_VERIFY((dialog = window->findChild<ImagePackingDialog*>()) && dialog->isVisible());
        ShowCounter shows(dialog);
        QTRY_VERIFY(!dialog->readingJob() && !dialog->searchingJob()
                    && dialog->packer()->packSettings() == dialog->currentUIPackSettings());
        QVERIFY(!dialog->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        for (QWidget* part : qAsConst(parts))
            QVERIFY2(!part->isEnabled(), part->metaObject()->className());
        if (end == "cancel") {
            QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            QTRY_VERIFY(!dialog || !dialog->isVisible());
            for (QWidget* part : qAsConst(parts))
                QVERIFY(part->isEnabled());
            QVERIFY(window->isVisible());
        } else {
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog.data()));
            QTest::keyClick(dialog.data(), Qt::Key_Q, Qt::ControlModifier);
            QTRY_VERIFY(!window->isVisible());
            QTRY_VERIFY(!dialog || !dialog->isVisible());
        }
        QCOMPARE(shows.shows, 0);
    }

    // The example project packed into one sheet, with a copy of the project
    // that uses it: the copy's images load back from the sheet; the open
    // project stays as it was.
    void sheetedCopyOfTheExample()
    {
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        const QString folder = document->filePath();
        const QString projectFile = document->projectFileName;
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(example.window, document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        QTest::mouseClick(dialog.ui.kelxRadioButton, Qt::LeftButton);
        typeBaseName(dialog, out.path() + "/walker_sheet.png");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        clickOk(dialog);
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        QVERIFY(!dialog.isVisible());

        QVERIFY(QFile::exists(out.path() + "/walker_sheet.json"));
        QVERIFY(QFile::exists(out.path() + "/walker_sheet.png"));
        QVERIFY(QFile::exists(out.path() + "/sounds/step.wav"));
        QVERIFY(QFile::exists(out.path() + "/walker_sheet.kelx"));
        QCOMPARE(document->filePath(), folder);
        QCOMPARE(document->projectFileName, projectFile);
        QCOMPARE(QSettings().value("packing save project").toBool(), true);
        QCOMPARE(QSettings().value("packing save project as kelj").toBool(), false);

        JsonSpriteSheet sheet(out.path() + "/walker_sheet.json");
        QVERIFY(!sheet.isEmpty());
        const QImage arm(folder + "images/arm.png");
        QCOMPARE(sheet.pixmapFromFileName("images/arm.png").toImage().convertToFormat(QImage::Format_ARGB32),
                 arm.convertToFormat(QImage::Format_ARGB32));
        const QString copy = readText(out.path() + "/walker_sheet.kelx");
        QVERIFY(copy.contains("<i name=\"walker_sheet.json\"/>"));
        QVERIFY(copy.contains("name=\"images/arm.png\""));
    }

    // A project whose images are a sheet's frames packs them again: none is missing.
    void sheetFramesArePacked()
    {
        QTemporaryDir sheeted;
        QString arm;
        {
            ExampleStart example;
            arm = KelvaneWindow::kelx->filePath() + "images/arm.png";
            QVERIFY(QFile::copy(arm, sheeted.path() + "/arm.png"));
            ScriptedPrompts prompts;
            ImagePackingDialog dialog(example.window, KelvaneWindow::kelx);
            dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
            typeBaseName(dialog, sheeted.path() + "/walker_sheet.png");
            QTRY_VERIFY(okButton(dialog)->isEnabled());
            clickOk(dialog);
            QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        }
        EditorStart editor({sheeted.path() + "/walker_sheet.kelj"});
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(editor.window, KelvaneWindow::kelx);
        typeBaseName(dialog, out.path() + "/again.png");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        QVERIFY2(!dialog.ui.invalidFileLabel->text().contains("missing"), qPrintable(dialog.ui.invalidFileLabel->text()));
        QVERIFY(dialog.ui.invalidFileLabel->toolTip().isEmpty());
        clickOk(dialog);
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        JsonSpriteSheet again(out.path() + "/again.json");
        // Named as the project names the frame.
        QCOMPARE(again.pixmapFromFileName("<walker_sheet.json>/images/arm.png").toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(sheeted.path() + "/arm.png").convertToFormat(QImage::Format_ARGB32));
    }

    // The sheeted copy keeps the sound in a real folder beside it: reopened
    // in either form, the sound key's file is there and its waveform loads.
    void sheetedCopyKeepsItsSound_data()
    {
        QTest::addColumn<bool>("kelj");
        QTest::newRow("xml") << false;
        QTest::newRow("json") << true;
    }
    void sheetedCopyKeepsItsSound()
    {
        QFETCH(bool, kelj);
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        QTemporaryDir out;
        ScriptedPrompts prompts;
        {
            ImagePackingDialog dialog(example.window, document);
            dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
            QTest::mouseClick(kelj ? dialog.ui.keljRadioButton : dialog.ui.kelxRadioButton, Qt::LeftButton);
            typeBaseName(dialog, out.path() + "/hero_sheet.png");
            QTRY_VERIFY(okButton(dialog)->isEnabled());
            clickOk(dialog);
        }
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        const QString copy = out.path() + (kelj ? "/hero_sheet.kelj" : "/hero_sheet.kelx");
        QVERIFY(QFile::exists(copy));

        FakeSoundPlayers players;
        prompts.openFileLists << QStringList{copy};
        example.window->actionLoad_Project->trigger();
        QVERIFY(openEnded(example.window));
        QCOMPARE(document->projectFileName, copy);
        File* sound = document->file(QStringLiteral("sounds/step.wav"), false);
        QVERIFY(sound);
        QCOMPARE(sound->fullPath(), out.path() + "/sounds/step.wav");
        QVERIFY(QFile::exists(sound->fullPath()));
        Object* footsteps = document->entity(0)->objectFromName(QStringLiteral("footsteps"));
        QVERIFY(footsteps && footsteps->isSound());
        QVERIFY(!footsteps->waveform().samples().isEmpty());
        QVERIFY(players.created > 0);
        // The images still come from the sheet.
        File* arm = document->file(QStringLiteral("<hero_sheet.json>/images/arm.png"), false);
        QVERIFY(arm);
        QCOMPARE(arm->pixmap().size(), QSize(16, 56));
    }

    // A base name inside the project is refused on leaving the field and on OK.
    void outputInsideTheProject()
    {
        ProjectFolderFixture project;
        project.writeImage("a.png", ProjectFolderFixture::solid(8, 8, qRgba(255, 0, 0, 255)));
        project.document.file("a.png", true);
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(nullptr, &project.document);
        typeBaseName(dialog, project.path("sub/out"));
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY(prompts.warnings.first().startsWith("Choose exported spritesheet base file name|"));
        QCOMPARE(dialog.ui.baseFileNameLineEdit->text(), QString());

        dialog.ui.baseFileNameLineEdit->setText(project.path("out"));
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        clickOk(dialog);
        QCOMPARE(prompts.warnings.size(), 2);
        QVERIFY(dialog.isVisible());
        QVERIFY(!QFile::exists(project.path("out.json")));
    }

    // "File Exists" cancelled: nothing is written, no other name is asked for,
    // and the dialog stays open for another name.
    void cancelledOverwriteWritesNothing()
    {
        ProjectFolderFixture project;
        project.writeImage("a.png", ProjectFolderFixture::solid(8, 8, qRgba(255, 0, 0, 255)));
        project.document.file("a.png", true);
        project.document.projectFileName = project.path("p.kelj");
        QTemporaryDir out;
        QFile existing(out.path() + "/s.kelj");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
        existing.close();
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(nullptr, &project.document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        typeBaseName(dialog, out.path() + "/s");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        clickOk(dialog);
        QCOMPARE(prompts.okCancelWarnings, QStringList({"File Exists|Do you want to overwrite " + out.path()
                                                        + "/s.kelj?"}));
        QVERIFY(prompts.saveDialogs.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"s.kelj"}));
        QCOMPARE(readText(out.path() + "/s.kelj"), QStringLiteral("keep"));
        QCOMPARE(project.document.projectFileName, project.path("p.kelj"));
    }

    // A sheet that cannot be written is reported and no copy points at it.
    void failedSheetSkipsTheCopy()
    {
        ProjectFolderFixture project;
        project.writeImage("a.png", ProjectFolderFixture::solid(8, 8, qRgba(255, 0, 0, 255)));
        project.document.file("a.png", true);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(nullptr, &project.document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        typeBaseName(dialog, out.path() + "/missing/s");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        clickOk(dialog);
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY(prompts.warnings.first().startsWith("Sprite sheets not written|"));
        QVERIFY(prompts.warnings.first().contains("was not saved"));
        QVERIFY(!QFile::exists(out.path() + "/missing/s.kelj"));
    }

    // Cancel on the progress, pressed once a sheet has been written beside its place:
    // the job ends cancelled, nothing is reported, and the output folder is left empty.
    void cancelledWritingLeavesNothing()
    {
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        // More files to copy than it copies before Cancel comes.
        addSounds(example.dir.path(), document, 3000);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(example.window, document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        typeBaseName(dialog, out.path() + "/walker_sheet.png");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QPointer<LongJob> job = dialog.writingJob();
        QVERIFY(job);
        QSignalSpy ended(job.data(), &LongJob::ended);
        // The sheet has been written, to be put in place at the end.
        QTRY_VERIFY(job->value() > 0);
        QVERIFY(job->isRunning());
        QPointer<JobProgressWindow> progress;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<JobProgressWindow*>(widget); shown && !shown->hasEnded())
                progress = shown;
        QVERIFY(progress);
        progress->showNow();
        QPushButton* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        QCOMPARE(folderContents(out.path()), (QMap<QString, QByteArray>()));
        QTRY_VERIFY(!progress || !progress->isVisible());
    }

    // The steps that take long (the sheet's picture encoded, a large file copied) leave the
    // window's loop its turns all along, and the output is still written whole.
    void longStepsLeaveTheLoopItsTurns()
    {
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        addLargeOutput(example.dir.path(), document);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(example.window, document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        typeBaseName(dialog, out.path() + "/walker_sheet.png");
        QTRY_VERIFY_WITH_TIMEOUT(okButton(dialog)->isEnabled(), 60000);
        LoopTurns loop;
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        const QPointer<LongJob> job = dialog.writingJob();
        QVERIFY(job);
        loop.watch(job);
        QSignalSpy ended(job.data(), &LongJob::ended);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 120000);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Succeeded);
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));

        // The sheet holding the noise is the longest sheet step.
        QString sheetStep;
        qint64 sheetDuration = 0;
        qint64 sheetGap = 0;
        int sheetTurns = 0;
        QSet<QString> texts;
        for (const LoopTurns::Turn& turn : qAsConst(loop.turns))
            texts.insert(turn.text);
        for (const QString& text : qAsConst(texts)) {
            qint64 duration = 0;
            qint64 gap = 0;
            int count = 0;
            if (text.startsWith("Writing ") && text.endsWith(".png") && loop.step(text, &duration, &gap, &count)
                && duration > sheetDuration) {
                sheetStep = text;
                sheetDuration = duration;
                sheetGap = gap;
                sheetTurns = count;
            }
        }
        qint64 copyDuration = 0;
        qint64 copyGap = 0;
        int copyTurns = 0;
        QVERIFY(!sheetStep.isEmpty());
        QVERIFY(loop.step("Copying big.wav", &copyDuration, &copyGap, &copyTurns));
        const QByteArray sheetTimes = QByteArray::number(sheetTurns) + " turns, the longest wait "
                                      + QByteArray::number(sheetGap / 1000000) + " ms of "
                                      + QByteArray::number(sheetDuration / 1000000) + " ms";
        const QByteArray copyTimes = QByteArray::number(copyTurns) + " turns, the longest wait "
                                     + QByteArray::number(copyGap / 1000000) + " ms of "
                                     + QByteArray::number(copyDuration / 1000000) + " ms";
        qInfo("%s (%s); %s (copy)", sheetTimes.constData(), qPrintable(sheetStep), copyTimes.constData());
        // The loop had its turns all through each step, not once at its end. Counted, not
        // timed: a loaded machine stretches the waits between turns, not their number.
        QVERIFY2(sheetTurns >= 5, sheetTimes.constData());
        QVERIFY2(copyTurns >= 5, copyTimes.constData());

        // Written whole all the same.
        QFile copied(out.path() + "/sounds/big.wav");
        QCOMPARE(copied.size(), BIG_FILE_BYTES);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        for (QByteArray chunk = copied.read(1 << 24); !chunk.isEmpty(); chunk = copied.read(1 << 24))
            QVERIFY(chunk.count('\0') == chunk.size());
        JsonSpriteSheet sheet(out.path() + "/walker_sheet.json");
        QVERIFY(!sheet.isEmpty());
        QCOMPARE(sheet.pixmapFromFileName("big.png").toImage().convertToFormat(QImage::Format_ARGB32),
                 noise(NOISE_SIDE));
        QVERIFY(readText(out.path() + "/walker_sheet.kelj").contains("walker_sheet.json"));
        const QStringList left = QDir(out.path()).entryList(QDir::Hidden | QDir::Files);
        for (const QString& name : left)
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
    }

    // Cancel pressed while a long step runs is taken at once: the step stops where it is
    // (far fewer bytes written than it writes whole), nothing is told, and the output
    // folder is left as it was.
    void cancelDuringALongStep_data()
    {
        QTest::addColumn<QString>("stepText");
        // Where the step writes, below the output folder.
        QTest::addColumn<QString>("folder");
        // Half of what the step writes whole: the noise's PNG takes about its pixels' bytes.
        QTest::addColumn<qint64>("half");
        QTest::newRow("sheet") << "Writing walker_sheet.png" << ""
                               << qint64(NOISE_SIDE) * NOISE_SIDE * 4 / 2;
        QTest::newRow("copy") << "Copying big.wav" << "sounds" << BIG_FILE_BYTES / 2;
    }
    void cancelDuringALongStep()
    {
        QFETCH(QString, stepText);
        QFETCH(QString, folder);
        QFETCH(qint64, half);
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        addLargeOutput(example.dir.path(), document);
        QTemporaryDir out;
        TestSupport::writeFileBytes(out.path() + "/notes.txt", "kept");
        const QMap<QString, QByteArray> before = folderContents(out.path());
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(example.window, document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        typeBaseName(dialog, out.path() + "/walker_sheet.png");
        QTRY_VERIFY_WITH_TIMEOUT(okButton(dialog)->isEnabled(), 60000);

        // At the first turn of the loop that finds the step writing, Cancel is clicked.
        qint64 writtenAtCancel = -1;
        QPointer<LongJob> job;
        LoopTurns loop([&]() {
            if (writtenAtCancel >= 0 || job->text() != stepText)
                return;
            const qint64 written = bytesBeingWritten(out.path() + '/' + folder);
            if (written <= 0)
                return;
            writtenAtCancel = written;
            clickCancel();
        });
        LongJob::Outcome outcome = LongJob::Running;
        runWatched(dialog, loop, job, &outcome);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome, LongJob::Cancelled);
        QVERIFY2(writtenAtCancel > 0, "Cancel was never clicked while the step wrote");
        QVERIFY2(writtenAtCancel < half,
                 qPrintable(QString("%1 bytes, half is %2").arg(writtenAtCancel).arg(half)));
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        QCOMPARE(folderContents(out.path()), before);
    }

    // The files are put in place on a side thread, the loop turning meanwhile; a Cancel
    // then is too late: the output is all in place, never a part of it, and the job done.
    void cancelWhileFilesArePutInPlace()
    {
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        // Enough files that putting them in place takes more than one turn.
        const int extraFiles = 3000;
        addSounds(example.dir.path(), document, extraFiles);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(example.window, document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        typeBaseName(dialog, out.path() + "/walker_sheet.png");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        const QString stepText = QStringLiteral("Putting the files in place");
        bool clicked = false;
        QPointer<LongJob> job;
        LoopTurns loop([&]() {
            if (clicked || job->text() != stepText)
                return;
            clicked = true;
            clickCancel();
        });
        LongJob::Outcome outcome = LongJob::Running;
        runWatched(dialog, loop, job, &outcome);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(clicked, "the loop had no turn while the files were put in place");
        // Too late: everything is in place, and the job says so.
        QCOMPARE(outcome, LongJob::Succeeded);
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        // All of the output, and nothing beside it.
        const QMap<QString, QByteArray> contents = folderContents(out.path());
        int sounds = 0;
        for (auto it = contents.constBegin(); it != contents.constEnd(); ++it) {
            QVERIFY2(!QFileInfo(it.key()).fileName().startsWith('.'), qPrintable(it.key()));
            if (it.key().startsWith("extra/s")) {
                QCOMPARE(it.value(), QByteArray("sound"));
                ++sounds;
            }
        }
        QCOMPARE(sounds, extraFiles);
        QVERIFY(contents.contains("walker_sheet.json") && contents.contains("walker_sheet.png"));
        QVERIFY(contents.value("walker_sheet.kelj").contains("walker_sheet.json"));
    }

    // The Quarvel file's step: the poses sampled from the canvas in slices of the
    // window's loop, the file written from them after. The loop has its turns all
    // through the step and the file is the one the one-step writer gives; a Cancel in
    // the middle of the step leaves the output folder as it was. Either way the canvas
    // is back on its animation at 0.
    void quarvelStepLeavesTheLoopItsTurns_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("written whole") << false;
        QTest::newRow("cancelled midway") << true;
    }
    void quarvelStepLeavesTheLoopItsTurns()
    {
        QFETCH(bool, cancelled);
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        Entity* walker = document->entity(0);
        // Offered for a character with a body so named; two of its animations, three
        // seconds long, are exported.
        QVERIFY(walker->objectFromName(QStringLiteral("body")));
        walker->objectFromName(QStringLiteral("body"))->setName(QStringLiteral("Body$"));
        walker->animation(QStringLiteral("walk"))->setName(QStringLiteral("Idle"));
        walker->animation(QStringLiteral("idle"))->setName(QStringLiteral("Run"));
        walker->animation(QStringLiteral("Idle"))->setLength(3000);
        walker->animation(QStringLiteral("Run"))->setLength(3000);
        EntityInstance* instance = EditorContext::mainInstance();
        QVERIFY(instance);
        Animation* shown = instance->currentAnimationIndex();
        QTemporaryDir out;
        TestSupport::writeFileBytes(out.path() + "/notes.txt", "kept");
        const QMap<QString, QByteArray> before = folderContents(out.path());
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(example.window, document);
        QVERIFY(dialog.ui.quarvelCheckBox->isVisibleTo(&dialog));
        dialog.ui.quarvelCheckBox->setChecked(true);
        typeBaseName(dialog, out.path());
        QTRY_VERIFY_WITH_TIMEOUT(okButton(dialog)->isEnabled(), 60000);
        const QString base = out.path() + '/' + QFileInfo(out.path()).fileName();
        const QString stepText = "Writing " + QFileInfo(base).fileName() + "Anim.json";

        // In the cancelled run, Cancel is clicked at the third turn of the loop in the step.
        int turnsInStep = 0;
        QPointer<LongJob> job;
        LoopTurns loop([&]() {
            if (job->text() != stepText || ++turnsInStep != 3 || !cancelled)
                return;
            clickCancel();
        });
        LongJob::Outcome outcome = LongJob::Running;
        runWatched(dialog, loop, job, &outcome);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        QCOMPARE(instance->currentAnimationIndex(), shown);
        QCOMPARE(instance->currentTime(false), 0);
        if (cancelled) {
            QCOMPARE(outcome, LongJob::Cancelled);
            QCOMPARE(turnsInStep, 3);
            QCOMPARE(folderContents(out.path()), before);
            return;
        }
        QCOMPARE(outcome, LongJob::Succeeded);
        qInfo("%d turns of the loop in the step", turnsInStep);
        // Counted, not timed: a loaded machine stretches the waits between turns, not their number.
        QVERIFY2(turnsInStep >= 5, qPrintable(QString("%1 turns").arg(turnsInStep)));
        QBuffer oneStep;
        oneStep.open(QIODevice::WriteOnly);
        CanvasPoseSampler sampler;
        QVERIFY(QuarvelExport::saveQuarvelFileAsJson(document, sampler, &oneStep));
        QFile file(base + "Anim.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), oneStep.data());
        QVERIFY(QFile::exists(base + "Sheet.json"));
    }

    // OK compares the output folder with the project's with links resolved and
    // by whole folders: a link to the project leads into it and is refused,
    // a sibling whose name merely begins with the project's is not.
    void outputFolderComparedResolved_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("through a link to the project") << true;
        QTest::newRow("sibling named like the project") << false;
    }
    void outputFolderComparedResolved()
    {
        QFETCH(bool, throughLink);
        ProjectFolderFixture project;
        const QImage torso = ProjectFolderFixture::solid(8, 8, qRgba(255, 0, 0, 255));
        project.writeImage("images/torso.png", torso);
        project.document.file("images/torso.png", true);
        const QString projectFolder = QDir::cleanPath(project.path(QString()));
        QTemporaryDir links;
        QVERIFY(QFile::link(projectFolder, links.filePath("plink")));
        const QString sibling = projectFolder + "X";
        QVERIFY(QDir().mkpath(sibling));
        const QString base = throughLink ? links.filePath("plink/images/torso.png") : sibling + "/torso.png";
        ScriptedPrompts prompts;
        {
            ImagePackingDialog dialog(nullptr, &project.document);
            // Typed, as a user may name the output.
            QTest::keyClicks(dialog.ui.baseFileNameLineEdit, base);
            QTRY_VERIFY(okButton(dialog)->isEnabled());
            clickOk(dialog);
        }
        const bool siblingWritten = QFile::exists(sibling + "/torso.json") && QFile::exists(sibling + "/torso.png");
        QDir(sibling).removeRecursively();
        if (throughLink) {
            QCOMPARE(prompts.warnings.size(), 1);
            QVERIFY(prompts.warnings.first().startsWith("Choose exported spritesheet base file name|"));
        } else {
            QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
            QVERIFY(siblingWritten);
        }
        QCOMPARE(QImage(project.path("images/torso.png")).convertToFormat(QImage::Format_ARGB32), torso);
        QVERIFY(!QFile::exists(project.path("images/torso.json")));
    }

    // The sounds and the project copy are written only inside the chosen
    // folder: a linked subfolder there that leads out gets nothing, a link at
    // the copy's name is not written through, and each is reported; nothing
    // else of the packing is left in the chosen folder.
    void copiesStayInTheChosenFolder_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sounds folder leading out") << "sounds" << "sounds/step.wav";
        QTest::newRow("link at the copy's name") << "s.kelj" << "is a link";
    }
    void copiesStayInTheChosenFolder()
    {
        QFETCH(QString, link);
        QFETCH(QString, reason);
        ProjectFolderFixture project;
        // Copied before the sound that is refused, into a folder of its own.
        project.writeBytes("voice/hello.wav", "RIFF");
        project.document.file("voice/hello.wav", true);
        addImageAndSound(project);
        QTemporaryDir out;
        QTemporaryDir elsewhere;
        QFile kept(elsewhere.filePath("kept.kelj"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
        kept.close();
        const bool folder = link == "sounds";
        QVERIFY(QFile::link(folder ? elsewhere.path() : kept.fileName(), out.filePath(link)));
        ScriptedPrompts prompts;
        // "File Exists": overwrite.
        prompts.okCancelAnswers << true;
        ImagePackingDialog dialog(nullptr, &project.document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        typeBaseName(dialog, out.path() + "/s");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        clickOk(dialog);
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY(prompts.warnings.first().startsWith("Sprite sheets not written|"));
        QVERIFY2(prompts.warnings.first().contains(reason), qPrintable(prompts.warnings.first()));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"kept.kelj"}));
        QCOMPARE(readText(kept.fileName()), QStringLiteral("kept"));
        QCOMPARE(project.document.filePath(), project.path(QString()));
        // The packing goes whole or not at all: no sheet, no other copy, nor the folder made for it.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({link}));
    }

    // A missing image and a file that is no picture are named and left out: with a name typed,
    // OK packs the other image and writes the project copy, with the file that is no picture beside it.
    void unreadableImagesAreLeftOut()
    {
        ProjectFolderFixture project;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            project.writeImage(name, ProjectFolderFixture::solid(8, 8, qRgba(255, 0, 0, 255)));
            project.document.file(name, true);
        }
        // Gone or changed since the project named them.
        QVERIFY(QFile::remove(project.path("b.png")));
        project.writeBytes("c.png", "not a picture");
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ImagePackingDialog dialog(nullptr, &project.document);
        dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
        QTRY_VERIFY2(dialog.ui.invalidFileLabel->text().contains("b.png is missing, and 1 more image cannot be read"),
                     qPrintable(dialog.ui.invalidFileLabel->text()));
        QCOMPARE(dialog.ui.invalidFileLabel->toolTip(), project.path("b.png") + "\n" + project.path("c.png"));
        typeBaseName(dialog, out.path() + "/s");
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        QVERIFY(!dialog.ui.invalidFileLabel->text().contains("select"));
        QVERIFY(dialog.ui.invalidFileLabel->text().contains("the other images are packed without them"));
        clickOk(dialog);
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        JsonSpriteSheet sheet(out.path() + "/s.json");
        QCOMPARE(sheet.pixmapFromFileName("a.png").size(), QSize(8, 8));
        QCOMPARE(readText(out.path() + "/c.png"), QStringLiteral("not a picture"));
        QVERIFY(!QFile::exists(out.path() + "/b.png"));
        QVERIFY(QFile::exists(out.path() + "/s.kelj"));
    }

    // Packing again into the folder of an earlier packing asks once, before
    // anything is written, naming each file it would replace: No leaves the
    // folder as it was and the dialog open; Yes replaces every one of them with
    // what a packing into an empty folder writes.
    void repackingAsksOnceFirst_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void repackingAsksOnceFirst()
    {
        QFETCH(bool, overwrite);
        FolderCopy example(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
        // With the copy of the project, as the user last packed.
        EditorStart editor({example.dir.filePath("walker.kelx")}, {{"packing save project", true}});
        ScriptedPrompts prompts;
        QTemporaryDir fresh;
        QTemporaryDir earlier;
        QVERIFY(packFromMenu(editor.window, fresh.filePath("sheet.png")));
        QVERIFY(prompts.okCancelWarnings.isEmpty());
        const QMap<QString, QByteArray> packed = folderContents(fresh.path());
        const QStringList written{"sheet.json", "sheet.kelj", "sheet.png", "sounds/", "sounds/step.wav"};
        QCOMPARE(packed.keys(), written);

        // The earlier packing's files, and one of the user's beside them.
        for (const QString& name : written) {
            if (!name.endsWith('/'))
                writeFile(earlier.filePath(name), "earlier " + name.toUtf8());
        }
        writeFile(earlier.filePath("notes.txt"), "the user's");
        const QMap<QString, QByteArray> before = folderContents(earlier.path());
        prompts.okCancelAnswers << overwrite;
        bool open = false;
        QVERIFY(packFromMenu(editor.window, earlier.filePath("sheet.png"), &open));

        QStringList named;
        for (const char* name : {"sheet.json", "sheet.png", "sheet.kelj", "sounds/step.wav"})
            named << earlier.filePath(name);
        QCOMPARE(prompts.okCancelWarnings,
                 QStringList{"Files Exist|Do you want to overwrite these files?\n" + named.join('\n')});
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        QCOMPARE(open, !overwrite);
        QMap<QString, QByteArray> expected = before;
        if (overwrite) {
            expected = packed;
            expected.insert("notes.txt", "the user's");
        }
        const QMap<QString, QByteArray> after = folderContents(earlier.path());
        QCOMPARE(after.keys(), expected.keys());
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    // A project whose sheet lost its picture or its description: what is gone
    // is named, the other images are packed, and no copy of the project that
    // would lose the sheet's frames is written, whatever was last chosen.
    void sheetGone_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::newRow("picture") << "sheets/hero.png";
        QTest::newRow("description") << "sheets/hero.json";
    }
    void sheetGone()
    {
        QFETCH(QString, removed);
        FolderCopy project(TestSupport::fixturePath(QStringLiteral("project")));
        QVERIFY(QFile::remove(project.dir.filePath(removed)));
        EditorStart editor({project.dir.filePath("hero.kelx")}, {{"packing save project", true}});
        ScriptedPrompts prompts;
        QTemporaryDir out;
        // The menu turns away a project that uses a sheet: the dialog is opened over the window directly.
        ImagePackingDialog dialog(editor.window, KelvaneWindow::kelx);
        QTRY_VERIFY2(dialog.ui.invalidFileLabel->text().contains(removed
                                                                 + " is missing: the other images are packed without it"),
                     qPrintable(dialog.ui.invalidFileLabel->text()));
        QCOMPARE(dialog.ui.invalidFileLabel->toolTip(), project.dir.filePath(removed));
        QVERIFY(!dialog.ui.saveSpriteSheetedProjectGroupBox->isEnabled());
        typeBaseName(dialog, out.filePath("again"));
        QTRY_VERIFY(okButton(dialog)->isEnabled());
        clickOk(dialog);
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        QCOMPARE(folderContents(out.path()).keys(), QStringList({"again.json", "again.png"}));
        JsonSpriteSheet sheet(out.filePath("again.json"));
        const QStringList frames{"hero/arm.png", "hero/arm_red.png", "hero/body.png", "hero/cloth.png"};
        QCOMPARE(sheet.frameNames(), frames);
        for (const QString& frame : frames)
            QCOMPARE(sheet.pixmapFromFileName(frame).toImage().convertToFormat(QImage::Format_ARGB32),
                     QImage(project.dir.filePath(frame)).convertToFormat(QImage::Format_ARGB32));
    }

    // Packing again into the same folder brings the copy of a sound that changed up to date.
    void repackingReplacesChangedCopies()
    {
        ProjectFolderFixture project;
        addImageAndSound(project);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        // "File Exists" for the project copy the first packing wrote: overwrite.
        prompts.okCancelAnswers << true;
        for (const char* sound : {"RIFF first", "RIFF second, longer"}) {
            project.writeBytes("sounds/step.wav", sound);
            ImagePackingDialog dialog(nullptr, &project.document);
            dialog.ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
            typeBaseName(dialog, out.path() + "/s");
            QTRY_VERIFY(okButton(dialog)->isEnabled());
            clickOk(dialog);
            QCOMPARE(readText(out.path() + "/sounds/step.wav"), QString::fromLatin1(sound));
        }
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        QVERIFY(prompts.okCancelAnswers.isEmpty());
    }

    // The preview shows the packed images on the sheet, not the sheet alone.
    void previewShowsThePackedImages()
    {
        ProjectFolderFixture project;
        project.writeImage("red.png", ProjectFolderFixture::solid(40, 30, qRgba(255, 0, 0, 255)));
        project.writeImage("blue.png", ProjectFolderFixture::solid(20, 50, qRgba(0, 0, 255, 255)));
        project.document.file("red.png", true);
        project.document.file("blue.png", true);
        ImagePackingDialog dialog(nullptr, &project.document);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(dialog.ui.widthLabel->text().toInt() > 0 && dialog.ui.widthLabel->text().toInt() < 1024);
        QTRY_VERIFY(!PNGPacker::searchRunning());
        // Once packed.
        QTRY_VERIFY(dialog.packer()->previewRect() && !dialog.packer()->previewRect()->rect().isEmpty());
        QGraphicsRectItem* sheet = dialog.packer()->previewRect();
        dialog.ui.textureView->centerOn(sheet);
        const QImage shown = dialog.ui.textureView->viewport()->grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                ++counts[shown.pixel(x, y) | 0xff000000u];
        }
        QVERIFY(counts.value(qRgb(255, 0, 0)) >= 30 * 20);
        QVERIFY(counts.value(qRgb(0, 0, 255)) >= 20 * 40);
        // The sheet still shows around them.
        QVERIFY(counts.value(QColor(Qt::lightGray).rgb()) > 0);
    }

    // The preview's picture of the packed sheet counts in the image budget while the dialog
    // holds it, and is given back with the dialog.
    void previewHeldInTheBudget()
    {
        ProjectFolderFixture project;
        project.writeImage("red.png", ProjectFolderFixture::solid(120, 90, qRgba(255, 0, 0, 255)));
        project.document.file("red.png", true);
        const qint64 before = ImageBudget::used();
        {
            SearchesHeld held;
            ImagePackingDialog dialog(nullptr, &project.document);
            QTRY_VERIFY(!dialog.readingJob());
            const qint64 read = ImageBudget::used();
            held.release();
            QTRY_VERIFY_WITH_TIMEOUT(packedAsShown(dialog), 30000);
            const QRectF sheet = dialog.packer()->previewRect()->rect();
            QVERIFY(sheet.width() >= 120 && sheet.height() >= 90);
            QVERIFY2(ImageBudget::used() - read >= qint64(sheet.width() * sheet.height() * 4),
                     qPrintable(QString::number(ImageBudget::used() - read)));
        }
        QCOMPARE(ImageBudget::used(), before);
    }

    // Without room in the image budget for the preview's picture beside the pictures read,
    // the sheet shows without its images, the hint says why, and the budget is kept.
    void previewWithoutRoomShowsTheSheet()
    {
        ProjectFolderFixture project;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            project.writeImage(name, ProjectFolderFixture::solid(100, 100, qRgba(255, 0, 0, 255)));
            project.document.file(name, true);
        }
        const qint64 limit = ImageBudget::limit();
        const auto restore = qScopeGuard([limit]() { ImageBudget::setLimit(limit); });
        // The pictures take 120 kB, and the sheet at least as much.
        const qint64 room = ImageBudget::used() + ImageBudget::reserved() + 160 * 1024;
        ImageBudget::setLimit(room);
        ImageBudget::resetPeak();
        ImagePackingDialog dialog(nullptr, &project.document);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(packedAsShown(dialog), 30000);
        QCOMPARE(dialog.packer()->packedImagesCount(), 3);
        QTRY_VERIFY(dialog.ui.invalidFileLabel->text().contains("the image budget has no room"));
        QVERIFY(ImageBudget::peak() <= room);
        dialog.ui.textureView->centerOn(dialog.packer()->previewRect());
        const QImage shown = dialog.ui.textureView->viewport()->grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                ++counts[shown.pixel(x, y) | 0xff000000u];
        }
        QCOMPARE(counts.value(qRgb(255, 0, 0)), 0);
        QVERIFY(counts.value(QColor(Qt::lightGray).rgb()) > 0);
    }

    // The sheets written for a small project hold the very bytes they held when the pictures
    // were kept whole in memory from the dialog's opening (the goldens were written so).
    void sheetBytesAsBefore_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("side");
        QTest::newRow("example, trimmed and turned") << "example" << "walker" << 0 << 0 << 0;
        QTest::newRow("example, padded") << "example" << "walker_padded" << 3 << 0 << 0;
        QTest::newRow("example, folder rows overflowing") << "example" << "walker_rows" << 0 << 3 << 80;
        QTest::newRow("frames of a sheet") << "sheeted" << "hero" << 1 << 0 << 0;
    }
    void sheetBytesAsBefore()
    {
        QFETCH(QString, project);
        QFETCH(QString, golden);
        QFETCH(int, padding);
        QFETCH(int, sheets);
        QFETCH(int, side);
        QVariantMap settings{{"packing padding", padding}, {"packing multiple sheets", sheets}};
        if (side > 0) {
            // Both sides fixed, small enough that a row overflows.
            settings.insert("packing size type width", 1);
            settings.insert("packing size type height", 1);
            settings.insert("packing width", side);
            settings.insert("packing height", side);
        }
        const QString source = project == "example" ? QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example")
                                                    : TestSupport::fixturePath(QStringLiteral("project"));
        FolderCopy files(source);
        EditorStart editor({files.dir.filePath(project == "example" ? "walker.kelx" : "hero.kelx")}, settings);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        {
            ImagePackingDialog dialog(editor.window, KelvaneWindow::kelx);
            typeBaseName(dialog, out.filePath("sheet.png"));
            QTRY_VERIFY(okButton(dialog)->isEnabled());
            clickOk(dialog);
        }
        QVERIFY2(prompts.warnings.isEmpty(), qPrintable(prompts.warnings.join('\n')));
        const QMap<QString, QByteArray> written = folderContents(out.path());
        const QMap<QString, QByteArray> expected =
            folderContents(TestSupport::fixturePath(QStringLiteral("packing/") + golden));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(written.keys(), expected.keys());
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QVERIFY2(written.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    void fittedSizes_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("fitted");
        const QMargins frame(1, 30, 1, 1);
        QTest::newRow("room to spare") << QSize(1920, 1200) << frame << QSize(1378, 1071);
        QTest::newRow("exactly the room") << QSize(1380, 1102) << frame << QSize(1378, 1071);
        QTest::newRow("a pixel short") << QSize(1379, 1101) << frame << QSize(1377, 1070);
        QTest::newRow("screen 1000 high") << QSize(1920, 1000) << frame << QSize(1378, 969);
        QTest::newRow("small, no frame") << QSize(800, 600) << QMargins() << QSize(800, 600);
    }
    void fittedSizes()
    {
        QFETCH(QSize, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, fitted);
        QCOMPARE(fittedSize(QSize(1378, 1071), available, frame), fitted);
    }

    // On a screen lower than the designed size the whole dialog, OK and Cancel
    // included, opens on the screen's free area.
    void opensWithinTheScreen()
    {
        ProjectFolderFixture project;
        project.writeImage("a.png", ProjectFolderFixture::solid(8, 8, qRgba(255, 0, 0, 255)));
        project.document.file("a.png", true);
        ImagePackingDialog dialog(nullptr, &project.document);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect area = dialog.screen()->availableGeometry();
        if (area.height() >= 1071)
            QSKIP("the screen has room for the designed size");
        QVERIFY(area.contains(dialog.frameGeometry()));
        QPushButton* cancel = dialog.ui.buttonBox->button(QDialogButtonBox::Cancel);
        QVERIFY(area.contains(QRect(cancel->mapToGlobal(QPoint()), cancel->size())));
        QVERIFY(area.contains(QRect(okButton(dialog)->mapToGlobal(QPoint()), okButton(dialog)->size())));
    }
};

QTEST_MAIN(TestImagePackingDialog)
#include "tst_imagepackingdialog.moc"
