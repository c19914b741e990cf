/*
 * Mirrors a project's entities and animations as a two-level tree and turns the user's actions on
 * it into undo commands. A row's number is its index in the document, so after an insert, clone or
 * delete setModelToKelx brings the rows back in line. Choosing a row moves the canvas instance to
 * that animation, and setCurrentToInstance carries the instance's animation back to the tree. The
 * flags refreshing and recolouring mark changes the code makes itself, so that the model's signals
 * are not taken for edits by the user.
 */
#include "panels/animationlistdockwidget.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/animation/cloneanimationcommand.h"
#include "document/commands/animation/deleteanimationcommand.h"
#include "document/commands/animation/insertanimationcommand.h"
#include "document/commands/animation/renameanimationcommand.h"
#include "document/commands/structure/appendentitycommand.h"
#include "document/commands/structure/cloneentitycommand.h"
#include "document/commands/structure/deleteentitycommand.h"
#include "document/commands/structure/renameentitycommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "panels/animationexportboxdialog.h"
#include "panels/animationview.h"
#include "panels/cloneanimationspecialdialog.h"
#include "panels/windowplacement.h"

namespace {

const QString ENTITY_KIND = QStringLiteral("entity");
const QString ANIMATION_KIND = QStringLiteral("animation");
const QChar QUOTE_MARK = QLatin1Char('"');

// One macro between the two selection commands that save and restore the canvas selection.
struct SelectionMacro
{
    // The initialiser list opens the macro before the body pushes its first command, so both
    // selection commands and whatever is pushed between them undo as one step.
    SelectionMacro(QUndoStack* stack, const QString& text) : stack(stack), step(stack, text)
    {
        scene = EditorContext::mainScene;
        stack->push(new ObjectSelectionCommand(scene, false, false, true));
    }
    ~SelectionMacro()
    {
        // Runs at the end of the scope. Callers therefore keep the object in a block of its own,
        // or in a branch, and refresh the tree after it.
        stack->push(new ObjectSelectionCommand(scene, true, false, true));
    }
    QUndoStack* stack;
    // Closes the step after the destructor's last push.
    UndoMacroGuard step;
    KelvaneCanvasScene* scene;
};

}

AnimationListDockWidget::AnimationListDockWidget(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);
    ui.cloneSpecialButton->hide();
    ui.treeView->listDock = this;

    connect(ui.deleteButton, &QToolButton::clicked, this, &AnimationListDockWidget::on_deleteButton_clicked);
    connect(ui.newEntityButton, &QToolButton::clicked, this, &AnimationListDockWidget::on_newEntityButton_clicked);
    connect(ui.newAnimationButton, &QToolButton::clicked, this,
            &AnimationListDockWidget::on_newAnimationButton_clicked);
    connect(ui.cloneButton, &QToolButton::clicked, this, &AnimationListDockWidget::on_cloneButton_clicked);
    connect(ui.cloneSpecialButton, &QToolButton::clicked, this,
            &AnimationListDockWidget::on_cloneSpecialButton_clicked);
    connect(ui.editExportBoxButton, &QPushButton::pressed, this,
            &AnimationListDockWidget::on_editExportBoxButton_pressed);
    connect(ui.charMapButton, &QPushButton::clicked, this, &AnimationListDockWidget::charMapsRequested);
}

AnimationListDockWidget::~AnimationListDockWidget()
{
    // Deleted here and not later as a child widget, so that the dialog's destructor runs while the
    // dock is still whole.
    delete exportBoxDialog.data();
}

QAbstractItemModel* AnimationListDockWidget::model() const
{
    return ui.treeView->model();
}

QStandardItemModel* AnimationListDockWidget::itemModel() const
{
    // Null while the view has no model or one of another type; callers test for it.
    return qobject_cast<QStandardItemModel*>(ui.treeView->model());
}

void AnimationListDockWidget::setEntityInstance(EntityInstance* instance)
{
    // The pointer may outlive its object, so the other methods go through entityInstance(), which
    // checks it against the scene first.
    currentInstance = instance;
    if (instance)
        ui.treeView->expandAll();
}

void AnimationListDockWidget::setKelxData(KelxData* data)
{
    document = data;
    // setModel gives the view a new selection model and does not delete the old one, so the old
    // one is fetched before and released after. The currentChanged connection has to be made again
    // for the same reason.
    QItemSelectionModel* oldSelection = ui.treeView->selectionModel();
    auto* items = new QStandardItemModel(this);
    ui.treeView->setModel(items);
    connect(ui.treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) { setCurrentAnimation(current, previous); });
    connect(items, &QStandardItemModel::dataChanged, this, &AnimationListDockWidget::_on_treeView_dataChanged);
    if (oldSelection)
        oldSelection->deleteLater();
    setModelToKelx(data);
}

void AnimationListDockWidget::setModelToKelx(KelxData* newData)
{
    // Set for the whole refresh, so neither the new texts nor a moved current row are handled as
    // the user's doing.
    refreshing = true;
    // Null means refresh from the document already held.
    if (newData)
        document = newData;
    QStandardItemModel* items = itemModel();
    if (!document || !items) {
        // The flag must be cleared on this path too, or later choices and renames would be
        // ignored.
        refreshing = false;
        return;
    }
    const int entities = document->entityCount();
    // Rows are added and removed at the end and then renamed in place, so the remaining rows keep
    // their items. When the first of three entities is deleted, the third row goes and the other
    // two take new names.
    while (items->rowCount() > entities)
        items->removeRow(items->rowCount() - 1);
    while (items->rowCount() < entities) {
        auto* row = new QStandardItem;
        // The kind is set before the row joins the model, so listeners see a row that already
        // knows what it is.
        row->setData(ENTITY_KIND, AnimationView::KindRole);
        row->setDropEnabled(true);
        items->appendRow(row);
    }
    for (int i = 0; i < entities; ++i) {
        Entity* entity = document->entity(i);
        QStandardItem* row = items->item(i);
        if (!entity || !row)
            continue;
        // Writing just the texts that differ spares the view needless dataChanged signals.
        if (row->text() != entity->name())
            row->setText(entity->name());
        const int animations = entity->animationCount();
        while (row->rowCount() > animations)
            row->removeRow(row->rowCount() - 1);
        while (row->rowCount() < animations) {
            auto* child = new QStandardItem;
            child->setData(ANIMATION_KIND, AnimationView::KindRole);
            // Nothing can be dropped onto an animation row; entity rows accept drops.
            child->setDropEnabled(false);
            row->appendRow(child);
        }
        for (int j = 0; j < animations; ++j) {
            Animation* animation = entity->animation(j);
            QStandardItem* child = row->child(j);
            if (animation && child && child->text() != animation->name())
                child->setText(animation->name());
        }
    }
    // Called while refreshing is still set: moving the current row emits currentChanged, and
    // setCurrentAnimation then returns without switching the canvas.
    setCurrentToInstance();
    refreshing = false;
}

Entity* AnimationListDockWidget::entityOfRow(const QModelIndex& index) const
{
    if (!document || !index.isValid())
        return nullptr;
    if (AnimationView::isEntity(index))
        return document->entity(index.row());
    // An animation row answers with the entity of its parent row.
    if (AnimationView::isAnimation(index) && AnimationView::isEntity(index.parent()))
        return document->entity(index.parent().row());
    return nullptr;
}

Animation* AnimationListDockWidget::animationOfRow(const QModelIndex& index) const
{
    if (!document || !AnimationView::isAnimation(index) || !AnimationView::isEntity(index.parent()))
        return nullptr;
    // The two row numbers serve directly as document indexes, so the tree must be in step with the
    // document when this is called.
    return document->animationFromNumericIndexes(index.parent().row(), index.row());
}

void AnimationListDockWidget::setTextColor()
{
    EntityInstance* instance = entityInstance();
    QStandardItemModel* items = itemModel();
    if (!instance || !items || !document || !instance->entity() || !instance->animation())
        return;
    const QBrush chosen(COLOR_SELECTION);
    const QBrush other(Qt::lightGray);
    // setForeground emits dataChanged. The flag keeps that from being read as a rename or as the
    // end of a mouse gesture, and the old value is put back so that a nested call does not clear
    // it early.
    const bool wasRecolouring = recolouring;
    recolouring = true;
    for (int i = 0; i < items->rowCount(); ++i) {
        QStandardItem* row = items->item(i);
        const bool shownEntity = document->entity(i) == instance->entity();
        row->setForeground(shownEntity ? chosen : other);
        for (int j = 0; j < row->rowCount(); ++j) {
            // The position is compared under the shown entity alone; animations of other entities
            // get the plain colour.
            const bool shown = shownEntity && instance->entity()->animation(j) == instance->animation();
            row->child(j)->setForeground(shown ? chosen : other);
        }
    }
    recolouring = wasRecolouring;
}

void AnimationListDockWidget::setCurrentToInstance()
{
    EntityInstance* instance = entityInstance();
    QStandardItemModel* items = itemModel();
    if (!instance || !items || !document)
        return;
    Entity* entity = instance->entity();
    Animation* animation = instance->animation();
    const int entityRow = entity ? entity->row() : -1;
    // An animation that belongs to another entity counts as row -1, which makes the child index
    // below invalid and leaves the current row alone.
    const int animationRow = animation && animation->parentEntity() == entity ? animation->row() : -1;
    // Comparing the entity itself, not just its row number, rules out an entity of another
    // document that has the same number.
    if (entityRow >= 0 && entityRow < items->rowCount() && document->entity(entityRow) == entity) {
        const QModelIndex entityIndex = items->index(entityRow, 0);
        const QModelIndex child = items->index(animationRow, 0, entityIndex);
        // If the entity's own row is current it stays so; otherwise a click on an entity would
        // jump straight to one of its animations.
        if (child.isValid() && ui.treeView->currentIndex() != entityIndex && ui.treeView->currentIndex() != child)
            ui.treeView->setCurrentIndex(child);
    }
    setTextColor();
}

Animation* AnimationListDockWidget::currentValidAnimation() const
{
    QItemSelectionModel* selection = ui.treeView->selectionModel();
    if (!selection || !selection->currentIndex().isValid())
        return nullptr;
    QModelIndex index = selection->currentIndex();
    // An entity row stands for its first animation. An entity without rows gives an invalid index
    // here.
    if (AnimationView::isEntity(index))
        index = index.model()->index(0, 0, index);
    return animationOfRow(index);
}

QString AnimationListDockWidget::currentType() const
{
    QItemSelectionModel* selection = ui.treeView->selectionModel();
    if (!selection || !selection->currentIndex().isValid())
        return QString();
    return selection->currentIndex().data(AnimationView::KindRole).toString();
}

void AnimationListDockWidget::switchInstanceTo(Animation* animation)
{
    EntityInstance* instance = entityInstance();
    // The instance is not tested here: callers must have checked that entityInstance() is not
    // null, as setCurrentAnimation does.
    instance->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
    setTextColor();
    emit currentAnimationChanged(instance);
}

void AnimationListDockWidget::setCurrentAnimation(const QModelIndex& current, const QModelIndex&, bool force)
{
    EntityInstance* instance = entityInstance();
    if (!instance || refreshing)
        return;
    // Held while the canvas is switched and currentAnimationChanged is sent, so a change of row
    // made in response does not start a second switch.
    refreshing = true;
    if (AnimationView::isAnimation(current)) {
        Animation* animation = currentValidAnimation();
        if (animation && (animation != instance->animation() || force)) {
            // During a mouse gesture the canvas is not switched, but the choice is recorded in
            // chosenAnimation either way. With force the same animation is set again.
            if (!ui.treeView->inMouseGesture)
                switchInstanceTo(animation);
            ui.treeView->chosenAnimation = animation->address();
        }
    } else if (AnimationView::isEntity(current)) {
        Entity* entity = entityOfRow(current);
        Animation* first = entity ? entity->animation(0) : nullptr;
        // Choosing the entity already shown keeps its current animation; another entity starts
        // with its first, and one without animations changes nothing.
        if (entity && entity != instance->entity() && first)
            switchInstanceTo(first);
    }
    refreshing = false;
}

void AnimationListDockWidget::_on_treeView_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // A rename by the user changes a single cell, so ranges are passed over, as are changes made
    // by a refresh, a recolouring or a mouse gesture.
    if (!refreshing && !recolouring && !ui.treeView->inMouseGesture && topLeft == bottomRight && document) {
        const QString text = topLeft.data(Qt::DisplayRole).toString();
        if (AnimationView::isAnimation(topLeft)) {
            Animation* animation = animationOfRow(topLeft);
            // The row already has the new text; the command carries it into the document. An
            // unchanged name pushes nothing and leaves no empty undo step.
            if (animation && text != animation->name())
                document->pushUndo(new RenameAnimationCommand(animation, text));
        } else if (AnimationView::isEntity(topLeft)) {
            Entity* entity = entityOfRow(topLeft);
            if (entity && text != entity->name())
                document->pushUndo(new RenameEntityCommand(entity, text));
        }
        emit currentAnimationChanged(entityInstance());
    }
    // Other data changes end the mouse gesture, but recolouring can happen in the middle of one
    // and must not.
    if (!recolouring)
        ui.treeView->inMouseGesture = false;
}

void AnimationListDockWidget::resetTimeToStart()
{
    // Without a live instance there is no time to reset, and the callers go on with their command.
    if (EntityInstance* instance = entityInstance())
        instance->setCurrentTime(0, false, false, false, false, KelvaneSettings::updateStamp(),
                                 DisplayInfo(0, 0, 0, 1, 1, 0, 0, 1, Qt::white, 200, 200), nullptr, 0.0);
}

void AnimationListDockWidget::on_newEntityButton_clicked()
{
    QStandardItemModel* items = itemModel();
    if (!document || !items)
        return;
    resetTimeToStart();
    Entity entity(true);
    document->pushUndo(new AppendEntityCommand(document, entity, tr("new entity created"), -1, true));
    // The tree must have the new row before it can be made current. Setting it current then emits
    // currentChanged, which switches the canvas to the entity's first animation, if it has one.
    setModelToKelx(nullptr);
    const QModelIndex last = items->index(items->rowCount() - 1, 0);
    ui.treeView->setCurrentIndex(last);
    ui.treeView->expand(last);
}

void AnimationListDockWidget::on_newAnimationButton_clicked()
{
    const QModelIndex current = ui.treeView->currentIndex();
    if (!document || !current.isValid())
        return;
    Entity* entity = entityOfRow(current);
    if (!entity)
        return;
    QModelIndex entityIndex = current;
    int row = 0;
    if (AnimationView::isAnimation(current)) {
        entityIndex = current.parent();
        // The new animation goes right after the current one: with row 2 current it becomes row 3.
        // With an entity current it becomes row 0.
        row = animationOfRow(current) ? current.row() + 1 : 0;
    }
    resetTimeToStart();
    document->pushUndo(new InsertAnimationCommand(new Animation(QStringLiteral("NewAnimation"), true), entity, row));
    setModelToKelx(nullptr);
    // entityIndex was taken before the refresh and still holds, as inserting an animation leaves
    // the entity rows where they are.
    ui.treeView->setCurrentIndex(model()->index(row, 0, entityIndex));
}

void AnimationListDockWidget::on_cloneButton_clicked()
{
    const QModelIndex current = ui.treeView->currentIndex();
    if (!document || !document->undoStack() || !current.isValid())
        return;
    if (AnimationView::isEntity(current)) {
        Entity* entity = entityOfRow(current);
        if (!entity)
            return;
        // The macro lives until the end of this branch, so the selection is restored before the
        // tree is refreshed below.
        SelectionMacro macro(document->undoStack(), QStringLiteral("entity ") + QUOTE_MARK + entity->name() + QUOTE_MARK
                                                         + QStringLiteral(" cloned"));
        document->undoStack()->push(new CloneEntityCommand(entity));
    } else {
        Animation* animation = animationOfRow(current);
        if (!animation)
            return;
        SelectionMacro macro(document->undoStack(), QStringLiteral("animation ") + QUOTE_MARK + animation->name() + QUOTE_MARK
                                                         + QStringLiteral(" cloned"));
        document->undoStack()->push(new CloneAnimationCommand(animation));
    }
    setModelToKelx(nullptr);
}

void AnimationListDockWidget::on_cloneSpecialButton_clicked()
{
    if (!currentValidAnimation())
        return;
    // exec() blocks until the dialog closes, so it can live on the stack; a completed clone
    // arrives through the signal in the meantime.
    CloneAnimationSpecialDialog dialog(this);
    connect(&dialog, &CloneAnimationSpecialDialog::specialCloneCompleted, this,
            &AnimationListDockWidget::on_specialCloneCompleted);
    dialog.exec();
}

void AnimationListDockWidget::on_specialCloneCompleted(float rotate, int additionalClones, float scaleX, float scaleY)
{
    // Read again here, as the dialog passes no animation along. An entity row means its first
    // animation, while the plain clone button copies the whole entity.
    Animation* animation = currentValidAnimation();
    if (!animation || !document || !document->undoStack())
        return;
    {
        SelectionMacro macro(document->undoStack(), QStringLiteral("animation ") + QUOTE_MARK + animation->name() + QUOTE_MARK
                                                         + QStringLiteral(" cloned"));
        document->undoStack()->push(
            new CloneAnimationCommand(animation, double(rotate), additionalClones, double(scaleX), double(scaleY)));
    }
    setModelToKelx(nullptr);
}

void AnimationListDockWidget::on_deleteButton_clicked()
{
    const QModelIndex current = ui.treeView->currentIndex();
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    if (!stack || !current.isValid())
        return;
    if (AnimationView::isEntity(current)) {
        Entity* entity = entityOfRow(current);
        if (!entity || !entity->model())
            return;
        {
            SelectionMacro macro(stack, QStringLiteral("entity ") + QUOTE_MARK + entity->name() + QUOTE_MARK
                                            + QStringLiteral(" deleted"));
            // push() carries the command out at once, so the count falls with each turn and index
            // 0 is the next animation to go. The loop relies on that to end.
            while (entity->animationCount() > 0)
                stack->push(new DeleteAnimationCommand(entity->animation(0)));
            entity->deleteEmptyObjectsCommand();
            // The last entity is not removed: it is emptied and given one new animation, so this
            // deletion leaves the document at least one entity.
            if (document->entityCount() < 2)
                stack->push(new InsertAnimationCommand(new Animation(QStringLiteral("NewAnimation"), true), entity, -2));
            else
                stack->push(new DeleteEntityCommand(entity));
        }
        setModelToKelx(nullptr);
        return;
    }
    Entity* entity = entityOfRow(current);
    Animation* animation = animationOfRow(current);
    if (!entity || !animation)
        return;
    {
        SelectionMacro macro(stack, QStringLiteral("animation ") + QUOTE_MARK + animation->name() + QUOTE_MARK
                                        + QStringLiteral(" deleted"));
        stack->push(new DeleteAnimationCommand(animation));
        // An entity whose only animation is deleted gets a fresh one in the same undo step, so a
        // single undo takes back both the deletion and its replacement.
        if (entity->animationCount() == 0) {
            stack->push(new InsertAnimationCommand(new Animation(QStringLiteral("NewAnimation"), true), entity, -2));
            if (EntityInstance* instance = entityInstance())
                instance->setCurrentAnimation(entity->animation(-1), KelvaneSettings::updateStamp());
        }
        entity->deleteEmptyObjectsCommand();
    }
    // The block above has closed the macro, so the tree is matched to the finished step.
    setModelToKelx(nullptr);
    setCurrentToInstance();
}

void AnimationListDockWidget::on_editExportBoxButton_pressed()
{
    // With an entity row current the dialog edits that entity's first animation. While a dialog is
    // open a further press does nothing, so two never compete for the canvas's box.
    Animation* animation = currentValidAnimation();
    if (exportBoxDialog || !animation)
        return;
    exportBoxDialog = new AnimationExportBoxDialog(this, animation);
    // At the dock's own place on the screen, wholly on the screen.
    placeOnScreen(exportBoxDialog, mapToGlobal(QPoint()));
    exportBoxDialog->show();
}

EntityInstance* AnimationListDockWidget::entityInstance() const
{
    // The window replaces the instance when a project opens; one the scene no longer holds is gone.
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!currentInstance || !scene)
        return nullptr;
    for (int i = 0; i < scene->entityInstanceCount(); ++i) {
        // Just the addresses are compared, so an instance already destroyed is never dereferenced.
        // Callers get null for it, the same as when no scene or instance is set.
        if (scene->entityInstance(i) == currentInstance)
            return currentInstance;
    }
    return nullptr;
}
