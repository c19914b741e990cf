#include "panels/animationexportboxdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "panels/animationlistdockwidget.h"

namespace {

const double EDGE_LIMIT = 650000000.0;

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* made = new QLabel(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QDoubleSpinBox* edgeBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(0);
    box->setRange(-EDGE_LIMIT, EDGE_LIMIT);
    box->setAccelerated(true);
    return box;
}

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
    setObjectName(QStringLiteral("AnimationExportBoxDialog"));
    setWindowTitle(tr("Change Animation Export Size Preset"));
    resize(423, 345);
    auto* layout = new QVBoxLayout(this);
    calculateCheckBox = new QCheckBox(tr("calculate bounding box from frames"), this);
    calculateCheckBox->setObjectName(QStringLiteral("calculateCheckBox"));
    layout->addWidget(calculateCheckBox);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 16, 0, 16);
    framerateLabel = label(this, "framerateLabel", tr("framerate:"));
    framerateSpinBox = new QSpinBox(this);
    framerateSpinBox->setObjectName(QStringLiteral("framerateSpinBox"));
    framerateSpinBox->setRange(1, 360);
    framerateSpinBox->setValue(60);
    framerateSpinBox->setPrefix(QStringLiteral("~"));
    framerateSpinBox->setSuffix(QStringLiteral(" fps"));
    paddingLabel = label(this, "paddingLabel", tr("padding:"));
    paddingSpinBox = new QSpinBox(this);
    paddingSpinBox->setObjectName(QStringLiteral("paddingSpinBox"));
    paddingSpinBox->setRange(0, 1024);
    paddingSpinBox->setSuffix(QStringLiteral(" pixels"));
    sourceRectLeftLabel = label(this, "sourceRectLeftLabel", tr("left:"));
    sourceRectLeftSpinBox = edgeBox(this, "sourceRectLeftSpinBox");
    sourceTopLabel = label(this, "sourceTopLabel", tr("top:"));
    sourceRectTopSpinBox = edgeBox(this, "sourceRectTopSpinBox");
    sourceRightLabel = label(this, "sourceRightLabel", tr("right:"));
    sourceRectRightSpinBox = edgeBox(this, "sourceRectRightSpinBox");
    sourceRectBottomLabel = label(this, "sourceRectBottomLabel", tr("bottom:"));
    sourceRectBottomSpinBox = edgeBox(this, "sourceRectBottomSpinBox");
    sourceRectWidthLabel = label(this, "sourceRectWidthLabel", QStringLiteral("0"));
    sourceRectHeightText = label(this, "sourceRectHeightText", QStringLiteral("0"));
    form->addRow(framerateLabel, framerateSpinBox);
    form->addRow(paddingLabel, paddingSpinBox);
    form->addRow(sourceRectLeftLabel, sourceRectLeftSpinBox);
    form->addRow(sourceTopLabel, sourceRectTopSpinBox);
    form->addRow(sourceRightLabel, sourceRectRightSpinBox);
    form->addRow(sourceRectBottomLabel, sourceRectBottomSpinBox);
    form->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    form->addRow(label(this, "sourceWidthLabel", tr("width:")), sourceRectWidthLabel);
    form->addRow(label(this, "sourceRectHeightLabel", tr("height:")), sourceRectHeightText);
    layout->addLayout(form);

    thisAnimationsRadioButton = new QRadioButton(tr("apply to this animation only"), this);
    thisAnimationsRadioButton->setObjectName(QStringLiteral("thisAnimationsRadioButton"));
    thisAnimationsRadioButton->setChecked(true);
    copyToAllAnimationsRadioButton = new QRadioButton(tr("apply to all animations in entity"), this);
    copyToAllAnimationsRadioButton->setObjectName(QStringLiteral("copyToAllAnimationsRadioButton"));
    copyToAllEntitiesRadioButton = new QRadioButton(tr("apply to all animations in all entities"), this);
    copyToAllEntitiesRadioButton->setObjectName(QStringLiteral("copyToAllEntitiesRadioButton"));
    layout->addWidget(thisAnimationsRadioButton);
    layout->addWidget(copyToAllAnimationsRadioButton);
    layout->addWidget(copyToAllEntitiesRadioButton);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (!animation) {
        QTimer::singleShot(0, this, &QObject::deleteLater);
        return;
    }
    edited = animation->address();
    setAttribute(Qt::WA_DeleteOnClose);
    exportBox = animation->getExportBox();
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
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
         {sourceRectLeftSpinBox, sourceRectTopSpinBox, sourceRectRightSpinBox, sourceRectBottomSpinBox}) {
        connect(edge, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &AnimationExportBoxDialog::refreshBoxToControls);
        connect(edge, &QDoubleSpinBox::editingFinished, this,
                &AnimationExportBoxDialog::normalizeAndRefreshBoxToControls);
    }
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::pressed, this,
            &AnimationExportBoxDialog::on_buttonBox_accepted);
    if (scene) {
        scene->showExportBox(this);
        connect(scene, &KelvaneCanvasScene::exportBoxEdited, this, &AnimationExportBoxDialog::updateToScene);
    }
    setVisibilityFromCalcCheckBox();
    connect(calculateCheckBox, &QCheckBox::toggled, this, &AnimationExportBoxDialog::setVisibilityFromCalcCheckBox);
    if (KelxData* document = animation->model())
        connect(document, &KelxData::entityAnimationStructureChanged, this,
                &AnimationExportBoxDialog::closeWhenAnimationGone);
}

AnimationExportBoxDialog::~AnimationExportBoxDialog()
{
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene) {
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
    sourceRectLeftSpinBox->setValue(exportBox.left());
    sourceRectRightSpinBox->setValue(exportBox.right());
    sourceRectTopSpinBox->setValue(exportBox.top());
    sourceRectBottomSpinBox->setValue(exportBox.bottom());
    filling = false;
    setLabelsToBox();
}

void AnimationExportBoxDialog::setLabelsToBox()
{
    sourceRectWidthLabel->setText(QString::number(qint64(exportBox.right()) - exportBox.left() + 1));
    sourceRectHeightText->setText(QString::number(qint64(exportBox.bottom()) - exportBox.top() + 1));
}

void AnimationExportBoxDialog::setLabelsToSceneBox()
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (!scene)
        return;
    const QRect box = scene->exportBox;
    sourceRectWidthLabel->setText(QString::number(qint64(box.right()) - box.left() + 1));
    sourceRectHeightText->setText(QString::number(qint64(box.bottom()) - box.top() + 1));
}

void AnimationExportBoxDialog::setBoxControlsToSceneBox()
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (!scene)
        return;
    filling = keepScene = true;
    const QRect box = scene->exportBox;
    sourceRectLeftSpinBox->setValue(box.left());
    sourceRectRightSpinBox->setValue(box.right());
    sourceRectTopSpinBox->setValue(box.top());
    sourceRectBottomSpinBox->setValue(box.bottom());
    setLabelsToSceneBox();
    filling = keepScene = false;
}

void AnimationExportBoxDialog::refreshBoxToControls()
{
    if (filling)
        return;
    exportBox.setLeft(clampedEdge(sourceRectLeftSpinBox->value()));
    exportBox.setTop(clampedEdge(sourceRectTopSpinBox->value()));
    exportBox.setRight(clampedEdge(sourceRectRightSpinBox->value()));
    exportBox.setBottom(clampedEdge(sourceRectBottomSpinBox->value()));
    setLabelsToBox();
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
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
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (!normalize || !scene)
        return;
    exportBox = scene->exportBox;
    normalizeBox();
    scene->exportBox = exportBox;
    setBoxControlsToBox();
}

void AnimationExportBoxDialog::setVisibilityFromCalcCheckBox()
{
    const bool calculate = calculateCheckBox->isChecked();
    for (QWidget* edge : {static_cast<QWidget*>(sourceRectLeftLabel), static_cast<QWidget*>(sourceRectLeftSpinBox),
                          static_cast<QWidget*>(sourceTopLabel), static_cast<QWidget*>(sourceRectTopSpinBox),
                          static_cast<QWidget*>(sourceRightLabel), static_cast<QWidget*>(sourceRectRightSpinBox),
                          static_cast<QWidget*>(sourceRectBottomLabel),
                          static_cast<QWidget*>(sourceRectBottomSpinBox)})
        edge->setVisible(!calculate);
    for (QWidget* rate : {static_cast<QWidget*>(framerateLabel), static_cast<QWidget*>(framerateSpinBox),
                          static_cast<QWidget*>(paddingLabel), static_cast<QWidget*>(paddingSpinBox)})
        rate->setVisible(calculate);
    for (QRadioButton* radio : {thisAnimationsRadioButton, copyToAllAnimationsRadioButton, copyToAllEntitiesRadioButton}) {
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
    return KelvaneSettings::mainInstance();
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
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (!instance || !animation || !scene)
        return;
    const int remembered = time();
    const int step = qMax(1, 1000 / framerateSpinBox->value());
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
        const int padding = paddingSpinBox->value();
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

void AnimationExportBoxDialog::on_buttonBox_accepted()
{
    Animation* target = animation();
    EntityInstance* instance = inst();
    if (!target) {
        close();
        return;
    }
    const bool calculate = calculateCheckBox->isChecked();
    KelxData* document = target->model();
    if (copyToAllAnimationsRadioButton->isChecked() || copyToAllEntitiesRadioButton->isChecked()) {
        AddressWrapper shown;
        if (instance && instance->animation())
            shown = instance->animation()->address();
        QVector<Entity*> entities;
        if (copyToAllEntitiesRadioButton->isChecked() && document) {
            for (int i = 0; i < document->entityCount(); ++i)
                entities.append(document->entity(i));
        } else {
            entities.append(target->parentEntity());
        }
        KelvaneSettings::beginUndoMacro(QStringLiteral("change export box sizes"));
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
        KelvaneSettings::endUndoMacro();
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
