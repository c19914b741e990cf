#ifndef KELVANESETTINGSDIALOG_H
#define KELVANESETTINGSDIALOG_H

#include <QDialog>

#include "ui_kelvanesettingsdialog.h"

// "Kelvane Settings": the update-check preference with two check-now buttons
// and their result, and the autosave switch and interval. While it exists the
// main window reports update checks into it.
class KelvaneSettingsDialog : public QDialog, public Ui::KelvaneSettingsDialog
{
    Q_OBJECT
public:
    explicit KelvaneSettingsDialog(QWidget* parent = nullptr);
    ~KelvaneSettingsDialog() override;

public slots:
    void setDownloadStatus(const QString& newStatus);
    void on_buttonBox_accepted();
};

#endif
