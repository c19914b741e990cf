#include "app/kelvanewindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGLWidget>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QtGlobal>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "app/aboutdialog.h"
#include "app/debugtotextfilemessagehandler.h"
#include "app/fieldtypingkeys.h"
#include "app/fieldundokeys.h"
#include "app/helpwidget.h"
#include "app/keyshortcutdockwidget.h"
#include "app/kelvanefirstrunbasicwalkingdialog.h"
#include "app/undodockwidget.h"
#include "app/windowhooks.h"
#include "canvas/editorcontext.h"
#include "document/prompts.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"
#include "canvas/rulerwidget.h"
#include "canvas/secondcanvasdockwidget.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/projectopenjob.h"
#include "document/ui/quitkeys.h"
#include "document/pictures/pictureloader.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "panels/boneview.h"
#include "panels/bonewidget.h"
#include "panels/charactermapdockwidget.h"
#include "panels/objectformwidget.h"
#include "panels/objectsinframeview.h"
#include "panels/objectsinframewidget.h"
#include "panels/filebusywidget.h"
#include "panels/fileview.h"
#include "panels/palettedockwidget.h"
#include "panels/persistenttableview.h"
#include "panels/windowplacement.h"
#include "panels/windowplacer.h"
#include "timeline/mainlineview.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelineview.h"
#include "variables/ui/editvariabledialog.h"

KelxData* KelvaneWindow::kelx = nullptr;

namespace {

// A debug line of the start-up log.
void logLine(const QString& text)
{
    qDebug().noquote() << text;
}

void logDone()
{
    logLine(QStringLiteral("Successful."));
    logLine(QString());
}

// Clicks a transport button of the timeline dock, when it has one.
void clickTimelineButton(TimelineDockWidget* dock, const char* name)
{
    if (!dock)
        return;
    if (QAbstractButton* button = dock->findChild<QAbstractButton*>(QString::fromLatin1(name)))
        button->animateClick(100);
}

// The character-map dock's edit buttons, which exclusive control turns off in place of the dock.
void enableCharMapButtons(CharacterMapDockWidget* dock, bool on)
{
    const Ui::CharacterMapDockWidget& ui = dock->ui;
    for (QPushButton* button : {ui.newMapButton, ui.deleteMapButton, ui.mergeMapButton, ui.bakeMapButton})
        button->setEnabled(on);
}

const int LONGEST_AUTOSAVE_MINUTES = 7 * 24 * 60;

// Why a project named on the command line is not opened; empty when it can be tried.
QString commandLineRefusal(const QString& path)
{
    if (path.contains(QChar::ReplacementCharacter))
        return QObject::tr("its name cannot be decoded");
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QObject::tr("it is a link that leads nowhere or loops");
    if (!info.exists())
        return QObject::tr("there is no such file");
    const QString ending = path.right(4);
    if (ending != QLatin1String("kelx") && ending != QLatin1String("kelj"))
        return QObject::tr("it is not a .kelx or .kelj project");
    return QString();
}

}

KelvaneWindow::KelvaneWindow(QWidget* parent) : QMainWindow(parent), Ui::KelvaneWindow()
{
    // A bare window has no start to wait for.
    starting = false;
    WindowHooks::install();
}

KelvaneWindow::KelvaneWindow(const QString& versionText, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), Ui::KelvaneWindow(), undoStack(new QUndoStack), fullWindow(true)
{
    const QString appFolder = QCoreApplication::applicationDirPath();
    DebugToTextFileMessageHandler::install(appFolder + QStringLiteral("/startuplog.txt"));
    logLine(QStringLiteral("Ostrovane Kelvane - Version ") + versionText);
    logLine(QString());

    setImageLibraryEnvironment(appFolder);
    EditorContext::mainWindow = this;
    WindowHooks::install();
    // Every dialog and floating dock opens on the screen's free area.
    new WindowPlacer(this);

    logLine(QStringLiteral("Setting up main window..."));
    setupForm();
    for (QAction* action : findChildren<QAction*>()) {
        if (!action->objectName().isEmpty())
            actionsByName.insert(action->objectName(), action);
    }
    logDone();
    // Hidden before the window first shows: the start-up questions below show it behind them.
    actionAlways_Play_Subentities->setVisible(false);
    actionExport_Baked_Project->setVisible(false);
    actionBatch_Export_To_PNG_GIF->setVisible(false);
    actionSave_Project_As_Legacy->setVisible(false);

    canvas = canvasAndRulers->canvas;
    canvasAndRulers->horizontalRuler->canvas = canvas;
    canvasAndRulers->verticalRuler->canvas = canvas;
    EditorContext::mainScene = canvas->scene();
    version = versionText;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    setMouseTracking(true);

    menuOpen_Recent_Project->removeAction(actionNullFile);
    for (int i = 0; i < RECENT_FILE_COUNT; ++i) {
        recentFileActs[i] = new QAction(this);
        recentFileActs[i]->setData(i);
        recentFileActs[i]->setVisible(false);
        menuOpen_Recent_Project->addAction(recentFileActs[i]);
        connect(recentFileActs[i], &QAction::triggered, this, &KelvaneWindow::openRecentFile);
    }

    // Without a window manager nothing maximizes the window: it covers the screen itself.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // A close asked while the constructor still asks its questions waits for the start to end,
    // and is then carried out. The project's open is a job of the window's own loop, begun once
    // that runs: a close during it cancels it.
    enableProjectActions(false);

    logLine(QStringLiteral("Initializing model..."));
    setupKelx(version);
    logDone();

    logLine(QStringLiteral("Setting up widgets..."));
    setupWidgets();
    logDone();

    setupConnections();
    setupShorcuts();
    new FieldUndoKeys(this, {actionUndo, actionRedo});
    new FieldTypingKeys(this);

    QSettings settings;
    // Crash check: a run that did not end through the window's close left the flag.
    if (settings.value(QStringLiteral("crashDetected"), false).toBool()
        && settings.contains(QStringLiteral("openGLEnabled"))
        && settings.value(QStringLiteral("openGLEnabled")).toBool()) {
        QMessageBox box;
        box.setStyleSheet(styleSheet());
        box.setWindowTitle(tr("Crash detected"));
        box.setIcon(QMessageBox::Warning);
        box.setText(tr("Kelvane terminated abnormally the last time it was run.\n"));
        box.setInformativeText(
            tr("Would you like to allow Kelvane to disable openGL to see if it resolves your issue?"));
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        if (box.exec() == QMessageBox::Ok)
            settings.setValue(QStringLiteral("openGLEnabled"), false);
    }
    settings.setValue(QStringLiteral("crashDetected"), true);
    settings.sync();
    std::srand(uint(QDateTime::currentSecsSinceEpoch()));

    auto readBool = [&settings](const char* key, bool fallback) {
        return settings.value(QString::fromLatin1(key), fallback).toBool();
    };
    KelvaneSettings::saveAbsoluteAnimationPoseData = readBool("saveAbsoluteAnimationPoseData", false);
    KelvaneSettings::saveSpriteFrameData = readBool("saveSpriteFrameData", false);
    KelvaneSettings::saveObjInfoNamesUniqueToFile = readBool("saveObjInfoNamesUniqueToFile", false);
    KelvaneSettings::multiThreadingEnabled = false;
    actionUse_Multi_Threading->setChecked(false);
    KelvaneSettings::prettifyXML = readBool("prettifyXML", true);
    KelvaneSettings::prettifyJson = readBool("prettifyJson", true);
    KelvaneSettings::alsoSaveKelxWithKelj = readBool("alsoSaveKelxWithKelj", false);
    KelvaneSettings::openGLEnabled = readBool("openGLEnabled", true);
    actionDisable_Open_GL_requires_restart->setChecked(!KelvaneSettings::openGLEnabled);
    KelvaneSettings::updateCheckSettings = settings.value(QStringLiteral("updateCheckSettings"), 0).toInt();
    KelvaneSettings::autoSaveInterval = qBound(-1, settings.value(QStringLiteral("autoSaveInterval"), 5).toInt(),
                                               LONGEST_AUTOSAVE_MINUTES);
    KelvaneSettings::autoSaveEnabled = readBool("autoSaveEnabled", true);
    KelvaneSettings::texturePackerPath = settings.value(QStringLiteral("texturePackerPath")).toString();
    KelvaneSettings::alwaysPlaySubEntities = readBool("alwaysPlaySubEntities", true);
    actionAlways_Play_Subentities->setChecked(KelvaneSettings::alwaysPlaySubEntities);

    if (KelvaneSettings::openGLEnabled) {
        logLine(QStringLiteral("Setting up graphics viewport with openGL..."));
        KelvaneGraphicsView::glWidge = KelvaneGraphicsView::newGlViewport(this);
        canvas->setViewport(KelvaneGraphicsView::glWidge);
    } else {
        logLine(QStringLiteral("Setting up graphics viewport..."));
        KelvaneGraphicsView::glWidge = nullptr;
        canvas->setViewport(new QWidget(this));
    }
    logDone();
    // The window paints nothing until the start's project has its docks shown (or its open
    // ends otherwise), so its first frame has every dock.
    setUpdatesEnabled(false);
    // Shown once its canvas has the viewport it keeps: an OpenGL one taken on by a shown
    // window would be made again, and its window with it.
    showMaximized();

    if (KelvaneSettings::updateCheckSettings == 0) {
        logLine(QStringLiteral("Querying user for update settings..."));
        const int choice = Prompts::instance()->updateCheckChoice();
        if (choice >= 1 && choice <= 3) {
            KelvaneSettings::updateCheckSettings = choice;
            settings.setValue(QStringLiteral("updateCheckSettings"), choice);
        }
        logDone();
    }
    if (KelvaneSettings::updateCheckSettings == 2) {
        logLine(QStringLiteral("Checking for stable or beta updates..."));
        checkForAnyUpdate();
        logDone();
    } else if (KelvaneSettings::updateCheckSettings == 1) {
        logLine(QStringLiteral("Checking for stable updates..."));
        checkForStableUpdate();
        logDone();
    }

    settings.remove(QStringLiteral("kelvaneWindowGeometry"));
    settings.remove(QStringLiteral("kelvaneWindowState"));
    recentFiles = settings.value(QStringLiteral("recentFiles")).toStringList();
    updateRecentFileActions();

    autoSaveTimer = new QTimer(this);
    autoSaveTimer->setSingleShot(false);
    const int interval = autoSaveMilliseconds(KelvaneSettings::autoSaveEnabled, KelvaneSettings::autoSaveInterval);
    if (interval > 0) {
        autoSaveTimer->setInterval(interval);
        autoSaveTimer->start();
    }
    connect(autoSaveTimer, &QTimer::timeout, this, &KelvaneWindow::_on_autoSave_timeout);

    // The opening below may ask about missing images: the user's answer from earlier runs holds.
    KelvaneSettings::showMessageAboutMissingImages = readBool("showMessageAboutMissingImages", true);
    KelvaneSettings::showMessageAboutSavingToTheWrongDirectory =
        readBool("showMessageAboutSavingToTheWrongDirectory", true);

    // The project named last on the command line; at the first start without
    // one, the example character.
    const QString last = arguments.isEmpty() ? QString() : arguments.last();
    const QString refusal = arguments.size() > 1 ? commandLineRefusal(last) : QString();
    if (arguments.size() > 1 && refusal.isEmpty()) {
        // Read as a job of the window's loop once it runs; a file that cannot be read is told then.
        logLine(QStringLiteral("Loading project \"") + last + QLatin1Char('"'));
        loadOnOpen(last);
        logDone();
    } else if (arguments.size() > 1) {
        const QString text = tr("Could not open %1: %2.").arg(last, refusal);
        std::cerr << text.toLocal8Bit().constData() << std::endl;
        showStatusBarMessage(text, 0);
    } else if (recentFiles.isEmpty()) {
        const QString example = exampleProjectPath();
        if (!example.isEmpty()) {
            logLine(QStringLiteral("Loading example project..."));
            loadOnOpen(example);
            playOnceOpened();
            logDone();
        } else {
            const QString missing = tr("The example project was not found; open a project or make a new one.");
            qWarning("%s", qPrintable(missing));
            mainStatusBar->showMessage(missing);
        }
    }

    if (!openJob)
        enableUpdates();
    if (!closeWaiting)
        showMaximized();
    if (!closeWaiting && settings.value(QStringLiteral("showVideoHelpOnStartup"), true).toBool()) {
        logLine(QStringLiteral("Showing Tutorial Dialog..."));
        showTutorialDialog();
        logDone();
    }
    logLine(QStringLiteral("Kelvane launched successfully."));
    DebugToTextFileMessageHandler::remove();
    starting = false;
    if (closeWaiting) {
        closeWaiting = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

KelvaneWindow::~KelvaneWindow()
{
    // The jobs end while the window they report to is whole.
    LongJob::cancelAll();
    if (EditorContext::mainWindow == this)
        EditorContext::mainWindow = nullptr;
    // An open still running stops its read here, telling nothing to a window half gone.
    if (openJob) {
        openJob->disconnect(this);
        delete openJob;
    }
    if (!fullWindow)
        return;
    // Both report back to the window: they go while it is still whole.
    delete tutorialDialog;
    if (networkManager) {
        networkManager->disconnect(this);
        delete networkManager;
    }
    if (EditorContext::mainScene == canvas->scene())
        EditorContext::mainScene = nullptr;
    if (EditorContext::palette == filePaletteWidget)
        EditorContext::palette = nullptr;
    // The commands go while the document and the scene still exist.
    delete undoStack;
    undoStack = nullptr;
}

QAction* KelvaneWindow::heldAction(const QString& objectName) const
{
    // A bare window gets its actions from whoever adds them.
    return fullWindow ? actionsByName.value(objectName) : findChild<QAction*>(objectName);
}

void KelvaneWindow::showStatusBarMessage(const QString& text, int milliseconds)
{
    mainStatusBar->showMessage(text, milliseconds);
}

void KelvaneWindow::setImageLibraryEnvironment(const QString& folder)
{
    // Only a folder that ships the library's own coders or configuration
    // takes over; the system's coders stay in force otherwise.
    const QDir dir(folder);
    if (dir.exists(QStringLiteral("coders")))
        qputenv("MAGICK_CODER_MODULE_PATH", dir.filePath(QStringLiteral("coders")).toUtf8());
    if (dir.exists(QStringLiteral("delegates.xml")) || dir.exists(QStringLiteral("policy.xml")))
        qputenv("MAGICK_CONFIGURE_PATH", folder.toUtf8());
}

int KelvaneWindow::autoSaveMilliseconds(bool enabled, int minutes)
{
    if (!enabled || minutes <= 0)
        return -1;
    return qMin(minutes, LONGEST_AUTOSAVE_MINUTES) * 60000;
}

QStringList KelvaneWindow::exampleFolderOverride;

QStringList KelvaneWindow::exampleFolders()
{
    if (!exampleFolderOverride.isEmpty())
        return exampleFolderOverride;
    const QString app = QCoreApplication::applicationDirPath();
    QStringList folders{app + QStringLiteral("/resources/example")};
#ifdef KELVANE_DATA_FROM_PROGRAM
    folders << app + QStringLiteral("/" KELVANE_DATA_FROM_PROGRAM "/example");
#endif
#ifdef KELVANE_SOURCE_DIR
    folders << QStringLiteral(KELVANE_SOURCE_DIR "/resources/example");
#endif
    return folders;
}

QString KelvaneWindow::exampleProjectPath()
{
    QString shipped;
    for (const QString& folder : exampleFolders()) {
        const QString path = folder + QStringLiteral("/walker.kelx");
        if (QFile::exists(path)) {
            shipped = QFileInfo(path).canonicalFilePath();
            break;
        }
    }
    if (shipped.isEmpty())
        return QString();
    // The user edits a copy of their own, so a save never changes the shipped example.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dataFolder.isEmpty())
        return shipped;
    const QDir copy(dataFolder + QStringLiteral("/example"));
    const QString copied = copy.filePath(QStringLiteral("walker.kelx"));
    if (QFile::exists(copied))
        return copied;
    const QDir source = QFileInfo(shipped).absoluteDir();
    QDirIterator files(source.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = copy.filePath(source.relativeFilePath(from));
        // A file an earlier start copied before it stopped part way is kept (the
        // copy would refuse it), so that start does not end every later one.
        const bool copiedBefore = QFile::exists(to);
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !(copiedBefore || QFile::copy(from, to))) {
            QFile::remove(copied);
            return shipped;
        }
    }
    return QFile::exists(copied) ? copied : shipped;
}

void KelvaneWindow::startPlayback()
{
    if (!timelineDockWidget->isPlaying())
        timelineDockWidget->setPlaying(true);
}

// Menus and actions

void KelvaneWindow::setupShorcuts()
{
    actionNew_Project->setShortcut(QKeySequence::New);
    actionLoad_Project->setShortcut(QKeySequence::Open);
    actionSave_Project->setShortcut(QKeySequence::Save);
    // The desktop's Save As keys; a session with none (a plain X window manager) gets Ctrl+Shift+S.
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    if (saveAsKeys.isEmpty())
        saveAsKeys << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    actionSave_Project_As->setShortcuts(saveAsKeys);
    actionExit->setShortcuts(quitKeys());
    actionUndo->setShortcut(QKeySequence::Undo);
    // Ctrl+Y first, as the shortcut list gives it; the desktop's own keys and Ctrl+Shift+Z too.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    const QList<QKeySequence> others =
        QKeySequence::keyBindings(QKeySequence::Redo) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    for (const QKeySequence& keys : others) {
        if (!keys.isEmpty() && !redoKeys.contains(keys))
            redoKeys << keys;
    }
    actionRedo->setShortcuts(redoKeys);
    actionCut->setShortcut(QKeySequence::Cut);
    actionCopy->setShortcut(QKeySequence::Copy);
    actionPaste->setShortcut(QKeySequence::Paste);
    actionDelete->setShortcut(QKeySequence::Delete);
    actionSelect_All->setShortcut(QKeySequence::SelectAll);

    auto shortcut = [this](const QKeySequence& keys, std::function<void()> effect) {
        QShortcut* made = new QShortcut(keys, this);
        made->setContext(Qt::ApplicationShortcut);
        connect(made, &QShortcut::activated, this, effect);
    };
    TimelineDockWidget* dock = timelineDockWidget;
    auto click = [dock](const char* name) { return [dock, name]() { clickTimelineButton(dock, name); }; };
    auto invoke = [dock](const char* name) {
        return [dock, name]() {
            if (dock && dock->metaObject()->indexOfMethod(QByteArray(name) + "()") >= 0)
                QMetaObject::invokeMethod(dock, name);
        };
    };
    for (const char* keys : {"1", "Ctrl+1", "Shift+1"})
        shortcut(QKeySequence(QString::fromLatin1(keys)), click("previousButton"));
    shortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_End), invoke("_on_numpadPrevShiftPressed"));
    for (const char* keys : {"2", "Ctrl+2", "Shift+2"})
        shortcut(QKeySequence(QString::fromLatin1(keys)), click("nextButton"));
    shortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Down), invoke("_on_numpadNextShiftPressed"));
    shortcut(QKeySequence(QStringLiteral("3")), click("startButton"));
    // Play needs an animation on the canvas: with no project the key does nothing.
    shortcut(QKeySequence(QStringLiteral("4")), [dock]() {
        if (dock && (dock->isPlaying() || dock->animation()))
            clickTimelineButton(dock, "playPauseButton");
    });
    shortcut(QKeySequence(QStringLiteral("5")), click("endButton"));
}

void KelvaneWindow::setupMenusAndActions()
{
    QVector<QDockWidget*> order{objsInFrameWidget, timelineDockWidget, animationWidget, filePaletteWidget,
                                historyWidget,     boneWidget,         canvas->secondView(), objectForm,
                                charMapWidget};
    for (QDockWidget* dock : order) {
        if (!dock)
            continue;
        QAction* toggle = dock->toggleViewAction();
        if (dock == timelineDockWidget)
            toggle->setText(tr("Timeline"));
        // Ticked while the dock is open, as its own toggle; but where that toggle would close
        // a dock open out of sight (behind another tab or window), the entry always brings it
        // into view.
        auto* entry = new QAction(toggle->text(), menuWindows);
        entry->setCheckable(true);
        entry->setChecked(toggle->isChecked());
        connect(toggle, &QAction::changed, entry, [entry, toggle]() {
            entry->setText(toggle->text());
            entry->setChecked(toggle->isChecked());
        });
        QPointer<QDockWidget> named(dock);
        connect(entry, &QAction::triggered, this, [this, named, entry, toggle]() {
            if (!named)
                return;
            bringDockIntoView(named);
            entry->setChecked(toggle->isChecked());
        });
        menuWindows->addAction(entry);
    }
}

void KelvaneWindow::bringDockIntoView(QDockWidget* dock)
{
    // A floating dock opens where it was left, on the screen (the window placer sees to it).
    if (dock->isHidden())
        dock->show();
    // Docked, raising makes its tab current.
    dock->raise();
    QWidget* top = dock->window();
    if (top == this)
        return;
    // Floating, alone or in a group of tabs: wholly on the screen and above the other windows.
    const QScreen* screen = top->screen();
    if (screen && !screen->availableGeometry().contains(top->frameGeometry()))
        placeOnScreen(top, top->frameGeometry().topLeft());
    top->raise();
}

void KelvaneWindow::enableProjectActions(bool on)
{
    for (QAction* action :
         {actionSave_New_Version, actionSave_Project, actionSave_Project_As, actionSave_Project_As_Legacy,
          actionGenerate_SpriteSheets_for_project_images, actionGenerate_TexturePacker_Spritesheet_tps, actionUndo,
          actionRedo, actionCopy, actionPaste, actionDelete, actionDelete_From_All_Frames, actionExport_To_PNG,
          actionSelect_All})
        action->setEnabled(on);
    canvas->setEnabled(on);
    actionBatch_Convert_Between_kelx_kelj->setEnabled(!on);
    actionCut->setEnabled(false);
}

void KelvaneWindow::on_actionExit_triggered()
{
    close();
}

void KelvaneWindow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

void KelvaneWindow::holdWhileRunning(LongJob* job)
{
    if (!job || !job->isRunning())
        return;
    if (jobsHolding++ == 0) {
        QList<QWidget*> parts{QMainWindow::centralWidget(), QMainWindow::menuBar()};
        for (QWidget* dock : docks)
            parts << dock;
        for (QToolBar* bar : findChildren<QToolBar*>())
            parts << bar;
        heldWidgets.clear();
        for (QWidget* part : parts)
            if (part && part->isEnabled()) {
                part->setEnabled(false);
                heldWidgets << part;
            }
        // The menu bar's Quit is out of reach while it waits: the same key closes.
        if (!quitWhileHeld) {
            quitWhileHeld = new QShortcut(quitKeys().value(0), this);
            connect(quitWhileHeld, &QShortcut::activated, this, &QWidget::close);
        }
        quitWhileHeld->setEnabled(true);
    }
    auto released = std::make_shared<bool>(false);
    const auto release = [this, released, job]() {
        if (*released)
            return;
        *released = true;
        holdReleases.remove(job);
        if (--jobsHolding > 0)
            return;
        quitWhileHeld->setEnabled(false);
        for (const QPointer<QWidget>& part : heldWidgets)
            if (part)
                part->setEnabled(true);
        heldWidgets.clear();
    };
    holdReleases.insert(job, release);
    connect(job, &LongJob::ended, this, release);
    connect(job, &QObject::destroyed, this, release);
}

void KelvaneWindow::releaseHold(LongJob* job)
{
    if (const std::function<void()> release = holdReleases.value(job))
        release();
}

void KelvaneWindow::closeEvent(QCloseEvent* event)
{
    // Closing inside the constructor would tear down what it still builds: close once the
    // start is over. The jobs and the pictures on their way are not wanted any more.
    if (starting) {
        LongJob::cancelAll();
        closeWaiting = true;
        if (kelx)
            kelx->pictureLoader()->cancelAll();
        event->ignore();
        return;
    }
    if (!fullWindow) {
        LongJob::cancelAll();
        QMainWindow::closeEvent(event);
        return;
    }
    // The changes are asked about before any job is touched: a Cancel leaves them running.
    // Another close meanwhile waits for the answer.
    if (closeQuestion) {
        event->ignore();
        closeQuestion->raise();
        closeQuestion->activateWindow();
        return;
    }
    if (!closeAgreed && !undoStack->isClean()) {
        event->ignore();
        askBeforeClosing();
        return;
    }
    closeAgreed = false;
    // The program ends: every running job is cancelled, which takes back what it wrote.
    LongJob::cancelAll();
    QSettings settings;
    // Without a project there is no folder worth remembering.
    if (kelx && !kelx->filePath().isEmpty())
        settings.setValue(QStringLiteral("lastDirectory"), kelx->filePath());
    settings.setValue(QStringLiteral("recentFiles"), recentFiles);
    if (timelineDockWidget->isPlaying())
        timelineDockWidget->setPlaying(false);
    EditorContext::mainScene = nullptr;
    settings.remove(QStringLiteral("crashDetected"));
    QWidget::closeEvent(event);
}

void KelvaneWindow::askBeforeClosing()
{
    // Shown without a loop of its own: the jobs go on meanwhile, and end as they would.
    QMessageBox* box = saveChangesBox(QStringLiteral("exiting"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    closeQuestion = box;
    connect(box, &QMessageBox::finished, this, [this, box]() {
        closeQuestion = nullptr;
        const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
        if (answer == QMessageBox::No) {
            closeAgreed = true;
            QTimer::singleShot(0, this, &QWidget::close);
        } else if (answer == QMessageBox::Save) {
            // The save cannot share the document with a job: they stop first, and are told
            // stopped in case the save does not end the program.
            QStringList stopped;
            for (LongJob* job : LongJob::running())
                stopped << job->title();
            LongJob::cancelAll();
            if (!stopped.isEmpty())
                showStatusBarMessage(tr("Stopped to save before closing: %1.").arg(stopped.join(QStringLiteral(", "))),
                                     0);
            // The save runs as a job: the window closes once it has saved.
            saveProject([this]() { QTimer::singleShot(0, this, &QWidget::close); });
        }
    });
    box->show();
}

// Docks

void KelvaneWindow::setupWidgets()
{
    setupCanvas();
    setupObjsInFrameWidget();
    setupBoneWidget();
    setupFilePaletteWidget();
    setupObjectForm();
    setupAnimationWidget();
    setupHistoryWidget();
    setupTimelineWidget();
    setupCharMapWidget();
    setupHelpWidget();
    setupShortcutWidget();
}

void KelvaneWindow::setupCanvas()
{
    canvas->setUndoStack(undoStack);
    canvas->scene()->setModel(kelx);
    // The window adopts the second view's dock.
    if (SecondCanvasDockWidget* second = canvas->secondView()) {
        second->setParent(this);
        addDockWidget(Qt::RightDockWidgetArea, second);
        second->setFloating(true);
        second->hide();
    }
}

void KelvaneWindow::setupObjsInFrameWidget()
{
    objsInFrameWidget = new ObjectsInFrameWidget(this);
    objsInFrameWidget->hide();
    docks.append(objsInFrameWidget);
}

void KelvaneWindow::setupBoneWidget()
{
    boneWidget = new BoneWidget(this);
    boneWidget->ui.treeView->document = kelx;
    boneWidget->hide();
    docks.append(boneWidget);
}

void KelvaneWindow::setupFilePaletteWidget()
{
    if (filePaletteWidget) {
        handDocumentToPalette();
        return;
    }
    filePaletteWidget = new PaletteDockWidget(this);
    if (filePaletteWidget->windowTitle().isEmpty())
        filePaletteWidget->setWindowTitle(tr("Palette"));
    if (filePaletteWidget->objectName().isEmpty())
        filePaletteWidget->setObjectName(QStringLiteral("PaletteDockWidget"));
    filePaletteWidget->hide();
    docks.append(filePaletteWidget);
    filePaletteWidget->resize(75, 500);
    // The Files tab's busy box shows while the project's folder loads: the window manager's
    // close of it is the window's, as the open's progress's is.
    connect(filePaletteWidget->fileview(), &FileView::busyBoxMade, this, [this](QWidget* box) {
        if (auto* busy = qobject_cast<FileBusyWidget*>(box))
            connect(busy, &FileBusyWidget::closeAsked, this, [this]() { QTimer::singleShot(0, this, &QWidget::close); });
    });
    EditorContext::palette = filePaletteWidget;
    handDocumentToPalette();
}

void KelvaneWindow::handDocumentToPalette()
{
    QComboBox* newItemsAs = filePaletteWidget->ui.newItemsAsCombo;
    if (auto* items = qobject_cast<QStandardItemModel*>(newItemsAs->model())) {
        if (QStandardItem* skins = items->item(1)) {
            skins->setText(KelvaneSettings::openGLEnabled ? tr("skins (experimental)") : tr("skins (requires OpenGL)"));
            skins->setEnabled(KelvaneSettings::openGLEnabled);
        }
    }
    filePaletteWidget->fileview()->setKelxData(kelx);
    filePaletteWidget->ui.tableView->document = kelx;
}

void KelvaneWindow::showAbout()
{
    AboutDialog dialog(nullptr);
    dialog.exec();
}

void KelvaneWindow::setupObjectForm()
{
    objectForm = new ObjectFormWidget(this);
    objectForm->hide();
    docks.append(objectForm);
    objectForm->attachToScene(canvas->scene());
}

void KelvaneWindow::setupAnimationWidget()
{
    animationWidget = new AnimationListDockWidget(this);
    animationWidget->hide();
    animationWidget->resize(75, 75);
    docks.append(animationWidget);
    animationWidget->setKelxData(kelx);
    canvas->scene()->setAnimationDragSource(animationWidget->ui.treeView, &animationWidget->ui.treeView->dragSource);
}

void KelvaneWindow::setupHistoryWidget()
{
    historyWidget = new UndoDockWidget(undoStack, this);
    historyWidget->hide();
    historyWidget->resize(75, 75);
    docks.append(historyWidget);
    connect(undoStack, &QUndoStack::indexChanged, canvas, &KelvaneGraphicsView::refreshView);
}

void KelvaneWindow::setupTimelineWidget()
{
    timelineDockWidget = new TimelineDockWidget(this);
    if (timelineDockWidget->windowTitle().isEmpty())
        timelineDockWidget->setWindowTitle(tr("Timeline"));
    if (timelineDockWidget->objectName().isEmpty())
        timelineDockWidget->setObjectName(QStringLiteral("TimelineDockWidget"));
    timelineDockWidget->hide();
    timelineDockWidget->resize(75, 75);
    timelineDockWidget->document = kelx;
    docks.append(timelineDockWidget);
}

void KelvaneWindow::setupCharMapWidget()
{
    charMapWidget = new CharacterMapDockWidget(kelx, this);
    charMapWidget->hide();
    docks.append(charMapWidget);
}

void KelvaneWindow::setupHelpWidget()
{
    helpWidget = new HelpWidget(this);
    addDockWidget(Qt::RightDockWidgetArea, helpWidget);
    helpWidget->setFloating(true);
    helpWidget->hide();
}

void KelvaneWindow::setupShortcutWidget()
{
    shortcutWidget = new KeyShortcutDockWidget(this);
    QAction* toggle = shortcutWidget->toggleViewAction();
    toggle->setText(tr("Shortcut List"));
    toggle->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Escape));
    toggle->setShortcutContext(Qt::ApplicationShortcut);
    menuAbout->insertAction(actionDownload_Example_Character, toggle);
    addDockWidget(Qt::RightDockWidgetArea, shortcutWidget);
    shortcutWidget->setFloating(true);
    shortcutWidget->hide();
}

void KelvaneWindow::setupDocking()
{
    const bool maximized = isMaximized();
    charMapWidget->setFloating(true);
    charMapWidget->move(500, 500);
    const QPoint framePosition = frameGeometry().topLeft();
    // The side columns run the window's whole height: the palette alone on the right, so that
    // its Files list has room for the pictures; on the left, under the z-order and the object's
    // properties, the animation list and the history beside the timeline.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, timelineDockWidget);
    addDockWidget(Qt::LeftDockWidgetArea, objsInFrameWidget);
    addDockWidget(Qt::LeftDockWidgetArea, boneWidget);
    tabifyDockWidget(boneWidget, objsInFrameWidget);
    addDockWidget(Qt::LeftDockWidgetArea, objectForm);
    addDockWidget(Qt::LeftDockWidgetArea, historyWidget);
    addDockWidget(Qt::LeftDockWidgetArea, animationWidget);
    tabifyDockWidget(historyWidget, animationWidget);
    addDockWidget(Qt::RightDockWidgetArea, filePaletteWidget);
    animationWidget->show();
    // The character maps float beside the animation list, hidden until asked for.
    addDockWidget(Qt::LeftDockWidgetArea, charMapWidget);
    charMapWidget->setFloating(true);
    charMapWidget->move(animationWidget->pos() + QPoint(animationWidget->width(), 0));
    animationWidget->raise();
    charMapWidget->hide();
    // The animation list goes as small as its content lets it: the left column as narrow.
    animationWidget->setMinimumSize(0, 0);
    setDockSize(animationWidget, -1, -1);
    setDockSize(objsInFrameWidget, 100, height() / 2);
    filePaletteWidget->raise();
    if (!arrangementDeferred)
        settleArrangementSoon();
    move(framePosition);
    if (maximized)
        showMaximized();
}

void KelvaneWindow::setDockSize(QDockWidget* dock, int width, int height)
{
    if (!dock)
        return;
    pendingDockSizes.append(dock);
    if (width >= 0) {
        if (width <= dock->width())
            dock->setMaximumWidth(width);
        else
            dock->setMinimumWidth(width);
    }
    if (height >= 0) {
        if (height <= dock->height())
            dock->setMaximumHeight(height);
        else
            dock->setMinimumHeight(height);
    }
    if (!arrangementDeferred)
        QTimer::singleShot(1, this, &KelvaneWindow::returnToOldMaxMinSizes);
}

void KelvaneWindow::showDocksWithinTheWindow()
{
    // A height forced on a dock for the first arrangement that, with the docks shown, would make
    // the window taller than it is gives way: the window keeps its height (a maximized one stays
    // within the screen) and the dock takes what is left. The window's layout lets the window be
    // while the docks show, so that it is not grown first.
    QLayout* arrangement = layout();
    const QLayout::SizeConstraint constraint = arrangement->sizeConstraint();
    arrangement->setSizeConstraint(QLayout::SetNoConstraint);
    for (QWidget* dock : docks) {
        if (dock != charMapWidget)
            dock->show();
    }
    for (QDockWidget* dock : qAsConst(pendingDockSizes)) {
        const int excess = arrangement->totalMinimumSize().height() - height();
        if (excess <= 0)
            break;
        if (dock->minimumHeight() > 0)
            dock->setMinimumHeight(qMax(0, dock->minimumHeight() - excess));
    }
    arrangement->setSizeConstraint(constraint);
}

void KelvaneWindow::settleArrangementSoon()
{
    arrangementSettling = true;
    QTimer::singleShot(1, this, &KelvaneWindow::returnToOldMaxMinSizes);
    QPointer<PaletteDockWidget> palette(filePaletteWidget);
    // Queued after the sizes' release: the arrangement has settled once it runs.
    QTimer::singleShot(1, this, [this, palette]() {
        arrangementSettling = false;
        // The left column as narrow as its docks allow; the z-order and the object's properties
        // beside the canvas, the animation list beside the timeline.
        resizeDocks({animationWidget}, {animationWidget->minimumSizeHint().width()}, Qt::Horizontal);
        resizeDocks({objectForm, animationWidget},
                    {objectForm->minimumSizeHint().height(), qMax(timelineHeightShown, timelineDockWidget->height())},
                    Qt::Vertical);
        if (palette)
            palette->raise();
    });
}

void KelvaneWindow::returnToOldMaxMinSizes()
{
    for (QDockWidget* dock : pendingDockSizes) {
        dock->setMinimumSize(0, 0);
        dock->setMaximumSize(65000, 65000);
        dock->resize(75, 75);
    }
    pendingDockSizes.clear();
}

void KelvaneWindow::openWindowsAndInit(bool newEntity)
{
    showingPart = 0;
    while (openWindowsAndInitStep(newEntity)) {
    }
}

bool KelvaneWindow::openWindowsAndInitStep(bool newEntity)
{
    KelvaneCanvasScene* scene = canvas->scene();
    switch (showingPart++) {
    case 0: {
        canvas->setEnabled(true);
        canvas->centerOn(0, 0);
        scene->clearEntityInstances();
        actionSave_New_Version->setEnabled(true);
        scene->reset();
        scene->appendEntityInstance(new EntityInstance);
        if (newEntity)
            kelx->appendEmptyEntity();
        return true;
    }
    case 1:
        setupFilePaletteWidget();
        return true;
    case 2: {
        Entity* entity = kelx->entity(-1);
        EntityInstance* instance = scene->entityInstance(-1);
        instance->setup(entity, entity ? entity->animation(0) : nullptr, nullptr);
        return true;
    }
    case 3: {
        // The setup posed an animation it found at 0 already.
        EntityInstance* instance = scene->entityInstance(-1);
        if (!instance->animation() || instance->currentTime(false) != 0)
            instance->setCurrentTime(0, true);
        return true;
    }
    case 4:
        // The canvas poses once for the view options, the character maps and the pictures,
        // once they are all in (a pose of the setup is in place meanwhile).
        scene->holdPoses(true);
        scene->refreshViewOptions();
        return true;
    case 5:
        animationWidget->setKelxData(kelx);
        animationWidget->setEntityInstance(scene->entityInstance(-1));
        animationWidget->setCurrentToInstance();
        return true;
    case 6:
        // Held, the panels fill once the showing ends.
        if (!scene->refreshedInstancesHeld())
            objsInFrameWidget->refreshToEntityInstance(scene->entityInstance(-1));
        return true;
    case 7:
        // The timeline's rows are built in the slices of the next step.
        timelineDockWidget->beginKelvaneScene(scene);
        actionSave_Project_As->setEnabled(true);
        enableProjectActions(true);
        return true;
    case 8:
        if (timelineDockWidget->refreshStep())
            --showingPart;
        return true;
    case 9:
        if (!scene->refreshedInstancesHeld())
            boneWidget->refreshToEntityInstance(nullptr);
        // The first project lists the docks in the Window menu and arranges them.
        arrangingFirst = !docksArranged;
        if (arrangingFirst)
            setupMenusAndActions();
        return true;
    case 10:
        timelineDockWidget->graphicsView->setHandleToTime();
        timelineDockWidget->mainlineView->updateOnionIndicators();
        return true;
    case 11:
        charMapWidget->refreshCharMaps();
        timelineDockWidget->graphicsView->setZoomFactor(-1.0);
        if (arrangingFirst) {
            // The sizes it sets hold until the docks are shown, steps later.
            arrangementDeferred = true;
            setupDocking();
            arrangementDeferred = false;
            docksArranged = true;
        }
        return true;
    case 12:
        kelx->refreshAllPixmaps();
        scene->holdPoses(false);
        return true;
    case 13:
        // The timeline refreshes in the slices of a later step: the new sizes the docks' show
        // gives it meanwhile are laid out there too, in slices.
        timelineDockWidget->beginRefresh();
        // The canvas first: the timeline starts as low as it can be instead of as tall as all
        // its rows; a later project keeps the height it had.
        timelineHeightShown = !arrangingFirst && timelineDockWidget->isVisible()
                                  ? timelineDockWidget->height()
                                  : timelineDockWidget->minimumSizeHint().height();
        showDocksWithinTheWindow();
        return true;
    case 14:
        boneWidget->setFloating(true);
        boneWidget->setFloating(false);
        return true;
    case 15:
        if (timelineDockWidget->refreshStep())
            --showingPart;
        return true;
    default:
        if (width() < 1920 || height() < 1080) {
            const QRect old = geometry();
            setGeometry(QRect(old.topLeft(), QSize(10, 10)));
            setGeometry(old);
        }
        resizeDocks({timelineDockWidget}, {timelineHeightShown}, Qt::Vertical);
        // The panels the poses held back fill now, from the last pose; without one, as they
        // would have been filled on their own.
        if (scene->refreshedInstancesHeld() && !scene->releaseRefreshedInstances()) {
            objsInFrameWidget->refreshToEntityInstance(scene->entityInstance(-1));
            boneWidget->refreshToEntityInstance(nullptr);
        }
        enableUpdates();
        if (SecondCanvasDockWidget* second = canvas->secondView())
            second->on_centerButton_clicked();
        if (!pendingDockSizes.isEmpty())
            settleArrangementSoon();
        return false;
    }
}

void KelvaneWindow::enableUpdates()
{
    setUpdatesEnabled(true);
    // A dock floated, or a dialog made, while the window's updates were off took them off as
    // its own; a window of its own, it is not reached by the window's.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isWindow() && !child->updatesEnabled() && !child->testAttribute(Qt::WA_ForceUpdatesDisabled))
            child->setUpdatesEnabled(true);
    }
}

void KelvaneWindow::showNoProject()
{
    if (timelineDockWidget->isPlaying())
        timelineDockWidget->playPauseButton->click();
    canvas->scene()->reset();
    timelineDockWidget->setKelvaneScene(canvas->scene());
    timelineDockWidget->animationNameButton->setText(QString());
    for (QWidget* dock : docks)
        dock->hide();
    enableProjectActions(false);
    enableAllWindows();
}

void KelvaneWindow::loadOnOpen(const QString& path)
{
    if (path.isEmpty())
        setKelvaneWindowTitle(false);
    else
        openProjectFile(path);
}

void KelvaneWindow::disableAllWindowsExcept(QWidget* keepEnabled)
{
    for (QWidget* dock : docks) {
        if (dock == keepEnabled)
            dock->setEnabled(true);
        else if (dock == timelineDockWidget || dock == animationWidget)
            continue;
        else if (dock == charMapWidget)
            enableCharMapButtons(charMapWidget, false);
        else
            dock->setEnabled(false);
    }
    canvas->setIgnoreInput(keepEnabled != canvas);
}

void KelvaneWindow::enableAllWindows()
{
    for (QWidget* dock : docks)
        dock->setEnabled(true);
    enableCharMapButtons(charMapWidget, true);
    canvas->setIgnoreInput(false);
}

// The variable and tag editor runs modally and deletes itself when it closes;
// one whose target is gone is never shown.
namespace {
void runEditVariableDialog(EditVariableDialog* dialog)
{
    if (dialog->hasTarget())
        dialog->exec();
    else
        delete dialog;
}
}

void KelvaneWindow::showTimelineEditor(Entity* entity, LineId id)
{
    runEditVariableDialog(new EditVariableDialog(this, entity, id));
}

void KelvaneWindow::showTimelineEditor(Object* object, LineId id)
{
    runEditVariableDialog(new EditVariableDialog(this, object, id));
}

void KelvaneWindow::showTimelineEditor(Animation* animation, LineTimeId timeId)
{
    runEditVariableDialog(new EditVariableDialog(this, animation, timeId));
}

void KelvaneWindow::showTimelineEditor(Timeline* timeline, LineTimeId timeId)
{
    runEditVariableDialog(new EditVariableDialog(this, timeline, timeId));
}

// Wiring

void KelvaneWindow::setupConnections()
{
    // Every link is made with member pointers, so a missing signal or slot fails
    // to compile. The z-order, hierarchy, animation list and character-map docks
    // have no views or slots yet; their links come with them.
    KelvaneCanvasScene* scene = canvas->scene();
    TimelineDockWidget* timeline = timelineDockWidget;
    TimelineView* timelineView = timeline->timelineView();
    const auto refreshTimelineDock = [timeline]() { timeline->refreshToEntityInstance(); };

    connect(kelx, &KelxData::objectNamesChanged, timeline, refreshTimelineDock);
    connect(kelx, &KelxData::refreshTimelines, timeline, refreshTimelineDock);
    connect(kelx, &KelxData::refreshVariables, timeline, refreshTimelineDock);
    connect(kelx, qOverload<Animation*, LineTimeId>(&KelxData::showTimelineEditor), this,
            qOverload<Animation*, LineTimeId>(&KelvaneWindow::showTimelineEditor));
    connect(kelx, qOverload<Timeline*, LineTimeId>(&KelxData::showTimelineEditor), this,
            qOverload<Timeline*, LineTimeId>(&KelvaneWindow::showTimelineEditor));
    connect(kelx, qOverload<Entity*, LineId>(&KelxData::showTimelineEditor), this,
            qOverload<Entity*, LineId>(&KelvaneWindow::showTimelineEditor));
    connect(kelx, qOverload<Object*, LineId>(&KelxData::showTimelineEditor), this,
            qOverload<Object*, LineId>(&KelvaneWindow::showTimelineEditor));

    connect(scene, &KelvaneCanvasScene::refreshAll, timeline, refreshTimelineDock);
    connect(scene, &KelvaneCanvasScene::repaintTimelineRects, timeline, &TimelineDockWidget::repaintRects);

    if (timelineView) {
        connect(scene, &QGraphicsScene::selectionChanged, timelineView, &TimelineView::refresh);
        connect(scene, &KelvaneCanvasScene::hovered, timelineView, &TimelineView::initHover);
        connect(scene, &KelvaneCanvasScene::hoverOut, timelineView, &TimelineView::stopHover);
        connect(timelineView, &TimelineView::hovered, timelineView, &TimelineView::initHover);
    }

    // The palette's object table.
    if (PersistentTableView* table = filePaletteWidget ? filePaletteWidget->ui.tableView : nullptr) {
        const auto tableFromScene = [table]() { table->setSelectionToScene(); };
        const auto tableHover = [table](const QString& name) { table->setSelectionToScene(name); };
        connect(kelx, &KelxData::objectNamesChanged, table, [table]() { table->refreshToEntityInstance(); });
        connect(scene, &KelvaneCanvasScene::refreshedEntityInstance, table, &PersistentTableView::refreshToEntityInstance);
        connect(scene, &KelvaneCanvasScene::recievedInvalidDrag, table, &PersistentTableView::stopDrag);
        connect(scene, &QGraphicsScene::selectionChanged, table, tableFromScene);
        connect(scene, &KelvaneCanvasScene::hovered, table, tableHover);
        connect(scene, &KelvaneCanvasScene::hoverOut, table, tableFromScene);
        if (timelineView) {
            connect(table, &PersistentTableView::hovered, timelineView, &TimelineView::initHover);
            connect(table, &PersistentTableView::hoverOut, timelineView, &TimelineView::stopHover);
            connect(timelineView, &TimelineView::hovered, table, tableHover);
        }
    }

    // The character maps follow the document; the dock rebuilds its lists and applies the stack.
    CharacterMapDockWidget* charMaps = charMapWidget;
    connect(kelx, &KelxData::refreshedCharMaps, charMaps, [charMaps]() { charMaps->refreshCharMaps(); });

    connectPanels();

    connect(timeline, &TimelineDockWidget::requestExclusiveControl, this, &KelvaneWindow::disableAllWindowsExcept);
    connect(timeline, &TimelineDockWidget::releaseControl, this, &KelvaneWindow::enableAllWindows);

    connect(undoStack, &QUndoStack::cleanChanged, this, &KelvaneWindow::_on_undoStack_cleanChanged);
    connect(actionAbout, &QAction::triggered, this, &KelvaneWindow::showAbout);
    connect(actionHelp, &QAction::triggered, helpWidget, &HelpWidget::show);
    connect(actionSettings, &QAction::triggered, this, &KelvaneWindow::_on_actionSettings_triggered);
    connect(actionVideo_Help, &QAction::triggered, this, &KelvaneWindow::showTutorialDialog);
}

void KelvaneWindow::connectPanels()
{
    KelvaneCanvasScene* scene = canvas->scene();
    TimelineDockWidget* timeline = timelineDockWidget;
    TimelineView* timelineView = timeline->timelineView();
    AnimationListDockWidget* animations = animationWidget;
    ObjectsInFrameWidget* zOrder = objsInFrameWidget;
    ObjectsInFrameView* zList = zOrder->ui.listView;
    BoneWidget* hierarchy = boneWidget;
    BoneView* tree = hierarchy->ui.treeView;
    PersistentTableView* table = filePaletteWidget ? filePaletteWidget->ui.tableView : nullptr;
    using InstanceRefresh = void (ObjectsInFrameWidget::*)(EntityInstance*);
    using KeyRefresh = void (ObjectsInFrameWidget::*)(MainlineKey*);

    // The document.
    connect(kelx, &KelxData::entityAnimationStructureChanged, animations, [animations]() { animations->setModelToKelx(); });
    connect(kelx, &KelxData::boneStructureChanged, hierarchy, [hierarchy]() { hierarchy->refreshToEntityInstance(); });
    connect(kelx, &KelxData::objectNamesChanged, hierarchy, [hierarchy]() { hierarchy->refreshToEntityInstance(); });
    connect(kelx, &KelxData::objectNamesChanged, zOrder, [zOrder]() { zOrder->refreshToEntityInstance(); });
    connect(scene, &KelvaneCanvasScene::refreshedEntityInstance, zOrder, InstanceRefresh(&ObjectsInFrameWidget::refreshToEntityInstance));
    connect(scene, &KelvaneCanvasScene::refreshedEntityInstance, hierarchy, &BoneWidget::refreshToEntityInstance);

    // The current animation.
    connect(animations, &AnimationListDockWidget::currentAnimationChanged, zOrder, InstanceRefresh(&ObjectsInFrameWidget::refreshToEntityInstance));
    connect(animations, &AnimationListDockWidget::currentAnimationChanged, timeline, &TimelineDockWidget::refreshToEntityInstance);
    connect(animations, &AnimationListDockWidget::currentAnimationChanged, hierarchy, &BoneWidget::refreshToEntityInstance);
    connect(animations, &AnimationListDockWidget::currentAnimationChanged, charMapWidget,
            &CharacterMapDockWidget::refreshCharMaps);
    connect(animations, &AnimationListDockWidget::charMapsRequested, this, [this]() {
        charMapWidget->show();
        charMapWidget->setFocus(Qt::OtherFocusReason);
    });

    // Selection, hover and drawing order.
    connect(zList, &ObjectsInFrameView::selectionChanged, canvas, &KelvaneGraphicsView::onSelectionChanged);
    connect(zList, &ObjectsInFrameView::dragging, canvas, &KelvaneGraphicsView::previewZ);
    connect(scene, &QGraphicsScene::selectionChanged, zList, &ObjectsInFrameView::setSelectionToScene);
    connect(scene, &QGraphicsScene::selectionChanged, tree, &BoneView::setSelectionToScene);
    connect(scene, &KelvaneCanvasScene::hovered, zList, &ObjectsInFrameView::initHover);
    connect(scene, &KelvaneCanvasScene::hoverOut, zList, &ObjectsInFrameView::stopHover);
    connect(scene, &KelvaneCanvasScene::hovered, tree, &BoneView::initHover);
    connect(scene, &KelvaneCanvasScene::hoverOut, tree, &BoneView::stopHover);
    if (timelineView) {
        connect(animations, &AnimationListDockWidget::currentAnimationChanged, timelineView,
                [timelineView](EntityInstance* instance) { timelineView->refreshToEntityInstance(instance); });
        connect(zList, &ObjectsInFrameView::hovered, timelineView, &TimelineView::initHover);
        connect(zList, &ObjectsInFrameView::hoverOut, timelineView, &TimelineView::stopHover);
        connect(tree, &BoneView::hovered, timelineView, &TimelineView::initHover);
        connect(tree, &BoneView::hoverOut, timelineView, &TimelineView::stopHover);
        connect(timelineView, &TimelineView::hovered, zList, &ObjectsInFrameView::initHover);
        connect(timelineView, &TimelineView::hovered, tree, &BoneView::initHover);
        connect(timelineView, &TimelineView::refreshedZOrder, zOrder, KeyRefresh(&ObjectsInFrameWidget::refreshToEntityInstance));
    }
    if (table) {
        connect(zList, &ObjectsInFrameView::hovered, table, [table](const QString& name) { table->setSelectionToScene(name); });
        connect(zList, &ObjectsInFrameView::hoverOut, table, [table]() { table->setSelectionToScene(); });
        connect(table, &PersistentTableView::hovered, zList, &ObjectsInFrameView::initHover);
        connect(table, &PersistentTableView::hoverOut, zList, &ObjectsInFrameView::stopHover);
        connect(table, &PersistentTableView::hovered, tree, &BoneView::initHover);
        connect(table, &PersistentTableView::hoverOut, tree, &BoneView::stopHover);
    }
}

void KelvaneWindow::_on_undoStack_cleanChanged(bool clean)
{
    actionSave_Project->setEnabled(!clean);
}
