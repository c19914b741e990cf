#ifndef ANIMATIONEXPORTBOXDIALOG_H
#define ANIMATIONEXPORTBOXDIALOG_H

#include <QDialog>
#include <QPointer>

#include "model/address.h"
#include "ui_animationexportboxdialog.h"

class Animation;
class AnimationListDockWidget;
class BoxMeasureJob;
class EntityInstance;

// Edits an animation's export box while the canvas shows it: typed edges, the canvas's handles
// or the bounding box of the animation's frames; Apply stores it in this animation, every
// animation of its entity or every animation of the project, as one undo step (the frames
// measured first as a job; cancelled, nothing is stored). Deletes itself when it closes and
// when its animation is gone.
class AnimationExportBoxDialog : public QDialog
{
    Q_OBJECT
public:
    AnimationExportBoxDialog(AnimationListDockWidget* dock, Animation* animation);
    ~AnimationExportBoxDialog() override;

    // The edited animation; null once it is gone.
    Animation* animation() const;
    QRect box() const { return exportBox; }

    void setBoxControlsToBox();
    void setLabelsToBox();
    void setBoxControlsToSceneBox();
    void setLabelsToSceneBox();
    void normalizeBox();
    EntityInstance* inst() const;
    void setTime(int ms);
    int time() const;

    Ui::AnimationExportBoxDialog ui;

public slots:
    void refreshBoxToControls();
    void normalizeAndRefreshBoxToControls();
    void setVisibilityFromCalcCheckBox();
    void applyBox();
    // The canvas moved a handle of the box; with normalize the drag has ended.
    void updateToScene(bool normalize);

private:
    void closeWhenAnimationGone();
    // Gives each animation of targets its box of boxes (a null one is left out), as one undo step.
    void store(const QVector<AddressWrapper>& targets, const QVector<QRect>& boxes, bool all);

    AddressWrapper edited;
    QPointer<AnimationListDockWidget> listDock;
    QRect exportBox = QRect(QPoint(0, 0), QPoint(-1, -1));
    bool keepScene = false;
    bool filling = false;
    QPointer<BoxMeasureJob> measuring;
};

#endif
