/*
 * Holds the editor's preferences as static values and answers questions about the open project.
 * The project's state is not stored here: mainKelx() and its neighbours ask
 * EditorQueries::current() at each call, and the accessors built on mainKelx() give null or an
 * empty value when no document is open. Two stacks count nested brackets, one for refreshes and
 * one for holding back autosave, and a start needs its matching end. The picture look-up tells
 * plain image files from pictures inside a sprite sheet.
 */
#include "model/kelvanesettings.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QUndoStack>

#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "document/sharedfunctions.h"
#include "model/address.h"
#include "model/animation.h"
#include "model/editorqueries.h"
#include "model/timeline.h"
#include "packing/jsonspritesheet.h"

QTime KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();

QTime KelvaneSettings::updateStamp()
{
    // Function-local statics are set on the first call, so a stamp can be taken even while globals
    // are still being initialised, as lastUpdateTime does.
    static const QTime start = QTime::currentTime();
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // The remainder stays below one day, 86,400,000 ms, and so fits an int. addMSecs() wraps at
    // midnight: a start of 23:59:59 and 2000 ms elapsed give 00:00:01.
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
// This stack and the next serve as nesting counters: their length is what counts, not the values
// in them.
QVector<bool> KelvaneSettings::refreshSuppressionQueue;
QVector<bool> KelvaneSettings::autoSaveSuppressionQueue;
int KelvaneSettings::noModSettings[PASTE_SETTINGS_COUNT] = {1, 0, 3, 1, 0, 1, 2, 0, 1, 2, 2, 0, 0};
int KelvaneSettings::altModSettings[PASTE_SETTINGS_COUNT] = {1, 0, 3, 1, 0, 1, 2, 0, 1, 2, 2, 0, 0};
int KelvaneSettings::armedSettings[PASTE_SETTINGS_COUNT] = {1, 0, 3, 1, 0, 1, 2, 0, 1, 2, 2, 0, 0};

KelvaneSettings::KelvaneSettings(QObject* parent) : QObject(parent)
{
    // Entry 4 goes from 0 to 2 here. Until a KelvaneSettings has been constructed, the alt table
    // holds the same initial values as the other two.
    altModSettings[4] = 2;
}

void KelvaneSettings::enableMultiThreading(bool enabled)
{
    multiThreadingEnabled = enabled;
    // The flag above acts at once; QSettings keeps the choice beyond this run.
    QSettings settings;
    settings.setValue("multiThreadingEnabled", enabled);
}

bool KelvaneSettings::multiThreaded()
{
    return multiThreadingEnabled;
}

KelxData* KelvaneSettings::mainKelx()
{
    return EditorQueries::current().document();
}

Entity* KelvaneSettings::currentMainEntity()
{
    return EditorQueries::current().currentMainEntity();
}

int KelvaneSettings::mainCurrentTime()
{
    return EditorQueries::current().mainCurrentTime();
}

bool KelvaneSettings::isPlaying()
{
    return EditorQueries::current().isPlaying();
}

KelxData* KelvaneSettings::detachedDocument = nullptr;

TagManager* KelvaneSettings::tagManager()
{
    // The detached document wins over the open one for tags alone: filePath() and
    // spriteSheetCollection() keep answering for the open document.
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
    return EditorQueries::current().boneEquipped();
}

bool KelvaneSettings::boxEquipped()
{
    return EditorQueries::current().boxEquipped();
}

bool KelvaneSettings::pointEquipped()
{
    return EditorQueries::current().pointEquipped();
}

int KelvaneSettings::equippedType()
{
    // The order settles ties: box comes before bone, and bone before point. 0x10000 is the answer
    // when none of the three is equipped.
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
    EditorQueries::current().setCurrentTime(time, refreshTimelines);
}

int KelvaneSettings::timelineViewXFromTime(int time)
{
    return EditorQueries::current().timelineViewXFromTime(time);
}

void KelvaneSettings::showTimelineEditor(Address address, int time)
{
    KelxData* document = mainKelx();
    if (!document)
        return;
    // The two variable kinds pass on the line and ignore time. Kinds without a case do nothing.
    switch (address.kind()) {
    case Address::EntityVariableKind:
        document->emitShowTimelineEditor(address.entity(), address.line());
        break;
    case Address::ObjectVariableKind:
        document->emitShowTimelineEditor(address.object(), address.line());
        break;
    case Address::AnimationLineKind:
    case Address::TimelineLineKind: {
        // A time of zero or more replaces the one in the address; a negative time means the
        // address's own is used. So 0 is a real time here, not a missing one.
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

void KelvaneSettings::pushUndo(QUndoCommand* command)
{
    // Takes over the command: the document receives it, or it is deleted here without having been
    // run. The caller must not use it afterwards.
    KelxData* document = mainKelx();
    if (document)
        document->pushUndo(command);
    else
        delete command;
}

QUndoStack* KelvaneSettings::undoStack()
{
    KelxData* document = mainKelx();
    return document ? document->undoStack() : nullptr;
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
    // An end without a start is ignored. After two starts and one end, one entry is left and
    // refreshActive() still sees a refresh.
    if (!refreshSuppressionQueue.isEmpty())
        refreshSuppressionQueue.removeLast();
}

bool KelvaneSettings::refreshActive(bool onlyWhenNotPlaying)
{
    if (refreshSuppressionQueue.isEmpty())
        return false;
    // With onlyWhenNotPlaying set, an open refresh counts just while playback stands still.
    return onlyWhenNotPlaying ? !isPlaying() : true;
}

int KelvaneSettings::autoSaveSuppressionStarts = 0;

void KelvaneSettings::startSuppressAutoSave()
{
    // endSuppressAutoSave() does not lower this counter, so comparing two readings also reveals a
    // bracket that opened and closed in between.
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
    // Without a document there is neither a folder nor a sheet collection to look in, so the
    // result is a null pixmap.
    if (!document)
        return QPixmap();
    const QString projectFolder = document->filePath();
    const QString sheetName = extractNameFromBrackets(fileName);
    if (sheetName.isEmpty()) {
        // A name that already holds the project folder is taken as a full path and read as it
        // stands. The lower-case comparison accepts a path whose letters differ from the folder's
        // in case alone. An empty folder is ruled out first, because every string contains the
        // empty string.
        const bool holdsProjectFolder = !projectFolder.isEmpty()
            && (fileName.contains(projectFolder) || fileName.toLower().contains(projectFolder.toLower()));
        if (holdsProjectFolder)
            return ImageLimits::readPixmap(fileName);
        // A bracket from which no sheet name could be taken does not name a plain file either.
        if (fileName.contains('<'))
            return QPixmap();
        // Folder and name are joined without a separator, so the folder has to end in one: "/p/"
        // and "a.png" give "/p/a.png".
        return ImageLimits::readPixmap(projectFolder + fileName);
    }
    // A sheet is looked up by its name, and the picture in it by a path relative to the project,
    // so the folder is cut out before the bracket part is removed.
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
