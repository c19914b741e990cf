#include "app/keyshortcutdockwidget.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>

KeyShortcutDockWidget::KeyShortcutDockWidget(QWidget* parent) : QDockWidget(parent)
{
    setupUi(this);
    // The form cannot give an item a size hint.
    treeWidget->model()->setData(treeWidget->model()->index(0, 0), QSize(300, 38), Qt::SizeHintRole);
    // Each column is as wide as its longest text, rows of closed sections included, and no
    // narrower than the form's default; the stretched last column keeps its width as its
    // least, so a narrow dock scrolls rather than cuts a text.
    QHeaderView* header = treeWidget->header();
    header->setStretchLastSection(false);
    ensurePolished();
    treeWidget->expandAll();
    const QAbstractItemView* view = treeWidget;
    int columnsWidth = 0;
    for (int column = 0; column < treeWidget->columnCount(); ++column) {
        const int width = qMax(header->defaultSectionSize(), view->sizeHintForColumn(column));
        header->resizeSection(column, width);
        columnsWidth += width;
    }
    treeWidget->collapseAll();
    header->setStretchLastSection(true);
    // The dock opens wide enough to show both columns whole.
    const QMargins margins = verticalLayout->contentsMargins();
    const int around = 2 * treeWidget->frameWidth() + margins.left() + margins.right()
                       + treeWidget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, treeWidget);
    resize(qMax(width(), columnsWidth + around), height());
}
