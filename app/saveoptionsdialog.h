#ifndef SAVEOPTIONSDIALOG_H
#define SAVEOPTIONSDIALOG_H

#include <QDialog>

#include "ui_saveoptionsdialog.h"

// "Custom Save Options": the six preferences the project writers read.
class SaveOptionsDialog : public QDialog, public Ui::SaveOptionsDialog
{
    Q_OBJECT
public:
    explicit SaveOptionsDialog(QWidget* parent = nullptr);

public slots:
    void on_buttonBox_accepted();
};

#endif
