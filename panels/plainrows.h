#ifndef PLAINROWS_H
#define PLAINROWS_H

#include <QStyleOptionViewItem>

// Rows of the palette and object lists are drawn as in an active window and without the
// style's selection fill: the lists mark their selected rows themselves.
class PlainRows
{
public:
    static QStyleOptionViewItem option(const QStyleOptionViewItem& option)
    {
        QStyleOptionViewItem plain(option);
        plain.state |= QStyle::State_Active;
        plain.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::transparent));
        return plain;
    }
};

#endif
