#ifndef NAVIGATINGAWAYFROMHOMEWARNING_H
#define NAVIGATINGAWAYFROMHOMEWARNING_H

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// Warns before a project is saved outside its folder. Ends with 2 (go back),
// 1 (save here anyway) or 0 (Escape).
class NavigatingAwayFromHomeWarning : public QDialog
{
    Q_OBJECT
public:
    explicit NavigatingAwayFromHomeWarning(QWidget* parent = nullptr);

    QLabel* warningIconLabel;
    QLabel* label_2;
    QLabel* label;
    QCheckBox* alwaysShowThisMessageCheckbox;
    QPushButton* navigateBackToProjectDirectoryButton;
    QPushButton* continueAnywayButton;

public slots:
    void on_navigateBackToProjectDirectoryButton_clicked();
    void on_continueAnywayButton_clicked();

private:
    void storeCheckBox();
};

#endif
