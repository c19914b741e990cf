#ifndef OBJECTFORMWIDGET_H
#define OBJECTFORMWIDGET_H

#include <QDockWidget>
#include <QVector>

#include "model/displayinfo.h"
#include "ui_objectformwidget.h"

class KelvaneCanvasScene;
class QGraphicsScene;
class ObjectGraphicsProxy;
class TransformControlItemGroup;

// The "Object Properties" dock: position, angle, scales and opacity of the canvas selection.
// A change applies live to the canvas items; finishing the edit keys every selected object
// in one undo step.
class ObjectFormWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit ObjectFormWidget(QWidget* parent = nullptr);
    ~ObjectFormWidget() override;

    void refreshToDisplayInfo(DisplayInfo info);
    void setControlsEnabled(bool enabled);
    bool infoHasChanged() const;
    void createUndo(const QString& text, bool isResize);
    void setAlphaToSelection();
    // Drops an item about to die from the opacity targets.
    void forgetProxy(ObjectGraphicsProxy* item);

    // The scene's object form: the transform box refreshes it, and it forgets items that die.
    void attachToScene(QGraphicsScene* scene);
    static ObjectFormWidget* formOf(const QGraphicsScene* scene);

    KelvaneCanvasScene* scene() const;
    TransformControlItemGroup* transformBox() const;
    ObjectGraphicsProxy* childSprite(int i) const;

    Ui::ObjectFormWidget ui;

    bool refreshing = false;
    double startScaleX = 1.0;
    double startScaleY = 1.0;
    QVector<double> startAlphas;
    double alphaBase = 1.0;
    QVector<ObjectGraphicsProxy*> alphaProxies;
    double shownValues[6] = {0, 0, 0, 100, 1, 1};
    bool alphaFromSpin = false;
    bool angleFromSpin = false;

public slots:
    void on_xSpinBox_valueChanged(double value);
    void on_ySpinBox_valueChanged(double value);
    void on_xSpinBox_editingFinished();
    void on_ySpinBox_editingFinished();
    void _on_angleDial_sliderMoved(int value);
    void on_angleDial_sliderReleased();
    void on_angleSpinBox_valueChanged(double value);
    void on_angleSpinBox_editingFinished();
    void on_xScaleSpinBox_valueChanged(double value);
    void on_yScaleSpinBox_valueChanged(double value);
    void on_xScaleSpinBox_editingFinished();
    void on_yScaleSpinBox_editingFinished();
    void _on_alphaSlider_sliderMoved(int value);
    void on_alphaSlider_sliderReleased();
    void on_alphaSpinBox_valueChanged(double value);
    void on_alphaSpinBox_editingFinished();

private:
    // A selected item's transform with the typed scales applied; a start scale of 0 takes the typed value.
    DisplayInfo scaledChildInfo(int i) const;
    void moveBox(double x, double y);
    void applyAlpha(double ratio, bool withParentAlpha);
};

#endif
