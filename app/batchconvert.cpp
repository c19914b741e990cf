#include "app/batchconvert.h"

#include <QDialogButtonBox>
#include <QProgressDialog>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "document/prompts.h"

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
    if (progress)
        progress->deleteLater();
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

    progress = new QProgressDialog(tr("Converting ") + QString::number(files.size()) + QLatin1Char(' ') + source
                                       + tr(" files to ") + target,
                                   tr("abort"), 0, files.size() - 1, this);
    connect(progress.data(), &QProgressDialog::canceled, this, &BatchConvert::abort);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(2000);

    KelxData* open = KelvaneWindow::kelx;
    const QString documentName = open && !open->documentName.isEmpty() ? open->documentName : QStringLiteral("r10");
    auto beforeFile = [this, &target](int index, int count, const QString& path) {
        // Updating the modal progress lets a pending "abort" run between files.
        if (index > 0 && progress)
            progress->setValue(index - 1);
        if (!progress)
            return false;
        progress->setLabelText(tr("converting ") + path + tr(" to ") + target + QStringLiteral(" (")
                               + QString::number(index + 1) + QLatin1Char('/') + QString::number(count)
                               + QLatin1Char(')'));
        return true;
    };
    outcome = BatchConversion::convert(files, target, documentName, beforeFile);
    if (progress && !files.isEmpty())
        progress->setValue(files.size() - 1);
    deleteLater();
}

void BatchConvert::abort()
{
    if (progress)
        progress->deleteLater();
    progress = nullptr;
    deleteLater();
}
