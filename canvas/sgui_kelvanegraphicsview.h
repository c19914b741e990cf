/*
 * Declares a QGraphicsView subclass that adds just a constructor passing the parent on.
 */
#ifndef SGUI_KELVANEGRAPHICSVIEW_H
#define SGUI_KELVANEGRAPHICSVIEW_H

#include <QGraphicsView>

// Never constructed.
class sgui_KelvaneGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit sgui_KelvaneGraphicsView(QWidget* parent = nullptr) : QGraphicsView(parent) {}
};

#endif
