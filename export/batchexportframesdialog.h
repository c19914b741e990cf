#ifndef BATCHEXPORTFRAMESDIALOG_H
#define BATCHEXPORTFRAMESDIALOG_H

#include <QDialog>

class AnimationLengthTreeView;
class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;

// "Batch Image Export": the animations' frame intervals, an output file type,
// an output scale and a background fill for exporting many animations as
// images. Its export run is not connected yet, so its OK button stays disabled.
class BatchExportFramesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BatchExportFramesDialog(QWidget* parent = nullptr);

    QCheckBox* allowEditingCheckBox;
    AnimationLengthTreeView* animLengthTreeView;
    QGroupBox* groupBox;
    QRadioButton* separateImagesRadio;
    QRadioButton* spriteStringSheetRadio;
    QRadioButton* gifRadio;
    QGroupBox* outputPngGroupBox;
    QCheckBox* outputPngConstrainProportionsCheckBox;
    QDoubleSpinBox* outputPngWidthSpinBox;
    QDoubleSpinBox* outputPngHeightSpinBox;
    QCheckBox* fillBackgroundCheckBox;
    QDialogButtonBox* buttonBox;

public slots:
    // Writes the edited intervals back; the export run itself is added by its caller.
    void on_buttonBox_accepted();
    // The tree is editable while checked; unchecking drops its edits.
    void on_allowEditingCheckBox_toggled(bool checked);
};

#endif
