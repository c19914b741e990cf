#include "panels/importprojectdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/kelxdata.h"

ImportProjectDialog::ImportProjectDialog(QWidget* parent, KelxData* document, QString path)
    : QDialog(parent), kelx(document), fileName(path)
{
    setObjectName(QStringLiteral("ImportProjectDialog"));
    setWindowTitle(tr("Import Project"));
    const QString base = QFileInfo(path).baseName();
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Where should the imported project's folders go?"), this));
    auto radio = [&](QRadioButton*& member, const char* name, const QString& text) {
        member = new QRadioButton(text, this);
        member->setObjectName(QString::fromLatin1(name));
        layout->addWidget(member);
    };
    radio(copyToBaseRadio, "copyToBaseRadio", tr("Copy to base folder and overwrite."));
    radio(copyToSlashRadio, "copyToSlashRadio", tr("Copy folders as ") + base + QStringLiteral("/folderName"));
    radio(copyToPrependRadio, "copyToPrependRadio", tr("Copy folders as ") + base + QStringLiteral("_folderName"));
    copyToBaseRadio->setChecked(true);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ImportProjectDialog::on_buttonBox_accepted);
}

int ImportProjectDialog::mode() const
{
    if (copyToPrependRadio->isChecked())
        return 2;
    if (copyToSlashRadio->isChecked())
        return 1;
    return 0;
}

void ImportProjectDialog::on_buttonBox_accepted()
{
    if (kelx)
        kelx->importFileIntoCurrentProject(fileName, mode());
}
