#ifndef KELVANESETTINGS_H
#define KELVANESETTINGS_H

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTime>
#include <QVector>

#include "variables/linetimeid.h"

class KelxData;
class Entity;
class Animation;
class Timeline;
class File;
class MainlineKey;
class TimelineKey;
class TweenableKey;
class TagManager;
class SpriteSheetCollection;
class JsonSpriteSheet;
class QUndoCommand;
class QUndoStack;
class QAction;
class QProgressDialog;
class Address;

// Application-wide state: the preferences, the single instances the editor
// is built of and a few nesting counters. Every accessor answers a neutral
// value while its target does not exist, so it is safe during start-up,
// shutdown and in headless tests.
class KelvaneSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr int PASTE_SETTINGS_COUNT = 13;

    explicit KelvaneSettings(QObject* parent = nullptr);

    static QTime lastUpdateTime;
    // A stamp for a pose request, telling the newest from stale ones: the time
    // of day at start-up moved on by a monotonic clock. Reading the wall clock
    // looks the time zone up on every call, which costs microseconds a pose.
    static QTime updateStamp();

    static bool openGLEnabled;
    static bool prettifyXML;
    static bool prettifyJson;
    static bool alsoSaveKelxWithKelj;
    static bool saveSpriteFrameData;
    static bool saveObjInfoNamesUniqueToFile;
    static bool saveAbsoluteAnimationPoseData;
    static bool showMessageAboutMissingImages;
    static bool showMessageAboutSavingToTheWrongDirectory;
    static bool autoSaveEnabled;
    static int autoSaveInterval;
    static bool alwaysPlaySubEntities;
    static int updateCheckSettings;
    static QString texturePackerPath;
    static bool multiThreadingEnabled;
    static bool canvasSmoothSampling;
    static bool pixelArtMode;
    static bool drawGuidelines;
    static bool rotationSnapping;
    static bool snappingEnabled;
    static bool lockPlaybackToSnapping;
    static bool useSnappingFramesAsUnits;
    static double lastSnappingInterval;
    static bool showTimelineRange;
    static int timelineRangeStart;
    static int timelineRangeEnd;
    static int playSound;
    static int tessellationLevel;
    static bool dontHideClutter;
    static bool hasMissingImages;
    static QVector<QString> missingImageFullPaths;
    static bool shownMissingImagesOnceForThisFile;
    static QVector<bool> refreshSuppressionQueue;
    static QVector<bool> autoSaveSuppressionQueue;
    static int noModSettings[PASTE_SETTINGS_COUNT];
    static int altModSettings[PASTE_SETTINGS_COUNT];
    static int armedSettings[PASTE_SETTINGS_COUNT];

    static bool multiThreaded();

    static KelxData* mainKelx();
    static Entity* currentMainEntity();
    static int mainCurrentTime();
    static bool isPlaying();
    static TagManager* tagManager();
    // A document read and written apart from the open project (a file being
    // converted); while set, tagManager() answers its tags.
    static KelxData* detachedDocument;
    static QString filePath();
    static SpriteSheetCollection* spriteSheetCollection();
    static bool boneEquipped();
    static bool boxEquipped();
    static bool pointEquipped();
    static int equippedType();

    static void setCurrentTime(int time, bool refreshTimelines);
    static int timelineViewXFromTime(int time);
    static void showTimelineEditor(Address address, int time);

    static void pushUndo(QUndoCommand* command);
    // The open document's undo stack; null without one.
    static QUndoStack* undoStack();
    static void emitRefreshVariables();
    static void emitObjectNamesChanged();

    static void reportRefreshStart();
    static void reportRefreshEnd();
    static bool refreshActive(bool onlyWhenNotPlaying);
    static void startSuppressAutoSave();
    static void endSuppressAutoSave();
    // Holds autosave back for its own lifetime.
    struct AutoSaveSuppressor
    {
        AutoSaveSuppressor() { startSuppressAutoSave(); }
        ~AutoSaveSuppressor() { endSuppressAutoSave(); }
        AutoSaveSuppressor(const AutoSaveSuppressor&) = delete;
        AutoSaveSuppressor& operator=(const AutoSaveSuppressor&) = delete;
    };
    static bool suppressAutoSave();
    // Autosave: grows with every start of a suppression bracket, so that an
    // autosave yielding to the event loop can tell another rewrite began.
    static int autoSaveSuppressionStarts;
    // Silences sound keys for its own lifetime (posing that is not playback).
    struct SoundMuter
    {
        SoundMuter() : saved(playSound) { playSound = 0; }
        ~SoundMuter() { playSound = saved; }
        SoundMuter(const SoundMuter&) = delete;
        SoundMuter& operator=(const SoundMuter&) = delete;
        const int saved;
    };

    static QPixmap pixmapFromFileName(QString fileName);
    // The same for a file of document, with that document's folder and sheets.
    static QPixmap pixmapFromFileName(QString fileName, KelxData* document);
    static JsonSpriteSheet* spriteSheetFromFileName(const QString& sheetFileName, bool load);
    static void appendSpriteSheet(const QString& sheetFileName, bool load);
    static QString spriteSheetImageFileNameFromSheetFileName(const QString& sheetFileName);

public slots:
    void enableMultiThreading(bool enabled);
};

#endif
