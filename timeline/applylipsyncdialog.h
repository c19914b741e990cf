#ifndef APPLYLIPSYNCDIALOG_H
#define APPLYLIPSYNCDIALOG_H

#include <QDialog>

#include "ui_applylipsyncdialog.h"

class TimelineKey;

// Asks for a lip-sync file, the mouth timeline and the file's frame rate,
// then makes the mouth keys from the sound key it was opened for.
class ApplyLipSyncDialog : public QDialog, public Ui::ApplyLipSyncDialog
{
    Q_OBJECT
public:
    ApplyLipSyncDialog(QWidget* parent, TimelineKey* soundKey);

private slots:
    void on_chooseFileButton_clicked();
    void on_fileLineEdit_textChanged(const QString& newText);
    void on_buttonBox_accepted();

private:
    TimelineKey* soundKey;
};

#endif
