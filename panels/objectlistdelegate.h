#ifndef OBJECTLISTDELEGATE_H
#define OBJECTLISTDELEGATE_H

#include <QStyledItemDelegate>

// Rows of the z-order list and the hierarchy tree: bone rows 20 pixels high, the others
// rowSize high, with icons laid out in a rowSize square so that every text starts at one x.
class ObjectListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ObjectListDelegate(QWidget* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row size after a Control + wheel step of the given angle delta, kept usable.
    static int zoomedRowSize(int rowSize, int angleDelta);

    static constexpr int SMALLEST_ROW = 16;
    static constexpr int LARGEST_ROW = 200;
    int rowSize = 50;
};

#endif
