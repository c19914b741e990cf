#ifndef FILEVIEWEDITOR_H
#define FILEVIEWEDITOR_H

#include <QButtonGroup>
#include <QDialog>
#include <optional>

#include "model/kelvanesettings.h"
#include "ui_filevieweditor.h"

class File;
class QAbstractButton;

// "Edit Image's Default Pivot": one image's default pivot, typed, chosen from the nine
// presets, clicked on the image or nudged with the arrows. OK is one undo step.
class FileViewEditor : public QDialog
{
    Q_OBJECT
public:
    FileViewEditor(QWidget* parent, File* file, QPoint pos);

    File* file = nullptr;
    QButtonGroup buttonGroup;

    // Zeroed: a dialog made without a file builds no form.
    Ui::FileViewEditor ui{};

    void resizeToIdeal();

public slots:
    void acceptNewPivotPoint();
    void on_rejected();
    void setPivotToBoxButton(QAbstractButton* button);
    void updateSpinBoxes(double newX, double newY);

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of everything but the image area.
    int fixedRowsHeight() const;
    // Fits the image area to the dialog's size.
    void fitImageArea();

    std::optional<KelvaneSettings::AutoSaveSuppressor> autoSaveHold;
};

#endif
