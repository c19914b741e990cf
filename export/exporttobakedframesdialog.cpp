/*
 * Lets the user edit animation intervals in a tree and then bakes the project into a new file.
 * Accepting hides the dialog and goes through okPressed() to bakeWithIntervals(), which writes the
 * intervals back, asks for a name, waits for pictures and starts a job. The later steps run after
 * that function has returned, so they hold the document through a guarded pointer.
 */
#include "export/exporttobakedframesdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include "document/bakejob.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "export/animationlengthtreeview.h"
#include "export/picturewait.h"
#include "model/editorfeedback.h"
#include "model/kelvanesettings.h"

ExportToBakedFramesDialog::ExportToBakedFramesDialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    ui.buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Apply Changes and Export"));

    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Connected after accept(), and slots run in connection order, so the dialog is hidden before
    // the file name is asked for.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &ExportToBakedFramesDialog::okPressed);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ExportToBakedFramesDialog::bakeWithIntervals(AnimationLengthTreeView* tree)
{
    // Comes before the name prompt, so the intervals are written back whatever the prompt returns.
    if (tree)
        tree->setAnimIntervalsToSelfCommand();
    KelxData* document = KelvaneSettings::mainKelx();
    if (!document)
        return;
    const QString folder = KelvaneSettings::filePath();
    const QString name = Prompts::instance()->saveFileName(
        tr("Save Baked Kelvane Project"), folder, tr("baked kelxb/xml file (*.kelxb);;baked keljb/json file (*.keljb)"),
        nullptr);
    // Nothing is baked once the window the user works in has closed meanwhile.
    QWidget* dialog = tree ? tree->window() : nullptr;
    QWidget* main = dialog ? dialog->parentWidget() : nullptr;
    if (main && !main->isVisible())
        return;
    // The bake reads the pictures: it starts once those on their way have come. An
    // empty name is asked for again by the bake itself.
    const QPointer<KelxData> baked(document);
    // Without a parent window the document itself serves as the context of the wait.
    QObject* context = main ? static_cast<QObject*>(main) : document;
    PictureWait::thenWhenArrived(document, context, [baked, folder, name]() {
        // The document may be gone by the time the pictures have come; the guarded pointer is then
        // null and no job starts.
        BakeJob* job = baked ? baked->saveBakedFile(folder, name) : nullptr;
        if (!job)
            return;
        connect(job, &LongJob::ended, job, [](LongJob::Outcome outcome) {
            if (outcome == LongJob::Succeeded)
                EditorFeedback::current().showStatusMessage(tr("Baked project saved"), 5000);
        });
    });
}

void ExportToBakedFramesDialog::okPressed()
{
    bakeWithIntervals(ui.animLengthTreeView);
}

void ExportToBakedFramesDialog::allowEditingToggled(bool checked)
{
    ui.animLengthTreeView->setEnabled(checked);
    // Locking the tree also sets it from the project again.
    if (!checked)
        ui.animLengthTreeView->setTreeToKelx();
}
