#include "charmaps/ui/palettedialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "charmaps/ui/paletteview.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

PaletteDialog::PaletteDialog(QWidget* parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PaletteDialog"));
    resize(445, 534);
    setWindowTitle(tr("Color Palette Dialog"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    treeView = new PaletteView(this);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalLayout->addWidget(treeView);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    QMargins margins = horizontalLayout->contentsMargins();
    margins.setBottom(0);
    horizontalLayout->setContentsMargins(margins);
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    removeAllButton = new QPushButton(tr("Remove All Palette Changes"), this);
    removeAllButton->setObjectName(QStringLiteral("removeAllButton"));
    horizontalLayout->addWidget(removeAllButton);
    verticalLayout->addLayout(horizontalLayout);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(removeAllButton, &QPushButton::pressed, this, &PaletteDialog::on_removeAllButton_pressed);
    setAttribute(Qt::WA_DeleteOnClose);
    if (Entity* current = treeView->entity())
        savedPaletteSwaps = current->paletteSwaps;
    connect(this, &QDialog::rejected, this, &PaletteDialog::on_rejected);
    connect(this, &QDialog::accepted, this, &PaletteDialog::on_accepted);
}

PaletteDialog::~PaletteDialog() = default;

void PaletteDialog::on_accepted()
{
    Entity* current = treeView->entity();
    KelxData* document = KelvaneSettings::mainKelx();
    if (current && document)
        document->applyPaletteSwaps(&current->paletteSwaps, false);
}

void PaletteDialog::on_rejected()
{
    Entity* current = treeView->entity();
    KelxData* document = KelvaneSettings::mainKelx();
    if (!current || !document)
        return;
    current->paletteSwaps = savedPaletteSwaps;
    document->applyPaletteSwaps(&current->paletteSwaps, false);
}

void PaletteDialog::on_removeAllButton_pressed()
{
    KelxData* document = KelvaneSettings::mainKelx();
    if (!document)
        return;
    for (int i = 0; i < document->entityCount(); ++i) {
        Entity* entity = document->entity(i);
        if (!entity)
            continue;
        entity->paletteSwaps.clear();
        document->applyPaletteSwaps(&entity->paletteSwaps, true);
    }
}
