#ifndef FILEBUSYWIDGET_H
#define FILEBUSYWIDGET_H

#include <QDialog>

#include "ui_filebusywidget.h"

// The box shown while the file palette loads its first folder.
class FileBusyWidget : public QDialog
{
    Q_OBJECT
public:
    explicit FileBusyWidget(QWidget* parent = nullptr);

private:
    Ui::FileBusyWidget ui;
};

#endif
