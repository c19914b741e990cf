#include "app/kelvanewindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/makeraddresses.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "export/batchexportframesdialog.h"
#include "export/exporttobakedframesdialog.h"
#include "export/exporttopngdialog.h"
#include "export/picturewait.h"
#include "export/saveresizedproject.h"
#include "packing/ui/generatetexturepackerfiledialog.h"
#include "packing/ui/imagepackingdialog.h"
#include "timeline/timelinedockwidget.h"

void KelvaneWindow::on_actionExport_To_PNG_triggered()
{
    auto* scene = canvas ? qobject_cast<KelvaneCanvasScene*>(canvas->scene()) : nullptr;
    if (!scene)
        return;
    // Back to time 0, playback stopped, so the export starts from a still canvas.
    if (timelineDockWidget)
        timelineDockWidget->on_startButton_pressed();
    // The dialog measures the animation from its pictures: those on their way come
    // first. The export runs from the dialog's own OK, and the dialog deletes itself
    // when done.
    PictureWait::thenWhenArrived(kelx, this, [this]() {
        auto* shown = canvas ? qobject_cast<KelvaneCanvasScene*>(canvas->scene()) : nullptr;
        if (shown)
            (new ExportToPngDialog(this, shown->animation()))->show();
    });
}

void KelvaneWindow::on_actionExport_Baked_Project_triggered()
{
    PictureWait::thenWhenArrived(kelx, this, [this]() {
        ExportToBakedFramesDialog dialog(this);
        dialog.exec();
    });
}

void KelvaneWindow::on_actionBatch_Export_To_PNG_GIF_triggered()
{
    PictureWait::thenWhenArrived(kelx, this, [this]() {
        BatchExportFramesDialog dialog(this);
        dialog.exec();
    });
}

void KelvaneWindow::on_actionSave_As_Resized_Project_and_images_triggered()
{
    if (!kelx || kelx->entityCount() <= 0 || !timelineDockWidget)
        return;
    timelineDockWidget->setPlaying(false);
    PictureWait::thenWhenArrived(kelx, this, [this]() {
        if (kelx && kelx->entityCount() > 0)
            (new SaveResizedProject(this, kelx))->exec();
    });
}

void KelvaneWindow::on_actionGenerate_TexturePacker_Spritesheet_tps_triggered()
{
    if (!kelx || kelx->filePath().isEmpty())
        return;
    (new GenerateTexturePackerFileDialog(this, kelx))->show();
}

void KelvaneWindow::on_actionGenerate_SpriteSheets_for_project_images_triggered()
{
    if (!kelx)
        return;
    for (int i = 0; i < kelx->folderCount(); ++i) {
        Folder* folder = kelx->folder(i);
        if (folder && !folder->spriteSheetName().isEmpty()) {
            QMessageBox::warning(this, tr("Project contains spritesheets"),
                                 tr("Cannot generate spritesheets for a project that uses spritesheets.\n"
                                    "Save a resized project to same size to remove spritesheets."));
            return;
        }
    }
    // The dialog packs the pictures as it opens: those on their way come first.
    PictureWait::thenWhenArrived(kelx, this, [this]() {
        if (!kelx)
            return;
        // It shows itself; once closed, one writing its output goes once that has ended.
        auto* dialog = new ImagePackingDialog(this, kelx);
        connect(dialog, &QDialog::finished, dialog, [dialog]() {
            if (LongJob* writing = dialog->writingJob())
                connect(writing, &LongJob::ended, dialog, &QObject::deleteLater);
            else
                dialog->deleteLater();
        });
    });
}

void KelvaneWindow::on_actionMy_Art_Packs_triggered()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Art Packs/")));
}

void KelvaneWindow::on_actionDownload_Example_Character_triggered()
{
    QDesktopServices::openUrl(MakerAddresses::exampleCharacter());
}
