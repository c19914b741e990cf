#ifndef FILEVIEWEDITOR_H
#define FILEVIEWEDITOR_H

#include <QButtonGroup>
#include <QDialog>
#include <optional>

#include "model/kelvanesettings.h"

class File;
class PivotLabel;
class QAbstractButton;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

// "Edit Image's Default Pivot": one image's default pivot, typed, chosen from the nine
// presets, clicked on the image or nudged with the arrows. OK is one undo step.
class FileViewEditor : public QDialog
{
    Q_OBJECT
public:
    FileViewEditor(QWidget* parent, File* file, QPoint pos);

    File* file = nullptr;
    QButtonGroup buttonGroup;

    QLabel* label = nullptr;
    QDoubleSpinBox* pivotXSpinBox = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* pivotYSpinBox = nullptr;
    QPushButton* tl = nullptr;
    QPushButton* t = nullptr;
    QPushButton* trt = nullptr;
    QPushButton* l = nullptr;
    QPushButton* m = nullptr;
    QPushButton* r = nullptr;
    QPushButton* bl = nullptr;
    QPushButton* b = nullptr;
    QPushButton* br = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QFrame* line = nullptr;
    PivotLabel* pivotIcon = nullptr;

    void resizeToIdeal();

public slots:
    void acceptNewPivotPoint();
    void on_rejected();
    void setPivotToBoxButton(QAbstractButton* button);
    void updateSpinBoxes(double newX, double newY);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of everything but the image area.
    int fixedRowsHeight() const;

    QHBoxLayout* horizontalLayout_2 = nullptr;
    std::optional<KelvaneSettings::AutoSaveSuppressor> autoSaveHold;
};

#endif
