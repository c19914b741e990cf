/*
 * Shows two progress bars with "text (value/maximum)" labels and records a wish to stop. Each
 * progress update sets the bar, rebuilds its label and then processes pending events, which is how
 * an abort press or a close gets through while the caller is busy. Both only set the canceled
 * flag, which nothing sets back; the caller has to poll it.
 */
#include "document/ui/doubleprogressdialog.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "ui_doubleprogressdialog.h"

namespace {

QString progressText(const QString& text, int value, int maximum)
{
    return text + QStringLiteral(" (") + QString::number(value) + QLatin1Char('/') + QString::number(maximum)
        + QLatin1Char(')');
}

}

DoubleProgressDialog::DoubleProgressDialog(QWidget* parent, QString overall, QString sub,
                                           int overallMaximum)
    : QDialog(parent), ui(new Ui::DoubleProgressDialog), overallText(overall), subText(sub)
{
    ui->setupUi(this);
    connect(ui->abortButton, &QPushButton::pressed, this, &DoubleProgressDialog::abort);
    ui->overallProgressBar->setMaximum(overallMaximum);
}

DoubleProgressDialog::~DoubleProgressDialog()
{
    delete ui;
}

void DoubleProgressDialog::setOverallProgress(int value)
{
    ui->overallProgressBar->setValue(value);
    // The bar ignores a value outside its range, but the label shows it as given, so the maximum
    // should be set first.
    ui->overallLabel->setText(progressText(overallText, value, ui->overallProgressBar->maximum()));
    QCoreApplication::processEvents();
}

void DoubleProgressDialog::setSubProgress(int value)
{
    ui->subProgressBar->setValue(value);
    ui->subLabel->setText(progressText(subText, value, ui->subProgressBar->maximum()));
    // Any pending event may be handled here, so the caller's code can be re-entered.
    QCoreApplication::processEvents();
}

void DoubleProgressDialog::setOverallMaximum(int maximum)
{
    ui->overallProgressBar->setMaximum(maximum);
}

void DoubleProgressDialog::setSubMaximum(int maximum)
{
    ui->subProgressBar->setMaximum(maximum);
}

void DoubleProgressDialog::setOverallText(QString text)
{
    overallText = text;
}

void DoubleProgressDialog::setSubText(QString text)
{
    subText = text;
}

void DoubleProgressDialog::setAbortButtonVisible(bool visible)
{
    ui->abortButton->setVisible(visible);
}

void DoubleProgressDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Closing the window counts as an abort.
    canceled = true;
}
