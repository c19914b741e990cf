/*
 * Shrinks windows to the free area of their screen: fittedSize does the arithmetic, and
 * fitToScreen supplies the sizes and the best frame known so far. A window not yet shown is only
 * resized, so a second call after showing is needed to use its real frame and move it.
 */
#include "packing/ui/fittedsize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

QMargins frameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

}

QSize fittedSize(const QSize& designed, const QSize& available, const QMargins& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    // With 800 by 600 designed, 1024 by 600 free and a 30 pixel title bar, the room is 1024 by 570
    // and the result 800 by 570. The lower bound of 1 covers a frame that leaves no room.
    return QSize(qMax(1, qMin(designed.width(), room.width())), qMax(1, qMin(designed.height(), room.height())));
}

void fitToScreen(QWidget* window)
{
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = (window->isVisible() || !parent ? window : parent)->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window's frame is known once it is shown; before, take the parent's or allow for a title bar.
    QMargins frame(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
    if (window->isVisible())
        frame = frameOf(window);
    else if (parent && parent->isVisible())
        frame = frameOf(parent);
    window->resize(fittedSize(window->size(), area.size(), frame));
    if (!window->isVisible())
        return;
    const QSize outer = window->frameGeometry().size();
    QPoint at = window->pos();
    // QRect::right is left + width - 1, hence the + 1. On an area 1920 wide from 0, a window 800
    // wide at 1500 moves to 1920 - 800 = 1120. The left edge is applied last, so it wins if the
    // window is still too wide.
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - outer.width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - outer.height())));
    if (at != window->pos())
        window->move(at);
}
