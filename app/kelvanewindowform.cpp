#include "app/kelvanewindowform.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QToolBar>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"

namespace {

// The dark look every dock and dialog inherits.
const char* const STYLE_SHEET = R"(
QToolTip { border: 1px solid black; background-color: #ffa02f; padding: 1px; border-radius: 3px; opacity: 100; }
QWidget { color: #b1b1b1; background-color: #323232; }
QWidget:item:hover { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #d59e5d, stop: 1 #b1834d); color: #ffffff; }
QWidget:item:selected { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffa02f, stop: 1 #f1972c); color: #000000; }
QWidget:disabled { color: #D3D3D3; }
QMenuBar::item { background: transparent; }
QMenuBar::item:selected { background: transparent; border: 1px solid #ffaa00; }
QMenuBar::item:pressed { background: #444; border: 1px solid #000; background-color: QLinearGradient(x1:0, y1:0, x2:0, y2:1, stop:1 #212121, stop:0.4 #343434); margin-bottom: -1px; padding-bottom: 1px; }
QMenu { border: 1px solid #000; }
QMenu::item { padding: 2px 20px 2px 20px; }
QMenu::item:selected { color: #000000; }
QMenu::item:disabled { color: #494949; }
QMenu::separator { height: 2px; background-color: #1d1d1d; color: white; padding-left: 4px; margin-left: 10px; margin-right: 5px; }
QAbstractItemView { background-color: #4d4d4d; alternate-background-color: #565656; }
QLineEdit { background-color: #4d4d4d; padding: 1px; border-style: solid; border: 1px solid #1e1e1e; border-radius: 5; }
QPushButton { color: #b1b1b1; background-color: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #565656, stop: 0.1 #525252, stop: 0.5 #4e4e4e, stop: 0.9 #4a4a4a, stop: 1 #464646); border-width: 1px; border-color: #1e1e1e; border-style: solid; border-radius: 6; padding: 3px; font-size: 12px; padding-left: 5px; padding-right: 5px; }
QPushButton:pressed { background-color: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #2d2d2d, stop: 0.1 #2b2b2b, stop: 0.5 #292929, stop: 0.9 #282828, stop: 1 #252525); }
QComboBox { selection-background-color: #ffaa00; background-color: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #565656, stop: 0.1 #525252, stop: 0.5 #4e4e4e, stop: 0.9 #4a4a4a, stop: 1 #464646); border-style: solid; border: 1px solid #1e1e1e; border-radius: 5; }
QComboBox:hover, QPushButton:hover { border: 2px solid QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffa02f, stop: 1 #d7801a); }
QScrollBar:horizontal { border: 1px solid #222222; background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0.0 #121212, stop: 0.2 #282828, stop: 1 #484848); height: 7px; margin: 0px 16px 0 16px; }
QScrollBar::handle:horizontal { background: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #ffa02f, stop: 0.5 #d7801a, stop: 1 #ffa02f); min-height: 20px; border-radius: 2px; }
QScrollBar:vertical { background: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0.0 #121212, stop: 0.2 #282828, stop: 1 #484848); width: 7px; margin: 16px 0 16px 0; border: 1px solid #222222; }
QScrollBar::handle:vertical { background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffa02f, stop: 0.5 #d7801a, stop: 1 #ffa02f); min-height: 20px; border-radius: 2px; }
QCheckBox:disabled, QRadioButton:disabled { color: #777777; }
QSlider::groove:horizontal { border: 1px solid #3a3a3a; height: 4px; background: #201f1f; }
QSlider::handle:horizontal { background: #ffa02f; width: 10px; margin: -4px 0; border-radius: 2px; }
QTabBar::tab { color: #b1b1b1; border: 1px solid #444; border-bottom-style: none; background-color: #323232; padding: 3px 10px; }
QTabBar::tab:selected { background-color: QLinearGradient(x1:0, y1:0, x2:0, y2:1, stop:1 #212121, stop:0.4 #343434, stop:0.2 #343434, stop:0.1 #ffaa00); }
QProgressBar { border: 2px solid grey; border-radius: 5px; text-align: center; }
QProgressBar::chunk { background-color: #d7801a; width: 2.15px; margin: 0.5px; }
QHeaderView::section { background-color: QLinearGradient(x1:0, y1:0, x2:0, y2:1, stop:0 #616161, stop: 0.5 #505050, stop: 0.6 #434343, stop:1 #656565); color: white; padding-left: 4px; border: 1px solid #6c6c6c; }
QDockWidget::title { text-align: center; spacing: 3px; background-color: QLinearGradient(x1:0, y1:0, x2:0, y2:1, stop:0 #323232, stop: 0.5 #242424, stop:1 #323232); }
QDockWidget::close-button, QDockWidget::float-button { text-align: center; spacing: 1px; background-color: QLinearGradient(x1:0, y1:0, x2:0, y2:1, stop:0 #323232, stop: 0.5 #242424, stop:1 #323232); }
QMainWindow::separator { background-color: QLinearGradient(x1:0, y1:0, x2:0, y2:1, stop:0 #161616, stop: 0.5 #151515, stop: 0.6 #212121, stop:1 #343434); color: white; padding-left: 4px; border: 1px solid #4c4c4c; spacing: 3px; }
QToolBar::handle { spacing: 3px; image: url(:/images/toolbarHandle.png); }
QToolButton:checked { background-color: #f1972c; color: #ffffff; }
QToolButton:pressed { background-color: #ffffff; }
)";

QAction* makeAction(QMainWindow* window, const char* name, const char* icon = nullptr, bool checkable = false,
                    bool checked = false)
{
    QAction* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    if (icon)
        action->setIcon(QIcon(QString::fromLatin1(icon)));
    if (checkable) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
    return action;
}

QMenu* makeMenu(QWidget* parent, const char* name)
{
    QMenu* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QToolBar* makeToolBar(QMainWindow* window, const char* name)
{
    QToolBar* bar = new QToolBar(window);
    bar->setObjectName(QString::fromLatin1(name));
    window->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("KelvaneWindow", text);
}

// Text, status tip and What's This in one go.
void describe(QAction* action, const char* text, const char* statusTip = nullptr, const char* shortcut = nullptr)
{
    action->setText(tr(text));
    if (statusTip) {
        action->setStatusTip(tr(statusTip));
        action->setWhatsThis(tr(statusTip));
    }
    if (shortcut)
        action->setShortcut(QKeySequence(tr(shortcut)));
}

}

// The icons live in the static library: register them before first use.
static void initWindowIcons()
{
    Q_INIT_RESOURCE(windowicons);
}

void KelvaneWindowForm::setupUi(QMainWindow* window)
{
    initWindowIcons();
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("KelvaneWindow"));
    window->resize(1127, 480);
    window->setWindowIcon(QIcon(QStringLiteral(":/images/kelvane_ICON_FINAL32.png")));
    window->setDockNestingEnabled(true);
    window->setStyleSheet(QString::fromLatin1(STYLE_SHEET));

    actionNew_Project = makeAction(window, "actionNew_Project", ":/images/page_white.png");
    actionLoad_Project = makeAction(window, "actionLoad_Project", ":/images/folder.png");
    actionNullFile = makeAction(window, "actionNullFile");
    actionSave_Project = makeAction(window, "actionSave_Project", ":/images/disk.png");
    actionSave_Project_As = makeAction(window, "actionSave_Project_As", ":/images/diskdotdotdot.png");
    actionSave_New_Version = makeAction(window, "actionSave_New_Version", ":/images/diskplusplus.png");
    actionSave_Project_As_Legacy = makeAction(window, "actionSave_Project_As_Legacy");
    actionExport_To_PNG = makeAction(window, "actionExport_To_PNG");
    actionBatch_Export_To_PNG_GIF = makeAction(window, "actionBatch_Export_To_PNG_GIF");
    actionExport_Baked_Project = makeAction(window, "actionExport_Baked_Project");
    actionGenerate_SpriteSheets_for_project_images = makeAction(window, "actionGenerate_SpriteSheets_for_project_images");
    actionGenerate_TexturePacker_Spritesheet_tps = makeAction(window, "actionGenerate_TexturePacker_Spritesheet_tps");
    actionImport_Another_Project_Into_Current = makeAction(window, "actionImport_Another_Project_Into_Current");
    actionBatch_Convert_Between_kelx_kelj = makeAction(window, "actionBatch_Convert_Between_kelx_kelj");
    actionCustom_Save_Options = makeAction(window, "actionCustom_Save_Options");
    actionSave_As_Resized_Project_and_images = makeAction(window, "actionSave_As_Resized_Project_and_images");
    actionExit = makeAction(window, "actionExit");
    actionLoad_and_Fix_Corrupt_File = makeAction(window, "actionLoad_and_Fix_Corrupt_File", nullptr, true, false);

    actionUndo = makeAction(window, "actionUndo", ":/images/arrow_undo.png");
    actionRedo = makeAction(window, "actionRedo", ":/images/arrow_redo.png");
    actionCut = makeAction(window, "actionCut", ":/images/cut.png");
    actionCopy = makeAction(window, "actionCopy", ":/images/page_copy.png");
    actionCopy_Current_Frame = makeAction(window, "actionCopy_Current_Frame");
    actionCopy_Selection_To_All_Frames = makeAction(window, "actionCopy_Selection_To_All_Frames");
    actionPaste = makeAction(window, "actionPaste", ":/images/page_paste.png");
    actionAltPaste = makeAction(window, "actionAltPaste", ":/images/page_paste.png");
    actionDelete = makeAction(window, "actionDelete", ":/images/delete.png");
    actionDelete_From_All_Frames = makeAction(window, "actionDelete_From_All_Frames", ":/images/delete.png");
    actionSnapshot_Relative_Object = makeAction(window, "actionSnapshot_Relative_Object");
    actionPaste_Difference_to_All_Frames = makeAction(window, "actionPaste_Difference_to_All_Frames");
    actionSelect_All = makeAction(window, "actionSelect_All");
    actionSelect_All_Keys_From_Object_Selection = makeAction(window, "actionSelect_All_Keys_From_Object_Selection");
    actionMove_Up_in_Z_Order = makeAction(window, "actionMove_Up_in_Z_Order");
    actionMove_Down_In_Z_Order = makeAction(window, "actionMove_Down_In_Z_Order");
    actionMove_To_Top_in_Z_Order = makeAction(window, "actionMove_To_Top_in_Z_Order");
    actionMove_To_Bottom_in_Z_Order = makeAction(window, "actionMove_To_Bottom_in_Z_Order");
    actionCopy_Z_Order_to_Other_Frames = makeAction(window, "actionCopy_Z_Order_to_Other_Frames");
    actionSettings = makeAction(window, "actionSettings");
    actionUse_Multi_Threading = makeAction(window, "actionUse_Multi_Threading", nullptr, true, false);
    actionUse_Multi_Threading->setEnabled(false);

    actionSmooth_Sampling = makeAction(window, "actionSmooth_Sampling", nullptr, true, true);
    actionPixel_Art_Mode = makeAction(window, "actionPixel_Art_Mode", nullptr, true, false);

    actionShow_Guidelines = makeAction(window, "actionShow_Guidelines", nullptr, true, true);
    actionCenterView = makeAction(window, "actionCenterView", ":/images/arrow_in.png");
    actionZoom_In = makeAction(window, "actionZoom_In");
    actionZoom_Out = makeAction(window, "actionZoom_Out");
    actionRestore_Zoom = makeAction(window, "actionRestore_Zoom");
    actionDisable_Open_GL_requires_restart = makeAction(window, "actionDisable_Open_GL_requires_restart", nullptr, true);
    actionWhite = makeAction(window, "actionWhite", ":/images/white.png");
    actionBlack = makeAction(window, "actionBlack", ":/images/black.png");
    actionGrey = makeAction(window, "actionGrey", ":/images/grey.png");
    actionColorBackground = makeAction(window, "actionColorBackground", ":/images/colorbg.png");

    actionHelp = makeAction(window, "actionHelp");
    actionVideo_Help = makeAction(window, "actionVideo_Help");
    actionDownload_Example_Character = makeAction(window, "actionDownload_Example_Character");
    actionMy_Art_Packs = makeAction(window, "actionMy_Art_Packs");
    actionReset_all_Show_this_again_settings = makeAction(window, "actionReset_all_Show_this_again_settings");
    actionAbout = makeAction(window, "actionAbout");

    actionShow_Bones = makeAction(window, KelvaneCanvasScene::ShowBonesAction, nullptr, true, true);
    actionLock_Bones = makeAction(window, KelvaneCanvasScene::LockBonesAction, nullptr, true, false);
    actionShow_Sprites_2 = makeAction(window, KelvaneCanvasScene::ShowSpritesAction, nullptr, true, true);
    actionLock_Sprites = makeAction(window, KelvaneCanvasScene::LockSpritesAction, nullptr, true, false);
    actionRotation_Snapping = makeAction(window, "actionRotation_Snapping", ":/images/rotatemagnet.png", true, false);
    actionOpen_Project_Folder = makeAction(window, "actionOpen_Project_Folder", ":/images/folder_go.png");
    actionAlways_Play_Subentities = makeAction(window, "actionAlways_Play_Subentities", nullptr, true, true);

    for (QAction* action : {actionDelete, actionZoom_In, actionZoom_Out, actionMove_Up_in_Z_Order,
                            actionMove_Down_In_Z_Order, actionMove_To_Top_in_Z_Order,
                            actionMove_To_Bottom_in_Z_Order, actionCopy_Current_Frame, actionAltPaste,
                            actionDelete_From_All_Frames})
        action->setShortcutContext(Qt::ApplicationShortcut);

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    horizontalLayout = new QHBoxLayout(centralWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    canvasAndRulers = new KelvaneGraphicsViewWithRulers(centralWidget);
    canvasAndRulers->setObjectName(QStringLiteral("canvasAndRulers"));
    horizontalLayout->addWidget(canvasAndRulers);
    window->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuFile = makeMenu(menuBar, "menuFile");
    menuOpen_Recent_Project = makeMenu(menuFile, "menuOpen_Recent_Project");
    menuOther_File_Actions = makeMenu(menuFile, "menuOther_File_Actions");
    menuEdit = makeMenu(menuBar, "menuEdit");
    menuWindows = makeMenu(menuBar, "menuWindows");
    menuModes = makeMenu(menuBar, "menuModes");
    menuView = makeMenu(menuBar, "menuView");
    menuBackground_Color_2 = makeMenu(menuView, "menuBackground_Color_2");
    menuAbout = makeMenu(menuBar, "menuAbout");
    window->setMenuBar(menuBar);

    editToolBar = makeToolBar(window, "editToolBar");
    fileToolBar = makeToolBar(window, "fileToolBar");
    viewToolbar = makeToolBar(window, "viewToolbar");
    canvasToolbar = makeToolBar(window, "canvasToolbar");
    canvasToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    snappingToolBar = makeToolBar(window, "snappingToolBar");

    mainStatusBar = new QStatusBar(window);
    mainStatusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(mainStatusBar);

    for (QMenu* menu : {menuFile, menuEdit, menuWindows, menuModes, menuView, menuAbout})
        menuBar->addAction(menu->menuAction());
    menuFile->addAction(actionNew_Project);
    menuFile->addAction(actionLoad_Project);
    menuFile->addAction(menuOpen_Recent_Project->menuAction());
    menuFile->addSeparator();
    menuFile->addSeparator();
    menuFile->addAction(actionSave_Project);
    menuFile->addAction(actionSave_Project_As);
    menuFile->addAction(actionSave_New_Version);
    menuFile->addAction(actionSave_Project_As_Legacy);
    menuFile->addSeparator();
    menuFile->addAction(actionExport_To_PNG);
    menuFile->addAction(actionBatch_Export_To_PNG_GIF);
    menuFile->addAction(actionExport_Baked_Project);
    menuFile->addAction(actionGenerate_SpriteSheets_for_project_images);
    menuFile->addAction(actionGenerate_TexturePacker_Spritesheet_tps);
    menuFile->addAction(menuOther_File_Actions->menuAction());
    menuFile->addSeparator();
    menuFile->addAction(actionExit);
    menuFile->addAction(actionLoad_and_Fix_Corrupt_File);
    menuOpen_Recent_Project->addAction(actionNullFile);
    menuOther_File_Actions->addAction(actionImport_Another_Project_Into_Current);
    menuOther_File_Actions->addAction(actionBatch_Convert_Between_kelx_kelj);
    menuOther_File_Actions->addAction(actionCustom_Save_Options);
    menuOther_File_Actions->addAction(actionSave_As_Resized_Project_and_images);

    menuEdit->addAction(actionUndo);
    menuEdit->addAction(actionRedo);
    menuEdit->addSeparator();
    for (QAction* action : {actionCut, actionCopy, actionCopy_Current_Frame, actionCopy_Selection_To_All_Frames,
                            actionPaste, actionAltPaste, actionDelete, actionDelete_From_All_Frames,
                            actionSnapshot_Relative_Object, actionPaste_Difference_to_All_Frames})
        menuEdit->addAction(action);
    menuEdit->addSeparator();
    for (QAction* action : {actionSelect_All, actionSelect_All_Keys_From_Object_Selection, actionMove_Up_in_Z_Order,
                            actionMove_Down_In_Z_Order, actionMove_To_Top_in_Z_Order,
                            actionMove_To_Bottom_in_Z_Order, actionCopy_Z_Order_to_Other_Frames})
        menuEdit->addAction(action);
    menuEdit->addSeparator();
    menuEdit->addAction(actionSettings);

    menuModes->addAction(actionSmooth_Sampling);
    menuModes->addSeparator();
    menuModes->addAction(actionPixel_Art_Mode);

    menuView->addAction(menuBackground_Color_2->menuAction());
    menuView->addAction(actionShow_Guidelines);
    menuView->addAction(actionCenterView);
    menuView->addSeparator();
    menuView->addAction(actionZoom_In);
    menuView->addAction(actionZoom_Out);
    menuView->addAction(actionRestore_Zoom);
    menuView->addSeparator();
    menuView->addAction(actionDisable_Open_GL_requires_restart);
    for (QAction* action : {actionWhite, actionBlack, actionGrey, actionColorBackground})
        menuBackground_Color_2->addAction(action);

    for (QAction* action : {actionHelp, actionVideo_Help, actionDownload_Example_Character, actionMy_Art_Packs,
                            actionReset_all_Show_this_again_settings})
        menuAbout->addAction(action);
    menuAbout->addSeparator();
    menuAbout->addAction(actionAbout);

    for (QAction* action : {actionUndo, actionRedo, actionCut, actionCopy, actionPaste, actionDelete_From_All_Frames})
        editToolBar->addAction(action);
    for (QAction* action : {actionNew_Project, actionLoad_Project, actionSave_Project, actionSave_New_Version})
        fileToolBar->addAction(action);
    for (QAction* action : {actionWhite, actionBlack, actionGrey, actionColorBackground, actionCenterView})
        viewToolbar->addAction(action);
    for (QAction* action : {actionShow_Bones, actionLock_Bones, actionShow_Sprites_2, actionLock_Sprites})
        canvasToolbar->addAction(action);
    canvasToolbar->addSeparator();
    for (QAction* action : {actionRotation_Snapping, actionOpen_Project_Folder, actionAlways_Play_Subentities})
        snappingToolBar->addAction(action);

    retranslateUi(window);
    QMetaObject::connectSlotsByName(window);
}

void KelvaneWindowForm::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(tr("Kelvane"));
    describe(actionNew_Project, "New Project...", "Create a new Kelvane project (.KELX) for editing.");
    describe(actionLoad_Project, "Open Project...", "Load a Kelvane project (.KELX) for editting.");
    describe(actionNullFile, "nullFile");
    describe(actionSave_Project, "Save Project",
             "Save the current Kelvane project (.KELX) under the current filename");
    describe(actionSave_Project_As, "Save Project As...",
             "Save the current Kelvane project (.KELX) under a new filename");
    describe(actionSave_New_Version, "Save New Version",
             "Save the current Kelvane project (.KELX) under a new incrementing filename", "Ctrl++");
    describe(actionSave_Project_As_Legacy, "Save Project As Legacy");
    actionSave_Project_As_Legacy->setToolTip(
        tr("(not recommended) Save Project using non-persistent objects in place of untweened objects"));
    describe(actionExport_To_PNG, "Export Animation To PNG/GIF...",
             "Export current animation to individual .PNG image files");
    describe(actionBatch_Export_To_PNG_GIF, "Batch Export To PNG/GIF");
    describe(actionExport_Baked_Project, "Export Baked Project...");
    describe(actionGenerate_SpriteSheets_for_project_images, "Generate spritesheets for project images");
    describe(actionGenerate_TexturePacker_Spritesheet_tps, "Generate TexturePacker Spritesheet file (*.tps)");
    describe(actionImport_Another_Project_Into_Current, "Import Another Project Into Current");
    describe(actionBatch_Convert_Between_kelx_kelj, "Batch Convert Between kelx/kelj");
    describe(actionCustom_Save_Options, "Custom Save Options...");
    describe(actionSave_As_Resized_Project_and_images, "Save As Resized/Palette Swapped Project (and images)");
    describe(actionExit, "Exit", "Exit the program");
    describe(actionLoad_and_Fix_Corrupt_File, "Save Fix for Corrupt File");

    describe(actionUndo, "Undo", "Undo the current action in history");
    describe(actionRedo, "Redo", "Redo the current action in history");
    describe(actionCut, "Cut");
    describe(actionCopy, "Copy");
    describe(actionCopy_Current_Frame, "Copy Current Frame", nullptr, "Ctrl+Shift+C");
    describe(actionCopy_Selection_To_All_Frames, "Copy Selection To All Frames", nullptr, "Ctrl+D");
    describe(actionPaste, "Paste");
    describe(actionAltPaste, "Paste To All Keys", nullptr, "Ctrl+Shift+V");
    describe(actionDelete, "Delete", "Delete currently selected item(s) in currently active window");
    describe(actionDelete_From_All_Frames, "Delete From All Frames",
             "Delete currently selected item(s) in currently active window", "Shift+Del");
    describe(actionSnapshot_Relative_Object, "Snapshot  Object Relative State", nullptr, "Ctrl+U");
    describe(actionPaste_Difference_to_All_Frames, "Paste Relative Difference to All Frames", nullptr, "Ctrl+I");
    describe(actionSelect_All, "Select All", "Select All Items in currently active window");
    describe(actionSelect_All_Keys_From_Object_Selection, "Select All Keys From Object Selection", nullptr, "K");
    describe(actionMove_Up_in_Z_Order, "Move Up in Z-Order", nullptr, "Ctrl+Up");
    describe(actionMove_Down_In_Z_Order, "Move Down In Z-Order", nullptr, "Ctrl+Down");
    describe(actionMove_To_Top_in_Z_Order, "Move To Top in Z-Order", nullptr, "Ctrl+Right");
    describe(actionMove_To_Bottom_in_Z_Order, "Move To Bottom in Z-Order", nullptr, "Ctrl+Left");
    describe(actionCopy_Z_Order_to_Other_Frames, "Copy Z-Order to Other Frames");
    describe(actionSettings, "Settings...");
    describe(actionUse_Multi_Threading, "Use Multi-Threading");

    describe(actionSmooth_Sampling, "Smooth Sampling");
    describe(actionPixel_Art_Mode, "Pixel Art Mode");

    describe(actionShow_Guidelines, "Show Guidelines", nullptr, "L");
    describe(actionCenterView, "Center View", nullptr, "F");
    describe(actionZoom_In, "Zoom In", nullptr, "Ctrl+Space");
    describe(actionZoom_Out, "Zoom Out", nullptr, "Ctrl+Alt+Space");
    describe(actionRestore_Zoom, "Restore Zoom", nullptr, "Ctrl+Alt+Shift+Space");
    describe(actionDisable_Open_GL_requires_restart, "Disable Open GL (requires restart)");
    describe(actionWhite, "Set Canvas Background to White");
    describe(actionBlack, "Set Canvas Background to Black");
    describe(actionGrey, "Set Canvas Background to Grey");
    describe(actionColorBackground, "Set Canvas Background to Custom Color");

    describe(actionHelp, "Help");
    describe(actionVideo_Help, "Video Help");
    describe(actionDownload_Example_Character, "Download Example Character");
    describe(actionMy_Art_Packs, "My Art Packs");
    describe(actionReset_all_Show_this_again_settings, "Reset all 'Show this again' settings");
    describe(actionAbout, "About");

    describe(actionShow_Bones, "Show Bones", nullptr, "7");
    actionShow_Bones->setToolTip(tr("Display bones in canvas"));
    describe(actionLock_Bones, "Lock Bones", nullptr, "8");
    actionLock_Bones->setToolTip(tr("Make bones unclickable in canvas"));
    describe(actionShow_Sprites_2, "Show Sprites", nullptr, "9");
    actionShow_Sprites_2->setToolTip(tr("Display sprites in canvas"));
    describe(actionLock_Sprites, "Lock Sprites", nullptr, "0");
    actionLock_Sprites->setToolTip(tr("Make sprites unclickable in canvas"));
    describe(actionRotation_Snapping, "Rotation Snapping", "Lock rotation to 45 degree angles");
    actionRotation_Snapping->setToolTip(tr("Lock rotation to 45 degree angles"));
    describe(actionOpen_Project_Folder, "Open Project Folder");
    actionOpen_Project_Folder->setToolTip(tr("Open the folder containing the current project"));
    describe(actionAlways_Play_Subentities, "Always Play Subentities");

    menuFile->setTitle(tr("File"));
    menuOpen_Recent_Project->setTitle(tr("Open Recent Project..."));
    menuOther_File_Actions->setTitle(tr("Other File Actions..."));
    menuEdit->setTitle(tr("Edit"));
    menuWindows->setTitle(tr("Window"));
    menuModes->setTitle(tr("Modes"));
    menuView->setTitle(tr("View"));
    menuBackground_Color_2->setTitle(tr("Background Color"));
    menuAbout->setTitle(tr("Help"));
    editToolBar->setWindowTitle(tr("Edit Toolbar"));
    fileToolBar->setWindowTitle(tr("File Toolbar"));
    viewToolbar->setWindowTitle(tr("View Toolbar"));
    canvasToolbar->setWindowTitle(tr("Canvas Toolbar"));
    snappingToolBar->setWindowTitle(tr("toolBar"));
}
