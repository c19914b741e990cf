/*
 * Shows an entity's character maps in two lists, the active stack and the rest, and edits, merges,
 * bakes, saves and loads them. Both lists are views of one item model whose two top rows are their
 * roots. Data flows both ways: refreshCharMaps() rebuilds the rows from the entity, while a
 * changed row, as after a drop, writes the stack back from the rows and may reorder the entity's
 * maps. Rows know their map by name alone. A model reset drops the views' roots, so setRoots() has
 * to follow it, and a refresh during a drop waits for endDrop().
 */
#include "panels/charactermapdockwidget.h"

#include <QFileInfo>
#include <QPainter>
#include <QStandardItemModel>
#include <QUndoStack>

#include <cstdio>

#include "canvas/editorcontext.h"
#include "canvas/objectselectioncommand.h"
#include "charmaps/ui/charactermaptreeview.h"
#include "charmaps/ui/createcharactermapdialog.h"
#include "charmaps/ui/palettedialog.h"
#include "document/commands/charmaps/movecharactermapcommand.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/refs/deleterefcommand.h"
#include "document/commands/structure/cloneentitycommand.h"
#include "document/commands/structure/renameentitycommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "document/paletteswapjob.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/charmapview.h"

namespace {

const char* const KELM_FILTER = "kelm (*.kelm)";

// The map and palette names of a stack file; false when it cannot be read or is no JSON.
bool readStackFile(const QString& path, QStringList* mapNames, QStringList* paletteNames)
{
    const QVariantMap root = Json::fromFile(path);
    if (!Json::lastError().isEmpty())
        return false;
    // A missing entry turns into an empty map or list, so a valid JSON file without these keys
    // counts as an empty stack, not as a failure.
    const QVariantMap kelm = root.value(QStringLiteral("kelm")).toMap();
    for (const QVariant& name : kelm.value(QStringLiteral("cm")).toList())
        mapNames->append(name.toString());
    for (const QVariant& name : kelm.value(QStringLiteral("ps")).toList())
        paletteNames->append(name.toString());
    return true;
}

QIcon paletteIcon()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.setBrush(QColor(222, 190, 140));
    painter.drawEllipse(QRectF(2, 4, 28, 24));
    const QColor dots[] = {QColor(220, 40, 40), QColor(40, 160, 40), QColor(40, 80, 220), QColor(240, 200, 30)};
    const QPointF at[] = {QPointF(9, 11), QPointF(16, 9), QPointF(23, 12), QPointF(22, 20)};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(dots[i]);
        // With a centre point the two numbers are radii, so a dot is 6 pixels across.
        painter.drawEllipse(at[i], 3, 3);
    }
    return QIcon(picture);
}

}

CharacterMapDockWidget::CharacterMapDockWidget(KelxData* document, QWidget* parent)
    : QDockWidget(parent), document(document)
{
    ui.setupUi(this);
    ui.managePaletteButton->setIcon(paletteIcon());

    items = new QStandardItemModel(this);
    resetModel();
    ui.activeView->setModel(items);
    ui.availableView->setModel(items);
    setRoots();
    // setModel() gave each view a selection model of its own, and setSelectionModel() does not
    // delete the one it replaces, so that is done by hand. Sharing one means both lists have a
    // single current row between them, which on_deleteMapButton_clicked() relies on.
    QItemSelectionModel* unused = ui.availableView->selectionModel();
    ui.availableView->setSelectionModel(ui.activeView->selectionModel());
    delete unused;
    ui.mergeFrame->hide();
    ui.bakeFrame->hide();

    // Despite the slot's name this runs for a changed row in either list.
    connect(items, &QStandardItemModel::dataChanged, this, &CharacterMapDockWidget::_on_activeView_indexesMoved);
    connect(this, &QDockWidget::topLevelChanged, this, &CharacterMapDockWidget::on_topLevelChanged);
    connect(ui.clearActiveButton, &QPushButton::pressed, this, &CharacterMapDockWidget::removeAllActive);

    connect(ui.newMapButton, &QPushButton::clicked, this, &CharacterMapDockWidget::on_newMapButton_clicked);
    connect(ui.deleteMapButton, &QPushButton::clicked, this, &CharacterMapDockWidget::on_deleteMapButton_clicked);
    connect(ui.mergeMapButton, &QPushButton::clicked, this, &CharacterMapDockWidget::on_mergeMapButton_clicked);
    connect(ui.mergeActiveCancelButton, &QPushButton::clicked, this,
            &CharacterMapDockWidget::on_mergeActiveCancelButton_clicked);
    connect(ui.mergeActiveOkButton, &QPushButton::clicked, this,
            &CharacterMapDockWidget::on_mergeActiveOkButton_clicked);
    connect(ui.bakeMapButton, &QPushButton::clicked, this, &CharacterMapDockWidget::on_bakeMapButton_clicked);
    connect(ui.bakeActiveCancelButton, &QPushButton::clicked, this,
            &CharacterMapDockWidget::on_bakeActiveCancelButton_clicked);
    connect(ui.bakeActiveOkButton, &QPushButton::clicked, this,
            &CharacterMapDockWidget::on_bakeActiveOkButton_clicked);
    connect(ui.activeView, &QAbstractItemView::doubleClicked, this,
            &CharacterMapDockWidget::on_activeView_doubleClicked);
    connect(ui.availableView, &QAbstractItemView::doubleClicked, this,
            &CharacterMapDockWidget::on_availableView_doubleClicked);
    connect(ui.saveKelm, &QPushButton::pressed, this, &CharacterMapDockWidget::on_saveKelm_pressed);
    connect(ui.loadKelm, &QPushButton::pressed, this, &CharacterMapDockWidget::on_loadKelm_pressed);
    connect(ui.managePaletteButton, &QPushButton::pressed, this,
            &CharacterMapDockWidget::on_managePaletteButton_pressed);
}

CharacterMapDockWidget::~CharacterMapDockWidget()
{
    // The window goes while this is still whole, so its destruction reaches no half-gone dock.
    if (paletteDialog) {
        disconnect(paletteDialog.data(), nullptr, this, nullptr);
        delete paletteDialog.data();
    }
}

QStandardItemModel* CharacterMapDockWidget::model() const
{
    return items;
}

QStandardItem* CharacterMapDockWidget::active() const
{
    return items->item(0);
}

QStandardItem* CharacterMapDockWidget::available() const
{
    return items->item(1);
}

void CharacterMapDockWidget::resetModel()
{
    // Deletes the items and resets the views to the model's top level, where they would show the
    // two heading rows. Pointers to old items are dead after this, and setRoots() must run once
    // the rows are back.
    items->clear();
    items->appendRow(new QStandardItem(QStringLiteral("active")));
    items->appendRow(new QStandardItem(QStringLiteral("available")));
}

QStandardItem* CharacterMapDockWidget::mapItem(const QString& name) const
{
    QStandardItem* item = new QStandardItem(name);
    item->setEditable(false);
    // A map takes no drops, so a dragged row lands between maps and does not become the child of
    // one, where the loops over the direct children of the two headings would miss it.
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    return item;
}

void CharacterMapDockWidget::setRoots()
{
    if (active())
        ui.activeView->setRootIndex(active()->index());
    if (available())
        ui.availableView->setRootIndex(available()->index());
}

Entity* CharacterMapDockWidget::entity() const
{
    return document ? document->currentEntity() : nullptr;
}

void CharacterMapDockWidget::beginDrop()
{
    // Counted and not just flagged, so that nested drops hold refreshes back until the outermost
    // one ends.
    ++dropDepth;
}

void CharacterMapDockWidget::endDrop()
{
    // With two drops open, the first endDrop() takes the depth from 2 to 1 and returns, and the
    // second reaches 0 and refreshes. However many refreshes were asked for meanwhile, one is
    // made, and none if nobody asked.
    if (--dropDepth > 0 || !refreshAfterDrop)
        return;
    refreshAfterDrop = false;
    refreshCharMaps();
}

void CharacterMapDockWidget::refreshCharMaps(EntityInstance*)
{
    Entity* current = entity();
    if (!current)
        return;
    // The rebuild below deletes the rows, which must not happen while a drop is still working on
    // them.
    if (dropDepth > 0) {
        refreshAfterDrop = true;
        return;
    }
    // Items inserted with their flags set report no changed data.
    resetModel();
    // The stack is listed in its own order and the rest in the entity's order. With maps 1, 2 and
    // 3 and the stack 3, 1, the active list shows 3 then 1 and the available list shows 2. An id
    // without a map gets no row.
    const QVector<int> ids = current->activeCharMaps();
    for (int id : ids) {
        if (CharacterMap* map = current->charMapFromId(id))
            active()->appendRow(mapItem(map->name));
    }
    for (const CharacterMap& map : current->charMaps()) {
        if (!ids.contains(map.id))
            available()->appendRow(mapItem(map.name));
    }
    setRoots();
    // The rows are complete by now; the entity's images follow the same stack.
    current->applyMaps();
}

void CharacterMapDockWidget::_on_activeView_indexesMoved(QModelIndex tl, QModelIndex br)
{
    setRoots();
    // The stack is taken over from the rows before any reordering, and listeners are told after
    // both, so they find the entity already up to date.
    setEntityActiveToActiveView();
    reorderCharacterMaps(tl, br);
    if (document)
        document->emitRefreshedCharMaps();
    setRoots();
}

void CharacterMapDockWidget::setEntityActiveToActiveView()
{
    Entity* current = entity();
    if (!current)
        return;
    // Emptied and then refilled from the top row down, so the rows alone decide which maps are
    // active and in which order. This is a direct change, with no undo command.
    current->activeCharMaps().clear();
    QStandardItem* stack = active();
    for (int row = 0; stack && row < stack->rowCount(); ++row) {
        QStandardItem* item = stack->child(row);
        if (!item)
            continue;
        const QString text = item->text();
        // The old row of a map being dragged out of the stack.
        if (text == pressedMapName && pressedView == ui.activeView && dropTargetView == ui.availableView)
            continue;
        current->makeCharMapActive(text, true);
    }
    setRoots();
}

void CharacterMapDockWidget::reorderCharacterMaps(QModelIndex tl, QModelIndex)
{
    Entity* current = entity();
    // Reordering is left to the case of an empty stack, because only then does the available list
    // hold all the maps and a row number match a map's index. With maps A, B, C and A active, C
    // would sit in row 1 but have index 2.
    if (!current || (active() && active()->rowCount() > 0) || !available())
        return;
    QStandardItem* item = available()->child(tl.row());
    if (!item)
        return;
    CharacterMap* map = current->charMapFromName(item->text());
    if (!map)
        return;
    const int from = current->indexOfCharacterMap(map->id);
    // The map already has the index of its row, so there is nothing to put on the undo stack. A
    // map of index 2 dropped on the top row gives from 2 and row 0, and is moved.
    if (from == tl.row())
        return;
    KelvaneSettings::pushUndo(new MoveCharacterMapCommand(current, from, tl.row()));
}

void CharacterMapDockWidget::on_topLevelChanged(bool floating)
{
    setAcceptDrops(floating);
}

void CharacterMapDockWidget::onPaletteDialogDestroyed()
{
    // Lets the next press of the palette button open a new window, as the handler does nothing
    // while this is set.
    paletteDialog = nullptr;
}

void CharacterMapDockWidget::on_view_doubleClicked(QModelIndex index)
{
    QStandardItem* item = index.isValid() ? items->itemFromIndex(index) : nullptr;
    Entity* current = entity();
    if (!item || !current)
        return;
    // The name is looked up in the current entity, so a row whose map has gone meanwhile opens
    // nothing.
    CharacterMap* map = current->charMapFromName(item->text());
    if (!map)
        return;
    CreateCharacterMapDialog* dialog = new CreateCharacterMapDialog(this);
    dialog->ui.charMapTreeView->populateWithFolders(document, map);
    dialog->ui.nameLineEdit->setText(map->name);
    // show() does not wait for the user, so this returns with the window still open.
    dialog->show();
}

void CharacterMapDockWidget::on_activeView_doubleClicked(QModelIndex index)
{
    on_view_doubleClicked(index);
}

void CharacterMapDockWidget::on_availableView_doubleClicked(QModelIndex index)
{
    on_view_doubleClicked(index);
}

void CharacterMapDockWidget::on_newMapButton_clicked()
{
    CreateCharacterMapDialog* dialog = new CreateCharacterMapDialog(this);
    dialog->show();
}

void CharacterMapDockWidget::on_deleteMapButton_clicked()
{
    // The selection model is shared, so this is the current row of either list, and an available
    // map can be deleted as well as an active one.
    const QModelIndex index = ui.activeView->selectionModel()->currentIndex();
    QStandardItem* item = index.isValid() ? items->itemFromIndex(index) : nullptr;
    Entity* current = entity();
    // The two heading rows are items of the same model but no maps.
    if (!item || !current || item == active() || item == available())
        return;
    current->deleteCharMapCommand(item->text());
}

void CharacterMapDockWidget::removeAllActive()
{
    Entity* current = KelvaneSettings::currentMainEntity();
    if (!current)
        return;
    // The maps themselves stay with the entity; the refresh then lists them as available and
    // applies the empty stack.
    current->activeCharMaps().clear();
    refreshCharMaps();
}

void CharacterMapDockWidget::on_mergeMapButton_clicked()
{
    ui.mergeMapButton->hide();
    ui.mergeFrame->show();
}

void CharacterMapDockWidget::on_mergeActiveCancelButton_clicked()
{
    ui.mergeMapButton->show();
    ui.mergeFrame->hide();
}

void CharacterMapDockWidget::on_bakeMapButton_clicked()
{
    ui.bakeMapButton->hide();
    ui.bakeFrame->show();
    // Only a proposal: the user may edit it, so the name is made unique again when the bake is
    // confirmed.
    if (Entity* current = entity())
        ui.bakeActiveLineEdit->setText(uniqueName(current->name(), document->entityNames(nullptr)));
}

void CharacterMapDockWidget::on_bakeActiveCancelButton_clicked()
{
    ui.bakeMapButton->show();
    ui.bakeFrame->hide();
}

void CharacterMapDockWidget::on_mergeActiveOkButton_clicked()
{
    if (Entity* current = entity()) {
        CharacterMap merged;
        merged.name = ui.mergeActiveLineEdit->text().isEmpty() ? QStringLiteral("CharMap") : ui.mergeActiveLineEdit->text();
        // Instructions are added map by map in the order of the stack. The maps they come from are
        // kept, and the merged one is appended beside them by a command.
        for (int id : current->activeCharMaps()) {
            if (CharacterMap* map = current->charMapFromId(id)) {
                for (const MapInstruction& instruction : map->instructions)
                    merged.addMap(*instruction.original, *instruction.replacement);
            }
        }
        current->appendCharMapCommand(merged, -1);
    }
    ui.mergeActiveLineEdit->clear();
    ui.mergeMapButton->show();
    ui.mergeFrame->hide();
}

void CharacterMapDockWidget::on_bakeActiveOkButton_clicked()
{
    Entity* source = entity();
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    if (!source || !stack)
        return;
    QString name = ui.bakeActiveLineEdit->text().isEmpty() ? QStringLiteral("Entity") : ui.bakeActiveLineEdit->text();
    // Needed after the fallback too, as an entity named Entity may exist already.
    name = uniqueName(name, document->entityNames(nullptr));
    KelvaneCanvasScene* scene = EditorContext::mainScene;

    // Gathers the commands up to guard.close() into one undo step.
    UndoMacroGuard guard(stack, tr("bake active maps to new entity ") + name);
    stack->push(new ObjectSelectionCommand(scene, false, false, false));
    // push() runs the command at once, so the copy can be looked up in the next line.
    stack->push(new CloneEntityCommand(source));
    // The copy is expected in the row right after its source. If none is there, the baking is left
    // out but the macro is still completed and closed.
    if (Entity* baked = document->entity(source->row() + 1)) {
        CharacterMap merged;
        // Loops over a copy of the ids, so a change to the stack during the loop cannot disturb
        // it. The instructions are read from the source's maps, while the map of the same name is
        // deleted from the copy, whose keys are about to take over its effect.
        for (int id : QVector<int>(source->activeCharMaps())) {
            CharacterMap* map = source->charMapFromId(id);
            if (!map)
                continue;
            for (const MapInstruction& instruction : map->instructions)
                merged.addMap(*instruction.original, *instruction.replacement);
            baked->deleteCharMapCommand(map->name);
        }
        for (const MapInstruction& instruction : merged.instructions) {
            File* original = instruction.original->file(false);
            if (!original)
                continue;
            // Null here means that the map hides the image: keys showing it are deleted below
            // instead of being given another file.
            File* replacement = instruction.replacement->file(false);
            for (int a = 0; a < baked->animationCount(); ++a) {
                Animation* animation = baked->animation(a);
                for (int t = 0; animation && t < animation->timelineCount(); ++t) {
                    Timeline* timeline = animation->timeline(t);
                    // k moves on only past a key that stays. Once key 1 of 0, 1, 2 is deleted, the
                    // old key 2 has index 1, and stepping on would skip it.
                    for (int k = 0; timeline && k < timeline->keyCount();) {
                        TimelineKey* key = timeline->key(k);
                        if (!key || key->fileInfo().file(false) != original) {
                            ++k;
                            continue;
                        }
                        if (!replacement) {
                            // The ref is found through the key's mainline key and object, so it
                            // has to go before the key does.
                            MainlineKey* mainKey = key->mainKey();
                            Object* object = key->object();
                            if (mainKey && object) {
                                if (ObjectRef* ref = mainKey->refFromId(object->id(), -1))
                                    stack->push(new DeleteRefCommand(ref));
                            }
                            stack->push(new DeleteTimelineKeyCommand(key));
                            continue;
                        }
                        // As key commands, so that undo and redo give the same bake.
                        if (key->displayInfo().file(false)) {
                            // The info is copied and changed outside the key, which itself changes
                            // only through the command. The pivot follows the image to the
                            // replacement file, if the key named a pivot file.
                            DisplayInfo info = key->displayInfo();
                            info.setPivotFile(replacement);
                            stack->push(new TimeKeyDisplayInfoChangeCommand(*key, info, false));
                        }
                        FileInfo image = key->fileInfo();
                        image.setFile(replacement);
                        stack->push(new TimeKeyFileInfoChangeCommand(*key, image));
                        ++k;
                    }
                }
            }
        }
        stack->push(new RenameEntityCommand(baked, name));
    }
    // The counterpart of the selection command pushed first. Undo runs the macro backwards, so
    // this one is then the first to run.
    stack->push(new ObjectSelectionCommand(scene, true, false, false));
    // Closed before the signal below, so that whatever listeners push does not end up inside the
    // bake's undo step.
    guard.close();

    document->emitEntityAnimationStructureChanged();
    refreshCharMaps();
    ui.bakeActiveLineEdit->clear();
    ui.bakeMapButton->show();
    ui.bakeFrame->hide();
}

void CharacterMapDockWidget::on_managePaletteButton_pressed()
{
    // One window at a time: pressing again while it is open does nothing.
    if (paletteDialog)
        return;
    paletteDialog = new PaletteDialog(this);
    connect(paletteDialog.data(), &QObject::destroyed, this, &CharacterMapDockWidget::onPaletteDialogDestroyed);
    paletteDialog->show();
}

void CharacterMapDockWidget::on_saveKelm_pressed()
{
    const QString path = Prompts::instance()->saveFileName(tr("Save Kelvane Character Map Stack File"),
                                                            KelvaneSettings::filePath(),
                                                            QString::fromLatin1(KELM_FILTER), nullptr);
    if (path.isEmpty())
        return;
    // Holds until the end of the method, through the writing and a possible warning.
    KelvaneSettings::AutoSaveSuppressor suppress;
    QVariantList maps;
    for (int row = 0; active() && row < active()->rowCount(); ++row) {
        if (QStandardItem* item = active()->child(row))
            maps.append(item->text());
    }
    QVariantList palettes;
    if (Entity* current = entity()) {
        for (const QString& name : current->paletteSwaps) {
            // Names for which no palette path is found are left out, as loading would skip them
            // too.
            if (!PaletteChangeCollection::palettePath(name).isEmpty())
                palettes.append(name);
        }
    }
    // The layout readStackFile() expects: an outer kelm object holding the map names under cm,
    // from the top row down, and the palette names under ps.
    QVariantMap kelm;
    kelm.insert(QStringLiteral("cm"), maps);
    kelm.insert(QStringLiteral("ps"), palettes);
    QVariantMap root;
    root.insert(QStringLiteral("kelm"), kelm);

    SafeFileWriter writer;
    // Each step runs only if the one before succeeded, so commit() is not reached after a failed
    // write, and a failure of any of the three ends in the same warning.
    if (!writer.openInside(path, QFileInfo(path).absolutePath(), QIODevice::WriteOnly | QIODevice::Text)
        || !writer.write(Json::encode(root).toUtf8())
        || !writer.commit()) {
        const QString reason = writer.errorString();
        std::fprintf(stderr, "Error: Cannot write file %s: %s\n", qPrintable(path), qPrintable(reason));
        Prompts::instance()->warning(tr("Cannot save stack file"),
                                     tr("The stack file %1 could not be written: %2").arg(path, reason));
    }
}

void CharacterMapDockWidget::on_loadKelm_pressed()
{
    const QStringList chosen = Prompts::instance()->openFileNames(tr("Open Kelvane Character Map Stack File"),
                                                                   KelvaneSettings::filePath(),
                                                                   QString::fromLatin1(KELM_FILTER));
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // One stack is loaded at a time; further chosen files are ignored.
    const QString path = chosen.first();
    KelvaneSettings::AutoSaveSuppressor suppress;
    QStringList mapNames;
    QStringList paletteNames;
    // Read in full before anything is touched, so an unreadable file leaves the rows, the stack
    // and the palettes as they were.
    if (!readStackFile(path, &mapNames, &paletteNames)) {
        Prompts::instance()->warning(tr("Cannot load stack file"),
                                     tr("The stack file %1 could not be read.").arg(path));
        return;
    }
    if (active())
        active()->removeRows(0, active()->rowCount());
    // These rows serve as a list of names for the loop further down. Until the refresh at the end,
    // a map may show in both lists.
    for (const QString& name : mapNames)
        active()->appendRow(mapItem(name));
    if (Entity* main = KelvaneSettings::currentMainEntity()) {
        for (const QString& name : paletteNames) {
            if (!PaletteChangeCollection::palettePath(name).isEmpty())
                main->paletteSwaps.append(name);
        }
        // Started once, after the loop, with the whole list and not palette by palette.
        if (KelxData* project = KelvaneSettings::mainKelx())
            PaletteSwapJob::startOn(project, main->paletteSwaps);
    }
    if (Entity* current = entity()) {
        // Replaces the old stack instead of adding to it, in the order the file gives.
        current->activeCharMaps().clear();
        for (int row = 0; row < active()->rowCount(); ++row) {
            if (QStandardItem* item = active()->child(row))
                current->makeCharMapActive(item->text(), true);
        }
    }
    // Swaps the rows made from the file's names for rows made from the entity's own maps, so a
    // name that matches no map of it does not stay in the list.
    refreshCharMaps();
}
