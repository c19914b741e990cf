#ifndef UPDATECHECKOPTIONSDIALOG_H
#define UPDATECHECKOPTIONSDIALOG_H

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QRadioButton;

// "Automatic Update Settings": asks once how the program checks for updates
// at start-up, and stores the answer.
class UpdateCheckOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpdateCheckOptionsDialog(QWidget* parent = nullptr);

    QRadioButton* updateCheckStableRadio;
    QLabel* label;
    QRadioButton* updateCheckAllRadio;
    QLabel* label_2;
    QRadioButton* updateCheckNeverRadio;
    QLabel* label_3;
    QDialogButtonBox* buttonBox;

public slots:
    void on_buttonBox_accepted();
};

#endif
