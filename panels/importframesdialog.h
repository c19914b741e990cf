#ifndef IMPORTFRAMESDIALOG_H
#define IMPORTFRAMESDIALOG_H

#include <QDialog>
#include <QStringList>

#include "model/address.h"

class ClickableLabel;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;

// Spreads a sequence of images over a span of the current animation: the user picks the
// span, then drags the preview onto the canvas, which makes one sprite keyed per image.
class ImportFramesDialog : public QDialog
{
    Q_OBJECT
public:
    ImportFramesDialog(QWidget* parent, QStringList files);
    ~ImportFramesDialog() override;

    // The animation the span belongs to, by address: it may be deleted while the dialog shows.
    Address animation;
    QStringList frames;

    QLabel* importImagesAsLabel = nullptr;
    QComboBox* objectTypeCombo = nullptr;
    QLabel* label = nullptr;
    QSpinBox* startTimeSpinBox = nullptr;
    QComboBox* unitCombo = nullptr;
    QLabel* label_3 = nullptr;
    QSpinBox* endTimeSpinBox = nullptr;
    QComboBox* unitCombo2 = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* durationLabel = nullptr;
    QLabel* label_5 = nullptr;
    QGroupBox* groupBox = nullptr;
    ClickableLabel* initialImageLabel = nullptr;

    void updateSpinBoxes(QWidget* changed);

public slots:
    void setSpinBoxMinMaxes();
    void on_startTimeSpinBox_valueChanged();
    void on_endTimeSpinBox_valueChanged();
    void on_initialImageLabel_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The dialog's animation while it still exists and the canvas shows it; else null, and
    // the dialog goes away.
    Animation* liveAnimation();
    bool closing = false;
};

#endif
