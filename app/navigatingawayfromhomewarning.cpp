#include "app/navigatingawayfromhomewarning.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "model/kelvanesettings.h"

NavigatingAwayFromHomeWarning::NavigatingAwayFromHomeWarning(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NavigatingAwayFromHomeWarning"));
    setWindowTitle(tr("Warning"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    QHBoxLayout* top = new QHBoxLayout;
    warningIconLabel = new QLabel(this);
    warningIconLabel->setObjectName(QStringLiteral("warningIconLabel"));
    label_2 = new QLabel(tr("Warning: Attempting to save outside project directory"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    top->addWidget(warningIconLabel);
    top->addWidget(label_2, 1);
    layout->addLayout(top);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setText(tr("<p>Kelvane does not save image data. In order to work with the project, Kelvane will need to "
                      "be able to access all of the project's image files from the same relative path to the project "
                      "file. </p><p><span style=\"font-size:10pt; font-weight:600; color:#c74519;\">If you save "
                      "outside the project folder this Kelvane file will not be able to find the images it needs to "
                      "load.</span></p><p>Do you still want to save outside of the original project directory?</p>"));
    layout->addWidget(label);
    alwaysShowThisMessageCheckbox =
        new QCheckBox(tr("Show this message whenever I attempt to save outside the project directory"), this);
    alwaysShowThisMessageCheckbox->setObjectName(QStringLiteral("alwaysShowThisMessageCheckbox"));
    layout->addWidget(alwaysShowThisMessageCheckbox);
    QHBoxLayout* buttons = new QHBoxLayout;
    navigateBackToProjectDirectoryButton = new QPushButton(tr("Navigate back to project directory"), this);
    navigateBackToProjectDirectoryButton->setObjectName(QStringLiteral("navigateBackToProjectDirectoryButton"));
    continueAnywayButton = new QPushButton(tr("I understand. Save here anyway"), this);
    continueAnywayButton->setObjectName(QStringLiteral("continueAnywayButton"));
    buttons->addWidget(navigateBackToProjectDirectoryButton);
    buttons->addWidget(continueAnywayButton);
    layout->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);

    // A title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    alwaysShowThisMessageCheckbox->setChecked(KelvaneSettings::showMessageAboutSavingToTheWrongDirectory);
    warningIconLabel->setPixmap(QMessageBox::standardIcon(QMessageBox::Warning));
    raise();
}

void NavigatingAwayFromHomeWarning::storeCheckBox()
{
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
