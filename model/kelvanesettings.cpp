#include "model/kelvanesettings.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QApplication>
#include <QSettings>
#include <QStatusBar>
#include <QUndoStack>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/imagelimits.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "document/ui/doubleprogressdialog.h"
#include "model/address.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "packing/jsonspritesheet.h"
#include "panels/palettedockwidget.h"
#include "timeline/curvefloater.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

KelvaneWindow* KelvaneSettings::mainWindow = nullptr;
KelvaneCanvasScene* KelvaneSettings::mainScene = nullptr;
PaletteDockWidget* KelvaneSettings::palette = nullptr;
QTime KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();

QTime KelvaneSettings::updateStamp()
{
    static const QTime start = QTime::currentTime();
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return start.addMSecs(int(clock.elapsed() % (24 * 60 * 60 * 1000)));
}

bool KelvaneSettings::openGLEnabled = true;
bool KelvaneSettings::prettifyXML = true;
bool KelvaneSettings::prettifyJson = true;
bool KelvaneSettings::alsoSaveKelxWithKelj = false;
bool KelvaneSettings::saveSpriteFrameData = false;
bool KelvaneSettings::saveObjInfoNamesUniqueToFile = false;
bool KelvaneSettings::saveAbsoluteAnimationPoseData = false;
bool KelvaneSettings::showMessageAboutMissingImages = true;
bool KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = true;
bool KelvaneSettings::autoSaveEnabled = true;
int KelvaneSettings::autoSaveInterval = 1;
bool KelvaneSettings::alwaysPlaySubEntities = true;
int KelvaneSettings::updateCheckSettings = 0;
QString KelvaneSettings::texturePackerPath;
bool KelvaneSettings::multiThreadingEnabled = false;
bool KelvaneSettings::canvasSmoothSampling = true;
bool KelvaneSettings::pixelArtMode = false;
bool KelvaneSettings::drawGuidelines = true;
bool KelvaneSettings::rotationSnapping = false;
bool KelvaneSettings::snappingEnabled = false;
bool KelvaneSettings::lockPlaybackToSnapping = false;
bool KelvaneSettings::useSnappingFramesAsUnits = false;
double KelvaneSettings::lastSnappingInterval = 100.0;
bool KelvaneSettings::showTimelineRange = false;
int KelvaneSettings::timelineRangeStart = 0;
int KelvaneSettings::timelineRangeEnd = 0;
int KelvaneSettings::playSound = 1;
int KelvaneSettings::tessellationLevel = 25;
bool KelvaneSettings::dontHideClutter = false;
bool KelvaneSettings::hasMissingImages = false;
QVector<QString> KelvaneSettings::missingImageFullPaths;
bool KelvaneSettings::shownMissingImagesOnceForThisFile = false;
QVector<bool> KelvaneSettings::refreshSuppressionQueue;
QVector<bool> KelvaneSettings::autoSaveSuppressionQueue;
int KelvaneSettings::noModSettings[PASTE_SETTINGS_COUNT] = {1, 0, 3, 1, 0, 1, 2, 0, 1, 2, 2, 0, 0};
int KelvaneSettings::altModSettings[PASTE_SETTINGS_COUNT] = {1, 0, 3, 1, 0, 1, 2, 0, 1, 2, 2, 0, 0};
int KelvaneSettings::armedSettings[PASTE_SETTINGS_COUNT] = {1, 0, 3, 1, 0, 1, 2, 0, 1, 2, 2, 0, 0};

KelvaneSettings::KelvaneSettings(QObject* parent) : QObject(parent)
{
    mainScene = nullptr;
    altModSettings[4] = 2;
}

void KelvaneSettings::enableMultiThreading(bool enabled)
{
    multiThreadingEnabled = enabled;
    QSettings settings;
    settings.setValue("multiThreadingEnabled", enabled);
}

bool KelvaneSettings::multiThreaded()
{
    return multiThreadingEnabled;
}

KelxData* KelvaneSettings::mainKelx()
{
    return mainWindow ? KelvaneWindow::kelx : nullptr;
}

EntityInstance* KelvaneSettings::mainInstance()
{
    return mainScene ? mainScene->entityInstance(-1) : nullptr;
}

Entity* KelvaneSettings::currentMainEntity()
{
    EntityInstance* instance = mainInstance();
    return instance ? instance->entity() : nullptr;
}

int KelvaneSettings::mainCurrentTime()
{
    EntityInstance* instance = mainInstance();
    return instance ? instance->currentTime(false) : 0;
}

TimelineView* KelvaneSettings::timelineView()
{
    TimelineDockWidget* dock = mainWindow ? mainWindow->timelineDock() : nullptr;
    return dock ? dock->timelineView() : nullptr;
}

bool KelvaneSettings::isPlaying()
{
    TimelineDockWidget* dock = mainWindow ? mainWindow->timelineDock() : nullptr;
    return dock ? dock->isPlaying() : false;
}

KelxData* KelvaneSettings::detachedDocument = nullptr;

TagManager* KelvaneSettings::tagManager()
{
    KelxData* document = detachedDocument ? detachedDocument : mainKelx();
    return document ? document->tagManager() : nullptr;
}

QString KelvaneSettings::filePath()
{
    KelxData* document = mainKelx();
    return document ? document->filePath() : QString();
}

SpriteSheetCollection* KelvaneSettings::spriteSheetCollection()
{
    KelxData* document = mainKelx();
    return document ? document->spriteSheetCollection() : nullptr;
}

bool KelvaneSettings::boneEquipped()
{
    return palette ? palette->boneEquipped() : false;
}

bool KelvaneSettings::boxEquipped()
{
    return palette ? palette->boxEquipped() : false;
}

bool KelvaneSettings::pointEquipped()
{
    return palette ? palette->pointEquipped() : false;
}

int KelvaneSettings::equippedType()
{
    if (boxEquipped())
        return 0x10003;
    if (boneEquipped())
        return 0x10001;
    if (pointEquipped())
        return 0x10004;
    return 0x10000;
}

void KelvaneSettings::setCurrentTime(int time, bool refreshTimelines)
{
    EntityInstance* instance = mainInstance();
    if (!instance)
        return;
    instance->setCurrentTime(time);
    KelxData* document = mainKelx();
    if (refreshTimelines && document)
        document->emitRefreshTimelines();
}

int KelvaneSettings::timeFromTimelineViewX(int x)
{
    TimelineView* view = timelineView();
    return view ? view->timeFromX(x) : -1;
}

int KelvaneSettings::timelineViewXFromTime(int time)
{
    TimelineView* view = timelineView();
    return view ? int(view->xFromTime(time)) : -1;
}

// The timeline view's curve floater renewed beside a key item and made the
// item the view's menu key item; null while there is no floater or host.
static CurveFloater* curveFloaterBeside(TimelineKeyGraphicsProxy* keyItem)
{
    if (!keyItem)
        return nullptr;
    // The floater of the view the item is shown in.
    TimelineView* view = keyItem->view ? keyItem->view : KelvaneSettings::timelineView();
    CurveFloater* floater = view ? view->curveFloater : nullptr;
    if (!floater || !floater->hostProxy)
        return nullptr;
    view->menuKeyItem = keyItem;
    floater->elapsedMs = 0;
    const QRectF rect = keyItem->rect();
    floater->hostProxy->setPos(keyItem->pos().x() + rect.x() + rect.width(), keyItem->pos().y() + rect.y() - 2);
    return floater;
}

void KelvaneSettings::setCurveFloaterTo(MainlineKey* key, TimelineKeyGraphicsProxy* keyItem)
{
    if (!key)
        return;
    if (CurveFloater* floater = curveFloaterBeside(keyItem)) {
        floater->setKey(key);
        floater->sourceItem = keyItem;
    }
}

void KelvaneSettings::setCurveFloaterTo(TimelineKey* key, TimelineKeyGraphicsProxy* keyItem)
{
    if (!key)
        return;
    if (CurveFloater* floater = curveFloaterBeside(keyItem)) {
        floater->setKey(key);
        floater->sourceItem = keyItem;
    }
}

void KelvaneSettings::setCurveFloaterTo(TweenableKey* key, LineTimeId lineAndTime, Animation* animation,
                                        Timeline* timeline, TimelineKeyGraphicsProxy* keyItem)
{
    if (!key)
        return;
    if (CurveFloater* floater = curveFloaterBeside(keyItem)) {
        floater->setKey(key, lineAndTime, animation, timeline);
        floater->sourceItem = keyItem;
    }
}

void KelvaneSettings::resetTimelineRows()
{
    if (TimelineView* view = timelineView())
        view->rowAccess()->reinit();
}

void KelvaneSettings::showTimelineEditor(Address address, int time)
{
    KelxData* document = mainKelx();
    if (!document)
        return;
    switch (address.kind()) {
    case Address::EntityVariableKind:
        document->emitShowTimelineEditor(address.entity(), address.line());
        break;
    case Address::ObjectVariableKind:
        document->emitShowTimelineEditor(address.object(), address.line());
        break;
    case Address::AnimationLineKind:
    case Address::TimelineLineKind: {
        const LineTimeId lineAndTime = time >= 0 ? LineTimeId(address.line(), time) : address.lineAndTime();
        if (address.kind() == Address::AnimationLineKind)
            document->emitShowTimelineEditor(address.animation(), lineAndTime);
        else
            document->emitShowTimelineEditor(address.timeline(), lineAndTime);
        break;
    }
    default:
        break;
    }
}

void KelvaneSettings::refreshScene(bool refreshTransformBox, bool second, bool third, bool fourth)
{
    if (mainScene)
        mainScene->refresh(refreshTransformBox, second, third, fourth);
}

void KelvaneSettings::refreshObjectForm()
{
    if (mainScene && mainScene->transformBox())
        mainScene->transformBox()->refreshObjectForm();
}

void KelvaneSettings::refreshTimelineItem(Timeline* timeline)
{
    EntityInstance* instance = mainInstance();
    if (!timeline || !instance || !mainScene)
        return;
    if (ObjectGraphicsProxy* item = mainScene->timelineProxy(timeline, instance))
        item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
}

void KelvaneSettings::resetMainInstanceAnimation()
{
    if (EntityInstance* instance = mainInstance())
        instance->setCurrentAnimation(instance->animation(), KelvaneSettings::updateStamp());
}

void KelvaneSettings::clearEntityInstances(KelxData* document)
{
    if (mainScene && document && mainScene->model() == document)
        mainScene->clearEntityInstances();
}

void KelvaneSettings::reindexTimelineItems()
{
    if (mainScene)
        mainScene->reindexTimelinesForProxys();
}

void KelvaneSettings::addLastTimelineItem(Animation* animation)
{
    EntityInstance* instance = mainInstance();
    if (!animation || !instance || instance->animation() != animation)
        return;
    Timeline* last = animation->timeline(-1);
    Object* object = last ? last->object() : nullptr;
    if (!last || (object && object->isSound()))
        return;
    instance->addTimelineSprite(last, -1);
    if (ObjectGraphicsProxy* item = instance->timelineProxy(last))
        item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
}

void KelvaneSettings::deleteTimelineWithItem(Animation* animation, Timeline* timeline)
{
    const int row = animation && timeline ? animation->indexOfChild(timeline) : -1;
    if (row < 0)
        return;
    EntityInstance* instance = mainInstance();
    if (instance && instance->animation() == animation)
        instance->removeTimelineSprite(timeline);
    animation->deleteTimeline(row);
    if (instance && mainScene)
        mainScene->clearUnusedProxys();
}

QVector<File*> KelvaneSettings::shownSpriteFiles()
{
    QVector<File*> files;
    EntityInstance* instance = mainInstance();
    for (int i = 0; instance && i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item || !item->isSprite(nullptr))
            continue;
        File* file = item->currentKey().fileInfo().file(true);
        if (file && !files.contains(file))
            files.append(file);
    }
    return files;
}

QAction* KelvaneSettings::windowAction(const QString& objectName)
{
    return mainWindow ? mainWindow->heldAction(objectName) : nullptr;
}

bool KelvaneSettings::invokeWindowSlot(const char* slot)
{
    return mainWindow && slot && QMetaObject::invokeMethod(mainWindow, slot);
}

QProgressDialog* KelvaneSettings::progressDialog()
{
    return KelvaneWindow::progDiag;
}

void KelvaneSettings::setProgressDialog(QProgressDialog* dialog)
{
    KelvaneWindow::progDiag = dialog;
}

TwoLevelProgress* KelvaneSettings::createTwoLevelProgress(const QString& overallText, const QString& subText,
                                                         int overallMaximum)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return new DoubleProgressDialog(mainWindow, overallText, subText, overallMaximum);
}

void KelvaneSettings::showStatusMessage(const QString& text, int milliseconds)
{
    if (mainWindow)
        mainWindow->statusBar()->showMessage(text, milliseconds);
}

QString KelvaneSettings::currentStatusMessage()
{
    return mainWindow ? mainWindow->statusBar()->currentMessage() : QString();
}

void KelvaneSettings::pushUndo(QUndoCommand* command)
{
    KelxData* document = mainKelx();
    if (document)
        document->pushUndo(command);
    else
        delete command;
}

void KelvaneSettings::beginUndoMacro(const QString& text)
{
    KelxData* document = mainKelx();
    if (document && document->undoStack())
        document->undoStack()->beginMacro(text);
}

void KelvaneSettings::endUndoMacro()
{
    KelxData* document = mainKelx();
    if (document && document->undoStack())
        document->undoStack()->endMacro();
}

void KelvaneSettings::emitRefreshVariables()
{
    if (KelxData* document = mainKelx())
        document->emitRefreshVariables();
}

void KelvaneSettings::emitObjectNamesChanged()
{
    if (KelxData* document = mainKelx())
        document->emitObjectNamesChanged();
}

void KelvaneSettings::reportRefreshStart()
{
    refreshSuppressionQueue.append(true);
}

void KelvaneSettings::reportRefreshEnd()
{
    if (!refreshSuppressionQueue.isEmpty())
        refreshSuppressionQueue.removeLast();
}

bool KelvaneSettings::refreshActive(bool onlyWhenNotPlaying)
{
    if (refreshSuppressionQueue.isEmpty())
        return false;
    return onlyWhenNotPlaying ? !isPlaying() : true;
}

int KelvaneSettings::autoSaveSuppressionStarts = 0;

void KelvaneSettings::startSuppressAutoSave()
{
    ++autoSaveSuppressionStarts;
    autoSaveSuppressionQueue.append(true);
}

void KelvaneSettings::endSuppressAutoSave()
{
    if (!autoSaveSuppressionQueue.isEmpty())
        autoSaveSuppressionQueue.removeLast();
}

bool KelvaneSettings::suppressAutoSave()
{
    return !autoSaveSuppressionQueue.isEmpty();
}

QPixmap KelvaneSettings::pixmapFromFileName(QString fileName)
{
    return pixmapFromFileName(fileName, mainKelx());
}

QPixmap KelvaneSettings::pixmapFromFileName(QString fileName, KelxData* document)
{
    if (!document)
        return QPixmap();
    const QString projectFolder = document->filePath();
    const QString sheetName = extractNameFromBrackets(fileName);
    if (sheetName.isEmpty()) {
        const bool holdsProjectFolder = !projectFolder.isEmpty()
            && (fileName.contains(projectFolder) || fileName.toLower().contains(projectFolder.toLower()));
        if (holdsProjectFolder)
            return ImageLimits::readPixmap(fileName);
        if (fileName.contains('<'))
            return QPixmap();
        return ImageLimits::readPixmap(projectFolder + fileName);
    }
    if (!projectFolder.isEmpty())
        fileName.remove(projectFolder);
    JsonSpriteSheet* sheet = document->spriteSheetCollection()->spriteSheet(sheetName, true);
    if (!sheet)
        return QPixmap();
    return sheet->pixmapFromFileName(removeBeginningBracketDirectory(fileName));
}

JsonSpriteSheet* KelvaneSettings::spriteSheetFromFileName(const QString& sheetFileName, bool load)
{
    KelxData* document = mainKelx();
    return document ? document->spriteSheetCollection()->spriteSheet(sheetFileName, load) : nullptr;
}

void KelvaneSettings::appendSpriteSheet(const QString& sheetFileName, bool load)
{
    if (KelxData* document = mainKelx())
        document->spriteSheetCollection()->appendSpriteSheet(sheetFileName, load);
}

QString KelvaneSettings::spriteSheetImageFileNameFromSheetFileName(const QString& sheetFileName)
{
    KelxData* document = mainKelx();
    return document ? document->spriteSheetCollection()->spriteSheetImageFileNameFromSheetFileName(sheetFileName)
                    : QString();
}
