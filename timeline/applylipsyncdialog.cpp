#include "timeline/applylipsyncdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/prompts.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "timeline/papagayofileinfo.h"

ApplyLipSyncDialog::ApplyLipSyncDialog(QWidget* parent, TimelineKey* soundKey) : QDialog(parent), soundKey(soundKey)
{
    setupUi();
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Apply"));

    Animation* animation = soundKey ? soundKey->parentAnimation() : nullptr;
    Timeline* timeline = soundKey ? soundKey->parentTimeline() : nullptr;
    if (animation && timeline && timeline->isSound()) {
        const int count =
            animation->filteredTimelineCount(true, false, false, false, false, false, false, true, false);
        for (int i = 0; i < count; ++i) {
            Timeline* mouth =
                animation->filteredTimeline(i, true, false, false, false, false, false, false, true, false);
            if (mouth)
                mouthTimelineComboBox->addItem(mouth->name());
        }
    }
    if (mouthTimelineComboBox->count() == 0) {
        this->soundKey = nullptr;
        deleteLater();
    }
}

void ApplyLipSyncDialog::setupUi()
{
    setObjectName(QStringLiteral("ApplyLipSyncDialog"));
    setWindowTitle(tr("Apply Lip Sync"));
    resize(317, 128);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    chooseFileButton = new QPushButton(tr("Set Lip Sync File"), this);
    chooseFileButton->setObjectName(QStringLiteral("chooseFileButton"));
    fileLineEdit = new QLineEdit(this);
    fileLineEdit->setObjectName(QStringLiteral("fileLineEdit"));
    formLayout->addRow(chooseFileButton, fileLineEdit);
    label = new QLabel(tr("Mouth Timeline"), this);
    label->setObjectName(QStringLiteral("label"));
    mouthTimelineComboBox = new QComboBox(this);
    mouthTimelineComboBox->setObjectName(QStringLiteral("mouthTimelineComboBox"));
    formLayout->addRow(label, mouthTimelineComboBox);
    label_2 = new QLabel(tr("Papagayo FPS"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    fpsSpinBox = new QSpinBox(this);
    fpsSpinBox->setObjectName(QStringLiteral("fpsSpinBox"));
    fpsSpinBox->setRange(1, 120);
    fpsSpinBox->setValue(24);
    formLayout->addRow(label_2, fpsSpinBox);
    verticalLayout->addLayout(formLayout);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

void ApplyLipSyncDialog::on_chooseFileButton_clicked()
{
    const QStringList chosen = Prompts::instance()->openFileNames(
        tr("Choose Papagayo exported *.dat file"), KelvaneSettings::filePath(),
        tr("Papagayo/Anime Studio Lip Sync File (*.dat)"));
    fileLineEdit->setText(chosen.value(0));
}

void ApplyLipSyncDialog::on_fileLineEdit_textChanged(const QString& newText)
{
    const bool usable = newText.right(4).toLower() == QLatin1String(".dat") && QFile::exists(newText);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(usable);
}

void ApplyLipSyncDialog::on_buttonBox_accepted()
{
    Animation* animation = soundKey ? soundKey->parentAnimation() : nullptr;
    if (!animation)
        return;
    Timeline* mouth = animation->timelineFromObjectName(mouthTimelineComboBox->currentText());
    if (!mouth || !soundKey->object())
        return;
    PapagayoFileInfo lipSync;
    lipSync.setFile(fileLineEdit->text(), fpsSpinBox->value());
    lipSync.applyToTimeline(soundKey, mouth);
}
