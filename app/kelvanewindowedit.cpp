// The main window's commands that push the selected object's state to all keys.

#include "app/kelvanewindow.h"

#include "app/statepropagation.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"

void KelvaneWindow::_on_actionCopy_Selection_X_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(KelvaneSettings::mainScene, StatePropagation::X);
}

void KelvaneWindow::_on_actionCopy_Selection_Y_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(KelvaneSettings::mainScene, StatePropagation::Y);
}

void KelvaneWindow::_on_actionCopy_Selection_XScale_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(KelvaneSettings::mainScene, StatePropagation::ScaleX);
}

void KelvaneWindow::_on_actionCopy_Selection_YScale_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(KelvaneSettings::mainScene, StatePropagation::ScaleY);
}

void KelvaneWindow::_on_actionCopy_Selection_Angle_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(KelvaneSettings::mainScene, StatePropagation::Angle);
}

void KelvaneWindow::_on_actionCopy_Selection_Alpha_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(KelvaneSettings::mainScene, StatePropagation::Alpha);
}

void KelvaneWindow::_on_actionCopy_Absolute_ZOrder_triggered()
{
    StatePropagation::copyAbsoluteZOrder(KelvaneSettings::mainScene);
}

void KelvaneWindow::_on_actionCopy_Relative_ZOrder_triggered()
{
    StatePropagation::copyRelativeZOrder(KelvaneSettings::mainScene);
}

void KelvaneWindow::on_actionCopy_Z_Order_to_Other_Frames_triggered()
{
    StatePropagation::copyZOrderToOtherFrames(KelvaneSettings::mainScene);
}

void KelvaneWindow::on_actionSnapshot_Relative_Object_triggered()
{
    StatePropagation::snapshot(KelvaneSettings::mainScene, &snapshotTransform, &snapshotObject);
}

void KelvaneWindow::on_actionPaste_Difference_to_All_Frames_triggered()
{
    StatePropagation::pasteRelativeDifference(KelvaneSettings::mainScene, snapshotTransform, snapshotObject);
}
