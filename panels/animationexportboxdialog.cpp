#include "panels/animationexportboxdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "panels/animationlistdockwidget.h"

namespace {

const double EDGE_LIMIT = 650000000.0;

// Rounds halves toward positive infinity, clamped to what a box edge can hold.
int roundedEdge(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(qBound(-EDGE_LIMIT, std::floor(value + 0.5), EDGE_LIMIT));
}

int clampedEdge(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(qBound(-EDGE_LIMIT, value, EDGE_LIMIT));
}

}

AnimationExportBoxDialog::AnimationExportBoxDialog(AnimationListDockWidget* dock, Animation* animation)
    : QDialog(dock), listDock(dock)
{
    ui.setupUi(this);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (!animation) {
        QTimer::singleShot(0, this, &QObject::deleteLater);
        return;
    }
    edited = animation->address();
    setAttribute(Qt::WA_DeleteOnClose);
    exportBox = animation->getExportBox();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (exportBox.isEmpty() && scene) {
        const QRectF pose = scene->kelvaneItemsBoundingRect(true);
        const int left = roundedEdge(pose.x());
        const int top = roundedEdge(pose.y());
        exportBox = QRect(QPoint(left, top),
                          QPoint(left + roundedEdge(pose.width()) - 1, top + roundedEdge(pose.height()) - 1));
    }
    if (scene)
        scene->exportBox = exportBox;
    setBoxControlsToBox();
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
    if (KelvaneCanvasScene* scene = EditorContext::mainScene) {
        if (scene->exportBoxDialog == this || !scene->exportBoxDialog)
            scene->showExportBox(nullptr);
    }
}

Animation* AnimationExportBoxDialog::animation() const
{
    return edited.isEmpty() ? nullptr : edited->animation();
}

void AnimationExportBoxDialog::closeWhenAnimationGone()
{
    if (!animation())
        close();
}

void AnimationExportBoxDialog::setBoxControlsToBox()
{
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
    exportBox.setLeft(clampedEdge(ui.sourceRectLeftSpinBox->value()));
    exportBox.setTop(clampedEdge(ui.sourceRectTopSpinBox->value()));
    exportBox.setRight(clampedEdge(ui.sourceRectRightSpinBox->value()));
    exportBox.setBottom(clampedEdge(ui.sourceRectBottomSpinBox->value()));
    setLabelsToBox();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!scene)
        return;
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

void AnimationExportBoxDialog::setBoxToAnimationBoundingBox(Animation* animation)
{
    EntityInstance* instance = inst();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!instance || !animation || !scene)
        return;
    const int remembered = time();
    const int step = qMax(1, 1000 / ui.framerateSpinBox->value());
    QProgressDialog progress(tr("Updating Box To Animation"), QString(), 0, animation->length(), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(100);
    QRectF united;
    for (int t = 0; t < animation->length(); t += step) {
        progress.setValue(t);
        if (progress.wasCanceled())
            break;
        setTime(t);
        united = united.united(scene->kelvaneItemsBoundingRect(true));
        const int padding = ui.paddingSpinBox->value();
        exportBox = QRect(QPoint(clampedEdge(std::floor(united.x())) - padding,
                                 clampedEdge(std::floor(united.y())) - padding),
                          QPoint(clampedEdge(std::ceil(united.x() + united.width())) + padding,
                                 clampedEdge(std::ceil(united.y() + united.height())) + padding));
        setBoxControlsToBox();
        refreshBoxToControls();
    }
    setTime(remembered);
    progress.close();
}

void AnimationExportBoxDialog::applyBox()
{
    Animation* target = animation();
    EntityInstance* instance = inst();
    if (!target) {
        close();
        return;
    }
    const bool calculate = ui.calculateCheckBox->isChecked();
    KelxData* document = target->model();
    if (ui.copyToAllAnimationsRadioButton->isChecked() || ui.copyToAllEntitiesRadioButton->isChecked()) {
        AddressWrapper shown;
        if (instance && instance->animation())
            shown = instance->animation()->address();
        QVector<Entity*> entities;
        if (ui.copyToAllEntitiesRadioButton->isChecked() && document) {
            for (int i = 0; i < document->entityCount(); ++i)
                entities.append(document->entity(i));
        } else {
            entities.append(target->parentEntity());
        }
        UndoMacroGuard macro(KelvaneSettings::undoStack(), QStringLiteral("change export box sizes"));
        for (Entity* entity : entities) {
            for (int i = 0; entity && i < entity->animationCount(); ++i) {
                Animation* each = entity->animation(i);
                if (!each)
                    continue;
                if (calculate && instance) {
                    instance->setCurrentAnimation(each, KelvaneSettings::updateStamp());
                    setBoxToAnimationBoundingBox(each);
                }
                each->setExportBoxCommand(exportBox);
            }
        }
        if (instance && !shown.isEmpty() && shown->animation())
            instance->setCurrentAnimation(shown->animation(), KelvaneSettings::updateStamp());
    } else {
        if (calculate && instance) {
            // The frames measured are the dialog's animation's, whatever the canvas showed.
            Animation* shown = instance->animation();
            if (shown != target)
                instance->setCurrentAnimation(target, KelvaneSettings::updateStamp());
            setBoxToAnimationBoundingBox(target);
            if (shown != target && shown)
                instance->setCurrentAnimation(shown, KelvaneSettings::updateStamp());
        }
        target->setExportBoxCommand(exportBox);
    }
    deleteLater();
}
