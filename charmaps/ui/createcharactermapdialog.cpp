/*
 * Runs the window in which a character map is put together or edited and then stored on an entity.
 * The file browser and the Hide and Ignore buttons all end in the tree view, which gathers the
 * changes in its own editedMap. The entity stays untouched until OK copies that map into an append
 * or an edit command. The entity is kept by id and looked up at each use, so it may vanish while
 * the window is open.
 */
#include "charmaps/ui/createcharactermapdialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

#include "charmaps/ui/charactermaptreeview.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/entity.h"
#include "panels/charactermapdockwidget.h"
#include "panels/fileandspritesheetwidget.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/spritesheetlistview.h"

CreateCharacterMapDialog::CreateCharacterMapDialog(CharacterMapDockWidget* dock) : QDialog(dock)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui.setupUi(this);

    connect(ui.hideButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::hideSelected);
    connect(ui.ignoreButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::ignoreSelected);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::cancelPressed);
    connect(ui.okButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::okPressed);

    document = dock ? dock->document : nullptr;
    if (Entity* current = dock ? dock->entity() : nullptr)
        entityId = current->id();
    ui.fileView->ui.fileView->createCharacterMapDialog = this;
    ui.fileView->ui.spriteSheetView->createCharacterMapDialog = this;
    ui.fileView->ui.fileView->setKelxData(document);
    // Shares the browser's model, so a directory replace can use the rows that are already loaded.
    ui.charMapTreeView->setFileModel(ui.fileView->ui.fileView->model());
    // Starts as a new map. To edit an existing one, the tree must be populated again with that map
    // and given its editedMapName, because okPressed tells the two cases apart by that name alone.
    ui.charMapTreeView->populateWithFolders(document);
}

CreateCharacterMapDialog::~CreateCharacterMapDialog()
{
    // The child widgets outlive this body and are deleted later by the QWidget destructor, so both
    // views must drop their pointer to the dialog here.
    ui.fileView->ui.fileView->createCharacterMapDialog = nullptr;
    ui.fileView->ui.spriteSheetView->createCharacterMapDialog = nullptr;
}

Entity* CreateCharacterMapDialog::entity() const
{
    return document && entityId >= 0 ? document->entityFromId(entityId) : nullptr;
}

void CreateCharacterMapDialog::attemptToReplaceActiveImage(QString name, bool isFolder)
{
    if (!name.isEmpty())
        ui.charMapTreeView->attemptToReplaceActiveImage(name, isFolder);
}

void CreateCharacterMapDialog::hideSelected()
{
    ui.charMapTreeView->attemptToHideActiveImages(false);
}

void CreateCharacterMapDialog::ignoreSelected()
{
    ui.charMapTreeView->attemptToHideActiveImages(true);
}

void CreateCharacterMapDialog::cancelPressed()
{
    close();
}

void CreateCharacterMapDialog::okPressed()
{
    Entity* target = entity();
    if (!target) {
        close();
        return;
    }
    QString name = ui.nameLineEdit->text();
    if (name.isEmpty())
        name = QStringLiteral("CharMap");
    CharacterMap map = ui.charMapTreeView->editedMap;
    if (ui.charMapTreeView->editedMapName.isEmpty()) {
        map.name = name;
        target->appendCharMapCommand(map, -1);
    } else {
        // By-name look-ups need one map per name: a name another map has gets a suffix.
        QVector<QString> others = target->charMapNames();
        // The map's own name is no clash. With maps "A" and "B", editing "A" leaves only "B" in
        // the list: typing "A" keeps the name, while typing "B" goes through uniqueName.
        others.removeOne(ui.charMapTreeView->editedMapName);
        map.name = others.contains(name) ? uniqueName(name, others) : name;
        // The old name goes along to say which map is replaced, since map.name may already be the
        // new one.
        target->editCharMapCommand(ui.charMapTreeView->editedMapName, map);
    }
    close();
}
