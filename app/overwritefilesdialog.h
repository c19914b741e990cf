#ifndef OVERWRITEFILESDIALOG_H
#define OVERWRITEFILESDIALOG_H

#include <QDialog>

#include "ui_overwritefilesdialog.h"

// Asks whether one existing file may be overwritten. Ends with 7 (Yes),
// 8 (Yes to All), 5 (No), 6 (No to All) or 0 (Escape).
class OverwriteFilesDialog : public QDialog, public Ui::OverwriteFilesDialog
{
    Q_OBJECT
public:
    OverwriteFilesDialog(QWidget* parent, QString fileName);

public slots:
    void on_buttonBox_clicked(QAbstractButton* button);
};

#endif
