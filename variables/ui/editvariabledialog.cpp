/*
 * Edits variable definitions and, when the target is an animation or a timeline, the keyed values
 * and tags at the time in the spin box. Each constructor wires the form first, then sets the mode
 * and targets, and then fills the table and tag lists, or schedules deletion if a target is
 * missing. Signals from the table and lists arrive in slots that find the definitions through
 * valCollection() and the keys through valLineHolder(), then hand the edit to the model together
 * with the entity, object, animation or timeline it belongs to. refreshVariableTableModel() is the
 * way back: it bounds the time, refills the table and then the tag lists.
 */
#include "variables/ui/editvariabledialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>

#include <memory>

#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "timeline/timelinemath.h"
#include "variables/tagmanager.h"
#include "variables/ui/taglistwidget.h"
#include "variables/ui/typedvalue.h"
#include "variables/ui/variabletablewidget.h"
#include "variables/ui/createvariabledialog.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

EditVariableDialog::EditVariableDialog(QWidget* parent, Entity* entity, LineId) : QDialog(parent)
{
    init();
    // Definitions of an entity have no time, so the time box is hidden and the refresh below gets
    // -1, which is not used in this mode.
    setEditTimeShown(false);
    diagMode = EntityMode;
    this->entity = entity;
    if (!entity) {
        targetMissing();
        return;
    }
    refreshVariableTableModel(-1);
}

EditVariableDialog::EditVariableDialog(QWidget* parent, Object* object, LineId) : QDialog(parent)
{
    init();
    setEditTimeShown(false);
    diagMode = ObjectMode;
    this->object = object;
    // The parent entity is required here too, although the definitions edited in this mode are the
    // object's own.
    entity = object ? object->parentEntity() : nullptr;
    if (!object || !entity) {
        targetMissing();
        return;
    }
    refreshVariableTableModel(-1);
}

EditVariableDialog::EditVariableDialog(QWidget* parent, Animation* animation, LineTimeId lineTimeId)
    : QDialog(parent)
{
    // Must come before anything else: it creates the widgets that the later steps use, and it
    // resets diagMode, so the mode has to be set after it.
    init();
    diagMode = AnimationMode;
    this->animation = animation;
    entity = animation ? animation->parentEntity() : nullptr;
    if (!animation || !entity) {
        targetMissing();
        return;
    }
    startAtTime(lineTimeId.time);
}

EditVariableDialog::EditVariableDialog(QWidget* parent, Timeline* timeline, LineTimeId lineTimeId)
    : QDialog(parent)
{
    init();
    diagMode = TimelineMode;
    this->timeline = timeline;
    // The targets are found by walking up from the timeline, each step guarded by the one before,
    // so one missing link leaves the later ones null and the single check below catches it.
    animation = timeline ? timeline->parentAnimation() : nullptr;
    entity = animation ? animation->parentEntity() : nullptr;
    object = timeline && entity ? timeline->object() : nullptr;
    if (!timeline || !animation || !entity || !object) {
        targetMissing();
        return;
    }
    startAtTime(lineTimeId.time);
}

void EditVariableDialog::startAtTime(int time)
{
    refreshVariableTableModel(time);
    ui.currentTimeSpinBox->setRange(0, animation->length());
    // A step below 1 ms would not move the box at all.
    if (KelvaneSettings::snappingEnabled)
        ui.currentTimeSpinBox->setSingleStep(TimelineMath::snapInterval(animation->snappingInterval()));
}

// Going back to NoMode makes hasTarget() false and valCollection() null, so a refresh that arrives
// before the event loop deletes the dialog stops early instead of using a half-set target.
void EditVariableDialog::targetMissing()
{
    diagMode = NoMode;
    entity = nullptr;
    object = nullptr;
    animation = nullptr;
    timeline = nullptr;
    deleteLater();
}

void EditVariableDialog::setupForm()
{
    ui.setupUi(this);

    connect(ui.createNewVariablePushButton, &QPushButton::clicked, this,
            &EditVariableDialog::createVariablePressed);
    connect(ui.addTagLineEdit, &QLineEdit::returnPressed, this, &EditVariableDialog::addTypedTag);
    connect(ui.currentTimeSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &EditVariableDialog::timeChanged);
    // clicked comes only from the user, not from setChecked(). updateTagModels() can therefore set
    // the box to match the model without creating or deleting a key.
    connect(ui.keyTagsCheckBox, &QCheckBox::clicked, this, &EditVariableDialog::keyTagsClicked);
    // Delete reaches the dialog before the views turn it into a search or an edit.
    ui.availableTagListWidget->installEventFilter(this);
    ui.variableTableWidget->installEventFilter(this);
}

void EditVariableDialog::init()
{
    setupForm();
    diagMode = NoMode;
    // False because no mode or target is known yet. The tag lists get their first content from the
    // refresh at the end of each successful constructor.
    initializeTagUiAndVariables(false);
    setAttribute(Qt::WA_DeleteOnClose);
}

void EditVariableDialog::initializeTagUiAndVariables(bool updateModels)
{
    KelxData* document = KelvaneSettings::mainKelx();
    tagManager = document ? document->tagManager() : nullptr;
    tagState = TagState();
    tagCompleter.setModel(&tagCompleterModel);
    ui.addTagLineEdit->setCompleter(&tagCompleter);
    if (updateModels)
        updateTagModels();
    // The slots are member functions, so Qt::UniqueConnection can recognise a repeated connection
    // and a second call of this method would not make one edit run twice.
    connect(ui.variableTableWidget, &VariableTableWidget::nameChanged, this,
            &EditVariableDialog::renameVariableAndCreateUndo, Qt::UniqueConnection);
    connect(ui.variableTableWidget, &VariableTableWidget::valueChanged, this,
            &EditVariableDialog::changeValueAndCreateUndo, Qt::UniqueConnection);
    connect(ui.variableTableWidget, &VariableTableWidget::defaultValueChanged, this,
            &EditVariableDialog::changeDefaultValueAndCreateUndo, Qt::UniqueConnection);
    connect(ui.variableTableWidget, &VariableTableWidget::activeChanged, this,
            &EditVariableDialog::changeActiveAndCreateUndo, Qt::UniqueConnection);
    // Qt cannot recognise duplicate lambda connections, so this one relies on the method running
    // once per dialog, as init() does. Passing this as the context ends the connection with the
    // dialog. The -1 keeps the time that is in the box.
    if (document)
        connect(document, &KelxData::refreshVariables, this, [this] { refreshVariableTableModel(-1); });
    for (TagListWidget* list : {ui.availableTagListWidget, ui.activeTagListWidget}) {
        connect(list, &TagListWidget::tagRenamed, this, &EditVariableDialog::applyTagRename, Qt::UniqueConnection);
        connect(list, &TagListWidget::tagStateChanged, this, &EditVariableDialog::applyTagState,
                Qt::UniqueConnection);
    }
}

// An animation shares the definitions of its entity, and a timeline those of its object. Callers
// must expect null, which is the answer when there is no target.
ValInfoCollection* EditVariableDialog::valCollection() const
{
    switch (diagMode) {
    case EntityMode:
    case AnimationMode: return entity ? entity->variableDefinitions() : nullptr;
    case ObjectMode:
    case TimelineMode: return object ? object->variableDefinitions() : nullptr;
    default: return nullptr;
    }
}

// Null in the entity and object modes, which have definitions but no keys. Slots that write keys
// use this to do nothing there.
ValueLineHolder* EditVariableDialog::valLineHolder() const
{
    if (diagMode == AnimationMode && animation)
        return animation->valueLines();
    if (diagMode == TimelineMode && timeline)
        return timeline->valueLines();
    return nullptr;
}

int EditVariableDialog::currentTime() const
{
    return ui.currentTimeSpinBox->value();
}

bool EditVariableDialog::diagModeIsKeyType() const
{
    return diagMode == AnimationMode || diagMode == TimelineMode;
}

int EditVariableDialog::animationLength() const
{
    return animation ? animation->length() : 0;
}

bool EditVariableDialog::looping() const
{
    return animation && animation->isLooping();
}

void EditVariableDialog::setEditTimeShown(bool shown)
{
    ui.currentTimeLabel->setVisible(shown);
    ui.currentTimeSpinBox->setVisible(shown);
}

// A time of -1 keeps the one in the box; zero or more moves the box there first. Without a
// collection there is nothing to edit, so the dialog schedules its own deletion.
void EditVariableDialog::refreshVariableTableModel(int time)
{
    ValInfoCollection* collection = valCollection();
    if (!collection) {
        deleteLater();
        return;
    }
    if (diagModeIsKeyType()) {
        clampTime(time);
        // currentTime() is read only after clampTime(), so the rows show values for the bounded
        // time and not for the one that was asked for.
        ui.variableTableWidget->setModelToValues(collection, valLineHolder(), currentTime());
    } else {
        ui.variableTableWidget->setModelToValues(collection);
    }
    updateTagModels();
}

void EditVariableDialog::clampTime(int time)
{
    if (!animation)
        return;
    if (time >= 0) {
        // Moving the box to a requested time is not a user edit. Unblocked, it would run
        // timeChanged(), which refreshes again from inside this refresh.
        const QSignalBlocker quiet(ui.currentTimeSpinBox);
        ui.currentTimeSpinBox->setValue(time);
    }
    // Not blocked, so a correction does reach timeChanged(). If the box stands at 700 and the
    // animation has been shortened to 500, a refresh with -1 sets 500 here, and timeChanged(500)
    // runs a nested refresh. That one finds 500 already in bounds and changes nothing, which ends
    // the recursion.
    ui.currentTimeSpinBox->setValue(qBound(0, ui.currentTimeSpinBox->value(), animation->length()));
}

void EditVariableDialog::timeChanged(int newVal)
{
    int time = newVal;
    if (KelvaneSettings::snappingEnabled && animation)
        time = TimelineMath::nearestGridTime(newVal, animation->snappingInterval());
    KelvaneSettings::setCurrentTime(time, true);
    refreshVariableTableModel(currentTime());
}

void EditVariableDialog::updateTagModels()
{
    if (!diagModeIsKeyType()) {
        if (tagManager) {
            ui.keyTagsCheckBox->hide();
            ui.activeTagListWidget->hide();
            ui.activeLabel->hide();
            // No tag state is passed because without a time no tag is active or inactive: the one
            // list shows all tags.
            ui.availableTagListWidget->setModelToTags(tagManager->getTags(nullptr, TagState::ALL_TAGS));
        }
        setTagCompleterToModels();
        return;
    }
    ui.activeTagListWidget->show();
    ui.activeLabel->show();
    ui.keyTagsCheckBox->show();
    if (ValueLineHolder* holder = valLineHolder()) {
        // VAR_TAG with NO_ID addresses the tag line, which belongs to no variable. The box is
        // ticked only if a key lies exactly at this time; tags that carry on from an earlier key
        // leave it clear.
        ui.keyTagsCheckBox->setChecked(holder->key(LineTimeId(VAR_TAG, LineId::NO_ID, currentTime())) != nullptr);
        // Has to be taken before the two lists are filled, as both getTags() calls below divide
        // the tags by it.
        tagState = holder->tagStateFromTime(currentTime(), looping());
    }
    if (tagManager) {
        ui.availableTagListWidget->setModelToTags(tagManager->getTags(&tagState, TagState::AVAILABLE_TAGS));
        ui.activeTagListWidget->setModelToTags(tagManager->getTags(&tagState, TagState::ACTIVE_TAGS));
    }
    setTagCompleterToModels();
}

void EditVariableDialog::setTagCompleterToModels()
{
    // Active names are offered as well, since typing one is useful: addTypedTag() then highlights
    // it.
    tagCompleterModel.setStringList(ui.availableTagListWidget->toStringList() + ui.activeTagListWidget->toStringList());
}

void EditVariableDialog::highlightTag(QString name)
{
    // The active list is searched first and the search ends at the first exact match, so at most
    // one list gets a new current item. An unknown name changes nothing.
    for (TagListWidget* list : {ui.activeTagListWidget, ui.availableTagListWidget}) {
        if (QListWidgetItem* item = list->tagItem(name, false)) {
            list->scrollToItem(item);
            list->setCurrentItem(item);
            return;
        }
    }
}

QVector<int> EditVariableDialog::tagStateFromReverseOfAvailable()
{
    return tagManager ? tagManager->tagsNotInList(ui.availableTagListWidget->toTagList()) : QVector<int>();
}

// A name in the available list is activated in the key modes and merely highlighted in the others.
// A name already active is highlighted, and an unknown one is added to the document's tags without
// being keyed here.
void EditVariableDialog::addTypedTag()
{
    const QString name = ui.addTagLineEdit->text();
    if (name.isEmpty())
        return;
    QString toHighlight;
    if (QListWidgetItem* available = ui.availableTagListWidget->tagItem(name, false)) {
        // The text is copied now because the item does not last: updateTagModels() clears the
        // lists, which deletes their items.
        toHighlight = available->text();
        if (diagModeIsKeyType()) {
            // Taking the item out makes this code its owner until addItem() hands it to the active
            // list. applyTagState() then reads the new state from that list, so the move has to
            // come first.
            ui.activeTagListWidget->addItem(ui.availableTagListWidget->tagItem(name, true));
            applyTagState(ui.activeTagListWidget);
            updateTagModels();
        }
    } else if (QListWidgetItem* active = ui.activeTagListWidget->tagItem(name, false)) {
        toHighlight = active->text();
    } else {
        if (tagManager)
            tagManager->addTag(name, KelvaneSettings::mainKelx());
        updateTagModels();
        toHighlight = name;
    }
    ui.addTagLineEdit->selectAll();
    updateTagModels();
    highlightTag(toHighlight);
}

void EditVariableDialog::applyTagRename(int tagId, QString newName)
{
    if (!tagManager)
        return;
    const Tag owner = tagManager->tagFromName(newName);
    // A name held by a different tag is refused. If tag 5 is called "run", renaming tag 3 to "run"
    // finds owner 5, refills the lists to drop the typed text and highlights tag 5. Tag 5 keeping
    // its own name passes.
    if (owner.isValid() && owner.uid() != tagId) {
        // Once the name's editor has closed: the focus moving away hides any tip.
        QTimer::singleShot(0, this, [this] { QToolTip::showText(QCursor::pos(), tr("name in use"), this); });
        updateTagModels();
        highlightTag(newName);
        return;
    }
    tagManager->renameTag(tagId, newName, KelvaneSettings::mainKelx());
}

void EditVariableDialog::applyTagState(TagListWidget* source)
{
    ValueLineHolder* holder = valLineHolder();
    if (!diagModeIsKeyType() || !holder)
        return;
    // After a drop on the available list, the state is worked out from what that list lacks. The
    // active list cannot be read at that moment: in a move, Qt removes the dragged row from its
    // source only after the drop has returned.
    const QVector<int> tags =
        source == ui.activeTagListWidget ? ui.activeTagListWidget->toTagList() : tagStateFromReverseOfAvailable();
    // In timeline mode animation is set too, so timeline has to be tested first. The other way
    // round, timeline edits would be issued for the animation.
    if (timeline)
        holder->setTagStateAtTimeCommand(tags, currentTime(), looping(), animationLength(), timeline);
    else if (animation)
        holder->setTagStateAtTimeCommand(tags, currentTime(), looping(), animationLength(), animation);
}

void EditVariableDialog::keyTagsClicked(bool checked)
{
    // The tag line is switched through the same path as a variable's "active in key" box.
    changeActiveAndCreateUndo(LineTimeId(VAR_TAG, LineId::NO_ID, currentTime()), checked);
}

void EditVariableDialog::changeValueAndCreateUndo(LineTimeId lineTimeId, QVariant newVal)
{
    ValueLineHolder* holder = valLineHolder();
    ValInfoCollection* collection = valCollection();
    const ValLine* line = holder ? holder->line(lineTimeId.lineId()) : nullptr;
    if (holder && collection && line && animation) {
        const ValInfo info = collection->infoFromId(lineTimeId.id);
        bool converts = false;
        const QVariant value = TypedValue::fromText(newVal, line->varType(), &converts);
        const ValKey* held = holder->key(lineTimeId);
        // Only a key exactly at this time counts as holding the value. Where there is none, a
        // value equal to the tweened one still makes a key.
        const bool unchanged = held && held->valAsVariant() == value;
        // The unique_ptr keeps ownership and frees the temporary key at the end of this block,
        // command or not, so setKeyCommand() must not hold on to the pointer it is given.
        std::unique_ptr<ValKey> key(
            line->createTempKeyFromTime(lineTimeId.time, looping(), info.defaultVariant(), animationLength()));
        // Text that is no value of the line's type, the value the key holds
        // already, or a time outside the animation keys nothing.
        if (converts && !unchanged && key) {
            key->setValToVariant(value);
            const LineId id(lineTimeId.type, lineTimeId.id);
            if (timeline)
                holder->setKeyCommand(id, key.get(), animationLength(), timeline);
            else
                holder->setKeyCommand(id, key.get(), animationLength(), animation);
        }
    }
    // Runs even when nothing was keyed, so that rejected text is replaced by the model's value.
    // Typing 5.5 for a whole-number line fails to convert and ends here.
    refreshVariableTableModel(-1);
}

void EditVariableDialog::changeActiveAndCreateUndo(LineTimeId lineId, bool newActive)
{
    ValueLineHolder* holder = valLineHolder();
    ValInfoCollection* collection = valCollection();
    if (!holder || !collection || !animation)
        return;
    if (newActive) {
        // The tag line has no definition: no default.
        const QVariant defaultValue = collection->infoFromId(lineId.id).defaultVariant();
        const bool loops = animation->loopingType() == Animation::Looping;
        if (timeline)
            holder->createTweenedKeyAtTimeCommand(lineId, loops, defaultValue, animationLength(), timeline);
        else
            holder->createTweenedKeyAtTimeCommand(lineId, loops, defaultValue, animationLength(), animation);
    } else if (holder->key(lineId)) {
        // Reached only if a key exists at this time, so clearing a box that has no key behind it
        // issues no command.
        if (timeline)
            holder->deleteKeyCommand(lineId, timeline);
        else
            holder->deleteKeyCommand(lineId, animation);
    }
    refreshVariableTableModel(-1);
}

void EditVariableDialog::changeDefaultValueAndCreateUndo(LineId lineId, QVariant newVal)
{
    ValInfoCollection* collection = valCollection();
    if (!collection)
        return;
    bool converts = false;
    const ValInfo info = collection->infoFromId(lineId.id);
    // The cell delivers text, so it is converted to the variable's type before it is compared with
    // the present default or stored.
    const QVariant value = TypedValue::fromText(newVal, info.lineType(), &converts);
    if (!converts || value == info.defaultVariant()) {
        // Nothing to change: the cell shows the default again.
        refreshVariableTableModel(-1);
        return;
    }
    // The owner passed along must match the collection: valCollection() returns the entity's
    // definitions in these two modes and the object's in the others.
    if (diagMode == EntityMode || diagMode == AnimationMode)
        collection->editDefaultVal(lineId.id, value, entity);
    else
        collection->editDefaultVal(lineId.id, value, object);
}

void EditVariableDialog::renameVariableAndCreateUndo(LineId lineId, QString newName)
{
    ValInfoCollection* collection = valCollection();
    if (!collection)
        return;
    const ValInfo taken = collection->infoFromName(newName);
    if (taken.lineType() != VAR_INVALID && taken.uid() != LineId::NO_ID) {
        ui.variableTableWidget->highlightId(lineId.id);
        return;
    }
    if (diagMode == EntityMode || diagMode == AnimationMode)
        collection->renameVal(lineId.id, newName, entity);
    else
        collection->renameVal(lineId.id, newName, object);
}

void EditVariableDialog::createNewVariableAndUndo(ValInfo newInfo)
{
    ValInfoCollection* collection = valCollection();
    if (!collection)
        return;
    if (diagMode == EntityMode || diagMode == AnimationMode)
        collection->addValInfo(newInfo, entity);
    else
        collection->addValInfo(newInfo, object);
    ui.variableNameLineEdit->clear();
    // Shows the new row at once and keeps the time that is in the box.
    refreshVariableTableModel(-1);
}

void EditVariableDialog::createVariablePressed()
{
    ValInfoCollection* collection = valCollection();
    if (!collection)
        return;
    CreateVariableDialog* dialog = new CreateVariableDialog(this, collection, ui.variableNameLineEdit->text());
    // This is the signal that carries the new definition, not the accepted() without arguments
    // that QDialog has. It has to be connected before exec(), which returns only when the dialog
    // has closed.
    connect(dialog, qOverload<ValInfo>(&CreateVariableDialog::accepted), this,
            &EditVariableDialog::createNewVariableAndUndo);
    dialog->exec();
}

void EditVariableDialog::deleteCurrentTag()
{
    if (!Prompts::instance()->confirm(
            tr("Confirm Delete"),
            tr("Are you sure you want to delete all instances of this tag from the current project?")))
        return;
    // currentRow() is -1 when no row is current, and tag() then returns a default Tag instead of
    // reading an item.
    const Tag tag = ui.availableTagListWidget->tag(ui.availableTagListWidget->currentRow());
    if (!tag.isValid() || !tagManager)
        return;
    tagManager->removeTag(tag.uid(), KelvaneSettings::mainKelx());
    updateTagModels();
}

void EditVariableDialog::deleteCurrentVariable()
{
    if (!Prompts::instance()->confirm(
            tr("Confirm Delete"), tr("Are you sure you want to delete all instances of this variable from this entity?")))
        return;
    ValInfoCollection* collection = valCollection();
    if (!ui.variableTableWidget->currentItem() || !collection)
        return;
    // The uid comes from the row's hidden id cell. The row number will not do, since a sorted
    // table need not follow the order of the collection.
    const int uid = ui.variableTableWidget->id(ui.variableTableWidget->currentRow());
    if (diagMode == EntityMode || diagMode == AnimationMode)
        collection->removeValInfo(uid, entity);
    else
        collection->removeValInfo(uid, object);
}

bool EditVariableDialog::handleKey(QKeyEvent* event, QWidget* focus)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focus == ui.variableNameLineEdit) {
        ValInfoCollection* collection = valCollection();
        if (!collection)
            return false;
        const QString name = ui.variableNameLineEdit->text();
        const int uid = collection->idFromName(name);
        // An existing name is not an error: its row is highlighted and the field emptied. Only a
        // new, non-empty name goes on to the create button.
        if (uid != LineId::NO_ID) {
            ui.variableTableWidget->highlightId(uid);
            ui.variableNameLineEdit->clear();
        } else if (!name.isEmpty()) {
            ui.createNewVariablePushButton->animateClick(100);
        }
        return true;
    }
    // Delete acts on the available list and the variable table. The active tag list is left out,
    // so pressing it there deletes no tag from the project.
    if (key == Qt::Key_Delete && focus == ui.availableTagListWidget) {
        deleteCurrentTag();
        return true;
    }
    if (key == Qt::Key_Delete && focus == ui.variableTableWidget) {
        deleteCurrentVariable();
        return true;
    }
    return false;
}

void EditVariableDialog::keyPressEvent(QKeyEvent* event)
{
    handleKey(event, focusWidget());
    QDialog::keyPressEvent(event);
}

bool EditVariableDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast to QKeyEvent is valid only for key events.
    // Returning true keeps the key from the view; other keys and other widgets take the normal
    // path.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && (watched == ui.availableTagListWidget || watched == ui.variableTableWidget)) {
        handleKey(static_cast<QKeyEvent*>(event), static_cast<QWidget*>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
