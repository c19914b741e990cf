#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include <QDialog>

#include "ui_aboutdialog.h"

// The program's logo, release, rights notice and warranty disclaimer.
class AboutDialog : public QDialog, public Ui::AboutDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

#endif
