#ifndef MENUCLICK_H
#define MENUCLICK_H

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Opens a menu of the menu bar and clicks one of its entries, as a user does.
inline bool chooseFromMenu(QMenuBar* bar, QMenu* menu, QAction* action)
{
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu]() { return menu->isVisible(); }, 10000))
        return false;
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    return true;
}

#endif
