#ifndef DOUBLEPROGRESSDIALOG_H
#define DOUBLEPROGRESSDIALOG_H

#include <QDialog>
#include <QString>

#include "document/twolevelprogress.h"

namespace Ui {
class DoubleProgressDialog;
}

// A modal progress dialog with an overall bar, a sub bar and an abort
// button; every progress update runs the event loop once.
class DoubleProgressDialog : public QDialog, public TwoLevelProgress
{
    Q_OBJECT
public:
    DoubleProgressDialog(QWidget* parent, QString overall, QString sub, int overallMaximum);
    ~DoubleProgressDialog() override;

    void setOverallProgress(int value) override;
    void setSubProgress(int value) override;
    void setOverallMaximum(int maximum) override;
    void setSubMaximum(int maximum) override;
    // Shown from the next progress value on.
    void setOverallText(QString text) override;
    void setSubText(QString text) override;
    void setAbortButtonVisible(bool visible) override;
    bool wasCanceled() const override { return canceled; }
    // Shows the dialog without waiting.
    void showProgress() override { show(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void abort() { canceled = true; }

    Ui::DoubleProgressDialog* ui;
    bool canceled = false;
    QString overallText;
    QString subText;
};

#endif
