#include "timeline/applylipsyncdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "document/prompts.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "timeline/papagayofileinfo.h"

ApplyLipSyncDialog::ApplyLipSyncDialog(QWidget* parent, TimelineKey* soundKey) : QDialog(parent), soundKey(soundKey)
{
    setupUi(this);
    // The import runs before the dialog closes, so that a refusal is told over it.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ApplyLipSyncDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(chooseFileButton, &QPushButton::clicked, this, &ApplyLipSyncDialog::on_chooseFileButton_clicked);
    connect(fileLineEdit, &QLineEdit::textChanged, this, &ApplyLipSyncDialog::on_fileLineEdit_textChanged);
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
    const QString fileName = fileLineEdit->text();
    const QString refusal = lipSync.setFile(fileName, fpsSpinBox->value());
    if (!refusal.isEmpty()) {
        Prompts::instance()->warning(windowTitle(), tr("The lip-sync file %1 was not read: %2")
                                                        .arg(QDir::toNativeSeparators(fileName), refusal));
        return;
    }
    lipSync.applyToTimeline(soundKey, mouth);
}
