/*
 * Shows the names column in a scene of its own and acts on the TimelineView set in timelineView. A
 * right press opens a menu of row filters, a double-click on a row's name opens an editor over it,
 * and a wheel turn passes its scroll position to the timeline view. Rows are looked up in the
 * timeline view with this scene's y, so both views must lay out their rows at the same heights.
 * Until timelineView is set, the menu and the renaming do nothing.
 */
#include "timeline/timelinelabelview.h"

#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "model/address.h"
#include "model/timeline.h"
#include "timeline/texteditmodal.h"
#include "timeline/neweventdialog.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

TimelineLabelView::TimelineLabelView(QWidget* parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    // Full-width rows, as in the timeline view: a linear index stays linear.
    scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    setSceneRect(0, 0, 150, 100);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setTransformationAnchor(AnchorUnderMouse);
}

void TimelineLabelView::openNewEventDialog()
{
    // exec() returns once the dialog is closed, and WA_DeleteOnClose then has it deleted, so the
    // pointer must not be used after that call.
    NewEventDialog* dialog = new NewEventDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

// Left empty on purpose of the override: the base class would fill the exposed area with the
// background brush.
void TimelineLabelView::drawBackground(QPainter* painter, const QRectF& rect)
{
    Q_UNUSED(painter);
    Q_UNUSED(rect);
}

void TimelineLabelView::mousePressEvent(QMouseEvent* event)
{
    // buttons() holds all buttons that are down, so a press made while another button is held
    // matches neither test and is ignored.
    if (event->buttons() == Qt::RightButton) {
        if (!timelineView)
            return;
        QMenu* menu = new QMenu(this);
        // popup() returns at once, so the menu must live on the heap. It hides before the chosen
        // action is triggered, so it is deleted later from the event loop, not right here.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        const QIcon ticked(QStringLiteral(":/images/checkinbox.png"));
        const QIcon unticked(QStringLiteral(":/images/uncheckinbox.png"));
        TimelineView* view = timelineView;
        menu->addAction(QStringLiteral("append event trigger at time"), this, &TimelineLabelView::openNewEventDialog);
        // Each entry joins a label, the filter's present state and the slot that toggles it. The
        // menu is built anew for each right press, so the ticks match the flags at that moment.
        struct Entry { const char* text; bool flag; void (TimelineView::*slot)(); };
        const Entry entries[] = {
            {"show sprites", view->showSprites, &TimelineView::toggleShowSprites},
            {"show bones", view->showBones, &TimelineView::toggleShowBones},
            {"show skins", view->showSkins, &TimelineView::toggleShowSkins},
            {"show boxes", view->showBoxes, &TimelineView::toggleShowBoxes},
            {"show points", view->showPoints, &TimelineView::toggleShowPoints},
            {"show sounds", view->showSounds, &TimelineView::toggleShowSounds},
            {"show subentities", view->showSubEntities, &TimelineView::toggleShowSubEntities},
            {"show events", view->showEvents, &TimelineView::toggleShowEvents},
        };
        for (const Entry& entry : entries)
            menu->addAction(entry.flag ? ticked : unticked, QString::fromLatin1(entry.text), view, entry.slot);
        menu->addSeparator();
        menu->addAction(view->showSelectedOnly ? ticked : unticked, QStringLiteral("only show selected"), view,
                        &TimelineView::toggleShowSelected);
        menu->popup(event->globalPos());
        return;
    }
    if (event->buttons() == Qt::LeftButton)
        QGraphicsView::mousePressEvent(event);
}

void TimelineLabelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!timelineView)
        return;
    const QPoint p = event->pos();
    const QPointF s = mapToScene(p);
    TimelineRowAccess* rows = timelineView->rowAccess();
    if (!rows->hasRowAt(int(s.y())))
        return;
    Address address = rows->rowAddressAt(int(s.y()));
    Timeline* timeline = address.timeline();
    // Only a row that stands for the timeline itself can be renamed; a row whose address points to
    // something within the timeline is passed over.
    if (!timeline || !(address == timeline->address()))
        return;
    const QRectF label = rows->textLabelRectAt(int(s.y()));
    if (!label.contains(QPointF(qRound(s.x()), qRound(s.y()))))
        return;
    if (items(p).size() > 3)
        return;
    // Inside the names column: a window of its own may not get the keyboard.
    TextEditModal* editor = new TextEditModal(timeline->object(), viewport());
    // mapFromScene() answers in viewport coordinates, and the editor is the viewport's child, so
    // its corner falls on the label's even when scrolled.
    editor->move(mapFromScene(label.topLeft()));
    editor->show();
}

void TimelineLabelView::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
}

void TimelineLabelView::wheelEvent(QWheelEvent* event)
{
    // The base class scrolls first, so the value copied to the timeline view is the new one.
    QGraphicsView::wheelEvent(event);
    if (timelineView)
        timelineView->verticalScrollBar()->setValue(verticalScrollBar()->value());
}
