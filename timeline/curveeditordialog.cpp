#include "timeline/curveeditordialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "model/mainlinekey.h"
#include "model/timelinekey.h"
#include "timeline/curveframeview.h"
#include "timeline/curveview.h"
#include "timeline/draggablespinbox.h"
#include "variables/tweenablekey.h"

namespace {

// The value labels' texts: a bezier curve's handles, a polynomial curve's values.
QString bezierLabel(int i)
{
    const char* texts[] = {" in x  ", " in y  ", " out x  ", " out y  "};
    return CurveEditorDialog::tr(texts[i]);
}

QString polynomialLabel(int i)
{
    return QStringLiteral(" c") + QString::number(i + 1) + QStringLiteral("  ");
}

// Hidden, the widget keeps its room in the layout.
void keepRoomWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

CurveEditorDialog::CurveEditorDialog(QWidget* parent, TimelineKey* key) : QDialog(parent)
{
    if (key)
        curve = key->tweenInfo();
    timelineKey = key;
    setUp();
    setToKey(key);
}

CurveEditorDialog::CurveEditorDialog(QWidget* parent, MainlineKey* key) : QDialog(parent)
{
    if (key)
        curve = key->tweenInfo();
    mainlineKey = key;
    setUp();
    constrainCurveCheckBox->hide();
    setToKey(key);
}

CurveEditorDialog::CurveEditorDialog(QWidget* parent, TweenableKey* key, LineTimeId lineTimeId,
                                     Animation* animation, Timeline* timeline)
    : QDialog(parent), lineTimeId(lineTimeId), animation(animation), timeline(timeline)
{
    if (key)
        curve = key->curve();
    tweenableKey = key;
    setUp();
    setToKey(key, lineTimeId, animation, timeline);
}

void CurveEditorDialog::setUp()
{
    setupUi(this);
    mainView->editorDialog = this;
    rightPanel->curveView = mainView;
    valueBoxes = {c1SpinBox, c2SpinBox, c3SpinBox, c4SpinBox};
    valueLabels = {c1Label, c2Label, c3Label, c4Label};
    // The curve panel keeps one size whatever the curve type shows, so a type
    // neither widens the dialog nor moves its buttons.
    ensurePolished();
    for (int i = 0; i < 4; ++i) {
        QLabel* label = valueLabels.at(i);
        const QString text = label->text();
        int width = 0;
        for (const QString& shown : {text, bezierLabel(i), polynomialLabel(i)}) {
            label->setText(shown);
            width = qMax(width, label->sizeHint().width());
        }
        label->setText(text);
        label->setMinimumWidth(width);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{c1Radio, c2Radio, c3Radio, c4Radio, c1Label, c2Label, c3Label,
                                                           c4Label, c1SpinBox, c2SpinBox, c3SpinBox, c4SpinBox,
                                                           cPointLabel, cPointLine, cPointLine2})
        keepRoomWhenHidden(widget);

    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(c1SpinBox, valueChanged, this, &CurveEditorDialog::on_c1SpinBox_valueChanged);
    connect(c2SpinBox, valueChanged, this, &CurveEditorDialog::on_c2SpinBox_valueChanged);
    connect(c3SpinBox, valueChanged, this, &CurveEditorDialog::on_c3SpinBox_valueChanged);
    connect(c4SpinBox, valueChanged, this, &CurveEditorDialog::on_c4SpinBox_valueChanged);
    connect(constrainCurveCheckBox, &QCheckBox::toggled, this, &CurveEditorDialog::on_constrainCurveCheckBox_toggled);
    connect(applyButton, &QPushButton::clicked, this, &CurveEditorDialog::on_applyButton_clicked);
    connect(cancelButton, &QPushButton::clicked, this, &CurveEditorDialog::on_cancelButton_clicked);
    connect(mainView, &CurveView::zoomChecked, rightPanel, QOverload<>::of(&QWidget::repaint));
    connect(animateCheckBox, &QCheckBox::toggled, mainView, &CurveView::setAnimationPlaying);
    connect(lengthSlider, &QSlider::valueChanged, mainView, &CurveView::setSampleLength);
    connect(showCurveControlsCheckBox, &QCheckBox::toggled, this, &CurveEditorDialog::showVerticalSpacer);
    connect(lengthSlider, &QSlider::valueChanged, lengthSpinBox, &QSpinBox::setValue);
    connect(lengthSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), lengthSlider, &QSlider::setValue);
    connect(showCurveControlsCheckBox, &QCheckBox::toggled, frame_3, &QWidget::setVisible);
    connect(showCurveControlsCheckBox, &QCheckBox::toggled, frame_2, &QWidget::setVisible);
    for (QWidget* lengthControl : {static_cast<QWidget*>(label_6), static_cast<QWidget*>(lengthSlider),
                                   static_cast<QWidget*>(lengthSpinBox)})
        connect(animateCheckBox, &QCheckBox::toggled, lengthControl, &QWidget::setVisible);
    framesSpinBox->setOptions(5, false, false);

    connect(curveTypeGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &CurveEditorDialog::changeCurveType);
    connect(degreeGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            QOverload<QAbstractButton*>::of(&CurveEditorDialog::setVisibleBoxLevel));
}

void CurveEditorDialog::loadCurve(const TweenInfo& keyCurve, bool mayUnconstrain)
{
    curve = keyCurve;
    if (curve.isInstant()) {
        curveTypeInstant->setChecked(true);
    } else if (curve.isLinear()) {
        curveTypeLinear->setChecked(true);
    } else if (curve.isBezier()) {
        curveTypeBezier->setChecked(true);
    } else {
        curveType1D->setChecked(true);
        if (QAbstractButton* degree = degreeGroup->buttons().value(curve.curveType()))
            degree->setChecked(true);
    }
    if (mayUnconstrain) {
        for (int i = 0; i < curve.cCount(); ++i) {
            if (curve.cAt(i) > 1.0 || curve.cAt(i) < 0.0)
                constrainCurveCheckBox->setChecked(false);
        }
    }
    refreshCurveControlVisibility();
    mainView->viewport()->update();
}

void CurveEditorDialog::setToKey(TimelineKey* key)
{
    timelineKey = key;
    mainlineKey = nullptr;
    tweenableKey = nullptr;
    loadCurve(key ? key->tweenInfo() : TweenInfo(), true);
}

void CurveEditorDialog::setToKey(MainlineKey* key)
{
    timelineKey = nullptr;
    mainlineKey = key;
    tweenableKey = nullptr;
    loadCurve(key ? key->tweenInfo() : TweenInfo(), false);
}

void CurveEditorDialog::setToKey(TweenableKey* key, LineTimeId id, Animation* keyAnimation, Timeline* keyTimeline)
{
    timelineKey = nullptr;
    mainlineKey = nullptr;
    tweenableKey = key;
    lineTimeId = id;
    animation = keyAnimation;
    timeline = keyTimeline;
    loadCurve(key ? key->curve() : TweenInfo(), true);
}

int CurveEditorDialog::frameCount() const
{
    return framesSpinBox->value();
}

int CurveEditorDialog::length() const
{
    return lengthSlider->value();
}

bool CurveEditorDialog::constrainCurve() const
{
    return constrainCurveCheckBox->isChecked();
}

bool CurveEditorDialog::playAnimation() const
{
    return animateCheckBox->isChecked();
}

void CurveEditorDialog::refreshCurveControlVisibility()
{
    if (curve.isBezier()) {
        setVisibleBoxLevel(3);
        for (int i = 0; i < 4; ++i)
            valueLabels.at(i)->setText(bezierLabel(i));
        setButtonGroupVisible(degreeGroup, false);
        setMiscCurveStuffVisibile(true);
    } else if (curve.isInstant() || curve.isLinear()) {
        setVisibleBoxLevel(-1);
        setButtonGroupVisible(degreeGroup, false);
        setMiscCurveStuffVisibile(false);
    } else {
        setVisibleBoxLevel(curve.cCount() - 1);
        for (int i = 0; i < 4; ++i)
            valueLabels.at(i)->setText(polynomialLabel(i));
        setButtonGroupVisible(degreeGroup, true);
        setMiscCurveStuffVisibile(true);
    }
    updateSpinBoxesToTweenInfo();
    on_constrainCurveCheckBox_toggled();
}

void CurveEditorDialog::updateSpinBoxesToTweenInfo()
{
    // Read every value first: each box writes its rounded value back.
    QVector<double> values;
    for (int i = 0; i < curve.cCount() && i < valueBoxes.size(); ++i)
        values << curve.cAt(i);
    for (int i = 0; i < values.size(); ++i)
        valueBoxes.at(i)->setValue(values.at(i));
}

void CurveEditorDialog::setVisibleBoxLevel(int level)
{
    for (int i = 0; i < valueBoxes.size(); ++i) {
        valueBoxes.at(i)->setVisible(i <= level);
        valueLabels.at(i)->setVisible(i <= level);
    }
}

void CurveEditorDialog::setVisibleBoxLevel(QAbstractButton* button)
{
    const int i = degreeGroup->buttons().indexOf(button);
    if (i < 0) {
        refreshCurveControlVisibility();
        return;
    }
    setVisibleBoxLevel(i);
    curve.setCurveType(i);
    updateSpinBoxesToTweenInfo();
}

void CurveEditorDialog::changeCurveType(QAbstractButton* button)
{
    if (button == curveTypeInstant) {
        curve.setCurveToInstant();
    } else if (button == curveTypeLinear) {
        curve.setCurveToLinear();
    } else if (button == curveType1D) {
        curve.setCurveToCubic();
        c2Radio->setChecked(true);
    } else if (button == curveTypeBezier) {
        curve.setCurveTypeToBezier(1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3);
    }
    refreshCurveControlVisibility();
}

void CurveEditorDialog::showVerticalSpacer(bool show)
{
    verticalSpacer->changeSize(10, 175, QSizePolicy::Minimum, show ? QSizePolicy::Expanding : QSizePolicy::Minimum);
    if (frame_2->layout())
        frame_2->layout()->invalidate();
}

void CurveEditorDialog::setButtonGroupVisible(QButtonGroup* group, bool visible)
{
    for (QAbstractButton* button : group->buttons())
        button->setVisible(visible);
}

void CurveEditorDialog::setMiscCurveStuffVisibile(bool visible)
{
    cPointLabel->setVisible(visible);
    cPointLine->setVisible(visible);
    cPointLine2->setVisible(visible);
}

void CurveEditorDialog::on_c1SpinBox_valueChanged(double value)
{
    curve.setC(0, value);
}

void CurveEditorDialog::on_c2SpinBox_valueChanged(double value)
{
    curve.setC(1, value);
}

void CurveEditorDialog::on_c3SpinBox_valueChanged(double value)
{
    curve.setC(2, value);
}

void CurveEditorDialog::on_c4SpinBox_valueChanged(double value)
{
    curve.setC(3, value);
}

void CurveEditorDialog::on_constrainCurveCheckBox_toggled()
{
    const bool constrained = constrainCurveCheckBox->isChecked();
    for (int i = 0; i < valueBoxes.size(); ++i) {
        const bool bezierX = curve.isBezier() && (i == 0 || i == 2);
        if (constrained || bezierX)
            valueBoxes.at(i)->setRange(0.0, 1.0);
        else
            valueBoxes.at(i)->setRange(-2.0, 3.0);
    }
}

void CurveEditorDialog::on_applyButton_clicked()
{
    emit curveApplied(curve);
    accept();
}

void CurveEditorDialog::on_cancelButton_clicked()
{
    reject();
}
