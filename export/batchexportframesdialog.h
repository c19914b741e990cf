#ifndef BATCHEXPORTFRAMESDIALOG_H
#define BATCHEXPORTFRAMESDIALOG_H

#include <QDialog>

#include "ui_batchexportframesdialog.h"

// "Batch Image Export": the animations' frame intervals, an output file type,
// an output scale and a background fill for exporting many animations as
// images. Its export run is not connected yet, so its OK button stays disabled.
class BatchExportFramesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BatchExportFramesDialog(QWidget* parent = nullptr);

    Ui::BatchExportFramesDialog ui;

public slots:
    // Writes the edited intervals back; the export run itself is added by its caller.
    void exportPressed();
    // The tree is editable while checked; unchecking drops its edits.
    void allowEditingToggled(bool checked);
};

#endif
