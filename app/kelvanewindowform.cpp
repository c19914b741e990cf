/*
 * Builds the main window's form and connects its actions to the window's member functions. The
 * icons are registered first, then setupUi fills the action pointers, and only then are the two
 * tables built, because they copy those pointers. One table goes through triggered and passes no
 * argument; the other goes through toggled and hands over the new checked state. A new action
 * needs a row in the table whose signal and slot signature fit it.
 */
#include "app/kelvanewindow.h"

#include <QAction>
#include <utility>

// The icons live in the static library: register them before first use.
static void initWindowIcons()
{
    // With a static library the linker can drop the resource's own start-up registration, since
    // nothing refers to it; this macro is that reference. It declares the generated function where
    // it stands, so this helper has to stay outside any namespace or the name will not link. The
    // argument must match the resource file's base name.
    Q_INIT_RESOURCE(windowicons);
}

// The form from the .ui file, and each of its actions wired to its command.
void KelvaneWindow::setupForm()
{
    // Has to come before setupUi, so that resource paths used while the form is built can already
    // be resolved.
    initWindowIcons();
    // The action members hold no usable pointers before this call. Moving a table above it would
    // copy those values and pass them to connect.
    setupUi(this);

    using Command = void (KelvaneWindow::*)();
    // Each row pairs an action with a slot that takes no parameter; a slot with one, even a
    // defaulted one, does not convert to Command. An action listed twice would run its command
    // twice per click. The on_..._triggered names also fit Qt's connect-by-name pattern, so
    // calling connectSlotsByName on this window as well could double the connections.
    const std::pair<QAction*, Command> commands[] = {
        {actionNew_Project, &KelvaneWindow::on_actionNew_Project_triggered},
        {actionLoad_Project, &KelvaneWindow::on_actionLoad_Project_triggered},
        {actionImport_Another_Project_Into_Current, &KelvaneWindow::on_actionImport_Another_Project_Into_Current_triggered},
        {actionLoad_and_Fix_Corrupt_File, &KelvaneWindow::on_actionLoad_and_Fix_Corrupt_File_triggered},
        {actionOpen_Project_Folder, &KelvaneWindow::on_actionOpen_Project_Folder_triggered},
        {actionBatch_Convert_Between_kelx_kelj, &KelvaneWindow::on_actionBatch_Convert_Between_kelx_kelj_triggered},
        {actionSave_Project, &KelvaneWindow::on_actionSave_Project_triggered},
        {actionSave_Project_As, &KelvaneWindow::on_actionSave_Project_As_triggered},
        {actionSave_Project_As_Legacy, &KelvaneWindow::on_actionSave_Project_As_Legacy_triggered},
        {actionSave_New_Version, &KelvaneWindow::on_actionSave_New_Version_triggered},
        {actionCustom_Save_Options, &KelvaneWindow::on_actionCustom_Save_Options_triggered},
        {actionReset_all_Show_this_again_settings, &KelvaneWindow::on_actionReset_all_Show_this_again_settings_triggered},
        {actionExit, &KelvaneWindow::on_actionExit_triggered},
        {actionExport_To_PNG, &KelvaneWindow::on_actionExport_To_PNG_triggered},
        {actionExport_Baked_Project, &KelvaneWindow::on_actionExport_Baked_Project_triggered},
        {actionBatch_Export_To_PNG_GIF, &KelvaneWindow::on_actionBatch_Export_To_PNG_GIF_triggered},
        {actionSave_As_Resized_Project_and_images, &KelvaneWindow::on_actionSave_As_Resized_Project_and_images_triggered},
        {actionGenerate_TexturePacker_Spritesheet_tps, &KelvaneWindow::on_actionGenerate_TexturePacker_Spritesheet_tps_triggered},
        {actionGenerate_SpriteSheets_for_project_images, &KelvaneWindow::on_actionGenerate_SpriteSheets_for_project_images_triggered},
        {actionMy_Art_Packs, &KelvaneWindow::on_actionMy_Art_Packs_triggered},
        {actionDownload_Example_Character, &KelvaneWindow::on_actionDownload_Example_Character_triggered},
        {actionUndo, &KelvaneWindow::on_actionUndo_triggered},
        {actionRedo, &KelvaneWindow::on_actionRedo_triggered},
        {actionCut, &KelvaneWindow::on_actionCut_triggered},
        {actionCopy, &KelvaneWindow::on_actionCopy_triggered},
        {actionCopy_Current_Frame, &KelvaneWindow::on_actionCopy_Current_Frame_triggered},
        {actionCopy_Selection_To_All_Frames, &KelvaneWindow::on_actionCopy_Selection_To_All_Frames_triggered},
        {actionPaste, &KelvaneWindow::on_actionPaste_triggered},
        {actionAltPaste, &KelvaneWindow::on_actionAltPaste_triggered},
        {actionDelete, &KelvaneWindow::on_actionDelete_triggered},
        {actionDelete_From_All_Frames, &KelvaneWindow::on_actionDelete_From_All_Frames_triggered},
        {actionSnapshot_Relative_Object, &KelvaneWindow::on_actionSnapshot_Relative_Object_triggered},
        {actionPaste_Difference_to_All_Frames, &KelvaneWindow::on_actionPaste_Difference_to_All_Frames_triggered},
        {actionSelect_All, &KelvaneWindow::on_actionSelect_All_triggered},
        {actionSelect_All_Keys_From_Object_Selection, &KelvaneWindow::on_actionSelect_All_Keys_From_Object_Selection_triggered},
        {actionMove_Up_in_Z_Order, &KelvaneWindow::on_actionMove_Up_in_Z_Order_triggered},
        {actionMove_Down_In_Z_Order, &KelvaneWindow::on_actionMove_Down_In_Z_Order_triggered},
        {actionMove_To_Top_in_Z_Order, &KelvaneWindow::on_actionMove_To_Top_in_Z_Order_triggered},
        {actionMove_To_Bottom_in_Z_Order, &KelvaneWindow::on_actionMove_To_Bottom_in_Z_Order_triggered},
        {actionCopy_Z_Order_to_Other_Frames, &KelvaneWindow::on_actionCopy_Z_Order_to_Other_Frames_triggered},
        {actionCenterView, &KelvaneWindow::on_actionCenterView_triggered},
        {actionZoom_In, &KelvaneWindow::on_actionZoom_In_triggered},
        {actionZoom_Out, &KelvaneWindow::on_actionZoom_Out_triggered},
        {actionRestore_Zoom, &KelvaneWindow::on_actionRestore_Zoom_triggered},
        {actionWhite, &KelvaneWindow::on_actionWhite_triggered},
        {actionBlack, &KelvaneWindow::on_actionBlack_triggered},
        {actionGrey, &KelvaneWindow::on_actionGrey_triggered},
        {actionColorBackground, &KelvaneWindow::on_actionColorBackground_triggered},
        {actionShow_Bones, &KelvaneWindow::on_actionShow_Bones_triggered},
        {actionLock_Bones, &KelvaneWindow::on_actionLock_Bones_triggered},
        {actionShow_Sprites_2, &KelvaneWindow::on_actionShow_Sprites_2_triggered},
        {actionLock_Sprites, &KelvaneWindow::on_actionLock_Sprites_triggered},
    };
    // The signal carries a checked flag, which Qt drops because the slots take no argument. A
    // checkable action in this table therefore has to be asked for its state by the slot itself.
    for (const auto& [action, command] : commands)
        connect(action, &QAction::triggered, this, command);

    using Switch = void (KelvaneWindow::*)(bool);
    // Slots here receive the new state as a bool. They run on each change of state, whether it
    // came from a click or from setChecked in code.
    const std::pair<QAction*, Switch> switches[] = {
        {actionSmooth_Sampling, &KelvaneWindow::on_actionSmooth_Sampling_toggled},
        {actionPixel_Art_Mode, &KelvaneWindow::on_actionPixel_Art_Mode_toggled},
        {actionDisable_Open_GL_requires_restart, &KelvaneWindow::on_actionDisable_Open_GL_requires_restart_toggled},
        {actionRotation_Snapping, &KelvaneWindow::on_actionRotation_Snapping_toggled},
        {actionAlways_Play_Subentities, &KelvaneWindow::on_actionAlways_Play_Subentities_toggled},
    };
    // Connected after setupUi, so a check mark set while the form is built does not run these
    // slots. Later, setChecked with the value already held emits nothing either.
    for (const auto& [action, toggled] : switches)
        connect(action, &QAction::toggled, this, toggled);
    // Stands apart because it fits neither loop: it is wired on its own to triggered, which a
    // user's click emits but setChecked does not. As a row in switches it would also react to
    // changes made from code.
    connect(actionShow_Guidelines, &QAction::triggered, this, &KelvaneWindow::on_actionShow_Guidelines_triggered);
}
