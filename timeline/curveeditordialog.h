#ifndef CURVEEDITORDIALOG_H
#define CURVEEDITORDIALOG_H

#include <QDialog>
#include <QVector>

#include "model/tweeninfo.h"
#include "variables/linetimeid.h"

class Animation;
class CurveFrameView;
class CurveView;
class DraggableSpinBox;
class MainlineKey;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QGraphicsView;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpacerItem;
class Timeline;
class TimelineKey;
class TweenableKey;

// Edits a working copy of one key's easing curve with a live preview; apply
// hands the curve on through curveApplied() (the opener passes it to the
// timeline view's selected keys) and closes.
class CurveEditorDialog : public QDialog
{
    Q_OBJECT
public:
    CurveEditorDialog(QWidget* parent, TimelineKey* key);
    CurveEditorDialog(QWidget* parent, MainlineKey* key);
    CurveEditorDialog(QWidget* parent, TweenableKey* key, LineTimeId lineTimeId, Animation* animation,
                      Timeline* timeline);

    void setToKey(TimelineKey* key);
    void setToKey(MainlineKey* key);
    void setToKey(TweenableKey* key, LineTimeId lineTimeId, Animation* animation, Timeline* timeline);

    TweenInfo* tweenInfo() { return &curve; }
    int frameCount() const;
    int length() const;
    bool constrainCurve() const;
    bool playAnimation() const;

    void refreshCurveControlVisibility();
    void updateSpinBoxesToTweenInfo();
    void setVisibleBoxLevel(int level);
    void setButtonGroupVisible(QButtonGroup* group, bool visible);
    void setMiscCurveStuffVisibile(bool visible);

    // The form.
    CurveView* mainView = nullptr;
    CurveFrameView* rightPanel = nullptr;
    QGraphicsView* leftPanel = nullptr;
    QGraphicsView* bottomPanel = nullptr;
    QLabel* label_9 = nullptr;
    DraggableSpinBox* framesSpinBox = nullptr;
    QCheckBox* constrainCurveCheckBox = nullptr;
    QCheckBox* showCurveControlsCheckBox = nullptr;
    QCheckBox* animateCheckBox = nullptr;
    QLabel* label_6 = nullptr;
    QSlider* lengthSlider = nullptr;
    DraggableSpinBox* lengthSpinBox = nullptr;
    QLabel* label_10 = nullptr;
    QRadioButton* curveTypeInstant = nullptr;
    QRadioButton* curveTypeLinear = nullptr;
    QRadioButton* curveType1D = nullptr;
    QRadioButton* curveTypeBezier = nullptr;
    QRadioButton* c1Radio = nullptr;
    QRadioButton* c2Radio = nullptr;
    QRadioButton* c3Radio = nullptr;
    QRadioButton* c4Radio = nullptr;
    QLabel* c1Label = nullptr;
    QLabel* c2Label = nullptr;
    QLabel* c3Label = nullptr;
    QLabel* c4Label = nullptr;
    QDoubleSpinBox* c1SpinBox = nullptr;
    QDoubleSpinBox* c2SpinBox = nullptr;
    QDoubleSpinBox* c3SpinBox = nullptr;
    QDoubleSpinBox* c4SpinBox = nullptr;
    QLabel* cPointLabel = nullptr;
    QFrame* cPointLine = nullptr;
    QFrame* cPointLine2 = nullptr;
    QFrame* frame_2 = nullptr;
    QFrame* frame_3 = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;

signals:
    void curveApplied(const TweenInfo& curve);

public slots:
    void changeCurveType(QAbstractButton* button);
    void setVisibleBoxLevel(QAbstractButton* button);
    void showVerticalSpacer(bool show);
    void on_c1SpinBox_valueChanged(double value);
    void on_c2SpinBox_valueChanged(double value);
    void on_c3SpinBox_valueChanged(double value);
    void on_c4SpinBox_valueChanged(double value);
    void on_constrainCurveCheckBox_toggled();
    void on_applyButton_clicked();
    void on_cancelButton_clicked();

private:
    void setupUi();
    void setUp();
    void loadCurve(const TweenInfo& keyCurve, bool mayUnconstrain);

    LineTimeId lineTimeId;
    TweenInfo curve;
    TimelineKey* timelineKey = nullptr;
    MainlineKey* mainlineKey = nullptr;
    TweenableKey* tweenableKey = nullptr;
    Animation* animation = nullptr;
    Timeline* timeline = nullptr;
    QButtonGroup* curveTypeGroup = nullptr;
    QButtonGroup* degreeGroup = nullptr;
    QVector<QDoubleSpinBox*> valueBoxes;
    QVector<QLabel*> valueLabels;
};

#endif
