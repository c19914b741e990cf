#ifndef CURVEEDITORDIALOG_H
#define CURVEEDITORDIALOG_H

#include <QDialog>
#include <QVector>

#include "model/tweeninfo.h"
#include "variables/linetimeid.h"

#include "ui_curveeditordialog.h"

class Animation;
class MainlineKey;
class Timeline;
class TimelineKey;
class TweenableKey;

// Edits a working copy of one key's easing curve with a live preview; apply
// hands the curve on through curveApplied() (the opener passes it to the
// timeline view's selected keys) and closes.
class CurveEditorDialog : public QDialog, public Ui::CurveEditorDialog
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
    void setUp();
    void loadCurve(const TweenInfo& keyCurve, bool mayUnconstrain);

    LineTimeId lineTimeId;
    TweenInfo curve;
    TimelineKey* timelineKey = nullptr;
    MainlineKey* mainlineKey = nullptr;
    TweenableKey* tweenableKey = nullptr;
    Animation* animation = nullptr;
    Timeline* timeline = nullptr;
    QVector<QDoubleSpinBox*> valueBoxes;
    QVector<QLabel*> valueLabels;
};

#endif
