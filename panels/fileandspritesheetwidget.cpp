/*
 * Swaps two lists in one place: a double-clicked sheet is loaded into the frame list before the
 * file tree hides and the frame list shows, and the way back reverses the visibility. The widget
 * only wires signals.
 */
#include "panels/fileandspritesheetwidget.h"

#include "panels/fileview.h"
#include "panels/spritesheetlistview.h"

FileAndSpriteSheetWidget::FileAndSpriteSheetWidget(QWidget* parent) : QWidget(parent)
{
    ui.setupUi(this);
    ui.spriteSheetView->hide();
    connect(ui.fileView, &FileView::spriteSheetDoubleClicked, ui.spriteSheetView, &SpriteSheetListView::setSpriteSheet);
    connect(ui.fileView, &FileView::spriteSheetDoubleClicked, ui.fileView, &QWidget::hide);
    connect(ui.fileView, &FileView::spriteSheetDoubleClicked, ui.spriteSheetView, &QWidget::show);
    connect(ui.spriteSheetView, &SpriteSheetListView::backToParentDirectoryDoubleClicked, ui.fileView, &QWidget::show);
    connect(ui.spriteSheetView, &SpriteSheetListView::backToParentDirectoryDoubleClicked, ui.spriteSheetView,
            &QWidget::hide);
    // The two zoom connections face each other, so a setter that emitted zoomChanged itself would
    // send the change back and forth.
    connect(ui.fileView, &FileView::zoomChanged, ui.spriteSheetView, &SpriteSheetListView::setZoomNoSignal);
    connect(ui.spriteSheetView, &SpriteSheetListView::zoomChanged, ui.fileView, &FileView::setZoomNoSignal);
    for (QWidget* view : {static_cast<QWidget*>(ui.fileView), static_cast<QWidget*>(ui.spriteSheetView)}) {
        view->setStyleSheet(styleSheet());
        view->setPalette(palette());
    }
}
