/*
 * Shows the warning and reports the button pressed through the dialog's result code. Both buttons
 * store the check box before they end the dialog; Escape ends it without storing anything.
 */
#include "app/navigatingawayfromhomewarning.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "model/kelvanesettings.h"

NavigatingAwayFromHomeWarning::NavigatingAwayFromHomeWarning(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    connect(navigateBackToProjectDirectoryButton, &QPushButton::clicked, this,
            &NavigatingAwayFromHomeWarning::on_navigateBackToProjectDirectoryButton_clicked);
    connect(continueAnywayButton, &QPushButton::clicked, this, &NavigatingAwayFromHomeWarning::on_continueAnywayButton_clicked);

    // A title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // The box starts from the flag in memory, which QtPrompts may set just before it makes the
    // dialog.
    alwaysShowThisMessageCheckbox->setChecked(KelvaneSettings::showMessageAboutSavingToTheWrongDirectory);
    warningIconLabel->setPixmap(QMessageBox::standardIcon(QMessageBox::Warning));
    raise();
}

void NavigatingAwayFromHomeWarning::storeCheckBox()
{
    // The flag in memory is set first: the line below saves it from there, and QtPrompts reads it
    // once the dialog has ended.
    KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = alwaysShowThisMessageCheckbox->isChecked();
    QSettings().setValue(QStringLiteral("showMessageAboutSavingToTheWrongDirectory"),
                         KelvaneSettings::showMessageAboutSavingToTheWrongDirectory);
}

void NavigatingAwayFromHomeWarning::on_navigateBackToProjectDirectoryButton_clicked()
{
    storeCheckBox();
    done(2);
}

void NavigatingAwayFromHomeWarning::on_continueAnywayButton_clicked()
{
    storeCheckBox();
    done(1);
}
