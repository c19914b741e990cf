#include "panels/filebusywidget.h"

#include <QCloseEvent>

FileBusyWidget::FileBusyWidget(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    // It never keeps the program open by itself.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void FileBusyWidget::closeEvent(QCloseEvent* event)
{
    // The view deletes it once the folder is in: any close is asked from outside.
    event->ignore();
    emit closeAsked();
}
