#ifndef OVERWRITEFILESDIALOG_H
#define OVERWRITEFILESDIALOG_H

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;

// Asks whether one existing file may be overwritten. Ends with 7 (Yes),
// 8 (Yes to All), 5 (No), 6 (No to All) or 0 (Escape).
class OverwriteFilesDialog : public QDialog
{
    Q_OBJECT
public:
    OverwriteFilesDialog(QWidget* parent, QString fileName);

    QLabel* label;
    QLabel* fileNameLabel;
    QLabel* label_2;
    QDialogButtonBox* buttonBox;

public slots:
    void on_buttonBox_clicked(QAbstractButton* button);
};

#endif
