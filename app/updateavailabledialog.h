#ifndef UPDATEAVAILABLEDIALOG_H
#define UPDATEAVAILABLEDIALOG_H

#include <QDialog>

#include "ui_updateavailabledialog.h"

// "Update Available": the channel's change log, and Ok leads to its download
// page in the desktop's browser. The change log runs no script or plugin, and
// its links open in the browser too; it loads under the update check's limits
// (size, time, redirects), and unstyled text is drawn light on the dark ground.
class UpdateAvailableDialog : public QDialog, public Ui::UpdateAvailableDialog
{
    Q_OBJECT
public:
    UpdateAvailableDialog(QWidget* parent, bool beta);

public slots:
    void on_buttonBox_accepted();

private:
    bool beta;
};

#endif
