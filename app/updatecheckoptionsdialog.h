#ifndef UPDATECHECKOPTIONSDIALOG_H
#define UPDATECHECKOPTIONSDIALOG_H

#include <QDialog>

#include "ui_updatecheckoptionsdialog.h"

// "Automatic Update Settings": asks once how the program checks for updates
// at start-up, and stores the answer.
class UpdateCheckOptionsDialog : public QDialog, public Ui::UpdateCheckOptionsDialog
{
    Q_OBJECT
public:
    explicit UpdateCheckOptionsDialog(QWidget* parent = nullptr);

public slots:
    void on_buttonBox_accepted();
};

#endif
