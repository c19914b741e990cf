#ifndef KELVANEWINDOW_H
#define KELVANEWINDOW_H

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QUndoStack>
#include <QVector>

#include <functional>

#include "app/statepropagation.h"
#include "model/kelvanesettings.h"
#include "variables/lineid.h"
#include "variables/linetimeid.h"

#include "ui_kelvanewindow.h"

class AnimationListDockWidget;
class Animation;
class BoneWidget;
class CharacterMapDockWidget;
class Entity;
class HelpWidget;
class KelvaneFirstRunBasicWalkingDialog;
class KelvaneGraphicsView;
class KelvaneSettingsDialog;
class Copy;
class KelxData;
class LongJob;
class ProjectOpenJob;
class ProjectSaveJob;
class KeyShortcutDockWidget;
class Object;
class ObjectFormWidget;
class ObjectsInFrameWidget;
class PaletteDockWidget;
class QDockWidget;
class QMessageBox;
class QNetworkAccessManager;
class QNetworkReply;
class QShortcut;
class QTimer;
class Timeline;
class TimelineDockWidget;
class TimelineView;
class UndoDockWidget;

// The main window; one for the whole run. Its constructor is the start-up of
// the editor. The constructor without a version makes a bare window that
// only hosts actions and a status bar (tests of the lower floors use it).
class KelvaneWindow : public QMainWindow, public Ui::KelvaneWindow
{
    Q_OBJECT
public:
    explicit KelvaneWindow(QWidget* parent = nullptr);
    KelvaneWindow(const QString& version, const QStringList& arguments, QWidget* parent = nullptr);
    ~KelvaneWindow() override;

    static KelxData* kelx;

    TimelineDockWidget* timelineDock() const { return timelineDockWidget; }
    // The window's action of that object name, or null. The form's actions
    // are held by name, so readers can ask for one per timeline they read.
    QAction* heldAction(const QString& objectName) const;
    void showStatusBarMessage(const QString& text, int milliseconds);

    // Takes no edits until job ends: the canvas, the docks, the menus and the tool
    // bars wait, while Quit and a close still reach the window (and cancel the job).
    void holdWhileRunning(LongJob* job);
    // Takes edits again before the job ends (an open whose project is shown).
    void releaseHold(LongJob* job);

    // Start-up
    void setupShorcuts();
    void setupMenusAndActions();
    // Shows the dock where the user sees it: opened, its tab current, on the screen and above
    // the other windows.
    void bringDockIntoView(QDockWidget* dock);
    void enableProjectActions(bool on);
    void setupKelx(const QString& name);
    // The user's copy of the shipped example project, or empty when none is found.
    static QString exampleProjectPath();
    // Where the shipped example is looked for, in order: beside the program, the
    // install's data folder, the source folder the build was made from.
    static QStringList exampleFolders();
    // Replaces those folders while not empty (tests).
    static QStringList exampleFolderOverride;
    // Points the image library at coders shipped in folder, if it ships any;
    // the system's own library paths are left alone.
    static void setImageLibraryEnvironment(const QString& folder);
    // The autosave interval in ms for a stored number of minutes, or -1 when
    // the timer must not run.
    static int autoSaveMilliseconds(bool enabled, int minutes);
    // Starts playback of the current animation.
    void startPlayback();
    // Plays once the project being opened is in; at once when none is being opened.
    void playOnceOpened();
    // The open that runs, null when none does.
    ProjectOpenJob* runningOpen() const;

    // View commands
    // The canvas zoom in per cent one step (+5 or -5) from a scene zoom factor, within 5 ... 800.
    static int steppedCanvasZoom(double sceneZoomFactor, int step);
    bool timelineHasFocus() const;
    void setCanvasZoom(int percent);
    // The timeline zoom one step (+1 or -1) on, at most 50; the view keeps it above 0.
    static double steppedTimelineZoom(double current, double step);
    void zoomTimeline(double step);

    // Edit commands
    Copy* clipboardDocument() const;
    TimelineView* editorTimelineView() const;

    // Docks
    void setupWidgets();
    void setupCanvas();
    void setupObjsInFrameWidget();
    void setupBoneWidget();
    void setupFilePaletteWidget();
    // Hands the document to the palette's file view and object table.
    void handDocumentToPalette();
    void setupObjectForm();
    void setupAnimationWidget();
    void setupHistoryWidget();
    void setupTimelineWidget();
    void setupCharMapWidget();
    void setupHelpWidget();
    void setupShortcutWidget();
    void setupDocking();
    void setDockSize(QDockWidget* dock, int width, int height);
    void showDocksWithinTheWindow();
    void openWindowsAndInit(bool newEntity);
    // openWindowsAndInit() a part at a time, from showingPart on; true while there is more.
    bool openWindowsAndInitStep(bool newEntity);
    void loadOnOpen(const QString& path);
    // Lets the window paint again, with the windows of its own made or floated meanwhile.
    void enableUpdates();
    // After an open that failed: the canvas and timeline show no project.
    void showNoProject();
    void setupForm();
    void setupConnections();
    // The links of the animation list, z-order and hierarchy docks.
    void connectPanels();
    // The Edit menu's z-order moves: one step (1 up, -1 down) or to the end (2 top, -2 bottom).
    void moveInZOrder(int step);

    // Project files
    // Whether the command may go on with the changes unsaved: the project is saved, or the
    // user lets the changes go. A Save picked here runs as a job and the command waits:
    // afterSave then runs once the project has been saved.
    bool verifySaveChanged(const QString& reason, std::function<void()> afterSave = {});
    // The question about unsaved changes before the command reason names.
    QMessageBox* saveChangesBox(const QString& reason);
    void addRecentFile(const QString& path);
    void updateRecentFileActions();
    void setKelvaneWindowTitle(bool modified);
    // Asks for a file and starts saving the project there; then runs once it has been saved.
    // Whether a save started.
    bool saveFileAs(bool legacy, std::function<void()> then = {});
    // The save that runs, while one does.
    ProjectSaveJob* runningSave() const;
    // The name Save New Version writes after current, given the files on disk.
    static QString newVersionFileName(const QString& current);
    // The autosave file for a project file name and folder.
    static QString autoSaveFileName(const QString& projectFileName, const QString& folder);

    KelvaneGraphicsView* canvas = nullptr;
    QVector<QWidget*> docks;
    QVector<QDockWidget*> pendingDockSizes;
    // From the docks' first arrangement until its sizes are let go, a loop turn later.
    bool arrangementSettling = false;
    // While the open's steps arrange the docks: they release the sizes once the docks show.
    bool arrangementDeferred = false;
    // Releases the sizes setDockSize() set on the next turns of the loop, then raises the palette.
    void settleArrangementSoon();
    QStringList recentFiles;
    static constexpr int RECENT_FILE_COUNT = 7;
    QAction* recentFileActs[RECENT_FILE_COUNT] = {};
    QTimer* autoSaveTimer = nullptr;
    QUndoStack* undoStack = nullptr;
    bool docksArranged = false;
    QString version;

    BoneWidget* boneWidget = nullptr;
    KeyShortcutDockWidget* shortcutWidget = nullptr;
    ObjectFormWidget* objectForm = nullptr;
    ObjectsInFrameWidget* objsInFrameWidget = nullptr;
    PaletteDockWidget* filePaletteWidget = nullptr;
    AnimationListDockWidget* animationWidget = nullptr;
    UndoDockWidget* historyWidget = nullptr;
    CharacterMapDockWidget* charMapWidget = nullptr;
    HelpWidget* helpWidget = nullptr;
    // The open settings window, where update checks report; null while none is.
    KelvaneSettingsDialog* settingsDialog = nullptr;
    KelvaneFirstRunBasicWalkingDialog* tutorialDialog = nullptr;

public slots:
    void returnToOldMaxMinSizes();
    void disableAllWindowsExcept(QWidget* keepEnabled);
    void enableAllWindows();
    void showTimelineEditor(Entity* entity, LineId id = LineId());
    void showTimelineEditor(Object* object, LineId id = LineId());
    void showTimelineEditor(Animation* animation, LineTimeId timeId);
    void showTimelineEditor(Timeline* timeline, LineTimeId timeId);
    void openRecentFile();
    // Help > About: the about dialog, modal.
    void showAbout();
    void _on_undoStack_cleanChanged(bool clean);
    void _on_autoSave_timeout();

    // Settings, update checks and video help
    void _on_actionSettings_triggered();
    // Ask the maker's version page of a channel; the answer is reported
    // in the open settings window, else in the status bar.
    void checkForStableUpdate(KelvaneSettingsDialog* otherDiag = nullptr);
    void checkForAnyUpdate(KelvaneSettingsDialog* otherDiag = nullptr);
    void fileDownloaded(QNetworkReply* pReply);
    void showTutorialDialog();
    void _on_tutorialDialogDestroyed(bool createNew);

    // File commands
    void on_actionNew_Project_triggered();
    void on_actionLoad_Project_triggered();
    void on_actionImport_Another_Project_Into_Current_triggered();
    void on_actionLoad_and_Fix_Corrupt_File_triggered();
    void on_actionOpen_Project_Folder_triggered();
    void on_actionBatch_Convert_Between_kelx_kelj_triggered();
    void on_actionSave_Project_triggered();
    void on_actionSave_Project_As_triggered();
    void on_actionSave_Project_As_Legacy_triggered();
    void on_actionSave_New_Version_triggered();
    void on_actionCustom_Save_Options_triggered();
    void on_actionReset_all_Show_this_again_settings_triggered();
    void on_actionExit_triggered();
    // The export, bake, resize and packing commands: each opens its subsystem's dialog.
    void on_actionExport_To_PNG_triggered();
    void on_actionExport_Baked_Project_triggered();
    void on_actionBatch_Export_To_PNG_GIF_triggered();
    void on_actionSave_As_Resized_Project_and_images_triggered();
    void on_actionGenerate_TexturePacker_Spritesheet_tps_triggered();
    void on_actionGenerate_SpriteSheets_for_project_images_triggered();
    void on_actionMy_Art_Packs_triggered();
    void on_actionDownload_Example_Character_triggered();

    // Edit commands
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionCopy_Current_Frame_triggered();
    void on_actionCopy_Selection_To_All_Frames_triggered();
    void on_actionPaste_triggered();
    void on_actionAltPaste_triggered();
    void on_actionDelete_triggered();
    void on_actionDelete_From_All_Frames_triggered();
    void on_actionSnapshot_Relative_Object_triggered();
    void on_actionPaste_Difference_to_All_Frames_triggered();
    void on_actionSelect_All_triggered();
    void on_actionSelect_All_Keys_From_Object_Selection_triggered();
    void on_actionMove_Up_in_Z_Order_triggered();
    void on_actionMove_Down_In_Z_Order_triggered();
    void on_actionMove_To_Top_in_Z_Order_triggered();
    void on_actionMove_To_Bottom_in_Z_Order_triggered();
    void on_actionCopy_Z_Order_to_Other_Frames_triggered();

    // View commands
    void on_actionSmooth_Sampling_toggled(bool on);
    void on_actionPixel_Art_Mode_toggled(bool on);
    void on_actionShow_Guidelines_triggered(bool checked);
    void on_actionCenterView_triggered();
    void on_actionZoom_In_triggered();
    void on_actionZoom_Out_triggered();
    void on_actionRestore_Zoom_triggered();
    void on_actionDisable_Open_GL_requires_restart_toggled(bool disable);
    void on_actionWhite_triggered();
    void on_actionBlack_triggered();
    void on_actionGrey_triggered();
    void on_actionColorBackground_triggered();
    void on_actionShow_Bones_triggered();
    void on_actionLock_Bones_triggered();
    void on_actionShow_Sprites_2_triggered();
    void on_actionLock_Sprites_triggered();
    void on_actionRotation_Snapping_toggled(bool on);
    void on_actionAlways_Play_Subentities_toggled(bool on);

    // Propagating the selected object's state to all keys (canvas context menu)
    void _on_actionCopy_Selection_X_To_All_Frames_triggered();
    void _on_actionCopy_Selection_Y_To_All_Frames_triggered();
    void _on_actionCopy_Selection_XScale_To_All_Frames_triggered();
    void _on_actionCopy_Selection_YScale_To_All_Frames_triggered();
    void _on_actionCopy_Selection_Angle_To_All_Frames_triggered();
    void _on_actionCopy_Selection_Alpha_To_All_Frames_triggered();
    void _on_actionCopy_Absolute_ZOrder_triggered();
    void _on_actionCopy_Relative_ZOrder_triggered();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The missing-image bracket of the save commands: opened as a command starts, closed
    // once its save has ended, unless cancelled, or when none started.
    void openSaveBracket();
    void closeSaveBracket();
    // Saves to the project file, or asks for one; then runs once it has been saved.
    void saveProject(std::function<void()> then);
    // Starts the save job for fileName; saved runs with the name written once it succeeded.
    // A .kelx name whose project the XML form cannot hold offers the JSON form. False, the
    // failure shown, when none started.
    bool startSave(const QString& fileName, std::function<void(const QString&)> saved);
    // Shows that the project could not be written, and why where the reason is known.
    void reportSaveFailure(const QString& fileName, const QString& reason = QString());
    // Opens path into the cleared document as a job of the window's loop; the steps shared
    // by Open, the recent files and the start.
    void openProjectFile(const QString& path);
    // Shows the project the job read, or no project when it was not read.
    void projectOpened(ProjectOpenJob* job, int outcome);
    // The open's last steps, in its slices: the project read shown in the views, then the
    // docks' first arrangement settled; true while there is more.
    bool showOpenedProjectStep();
    int showingPart = 0;
    bool arrangingFirst = false;
    int timelineHeightShown = 0;
    bool showingDone = false;
    void startUpdateCheck(bool beta);
    void reportUpdateCheck(const QString& inDialog, const QString& inStatusBar);

    // The Snapshot and Paste Relative Difference pair.
    StatePropagation snapshotState;
    TimelineDockWidget* timelineDockWidget = nullptr;
    KelvaneSettings settingsObject;
    bool fullWindow = false;
    QHash<QString, QAction*> actionsByName;
    // The autosave and the user's save that run, while they do.
    QPointer<LongJob> autoSaveJob;
    QPointer<ProjectSaveJob> saveJob;
    QString saveBracketFolder;
    bool saveBracketOpen = false;
    QNetworkAccessManager* networkManager = nullptr;
    // Whether the latest update check asked the stable-or-beta channel.
    bool checkingForBeta = false;
    // A close came while the constructor ran.
    bool closeWaiting = false;
    // Asks about the unsaved changes before a close, without waiting for the answer; the
    // close goes on from the answer.
    void askBeforeClosing();
    QPointer<QMessageBox> closeQuestion;
    // The user let the changes go: the next close ends the program.
    bool closeAgreed = false;
    // Until the constructor has started the project's open and shown the window.
    bool starting = true;
    // The open that runs, while a project is read.
    QPointer<ProjectOpenJob> openJob;
    // Play once the open ends with the project in.
    bool playWhenOpened = false;
    // How many running jobs hold the window, and the Quit key while they do.
    int jobsHolding = 0;
    QShortcut* quitWhileHeld = nullptr;
    QList<QPointer<QWidget>> heldWidgets;
    QHash<LongJob*, std::function<void()>> holdReleases;
};

#endif
