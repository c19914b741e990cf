#include "panels/filebusywidget.h"

FileBusyWidget::FileBusyWidget(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
}
