#include "panels/filevieweditor.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include "canvas/objectselectioncommand.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "panels/pivotlabel.h"

namespace {

const int SPACER = 6;

const char* const STYLE = R"(QWidget { color: #b1b1b1; background-color: #323232; }
QToolTip { border: 1px solid black; background-color: #ffa02f; padding: 1px; border-radius: 3px; opacity: 100; }
QPushButton:hover { border: 1px solid #d59e5d; }
QDoubleSpinBox { border: 1px solid #1e1e1e; }
)";

struct Preset
{
    const char* name;
    const char* icon;
    double x;
    double y;
};

const Preset PRESETS[] = {
    {"tl", ":/images/boxtl.png", 0, 0},      {"t", ":/images/boxhoriz.png", 0.5, 0},
    {"trt", ":/images/boxtr.png", 1, 0},     {"l", ":/images/boxvert.png", 0, 0.5},
    {"m", ":/images/boxmid.png", 0.5, 0.5},  {"r", ":/images/boxvert.png", 1, 0.5},
    {"bl", ":/images/boxbl.png", 0, 1},      {"b", ":/images/boxhoriz.png", 0.5, 1},
    {"br", ":/images/boxbr.png", 1, 1},
};

QDoubleSpinBox* pivotSpinBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(6);
    box->setRange(-9999, 9999);
    box->setSingleStep(0.01);
    box->setValue(0);
    return box;
}

}

FileViewEditor::FileViewEditor(QWidget* parent, File* file, QPoint pos) : QDialog(parent)
{
    if (!file) {
        deleteLater();
        return;
    }
    autoSaveHold.emplace();
    setObjectName(QStringLiteral("FileViewEditor"));
    setWindowTitle(tr("Edit Image's Default Pivot"));
    resize(238, 197);
    setAutoFillBackground(true);
    setStyleSheet(QString::fromLatin1(STYLE));

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    label = new QLabel(tr("pivot x"), this);
    label->setObjectName(QStringLiteral("label"));
    pivotXSpinBox = pivotSpinBox(this, "pivotXSpinBox");
    label_2 = new QLabel(tr("pivot y"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    pivotYSpinBox = pivotSpinBox(this, "pivotYSpinBox");
    formLayout->addRow(label, pivotXSpinBox);
    formLayout->addRow(label_2, pivotYSpinBox);
    horizontalLayout_2->addLayout(formLayout);
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    QPushButton** buttons[] = {&tl, &t, &trt, &l, &m, &r, &bl, &b, &br};
    for (int i = 0; i < 9; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(PRESETS[i].name));
        button->setIcon(QIcon(QString::fromLatin1(PRESETS[i].icon)));
        button->setMaximumSize(24, 24);
        gridLayout->addWidget(button, i / 3, i % 3);
        buttonGroup.addButton(button);
        *buttons[i] = button;
    }
    horizontalLayout_2->addLayout(gridLayout);
    outer->addLayout(horizontalLayout_2);
    outer->addSpacing(SPACER);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttonBox);
    outer->addSpacing(SPACER);
    line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    outer->addSpacing(SPACER);
    auto* imageRow = new QHBoxLayout;
    imageRow->addStretch();
    pivotIcon = new PivotLabel(this);
    pivotIcon->setObjectName(QStringLiteral("pivotIcon"));
    pivotIcon->setFrameShape(QFrame::Box);
    pivotIcon->setFrameShadow(QFrame::Sunken);
    pivotIcon->setStyleSheet(QStringLiteral("QLabel { background-color: lightgray; }"));
    imageRow->addWidget(pivotIcon);
    imageRow->addStretch();
    outer->addLayout(imageRow);
    outer->addSpacing(SPACER);

    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    connect(&buttonGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &FileViewEditor::setPivotToBoxButton);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &FileViewEditor::acceptNewPivotPoint);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &FileViewEditor::on_rejected);
    connect(pivotXSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), pivotIcon, &PivotLabel::setPivotPointX);
    connect(pivotYSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), pivotIcon, &PivotLabel::setPivotPointY);
    connect(pivotIcon, &PivotLabel::pivotPointChanged, this, &FileViewEditor::updateSpinBoxes);

    pivotIcon->setup(file);
    move(pos);
    this->file = file;
    show();
    resizeToIdeal();
    hide();
}

int FileViewEditor::fixedRowsHeight() const
{
    return horizontalLayout_2->sizeHint().height() + buttonBox->sizeHint().height() + line->sizeHint().height()
           + 4 * SPACER;
}

void FileViewEditor::resizeToIdeal()
{
    if (!file)
        return;
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize limit = main ? main->size() - QSize(200, 200) : QSize(1080, 880);
    const QSize picture = file->pixmap().size();
    const int targetWidth = qMin(width() - pivotIcon->width() + picture.width(), limit.width());
    const int targetHeight = qMin(height() - pivotIcon->height() + picture.height(), limit.height());
    resize(targetWidth, targetHeight);
    resize(targetWidth, targetHeight + 1);
    resize(targetWidth, targetHeight);
    resize(pivotIcon->width() + 30, fixedRowsHeight() + pivotIcon->height() + 30);
}

void FileViewEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (file)
        pivotIcon->setSize(width() - 30, height() - fixedRowsHeight() - 30);
}

void FileViewEditor::setPivotToBoxButton(QAbstractButton* button)
{
    for (const Preset& preset : PRESETS) {
        if (button && button->objectName() == QLatin1String(preset.name)) {
            pivotXSpinBox->setValue(preset.x);
            pivotYSpinBox->setValue(preset.y);
            return;
        }
    }
}

void FileViewEditor::updateSpinBoxes(double newX, double newY)
{
    pivotXSpinBox->setValue(newX);
    pivotYSpinBox->setValue(newY);
}

void FileViewEditor::keyPressEvent(QKeyEvent* event)
{
    // A picture that did not load, or a dialog too small to show one, has no pixels to step by.
    const int w = pivotIcon ? pivotIcon->width() : 0;
    const int h = pivotIcon ? pivotIcon->height() : 0;
    switch (event->key()) {
    case Qt::Key_Up:
        if (h > 0)
            pivotYSpinBox->setValue(pivotYSpinBox->value() - 1.0 / h);
        break;
    case Qt::Key_Down:
        if (h > 0)
            pivotYSpinBox->setValue(pivotYSpinBox->value() + 1.0 / h);
        break;
    case Qt::Key_Left:
        if (w > 0)
            pivotXSpinBox->setValue(pivotXSpinBox->value() - 1.0 / w);
        break;
    case Qt::Key_Right:
        if (w > 0)
            pivotXSpinBox->setValue(pivotXSpinBox->value() + 1.0 / w);
        break;
    default:
        break;
    }
    event->accept();
}

void FileViewEditor::acceptNewPivotPoint()
{
    if (!file)
        return;
    pivotIcon->revertActualPivot();
    KelxData* document = file->model();
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    if (stack) {
        KelvaneCanvasScene* scene = document->scene();
        stack->beginMacro(QStringLiteral("changed default pivot point for file: ") + file->fileName(false));
        stack->push(new ObjectSelectionCommand(scene, false, false, false));
        stack->push(new ChangeDefaultPivotPointCommand(file, pivotIcon->pivotX, pivotIcon->pivotY));
        document->createUndosForDefaultPivotPoints(file);
        stack->push(new ObjectSelectionCommand(scene, true, false, false));
        stack->endMacro();
        document->refreshScene(true, false);
    }
    close();
}

void FileViewEditor::on_rejected()
{
    if (pivotIcon)
        pivotIcon->revertActualPivot();
    close();
}

void FileViewEditor::mouseMoveEvent(QMouseEvent* event)
{
    QDialog::mouseMoveEvent(event);
    if (file && !rect().contains(event->pos()))
        on_rejected();
}

void FileViewEditor::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(QColor(130, 130, 130), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
