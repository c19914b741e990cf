#include "panels/objectsinframewidget.h"

#include <QUndoStack>
#include <QVBoxLayout>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/changezordercommand.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "model/timeline.h"
#include "panels/objectsinframeview.h"

ObjectsInFrameWidget::ObjectsInFrameWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ObjectsInFrameWidget"));
    setWindowTitle(tr("Z-order"));
    resize(102, 95);
    setMinimumSize(80, 0);
    setMaximumWidth(1200);
    setAcceptDrops(false);
    setAutoFillBackground(true);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    contents->setAcceptDrops(true);
    contents->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(contents);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    listView = new ObjectsInFrameView(contents);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView->setDragEnabled(true);
    listView->setDragDropMode(QAbstractItemView::InternalMove);
    listView->setDefaultDropAction(Qt::IgnoreAction);
    listView->setAlternatingRowColors(true);
    listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView->setIconSize(QSize(50, 50));
    listView->setTextElideMode(Qt::ElideRight);
    listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listView->setMovement(QListView::Snap);
    listView->setLayoutMode(QListView::Batched);
    listView->setUniformItemSizes(true);
    layout->addWidget(listView);
    setWidget(contents);

    connect(listView, &ObjectsInFrameView::dropped, this, &ObjectsInFrameWidget::changeZOrder);
    connect(this, &QDockWidget::topLevelChanged, this, &ObjectsInFrameWidget::on_topLevelChanged);
}

MainlineKey* ObjectsInFrameWidget::mainlineKey() const
{
    return currentKey.isEmpty() ? nullptr : currentKey->mainlineKey();
}

KelvaneCanvasScene* ObjectsInFrameWidget::scene() const
{
    return KelvaneSettings::mainScene;
}

void ObjectsInFrameWidget::on_topLevelChanged(bool floating)
{
    setAcceptDrops(floating);
}

void ObjectsInFrameWidget::showKey(MainlineKey* key)
{
    currentKey = key->address();
    listView->showKey(key);
}

void ObjectsInFrameWidget::refreshToEntityInstance(EntityInstance* entityInstance)
{
    KelvaneCanvasScene* canvas = scene();
    if (!entityInstance && canvas)
        entityInstance = canvas->entityInstance(-1);
    if (!entityInstance || !entityInstance->animation())
        return;
    listView->refilling = true;
    if (MainlineKey* key = entityInstance->animation()->mainlineKeyFromTime(entityInstance->currentTime(false), false))
        showKey(key);
    listView->setSelectionToScene();
    listView->refilling = false;
}

void ObjectsInFrameWidget::refreshToEntityInstance(MainlineKey* key)
{
    listView->refilling = true;
    if (!key)
        key = mainlineKey();
    if (key)
        showKey(key);
    listView->setSelectionToScene();
    listView->refilling = false;
}

void ObjectsInFrameWidget::changeZOrder(int from, int to)
{
    if (from < to)
        --to;
    if (from == to)
        return;
    MainlineKey* key = mainlineKey();
    KelxData* document = key ? key->model() : nullptr;
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    ZRef* reference = key ? key->zRef(from) : nullptr;
    Timeline* timeline = reference ? reference->timeline() : nullptr;
    Object* object = timeline ? timeline->object() : nullptr;
    if (!stack || !object || to < 0 || to >= key->zRefCount())
        return;
    KelvaneCanvasScene* canvas = scene();
    stack->beginMacro(object->name() + QStringLiteral(" z-order changed from ") + QString::number(from)
                      + QStringLiteral(" to ") + QString::number(to));
    stack->push(new RefreshTimelineCommand(document, false));
    Animation* animation = key->parentAnimation();
    EntityInstance* instance = canvas ? canvas->entityInstance(-1) : nullptr;
    if (animation && instance)
        if (MainlineKey* atTime = animation->createUndoAndReturnMainlineKeyAtTime(instance->currentTime(false)))
            key = atTime;
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));
    stack->push(new ChangeZOrderCommand(*key, from, to));
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    stack->push(new RefreshTimelineCommand(document, true));
    stack->endMacro();
}
