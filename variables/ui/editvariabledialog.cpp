#include "variables/ui/editvariabledialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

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
    currentTimeSpinBox->setRange(0, animation->length());
    // A step below 1 ms would not move the box at all.
    if (KelvaneSettings::snappingEnabled)
        currentTimeSpinBox->setSingleStep(TimelineMath::snapInterval(animation->snappingInterval()));
}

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
    setWindowTitle(tr("Edit MetaData"));
    resize(544, 488);
    setSizeGripEnabled(true);
    QVBoxLayout* outer = new QVBoxLayout(this);
    splitter = new QSplitter(Qt::Vertical, this);
    outer->addWidget(splitter);

    QWidget* top = new QWidget(splitter);
    QVBoxLayout* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* findRow = new QHBoxLayout;
    nameLabel = new QLabel(tr("Find/Create Variable"), top);
    variableNameLineEdit = new QLineEdit(top);
    createNewVariablePushButton = new QPushButton(tr("Create New Variable"), top);
    createNewVariablePushButton->setAutoDefault(false);
    findRow->addWidget(nameLabel);
    findRow->addWidget(variableNameLineEdit);
    findRow->addStretch();
    findRow->addWidget(createNewVariablePushButton);
    topLayout->addLayout(findRow);
    variableTableWidget = new VariableTableWidget(top);
    variableTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    variableTableWidget->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    variableTableWidget->setSortingEnabled(true);
    variableTableWidget->horizontalHeader()->setSortIndicatorShown(true);
    variableTableWidget->horizontalHeader()->setStretchLastSection(true);
    variableTableWidget->horizontalHeader()->setVisible(false);
    variableTableWidget->verticalHeader()->setVisible(false);
    topLayout->addWidget(variableTableWidget);

    QWidget* bottom = new QWidget(splitter);
    QVBoxLayout* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* addRow = new QHBoxLayout;
    addTagLabel = new QLabel(tr("Add Tag"), bottom);
    addTagLineEdit = new QLineEdit(bottom);
    keyTagsCheckBox = new QCheckBox(tr("Key Tags"), bottom);
    addRow->addWidget(addTagLabel);
    addRow->addWidget(addTagLineEdit);
    addRow->addStretch();
    addRow->addWidget(keyTagsCheckBox);
    bottomLayout->addLayout(addRow);
    QHBoxLayout* lists = new QHBoxLayout;
    QVBoxLayout* activeColumn = new QVBoxLayout;
    activeLabel = new QLabel(tr("Active Tags"), bottom);
    activeTagListWidget = new TagListWidget(bottom);
    activeColumn->addWidget(activeLabel);
    activeColumn->addWidget(activeTagListWidget);
    QVBoxLayout* availableColumn = new QVBoxLayout;
    availableLabel = new QLabel(tr("Available Tags"), bottom);
    availableTagListWidget = new TagListWidget(bottom);
    availableColumn->addWidget(availableLabel);
    availableColumn->addWidget(availableTagListWidget);
    for (TagListWidget* list : {activeTagListWidget, availableTagListWidget}) {
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->setDefaultDropAction(Qt::MoveAction);
    }
    lists->addLayout(activeColumn);
    lists->addLayout(availableColumn);
    bottomLayout->addLayout(lists);

    QHBoxLayout* timeRow = new QHBoxLayout;
    currentTimeLabel = new QLabel(tr("current time:"), this);
    currentTimeSpinBox = new QSpinBox(this);
    currentTimeSpinBox->setRange(0, 999999999);
    timeRow->addWidget(currentTimeLabel);
    timeRow->addWidget(currentTimeSpinBox);
    timeRow->addStretch();
    outer->addLayout(timeRow);

    setTabOrder(variableNameLineEdit, createNewVariablePushButton);
    setTabOrder(createNewVariablePushButton, variableTableWidget);
    setTabOrder(variableTableWidget, addTagLineEdit);
    setTabOrder(addTagLineEdit, keyTagsCheckBox);
    setTabOrder(keyTagsCheckBox, activeTagListWidget);
    setTabOrder(activeTagListWidget, availableTagListWidget);
    setTabOrder(availableTagListWidget, currentTimeSpinBox);

    connect(createNewVariablePushButton, &QPushButton::clicked, this,
            &EditVariableDialog::on_createNewVariablePushButton_clicked);
    connect(addTagLineEdit, &QLineEdit::returnPressed, this, &EditVariableDialog::on_addTagLineEdit_returnPressed);
    connect(currentTimeSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &EditVariableDialog::on_currentTimeSpinBox_valueChanged);
    connect(keyTagsCheckBox, &QCheckBox::clicked, this, &EditVariableDialog::on_keyTagsCheckBox_clicked);
    // Delete reaches the dialog before the views turn it into a search or an edit.
    availableTagListWidget->installEventFilter(this);
    variableTableWidget->installEventFilter(this);
}

void EditVariableDialog::init()
{
    setupForm();
    diagMode = NoMode;
    initializeTagUiAndVariables(false);
    setAttribute(Qt::WA_DeleteOnClose);
}

void EditVariableDialog::initializeTagUiAndVariables(bool updateModels)
{
    KelxData* document = KelvaneSettings::mainKelx();
    tagManager = document ? document->tagManager() : nullptr;
    tagState = TagState();
    tagCompleter.setModel(&tagCompleterModel);
    addTagLineEdit->setCompleter(&tagCompleter);
    if (updateModels)
        updateTagModels();
    connect(variableTableWidget, &VariableTableWidget::nameChanged, this,
            &EditVariableDialog::renameVariableAndCreateUndo, Qt::UniqueConnection);
    connect(variableTableWidget, &VariableTableWidget::valueChanged, this,
            &EditVariableDialog::changeValueAndCreateUndo, Qt::UniqueConnection);
    connect(variableTableWidget, &VariableTableWidget::defaultValueChanged, this,
            &EditVariableDialog::changeDefaultValueAndCreateUndo, Qt::UniqueConnection);
    connect(variableTableWidget, &VariableTableWidget::activeChanged, this,
            &EditVariableDialog::changeActiveAndCreateUndo, Qt::UniqueConnection);
    if (document)
        connect(document, &KelxData::refreshVariables, this, [this] { refreshVariableTableModel(-1); });
    for (TagListWidget* list : {availableTagListWidget, activeTagListWidget}) {
        connect(list, &TagListWidget::tagRenamed, this, &EditVariableDialog::on_tagRenamed, Qt::UniqueConnection);
        connect(list, &TagListWidget::tagStateChanged, this, &EditVariableDialog::on_tagStateChanged,
                Qt::UniqueConnection);
    }
}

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
    return currentTimeSpinBox->value();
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
    currentTimeLabel->setVisible(shown);
    currentTimeSpinBox->setVisible(shown);
}

void EditVariableDialog::refreshVariableTableModel(int time)
{
    ValInfoCollection* collection = valCollection();
    if (!collection) {
        deleteLater();
        return;
    }
    if (diagModeIsKeyType()) {
        clampTime(time);
        variableTableWidget->setModelToValues(collection, valLineHolder(), currentTime());
    } else {
        variableTableWidget->setModelToValues(collection);
    }
    updateTagModels();
}

void EditVariableDialog::clampTime(int time)
{
    if (!animation)
        return;
    if (time >= 0) {
        const QSignalBlocker quiet(currentTimeSpinBox);
        currentTimeSpinBox->setValue(time);
    }
    currentTimeSpinBox->setValue(qBound(0, currentTimeSpinBox->value(), animation->length()));
}

void EditVariableDialog::on_currentTimeSpinBox_valueChanged(int newVal)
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
            keyTagsCheckBox->hide();
            activeTagListWidget->hide();
            activeLabel->hide();
            availableTagListWidget->setModelToTags(tagManager->getTags(nullptr, TagState::ALL_TAGS));
        }
        setTagCompleterToModels();
        return;
    }
    activeTagListWidget->show();
    activeLabel->show();
    keyTagsCheckBox->show();
    if (ValueLineHolder* holder = valLineHolder()) {
        keyTagsCheckBox->setChecked(holder->key(LineTimeId(VAR_TAG, LineId::NO_ID, currentTime())) != nullptr);
        tagState = holder->tagStateFromTime(currentTime(), looping());
    }
    if (tagManager) {
        availableTagListWidget->setModelToTags(tagManager->getTags(&tagState, TagState::AVAILABLE_TAGS));
        activeTagListWidget->setModelToTags(tagManager->getTags(&tagState, TagState::ACTIVE_TAGS));
    }
    setTagCompleterToModels();
}

void EditVariableDialog::setTagCompleterToModels()
{
    tagCompleterModel.setStringList(availableTagListWidget->toStringList() + activeTagListWidget->toStringList());
}

void EditVariableDialog::highlightTag(QString name)
{
    for (TagListWidget* list : {activeTagListWidget, availableTagListWidget}) {
        if (QListWidgetItem* item = list->tagItem(name, false)) {
            list->scrollToItem(item);
            list->setCurrentItem(item);
            return;
        }
    }
}

QVector<int> EditVariableDialog::tagStateFromReverseOfAvailable()
{
    return tagManager ? tagManager->tagsNotInList(availableTagListWidget->toTagList()) : QVector<int>();
}

void EditVariableDialog::on_addTagLineEdit_returnPressed()
{
    const QString name = addTagLineEdit->text();
    if (name.isEmpty())
        return;
    QString toHighlight;
    if (QListWidgetItem* available = availableTagListWidget->tagItem(name, false)) {
        toHighlight = available->text();
        if (diagModeIsKeyType()) {
            activeTagListWidget->addItem(availableTagListWidget->tagItem(name, true));
            on_tagStateChanged(activeTagListWidget);
            updateTagModels();
        }
    } else if (QListWidgetItem* active = activeTagListWidget->tagItem(name, false)) {
        toHighlight = active->text();
    } else {
        if (tagManager)
            tagManager->addTag(name, KelvaneSettings::mainKelx());
        updateTagModels();
        toHighlight = name;
    }
    QCoreApplication::processEvents();
    addTagLineEdit->selectAll();
    updateTagModels();
    highlightTag(toHighlight);
}

void EditVariableDialog::on_tagRenamed(int tagId, QString newName)
{
    if (!tagManager)
        return;
    const Tag owner = tagManager->tagFromName(newName);
    if (owner.isValid() && owner.uid() != tagId) {
        // Once the name's editor has closed: the focus moving away hides any tip.
        QTimer::singleShot(0, this, [this] { QToolTip::showText(QCursor::pos(), tr("name in use"), this); });
        updateTagModels();
        highlightTag(newName);
        return;
    }
    tagManager->renameTag(tagId, newName, KelvaneSettings::mainKelx());
}

void EditVariableDialog::on_tagStateChanged(TagListWidget* source)
{
    ValueLineHolder* holder = valLineHolder();
    if (!diagModeIsKeyType() || !holder)
        return;
    const QVector<int> tags =
        source == activeTagListWidget ? activeTagListWidget->toTagList() : tagStateFromReverseOfAvailable();
    if (timeline)
        holder->setTagStateAtTimeCommand(tags, currentTime(), looping(), animationLength(), timeline);
    else if (animation)
        holder->setTagStateAtTimeCommand(tags, currentTime(), looping(), animationLength(), animation);
}

void EditVariableDialog::on_keyTagsCheckBox_clicked(bool checked)
{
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
        const bool unchanged = held && held->valAsVariant() == value;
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
    const QVariant value = TypedValue::fromText(newVal, info.lineType(), &converts);
    if (!converts || value == info.defaultVariant()) {
        // Nothing to change: the cell shows the default again.
        refreshVariableTableModel(-1);
        return;
    }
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
        variableTableWidget->highlightId(lineId.id);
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
    variableNameLineEdit->clear();
    refreshVariableTableModel(-1);
}

void EditVariableDialog::on_createNewVariablePushButton_clicked()
{
    ValInfoCollection* collection = valCollection();
    if (!collection)
        return;
    CreateVariableDialog* dialog = new CreateVariableDialog(this, collection, variableNameLineEdit->text());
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
    const Tag tag = availableTagListWidget->tag(availableTagListWidget->currentRow());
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
    if (!variableTableWidget->currentItem() || !collection)
        return;
    const int uid = variableTableWidget->id(variableTableWidget->currentRow());
    if (diagMode == EntityMode || diagMode == AnimationMode)
        collection->removeValInfo(uid, entity);
    else
        collection->removeValInfo(uid, object);
}

bool EditVariableDialog::handleKey(QKeyEvent* event, QWidget* focus)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focus == variableNameLineEdit) {
        ValInfoCollection* collection = valCollection();
        if (!collection)
            return false;
        const QString name = variableNameLineEdit->text();
        const int uid = collection->idFromName(name);
        if (uid != LineId::NO_ID) {
            variableTableWidget->highlightId(uid);
            variableNameLineEdit->clear();
        } else if (!name.isEmpty()) {
            createNewVariablePushButton->animateClick(100);
        }
        return true;
    }
    if (key == Qt::Key_Delete && focus == availableTagListWidget) {
        deleteCurrentTag();
        return true;
    }
    if (key == Qt::Key_Delete && focus == variableTableWidget) {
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
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && (watched == availableTagListWidget || watched == variableTableWidget)) {
        handleKey(static_cast<QKeyEvent*>(event), static_cast<QWidget*>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
