/*
 * Turns one dialog into one conversion run. Accepting the form leads to convert(), which asks for
 * a folder or files, then for leave to overwrite, and starts a job that outlasts the modal loop.
 * The dialog stays alive, hidden, while the job runs, and a rejection, a cancelled question or the
 * job's end each lead to deleteLater().
 */
#include "app/batchconvert.h"

#include <QDialogButtonBox>

#include "app/kelvanewindow.h"
#include "document/batchconversionjob.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/editorfeedback.h"

BatchConvert::BatchConvert(KelvaneWindow* window) : QDialog(window), mainWindow(window)
{
    setupUi(this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &BatchConvert::convert);
    connect(this, &QDialog::rejected, this, &QObject::deleteLater);
}

BatchConvert::~BatchConvert()
{
    // A dialog deleted in mid-job, say along with its parent window, cancels the conversion first.
    if (job)
        job->cancel();
}

void BatchConvert::showModal(KelvaneWindow* window)
{
    BatchConvert* dialog = new BatchConvert(window);
    dialog->exec();
}

void BatchConvert::convert()
{
    const bool toJson = kelxToKeljRadio->isChecked();
    const QString source = toJson ? QStringLiteral("kelx") : QStringLiteral("kelj");
    const QString target = toJson ? QStringLiteral("kelj") : QStringLiteral("kelx");
    Prompts* prompts = Prompts::instance();

    QStringList files;
    if (directoriesButton->isChecked()) {
        const QString folder =
            prompts->existingDirectory(tr("Select a directory to convert (recursively)"), QStringLiteral("/home"));
        // A cancelled choice names no folder, and the working folder is not the user's choice.
        if (folder.isEmpty()) {
            deleteLater();
            return;
        }
        files = BatchConversion::recurseFileList(folder, source);
    } else {
        // Converting to kelj, the filter reads "kelx (*.kelx)".
        files = prompts->openFileNames(tr("Select one or more files to convert"), QStringLiteral("/home"),
                                       source + QStringLiteral(" (*.") + source + QLatin1Char(')'));
        if (files.isEmpty()) {
            deleteLater();
            return;
        }
    }

    const QString question = tr("Kelvane will convert all selected ") + source + tr(" files to ") + target
                             + tr(" and overwrite existing ") + target
                             + tr(" files with the same name.\n\nAre you sure you wish to proceed?");
    if (!prompts->confirm(tr("Confirm Overwrite..."), question)) {
        deleteLater();
        return;
    }

    KelxData* open = KelvaneWindow::kelx;
    // With no project open, or one without a name, the job gets the fallback name.
    const QString documentName = open && !open->documentName.isEmpty() ? open->documentName : QStringLiteral("r10");
    // Converted in short steps of the window's loop; the dialog goes when the job ends.
    job = new BatchConversionJob(files, target, documentName, this);
    // Connected before start(), so that an early end is not missed. The result is copied out while
    // the job still exists.
    connect(job.data(), &LongJob::ended, this, [this]() {
        outcome = job->result();
        deleteLater();
    });
    job->start();
    EditorFeedback::current().showJob(job);
}

void BatchConvert::abort()
{
    // With a job, deletion is left to the ended handler; without one, nothing else would delete
    // the dialog.
    if (job)
        job->cancel();
    else
        deleteLater();
}
