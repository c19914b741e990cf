#include "panels/windowplacement.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace {

QMargins marginsOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The frame the window manager last gave a window of each kind.
QHash<int, QMargins>& framesSeen()
{
    static QHash<int, QMargins> frames;
    return frames;
}

// The window's frame once the window system has given it one: as the window
// system reports it while the window is exposed, else as it was at the window's
// last move; before, the frame last seen on a window of its kind, its parent
// window's, or room for a title bar.
QMargins frameOf(const QWidget* window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return QMargins();
    const QWindow* handle = window->windowHandle();
    if (handle && handle->isExposed() && !handle->frameMargins().isNull()) {
        framesSeen().insert(window->windowType(), handle->frameMargins());
        return handle->frameMargins();
    }
    const QMargins own = marginsOf(window);
    if (!own.isNull())
        return own;
    const auto seen = framesSeen().constFind(window->windowType());
    if (seen != framesSeen().constEnd())
        return seen.value();
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (parent && parent->isVisible() && !marginsOf(parent).isNull())
        return marginsOf(parent);
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
}

QScreen* screenFor(const QWidget* window, const QPoint& at)
{
    if (QScreen* screen = QGuiApplication::screenAt(at))
        return screen;
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (QScreen* screen = (parent ? parent : window)->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

int clampedStart(int start, int length, int lowest, int end)
{
    return qMax(lowest, qMin(start, end - length));
}

// The size a window opens at: its own, or its designed size where it was never given
// one it can be used at (a dock floated from a tab never shown has a hidden widget's size).
QSize shownSize(const QWidget* window)
{
    const QSize least = window->minimumSizeHint();
    if (!least.isValid() || (window->width() >= least.width() && window->height() >= least.height()))
        return window->size();
    return window->sizeHint().expandedTo(least);
}

QPoint applyFrame(QWidget* window, const QRect& placed, const QMargins& frame, const QRect& area)
{
    // A minimum size may keep it larger than asked: its top-left corner stays on the area.
    const QSize inner =
        placed.size().shrunkBy(frame).expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    const QSize outer = inner.grownBy(frame);
    const QPoint at(clampedStart(placed.left(), outer.width(), area.left(), area.right() + 1),
                    clampedStart(placed.top(), outer.height(), area.top(), area.bottom() + 1));
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        // Not made yet: the window system is asked for the frame's place when it is.
        if (window->size() != inner)
            window->resize(inner);
        if (window->pos() != at || !window->testAttribute(Qt::WA_Moved))
            window->move(at);
        return at;
    }
    // Made: size and place go to the window manager as one request, for the window inside
    // the frame (the frame as framed, else as expected), so that the manager never shows
    // the new size at the old place, nor takes a frame's place for the window's own.
    const QRect inside(at + QPoint(frame.left(), frame.top()), inner);
    if (window->geometry() != inside || !window->testAttribute(Qt::WA_Moved))
        window->setGeometry(inside);
    return at;
}

}

void sizeAsShown(QWidget* window)
{
    window->ensurePolished();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    if (QLayout* layout = window->layout())
        layout->activate();
}

QSize fittedSize(const QSize& designed, const QSize& available, const QMargins& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return QSize(qMax(1, qMin(designed.width(), room.width())), qMax(1, qMin(designed.height(), room.height())));
}

QRect placedFrame(const QRect& wanted, const QRect& area, const QRect& keepClear)
{
    if (area.isEmpty())
        return wanted;
    QRect frame(wanted.topLeft(), fittedSize(wanted.size(), area.size()));
    frame.moveLeft(clampedStart(frame.left(), frame.width(), area.left(), area.right() + 1));
    frame.moveTop(clampedStart(frame.top(), frame.height(), area.top(), area.bottom() + 1));
    const QRect bar = keepClear.intersected(area);
    if (bar.isEmpty() || !frame.intersects(bar))
        return frame;
    const int below = area.bottom() - bar.bottom();
    const int above = bar.top() - area.top();
    if (frame.height() <= below)
        frame.moveTop(bar.bottom() + 1);
    else if (frame.height() <= above)
        frame.moveBottom(bar.top() - 1);
    else if (below > 0 && below >= above)
        frame = QRect(frame.left(), bar.bottom() + 1, frame.width(), below);
    else if (above > 0)
        frame = QRect(frame.left(), area.top(), frame.width(), above);
    return frame;
}

QRect menuBarArea(const QWidget* window)
{
    const QMainWindow* main = nullptr;
    for (const QWidget* widget = window ? window->parentWidget() : nullptr; widget && !main;
         widget = widget->parentWidget())
        main = qobject_cast<const QMainWindow*>(widget);
    if (!main) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<QMainWindow*>(top);
            if (candidate && candidate != window && candidate->isVisible()) {
                main = candidate;
                break;
            }
        }
    }
    const QWidget* bar = main ? main->menuWidget() : nullptr;
    if (!bar || !bar->isVisible())
        return QRect();
    return QRect(bar->mapToGlobal(QPoint()), bar->size());
}

void placeOnScreen(QWidget* window, const QPoint& frameTopLeft)
{
    sizeAsShown(window);
    QScreen* screen = screenFor(window, frameTopLeft);
    const QMargins frame = frameOf(window);
    if (!screen) {
        window->move(frameTopLeft);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect wanted(frameTopLeft, shownSize(window).grownBy(frame));
    applyFrame(window, placedFrame(wanted, area, menuBarArea(window)), frame, area);
}

QPoint fitToScreen(QWidget* window)
{
    sizeAsShown(window);
    const QMargins frame = frameOf(window);
    const QSize outer = shownSize(window).grownBy(frame);
    // A dialog nobody moved is centred over its parent window when it opens.
    const bool centred = qobject_cast<QDialog*>(window) && !window->testAttribute(Qt::WA_Moved);
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QPoint at = window->pos();
    if (centred && parent && parent->isVisible())
        at = parent->mapToGlobal(parent->rect().center()) - QPoint(outer.width() / 2, outer.height() / 2);
    QScreen* screen = screenFor(window, at);
    if (!screen)
        return window->pos();
    const QRect area = screen->availableGeometry();
    if (centred && !(parent && parent->isVisible()))
        at = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    const QRect wanted(at, outer);
    const QRect placed = placedFrame(wanted, area, menuBarArea(window));
    // Where it opens is fine as it is.
    if (placed != wanted || outer != window->size().grownBy(frame))
        return applyFrame(window, placed, frame, area);
    return window->pos();
}
