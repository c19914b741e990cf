#include "panels/filebusywidget.h"

#include <QAction>
#include <QCloseEvent>

#include "document/ui/quitkeys.h"

FileBusyWidget::FileBusyWidget(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    // It never keeps the program open by itself.
    setAttribute(Qt::WA_QuitOnClose, false);
    // It may hold the keyboard's focus: Quit from here is the program's.
    auto* quit = new QAction(this);
    quit->setShortcuts(quitKeys());
    addAction(quit);
    connect(quit, &QAction::triggered, this, &FileBusyWidget::closeAsked);
}

void FileBusyWidget::closeEvent(QCloseEvent* event)
{
    // The view deletes it once the folder is in: any close is asked from outside.
    event->ignore();
    emit closeAsked();
}
