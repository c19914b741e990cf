#ifndef NAVIGATINGAWAYFROMHOMEWARNING_H
#define NAVIGATINGAWAYFROMHOMEWARNING_H

#include <QDialog>

#include "ui_navigatingawayfromhomewarning.h"

// Warns before a project is saved outside its folder. Ends with 2 (go back),
// 1 (save here anyway) or 0 (Escape).
class NavigatingAwayFromHomeWarning : public QDialog, public Ui::NavigatingAwayFromHomeWarning
{
    Q_OBJECT
public:
    explicit NavigatingAwayFromHomeWarning(QWidget* parent = nullptr);

public slots:
    void on_navigateBackToProjectDirectoryButton_clicked();
    void on_continueAnywayButton_clicked();

private:
    void storeCheckBox();
};

#endif
