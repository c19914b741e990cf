#include "app/keyshortcutdockwidget.h"

#include <QAbstractItemModel>
#include <QHeaderView>

KeyShortcutDockWidget::KeyShortcutDockWidget(QWidget* parent) : QDockWidget(parent)
{
    setupUi(this);
    // The columns exist before the form sets the default section size: they get it here, and
    // the stretched last column keeps it as its least width.
    QHeaderView* header = treeWidget->header();
    header->setStretchLastSection(false);
    for (int column = 0; column < treeWidget->columnCount(); ++column)
        header->resizeSection(column, header->defaultSectionSize());
    header->setStretchLastSection(true);
    // The form cannot give an item a size hint.
    treeWidget->model()->setData(treeWidget->model()->index(0, 0), QSize(300, 38), Qt::SizeHintRole);
}
