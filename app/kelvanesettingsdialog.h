#ifndef KELVANESETTINGSDIALOG_H
#define KELVANESETTINGSDIALOG_H

#include <QDialog>

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TimeIntervalWidget;

// "Kelvane Settings": the update-check preference with two check-now buttons
// and their result, and the autosave switch and interval. While it exists the
// main window reports update checks into it.
class KelvaneSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit KelvaneSettingsDialog(QWidget* parent = nullptr);
    ~KelvaneSettingsDialog() override;

    QTabWidget* tabWidget;
    QWidget* programUpdateSettings;
    QRadioButton* updateCheckStableRadio;
    QLabel* label;
    QRadioButton* updateCheckAllRadio;
    QLabel* label_2;
    QRadioButton* updateCheckNeverRadio;
    QPushButton* updateCheckStableNowButton;
    QPushButton* updateCheckAllNowButton;
    QLabel* downloadStatusLabel;
    QWidget* autoSaveTab;
    QGroupBox* autoSaveGroupBox;
    QLabel* label_3;
    TimeIntervalWidget* timeIntervalWidget;
    QLabel* label_4;
    QDialogButtonBox* buttonBox;

public slots:
    void setDownloadStatus(const QString& newStatus);
    void on_buttonBox_accepted();
};

#endif
