#ifndef PALETTEDIALOG_H
#define PALETTEDIALOG_H

#include <QDialog>
#include <QStringList>

#include "ui_palettedialog.h"

// Chooses the palettes of the entity that was current when it opened: each
// selection change applies at once to the canvas, OK to every image, Cancel
// puts the opening list back. Modeless; deletes itself when closed.
class PaletteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PaletteDialog(QWidget* parent = nullptr);
    ~PaletteDialog() override;

    Ui::PaletteDialog ui;

    QStringList savedPaletteSwaps;

public slots:
    void applyToImages();
    void restoreOpeningPalettes();
    void removeAllPaletteChanges();
};

#endif
