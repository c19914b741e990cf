#ifndef KELVANEFIRSTRUNBASICWALKINGDIALOG_H
#define KELVANEFIRSTRUNBASICWALKINGDIALOG_H

#include <QDialog>

#include "ui_kelvanefirstrunbasicwalkingdialog.h"

// "Video Help": links to the two tutorial playlists, opened in the desktop's
// browser, and whether the window opens at the next start. It shows itself,
// deletes itself when closed and stores its check box then.
class KelvaneFirstRunBasicWalkingDialog : public QDialog, public Ui::KelvaneFirstRunBasicWalkingDialog
{
    Q_OBJECT
public:
    explicit KelvaneFirstRunBasicWalkingDialog(QWidget* parent = nullptr);
    ~KelvaneFirstRunBasicWalkingDialog() override;

    // Watch pages of the two playlists, after the video service's base address.
    static const QString quickTipUrl;
    static const QString walkingAnimUrl;

    // Fits the window to the two links and the check box.
    void switchToSocketlessMode();

signals:
    // Tells the window this one is gone; with true it asks for a new one.
    void recreateAfterDoom(bool createNew);

public slots:
    void on_quickTipInBrowserButton_clicked();
    void on_inDepthInBrowserButton_clicked();
};

#endif
