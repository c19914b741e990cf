/*
 * Lets palettes be tried on an entity and then kept or taken back. The embedded tree view rewrites
 * the entity's paletteSwaps as rows are clicked, while this dialog holds a copy of the opening
 * list. Accepting starts a swap job with the list as it stands; rejecting puts the copy back and
 * starts the job with that.
 */
#include "charmaps/ui/palettedialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include "charmaps/ui/paletteview.h"
#include "document/kelxdata.h"
#include "document/paletteswapjob.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

PaletteDialog::PaletteDialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);

    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui.removeAllButton, &QPushButton::pressed, this, &PaletteDialog::removeAllPaletteChanges);
    setAttribute(Qt::WA_DeleteOnClose);
    // Must follow setupUi, which creates the tree view and with it the choice of entity. The copy
    // is taken before a click can change the list.
    if (Entity* current = ui.treeView->entity())
        savedPaletteSwaps = current->paletteSwaps;
    connect(this, &QDialog::rejected, this, &PaletteDialog::restoreOpeningPalettes);
    connect(this, &QDialog::accepted, this, &PaletteDialog::applyToImages);
}

PaletteDialog::~PaletteDialog() = default;

void PaletteDialog::applyToImages()
{
    Entity* current = ui.treeView->entity();
    KelxData* document = KelvaneSettings::mainKelx();
    if (current && document)
        PaletteSwapJob::startOn(document, current->paletteSwaps);
}

void PaletteDialog::restoreOpeningPalettes()
{
    Entity* current = ui.treeView->entity();
    KelxData* document = KelvaneSettings::mainKelx();
    if (!current || !document)
        return;
    // The list is restored before the job starts, because the job is given the entity's list.
    current->paletteSwaps = savedPaletteSwaps;
    PaletteSwapJob::startOn(document, current->paletteSwaps);
}

void PaletteDialog::removeAllPaletteChanges()
{
    KelxData* document = KelvaneSettings::mainKelx();
    if (!document)
        return;
    // Covers every entity of the document, not just the one the tree view writes to.
    for (int i = 0; i < document->entityCount(); ++i) {
        Entity* entity = document->entity(i);
        if (!entity)
            continue;
        entity->paletteSwaps.clear();
        document->applyPaletteSwaps(&entity->paletteSwaps, true);
    }
}
