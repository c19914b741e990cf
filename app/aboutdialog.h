#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include <QDialog>

class QDialogButtonBox;
class QLabel;

// The program's logo, release, rights notice and warranty disclaimer.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* label_4;
    QLabel* label;
    QLabel* label_2;
    QLabel* label_3;
    QDialogButtonBox* buttonBox;
};

#endif
