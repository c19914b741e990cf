#ifndef FILEBUSYWIDGET_H
#define FILEBUSYWIDGET_H

#include <QDialog>

#include "ui_filebusywidget.h"

// The box shown while the file palette loads its first folder. It goes by itself
// once the folder is in; a close asked by the window manager, or Quit pressed in it,
// is the main window's.
class FileBusyWidget : public QDialog
{
    Q_OBJECT
public:
    explicit FileBusyWidget(QWidget* parent = nullptr);

signals:
    // The window manager (or the session's end) asked the box to close, or Quit was
    // pressed in it; it stays.
    void closeAsked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::FileBusyWidget ui;
};

#endif
