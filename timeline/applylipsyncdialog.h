#ifndef APPLYLIPSYNCDIALOG_H
#define APPLYLIPSYNCDIALOG_H

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TimelineKey;

// Asks for a lip-sync file, the mouth timeline and the file's frame rate,
// then makes the mouth keys from the sound key it was opened for.
class ApplyLipSyncDialog : public QDialog
{
    Q_OBJECT
public:
    ApplyLipSyncDialog(QWidget* parent, TimelineKey* soundKey);

    QVBoxLayout* verticalLayout = nullptr;
    QFormLayout* formLayout = nullptr;
    QPushButton* chooseFileButton = nullptr;
    QLineEdit* fileLineEdit = nullptr;
    QLabel* label = nullptr;
    QComboBox* mouthTimelineComboBox = nullptr;
    QLabel* label_2 = nullptr;
    QSpinBox* fpsSpinBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

private slots:
    void on_chooseFileButton_clicked();
    void on_fileLineEdit_textChanged(const QString& newText);
    void on_buttonBox_accepted();

private:
    void setupUi();

    TimelineKey* soundKey;
};

#endif
