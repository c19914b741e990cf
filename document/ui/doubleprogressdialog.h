#ifndef DOUBLEPROGRESSDIALOG_H
#define DOUBLEPROGRESSDIALOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class DoubleProgressDialog;
}

// A modal progress dialog with an overall bar, a sub bar and an abort
// button; every progress update runs the event loop once.
class DoubleProgressDialog : public QDialog
{
    Q_OBJECT
public:
    DoubleProgressDialog(QWidget* parent, QString overall, QString sub, int overallMaximum);
    ~DoubleProgressDialog() override;

    void setOverallProgress(int value);
    void setSubProgress(int value);
    void setOverallMaximum(int maximum);
    void setSubMaximum(int maximum);
    // Shown from the next progress value on.
    void setOverallText(QString text);
    void setSubText(QString text);
    void setAbortButtonVisible(bool visible);
    bool wasCanceled() const { return canceled; }

public slots:
    void on_abortButton_pressed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::DoubleProgressDialog* ui;
    bool canceled = false;
    QString overallText;
    QString subText;
};

#endif
