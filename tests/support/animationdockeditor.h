// The whole editor started, with the rows of its Animations dock at hand.
#ifndef ANIMATIONDOCKEDITOR_H
#define ANIMATIONDOCKEDITOR_H

#include <QtTest>

#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "support/editorstart.h"

struct AnimationDockEditor : EditorStart
{
    using EditorStart::EditorStart;

    AnimationListDockWidget* list() const { return window->findChild<AnimationListDockWidget*>(); }
    AnimationView* rows() const { return list()->ui.treeView; }
    QModelIndex row(int entity, int animation) const
    {
        return list()->model()->index(animation, 0, list()->model()->index(entity, 0));
    }
    // A click on the row, its entity opened and scrolled to.
    void click(const QModelIndex& index)
    {
        rows()->expandAll();
        rows()->scrollTo(index);
        QTest::mouseClick(rows()->viewport(), Qt::LeftButton, Qt::NoModifier, rows()->visualRect(index).center());
    }
};

#endif
