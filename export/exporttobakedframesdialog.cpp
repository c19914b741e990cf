#include "export/exporttobakedframesdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/kelxdata.h"
#include "document/prompts.h"
#include "export/animationlengthtreeview.h"
#include "model/editorhooks.h"
#include "model/kelvanesettings.h"

ExportToBakedFramesDialog::ExportToBakedFramesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportToBakedFramesDialog"));
    resize(446, 362);
    setWindowTitle(tr("Bake Frames and Export"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    animLengthTreeView = new AnimationLengthTreeView(this);
    animLengthTreeView->setObjectName(QStringLiteral("animLengthTreeView"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Apply Changes and Export"));
    verticalLayout->addWidget(animLengthTreeView);
    verticalLayout->addWidget(buttonBox);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ExportToBakedFramesDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool ExportToBakedFramesDialog::bakeWithIntervals(AnimationLengthTreeView* tree)
{
    if (tree)
        tree->setAnimIntervalsToSelfCommand();
    KelxData* document = KelvaneSettings::mainKelx();
    if (!document)
        return false;
    const QString folder = KelvaneSettings::filePath();
    const QString name = Prompts::instance()->saveFileName(
        tr("Save Baked Kelvane Project"), folder, tr("baked kelxb/xml file (*.kelxb);;baked keljb/json file (*.keljb)"),
        nullptr);
    // An empty name is asked for again by the bake itself.
    if (!document->saveBakedFile(folder, name))
        return false;
    EditorHooks::current().showStatusMessage(tr("Baked project saved"), 5000);
    return true;
}

void ExportToBakedFramesDialog::on_buttonBox_accepted()
{
    bakeWithIntervals(animLengthTreeView);
}

void ExportToBakedFramesDialog::on_allowEditingCheckBox_toggled(bool checked)
{
    animLengthTreeView->setEnabled(checked);
    if (!checked)
        animLengthTreeView->setTreeToKelx();
}
