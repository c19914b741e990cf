#ifndef EXPORTTOBAKEDFRAMESDIALOG_H
#define EXPORTTOBAKEDFRAMESDIALOG_H

#include <QDialog>

#include "ui_exporttobakedframesdialog.h"

class AnimationLengthTreeView;

// "Bake Frames and Export": the animations' frame intervals are edited in the
// tree; accepting writes them back as one undo step and saves the project as a
// baked file, one pose per frame.
class ExportToBakedFramesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExportToBakedFramesDialog(QWidget* parent = nullptr);

    // Writes the tree's intervals back, asks for a baked file name and sets the
    // bake off, after the pictures on their way; it runs as a job of the window's loop.
    static void bakeWithIntervals(AnimationLengthTreeView* tree);

    Ui::ExportToBakedFramesDialog ui;

public slots:
    void okPressed();
    void allowEditingToggled(bool checked);
};

#endif
