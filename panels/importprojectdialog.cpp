/*
 * Offers the ways of placing another project's folders and, once accepted, passes the path and the
 * chosen mode to the open project.
 */
#include "panels/importprojectdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QRadioButton>

#include "document/kelxdata.h"

ImportProjectDialog::ImportProjectDialog(QWidget* parent, KelxData* document, QString path)
    : QDialog(parent), kelx(document), fileName(path)
{
    ui.setupUi(this);
    // baseName() stops at the first dot, so "hero.v2.kelx" is offered as "hero/folderName".
    const QString base = QFileInfo(path).baseName();
    ui.copyToSlashRadio->setText(tr("Copy folders as ") + base + QStringLiteral("/folderName"));
    ui.copyToPrependRadio->setText(tr("Copy folders as ") + base + QStringLiteral("_folderName"));
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after accept(), so the dialog is already hidden when the import starts.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &ImportProjectDialog::importChosen);
}

int ImportProjectDialog::mode() const
{
    if (ui.copyToPrependRadio->isChecked())
        return 2;
    if (ui.copyToSlashRadio->isChecked())
        return 1;
    // Also the answer when no radio button is checked.
    return 0;
}

void ImportProjectDialog::importChosen()
{
    if (kelx)
        kelx->importFileIntoCurrentProject(fileName, mode());
}
