/*
 * Declares the parts of the main window that other code reaches by name: actions, menus, tool
 * bars, status bar and canvas. KelvaneWindow::setupForm calls setupUi first and then connects the
 * actions, so a renamed or removed action must be changed there too. The members are plain
 * pointers with no initialisers and the class has no destructor, so it deletes none of the objects
 * they point to.
 */
#ifndef KELVANEWINDOWFORM_H
#define KELVANEWINDOWFORM_H

// Declaring the types is enough for pointer members and keeps the Qt headers out of this one. A
// source file that calls into one of these objects must include its full header.
class KelvaneGraphicsViewWithRulers;
class QAction;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QWidget;

// The main window's form: menus, tool bars, actions and the canvas in the
// middle. Every member carries its own name as its Qt object name.
class KelvaneWindowForm
{
public:
    // Must run before any member below is read, since the pointers have no dependable value until
    // they are assigned.
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

    // File
    QAction* actionNew_Project;
    QAction* actionLoad_Project;
    QAction* actionNullFile;
    QAction* actionSave_Project;
    QAction* actionSave_Project_As;
    QAction* actionSave_New_Version;
    QAction* actionSave_Project_As_Legacy;
    QAction* actionExport_To_PNG;
    QAction* actionBatch_Export_To_PNG_GIF;
    QAction* actionExport_Baked_Project;
    QAction* actionGenerate_SpriteSheets_for_project_images;
    QAction* actionGenerate_TexturePacker_Spritesheet_tps;
    QAction* actionImport_Another_Project_Into_Current;
    QAction* actionBatch_Convert_Between_kelx_kelj;
    QAction* actionCustom_Save_Options;
    QAction* actionSave_As_Resized_Project_and_images;
    QAction* actionExit;
    QAction* actionLoad_and_Fix_Corrupt_File;
    // Edit
    QAction* actionUndo;
    QAction* actionRedo;
    QAction* actionCut;
    QAction* actionCopy;
    QAction* actionCopy_Current_Frame;
    QAction* actionCopy_Selection_To_All_Frames;
    QAction* actionPaste;
    QAction* actionAltPaste;
    QAction* actionDelete;
    QAction* actionDelete_From_All_Frames;
    QAction* actionSnapshot_Relative_Object;
    QAction* actionPaste_Difference_to_All_Frames;
    QAction* actionSelect_All;
    QAction* actionSelect_All_Keys_From_Object_Selection;
    QAction* actionMove_Up_in_Z_Order;
    QAction* actionMove_Down_In_Z_Order;
    QAction* actionMove_To_Top_in_Z_Order;
    QAction* actionMove_To_Bottom_in_Z_Order;
    QAction* actionCopy_Z_Order_to_Other_Frames;
    QAction* actionSettings;
    QAction* actionUse_Multi_Threading;
    // Modes
    QAction* actionSmooth_Sampling;
    // Wired through toggled, so setting its check mark from code runs the slot as well.
    QAction* actionPixel_Art_Mode;
    // View
    QAction* actionShow_Guidelines;
    QAction* actionCenterView;
    QAction* actionZoom_In;
    QAction* actionZoom_Out;
    QAction* actionRestore_Zoom;
    QAction* actionDisable_Open_GL_requires_restart;
    QAction* actionWhite;
    QAction* actionBlack;
    QAction* actionGrey;
    QAction* actionColorBackground;
    // Help
    QAction* actionHelp;
    QAction* actionVideo_Help;
    QAction* actionDownload_Example_Character;
    QAction* actionMy_Art_Packs;
    QAction* actionReset_all_Show_this_again_settings;
    QAction* actionAbout;
    // Canvas and snapping tool bars
    QAction* actionShow_Bones;
    QAction* actionLock_Bones;
    QAction* actionShow_Sprites_2;
    QAction* actionLock_Sprites;
    QAction* actionRotation_Snapping;
    // A plain command wired through triggered, unlike its neighbours for rotation snapping and
    // subentities, which are wired through toggled and pass their state.
    QAction* actionOpen_Project_Folder;
    QAction* actionAlways_Play_Subentities;

    QWidget* centralWidget;
    QHBoxLayout* horizontalLayout;
    KelvaneGraphicsViewWithRulers* canvasAndRulers;
    QMenuBar* menuBar;
    QMenu* menuFile;
    QMenu* menuOpen_Recent_Project;
    QMenu* menuOther_File_Actions;
    QMenu* menuEdit;
    QMenu* menuWindows;
    QMenu* menuModes;
    QMenu* menuView;
    QMenu* menuBackground_Color_2;
    QMenu* menuAbout;
    QToolBar* editToolBar;
    QToolBar* fileToolBar;
    QToolBar* viewToolbar;
    QToolBar* canvasToolbar;
    QToolBar* snappingToolBar;
    // Update check results appear here for five seconds when no settings dialog is there to take
    // them.
    QStatusBar* mainStatusBar;
};

#endif
