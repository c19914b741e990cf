/*
 * Keeps an export box in step between the exportBox field, the four edge controls and the canvas
 * scene. Typed edits run from the controls to the field and on to the scene; handle drags run from
 * the scene to the controls and reach the field when the drag ends. The flags filling and
 * keepScene stop one side's update from coming back as an edit of the other. applyBox gathers the
 * target animations and either stores the field at once or starts a measuring job, whose outcome
 * decides between storing and restoring.
 */
#include "panels/animationexportboxdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <memory>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "panels/animationlistdockwidget.h"
#include "panels/boxmeasurejob.h"

namespace {

// Rounds halves toward positive infinity, clamped to what a box edge can hold.
int roundedEdge(double value)
{
    // For example 2.5 gives 3 and -2.5 gives -2; an infinite value or NaN gives 0.
    return std::isfinite(value) ? BoxMeasureJob::clampedEdge(std::floor(value + 0.5)) : 0;
}

int clampedEdge(double value)
{
    return BoxMeasureJob::clampedEdge(value);
}

}

AnimationExportBoxDialog::AnimationExportBoxDialog(AnimationListDockWidget* dock, Animation* animation)
    : QDialog(dock), listDock(dock)
{
    ui.setupUi(this);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Without an animation the dialog never touches the scene, and its deletion waits until the
    // caller has the pointer.
    if (!animation) {
        QTimer::singleShot(0, this, &QObject::deleteLater);
        return;
    }
    edited = animation->address();
    setAttribute(Qt::WA_DeleteOnClose);
    exportBox = animation->getExportBox();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    // An animation without a box starts from the bounds of the pose on the canvas. QRect edges are
    // inclusive, hence the -1: x 10 and width 20 give left 10 and right 29.
    if (exportBox.isEmpty() && scene) {
        const QRectF pose = scene->kelvaneItemsBoundingRect(true);
        const int left = roundedEdge(pose.x());
        const int top = roundedEdge(pose.y());
        exportBox = QRect(QPoint(left, top),
                          QPoint(left + roundedEdge(pose.width()) - 1, top + roundedEdge(pose.height()) - 1));
    }
    if (scene)
        scene->exportBox = exportBox;
    // The controls are filled before their signals are connected, so opening the dialog does not
    // count as an edit.
    setBoxControlsToBox();
    // valueChanged follows each step of an edit, while the edges are put in order at
    // editingFinished. Swapping them earlier would move a number to another control while it is
    // still being typed.
    for (QDoubleSpinBox* edge :
         {ui.sourceRectLeftSpinBox, ui.sourceRectTopSpinBox, ui.sourceRectRightSpinBox, ui.sourceRectBottomSpinBox}) {
        connect(edge, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &AnimationExportBoxDialog::refreshBoxToControls);
        connect(edge, &QDoubleSpinBox::editingFinished, this,
                &AnimationExportBoxDialog::normalizeAndRefreshBoxToControls);
    }
    connect(ui.buttonBox->button(QDialogButtonBox::Apply), &QPushButton::pressed, this,
            &AnimationExportBoxDialog::applyBox);
    if (scene) {
        scene->showExportBox(this);
        connect(scene, &KelvaneCanvasScene::exportBoxEdited, this, &AnimationExportBoxDialog::updateToScene);
    }
    setVisibilityFromCalcCheckBox();
    connect(ui.calculateCheckBox, &QCheckBox::toggled, this, &AnimationExportBoxDialog::setVisibilityFromCalcCheckBox);
    if (KelxData* document = animation->model())
        connect(document, &KelxData::entityAnimationStructureChanged, this,
                &AnimationExportBoxDialog::closeWhenAnimationGone);
}

AnimationExportBoxDialog::~AnimationExportBoxDialog()
{
    // A measuring cut short gives the canvas back its pose; nothing is stored.
    if (measuring) {
        // Cut off first, so that an end signalled while the job is deleted cannot run the handler
        // in a dialog already being destroyed.
        disconnect(measuring, nullptr, this, nullptr);
        delete measuring;
    }
    if (KelvaneCanvasScene* scene = EditorContext::mainScene) {
        // If another dialog has since taken over the canvas's box, that one stays shown.
        if (scene->exportBoxDialog == this || !scene->exportBoxDialog)
            scene->showExportBox(nullptr);
    }
}

Animation* AnimationExportBoxDialog::animation() const
{
    // Looked up at each call, so callers must test the result and not keep the pointer across
    // turns of the event loop.
    return edited.isEmpty() ? nullptr : edited->animation();
}

void AnimationExportBoxDialog::closeWhenAnimationGone()
{
    // The signal tells of any change in structure, so the dialog closes only if its own animation
    // can no longer be found.
    if (!animation())
        close();
}

void AnimationExportBoxDialog::setBoxControlsToBox()
{
    // Each setValue can emit valueChanged, and refreshBoxToControls would then read edges not yet
    // filled and overwrite exportBox with a mix of old and new. The flag blocks that, which is why
    // the labels are set by hand afterwards.
    filling = true;
    ui.sourceRectLeftSpinBox->setValue(exportBox.left());
    ui.sourceRectRightSpinBox->setValue(exportBox.right());
    ui.sourceRectTopSpinBox->setValue(exportBox.top());
    ui.sourceRectBottomSpinBox->setValue(exportBox.bottom());
    filling = false;
    setLabelsToBox();
}

void AnimationExportBoxDialog::setLabelsToBox()
{
    // Both edges belong to the box: 10 to 29 is 20 wide, and the empty 0 to -1 is 0. The 64-bit
    // sum matters for far edges: -2000000000 to 2000000000 gives 4000000001, beyond an int.
    ui.sourceRectWidthLabel->setText(QString::number(qint64(exportBox.right()) - exportBox.left() + 1));
    ui.sourceRectHeightText->setText(QString::number(qint64(exportBox.bottom()) - exportBox.top() + 1));
}

void AnimationExportBoxDialog::setLabelsToSceneBox()
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!scene)
        return;
    const QRect box = scene->exportBox;
    ui.sourceRectWidthLabel->setText(QString::number(qint64(box.right()) - box.left() + 1));
    ui.sourceRectHeightText->setText(QString::number(qint64(box.bottom()) - box.top() + 1));
}

void AnimationExportBoxDialog::setBoxControlsToSceneBox()
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!scene)
        return;
    // With filling set, refreshBoxToControls returns at once, so the controls follow the canvas
    // while exportBox keeps its earlier value.
    filling = keepScene = true;
    const QRect box = scene->exportBox;
    ui.sourceRectLeftSpinBox->setValue(box.left());
    ui.sourceRectRightSpinBox->setValue(box.right());
    ui.sourceRectTopSpinBox->setValue(box.top());
    ui.sourceRectBottomSpinBox->setValue(box.bottom());
    setLabelsToSceneBox();
    filling = keepScene = false;
}

void AnimationExportBoxDialog::refreshBoxToControls()
{
    if (filling)
        return;
    // Each setter moves its own edge and leaves the opposite one in place, so the order does not
    // matter. The box may be inverted here, such as left 50 with right 40, until normalizeBox
    // swaps the edges.
    exportBox.setLeft(clampedEdge(ui.sourceRectLeftSpinBox->value()));
    exportBox.setTop(clampedEdge(ui.sourceRectTopSpinBox->value()));
    exportBox.setRight(clampedEdge(ui.sourceRectRightSpinBox->value()));
    exportBox.setBottom(clampedEdge(ui.sourceRectBottomSpinBox->value()));
    setLabelsToBox();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!scene)
        return;
    // With keepScene set the scene keeps its own box and is just redrawn.
    if (!keepScene)
        scene->exportBox = exportBox;
    scene->update();
}

void AnimationExportBoxDialog::normalizeAndRefreshBoxToControls()
{
    keepScene = true;
    refreshBoxToControls();
    keepScene = false;
    normalizeBox();
}

void AnimationExportBoxDialog::normalizeBox()
{
    // An inverted pair is swapped, so left 50 and right 40 become 40 and 50, 11 wide. The field
    // and the controls change here; the scene is not written, so updateToScene copies the result
    // to it.
    bool swapped = false;
    if (exportBox.bottom() < exportBox.top()) {
        const int top = exportBox.top();
        exportBox.setTop(exportBox.bottom());
        exportBox.setBottom(top);
        swapped = true;
    }
    if (exportBox.right() < exportBox.left()) {
        const int left = exportBox.left();
        exportBox.setLeft(exportBox.right());
        exportBox.setRight(left);
        swapped = true;
    }
    if (swapped)
        setBoxControlsToBox();
}

void AnimationExportBoxDialog::updateToScene(bool normalize)
{
    setBoxControlsToSceneBox();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    // While a handle is still being dragged the controls and labels alone follow. At the end of
    // the drag the field takes the scene's box, puts its edges in order and hands it back.
    if (!normalize || !scene)
        return;
    exportBox = scene->exportBox;
    normalizeBox();
    scene->exportBox = exportBox;
    setBoxControlsToBox();
}

void AnimationExportBoxDialog::setVisibilityFromCalcCheckBox()
{
    const bool calculate = ui.calculateCheckBox->isChecked();
    for (QWidget* edge : {static_cast<QWidget*>(ui.sourceRectLeftLabel), static_cast<QWidget*>(ui.sourceRectLeftSpinBox),
                          static_cast<QWidget*>(ui.sourceTopLabel), static_cast<QWidget*>(ui.sourceRectTopSpinBox),
                          static_cast<QWidget*>(ui.sourceRightLabel), static_cast<QWidget*>(ui.sourceRectRightSpinBox),
                          static_cast<QWidget*>(ui.sourceRectBottomLabel),
                          static_cast<QWidget*>(ui.sourceRectBottomSpinBox)})
        edge->setVisible(!calculate);
    for (QWidget* rate : {static_cast<QWidget*>(ui.framerateLabel), static_cast<QWidget*>(ui.framerateSpinBox),
                          static_cast<QWidget*>(ui.paddingLabel), static_cast<QWidget*>(ui.paddingSpinBox)})
        rate->setVisible(calculate);
    for (QRadioButton* radio : {ui.thisAnimationsRadioButton, ui.copyToAllAnimationsRadioButton, ui.copyToAllEntitiesRadioButton}) {
        // The long phrase contains the short one, so a second call with the box still checked
        // would give "calculate and calculate and apply to". After the constructor's one call this
        // runs on toggled, which comes with a change of state, so the two replacements alternate.
        QString text = radio->text();
        if (calculate)
            text.replace(tr("apply to"), tr("calculate and apply to"));
        else
            text.replace(tr("calculate and apply to"), tr("apply to"));
        radio->setText(text);
    }
}

EntityInstance* AnimationExportBoxDialog::inst() const
{
    return EditorContext::mainInstance();
}

void AnimationExportBoxDialog::setTime(int ms)
{
    if (EntityInstance* instance = inst())
        instance->setCurrentTime(ms, false, false, false, false, KelvaneSettings::updateStamp());
}

int AnimationExportBoxDialog::time() const
{
    EntityInstance* instance = inst();
    return instance ? instance->currentTime(false) : 0;
}

void AnimationExportBoxDialog::applyBox()
{
    // A press while a measuring runs is ignored, so two jobs never pose the canvas at once.
    if (measuring)
        return;
    Animation* target = animation();
    if (!target) {
        close();
        return;
    }
    const bool all = ui.copyToAllAnimationsRadioButton->isChecked() || ui.copyToAllEntitiesRadioButton->isChecked();
    // Addresses are kept instead of pointers because measuring spans many turns of the event loop,
    // in which an animation may go; store looks each one up again.
    QVector<AddressWrapper> targets;
    KelxData* document = target->model();
    if (all) {
        QVector<Entity*> entities;
        if (ui.copyToAllEntitiesRadioButton->isChecked() && document) {
            for (int i = 0; i < document->entityCount(); ++i)
                entities.append(document->entity(i));
        } else {
            // The parent may be null; the loop below then adds no targets.
            entities.append(target->parentEntity());
        }
        for (Entity* entity : entities) {
            for (int i = 0; entity && i < entity->animationCount(); ++i) {
                if (Animation* each = entity->animation(i))
                    targets.append(each->address());
            }
        }
    } else {
        targets.append(target->address());
    }
    // Without an instance on the canvas there is nothing to pose, so the box shown is stored even
    // when calculating is checked.
    if (!ui.calculateCheckBox->isChecked() || !inst()) {
        store(targets, QVector<QRect>(targets.size(), exportBox), all);
        deleteLater();
        return;
    }
    // The frames are measured on the canvas, a pose a turn of the window's loop.
    const QRect before = exportBox;
    // The rate becomes whole milliseconds: 30 gives 33. Above 1000 the division gives 0, which
    // qMax raises to 1.
    auto* job = new BoxMeasureJob(targets, qMax(1, 1000 / ui.framerateSpinBox->value()), ui.paddingSpinBox->value(),
                                  exportBox, this);
    measuring = job;
    connect(job, &BoxMeasureJob::grown, this, [this](const QRect& box) {
        exportBox = box;
        setBoxControlsToBox();
        // Filling the controls does not reach the scene, so this call passes the grown box on to
        // the canvas.
        refreshBoxToControls();
    });
    // The targets and the old box are captured by value, as applyBox has returned by the time the
    // job ends.
    connect(job, &LongJob::ended, this, [this, job, targets, all, before](LongJob::Outcome outcome) {
        setEnabled(true);
        if (outcome == LongJob::Succeeded) {
            store(targets, job->boxes(), all);
            deleteLater();
            return;
        }
        // Nothing is stored: the dialog shows the box it had.
        exportBox = before;
        setBoxControlsToBox();
        refreshBoxToControls();
        // A cancelled job ends without a message; a failed one gives its reason once the old box
        // is back.
        if (outcome == LongJob::Failed)
            Prompts::instance()->warning(tr("Export box not changed"), job->failure());
    });
    // Disabled before the start, so that if the job ends at once the handler's setEnabled(true)
    // still comes last.
    setEnabled(false);
    job->start();
    EditorFeedback::current().showJob(job);
}

void AnimationExportBoxDialog::store(const QVector<AddressWrapper>& targets, const QVector<QRect>& boxes, bool all)
{
    // One undo step: a command for this animation, a macro for several.
    std::unique_ptr<UndoMacroGuard> macro;
    if (all)
        macro = std::make_unique<UndoMacroGuard>(KelvaneSettings::undoStack(), QStringLiteral("change export box sizes"));
    // If there are fewer boxes than targets, the remaining animations keep theirs.
    for (int i = 0; i < targets.size() && i < boxes.size(); ++i) {
        Animation* each = targets.at(i).isEmpty() ? nullptr : targets.at(i)->animation();
        // A null QRect has width and height 0, as the field's default 0 to -1 has, and leaves the
        // animation's box unchanged.
        if (each && !boxes.at(i).isNull())
            each->setExportBoxCommand(boxes.at(i));
    }
}
