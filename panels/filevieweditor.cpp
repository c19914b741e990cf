/*
 * Edits one file's default pivot in a dialog where the spin boxes and the image label keep each
 * other in step. Preset buttons and arrow keys write to the spin boxes, whose changes go on to the
 * label; a pivot set on the label comes back through updateSpinBoxes(). Accepting reads the pivot
 * from the label and launches a DefaultPivotJob, while rejecting launches nothing. Both end in
 * close(), which also deletes the dialog.
 */
#include "panels/filevieweditor.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "canvas/defaultpivotjob.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "panels/pivotlabel.h"
#include "panels/windowplacement.h"

namespace {

// The height of each fixed gap between the form's rows.
const int SPACER = 6;

// A pivot as fractions of the image's width and height, with y growing downwards. The name must
// equal the object name of the button it belongs to.
struct Preset
{
    const char* name;
    double x;
    double y;
};

const Preset PRESETS[] = {
    {"tl", 0, 0}, {"t", 0.5, 0}, {"trt", 1, 0}, {"l", 0, 0.5}, {"m", 0.5, 0.5},
    {"r", 1, 0.5}, {"bl", 0, 1}, {"b", 0.5, 1}, {"br", 1, 1},
};

}

FileViewEditor::FileViewEditor(QWidget* parent, File* file, QPoint pos) : QDialog(parent)
{
    // Without a file no form is built and the ui pointers stay null, which is why the handlers
    // below test file or ui.pivotIcon first.
    if (!file) {
        deleteLater();
        return;
    }
    // Held until the dialog is destroyed, which WA_DeleteOnClose ties to closing it.
    autoSaveHold.emplace();
    ui.setupUi(this);
    for (QPushButton* button : {ui.tl, ui.t, ui.trt, ui.l, ui.m, ui.r, ui.bl, ui.b, ui.br})
        buttonGroup.addButton(button);

    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    connect(&buttonGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &FileViewEditor::setPivotToBoxButton);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &FileViewEditor::acceptNewPivotPoint);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &FileViewEditor::on_rejected);
    connect(ui.pivotXSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), ui.pivotIcon,
            &PivotLabel::setPivotPointX);
    connect(ui.pivotYSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), ui.pivotIcon,
            &PivotLabel::setPivotPointY);
    connect(ui.pivotIcon, &PivotLabel::pivotPointChanged, this, &FileViewEditor::updateSpinBoxes);
    // A picture that arrives at a size other than the judged one gets the room it needs.
    connect(ui.pivotIcon, &PivotLabel::pictureArrived, this, [this, judged = file->shownSize()]() {
        // Until the constructor has set the member file, this does nothing, as fitImageArea() also
        // returns without one.
        if (this->file && this->file->shownSize() != judged)
            resizeToIdeal();
        else
            fitImageArea();
    });

    ui.pivotIcon->setup(file);
    move(pos);
    this->file = file;
    // Sized as shown, without showing it: the opener places it and shows it once.
    sizeAsShown(this);
    fitImageArea();
    resizeToIdeal();
}

int FileViewEditor::fixedRowsHeight() const
{
    // Row hints of 30, 25 and 3 give 82 with the four gaps of 6.
    return ui.horizontalLayout_2->sizeHint().height() + ui.buttonBox->sizeHint().height()
           + ui.line->sizeHint().height() + 4 * SPACER;
}

// Grows the dialog until the picture fits at full size or the limit is met, then wraps it round
// the size the label really took. A parent window of 1280 by 900 limits it to 1080 by 700.
void FileViewEditor::resizeToIdeal()
{
    if (!file)
        return;
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize limit = main ? main->size() - QSize(200, 200) : QSize(1080, 880);
    const QSize picture = file->shownSize();
    // Swaps the label's present width for the picture's: a dialog 400 wide with a label of 370 and
    // a picture of 500 becomes 530.
    const int targetWidth = qMin(width() - ui.pivotIcon->width() + picture.width(), limit.width());
    const int targetHeight = qMin(height() - ui.pivotIcon->height() + picture.height(), limit.height());
    // Hidden, a resize sends no resize event: the image area is refitted here.
    resize(targetWidth, targetHeight);
    fitImageArea();
    resize(ui.pivotIcon->width() + 30, fixedRowsHeight() + ui.pivotIcon->height() + 30);
    fitImageArea();
}

void FileViewEditor::fitImageArea()
{
    // The 30 taken off here is the margin resizeToIdeal() adds back; the two must stay equal or
    // the dialog and label no longer match.
    if (file)
        ui.pivotIcon->setSize(width() - 30, height() - fixedRowsHeight() - 30);
}

bool FileViewEditor::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // A layout pass, such as the one that follows the first show, gives the image area the
    // layout's room: it keeps the image's own size.
    if (event->type() == QEvent::LayoutRequest)
        fitImageArea();
    return handled;
}

void FileViewEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitImageArea();
}

void FileViewEditor::setPivotToBoxButton(QAbstractButton* button)
{
    for (const Preset& preset : PRESETS) {
        // The button "r" gives 1 and 0.5; a button with no preset of its name changes nothing.
        if (button && button->objectName() == QLatin1String(preset.name)) {
            ui.pivotXSpinBox->setValue(preset.x);
            ui.pivotYSpinBox->setValue(preset.y);
            return;
        }
    }
}

void FileViewEditor::updateSpinBoxes(double newX, double newY)
{
    // Setting a spin box to the value it already has emits no valueChanged, which ends the round
    // trip between label and boxes.
    ui.pivotXSpinBox->setValue(newX);
    ui.pivotYSpinBox->setValue(newY);
}

// Moves the pivot by one pixel of the label as displayed: at a height of 200, Up takes 0.005 off
// y. The spin box then rounds to its decimals and keeps the value in its range.
void FileViewEditor::keyPressEvent(QKeyEvent* event)
{
    // A picture that did not load, or a dialog too small to show one, has no pixels to step by.
    const int w = ui.pivotIcon ? ui.pivotIcon->width() : 0;
    const int h = ui.pivotIcon ? ui.pivotIcon->height() : 0;
    switch (event->key()) {
    case Qt::Key_Up:
        if (h > 0)
            ui.pivotYSpinBox->setValue(ui.pivotYSpinBox->value() - 1.0 / h);
        break;
    case Qt::Key_Down:
        if (h > 0)
            ui.pivotYSpinBox->setValue(ui.pivotYSpinBox->value() + 1.0 / h);
        break;
    case Qt::Key_Left:
        if (w > 0)
            ui.pivotXSpinBox->setValue(ui.pivotXSpinBox->value() - 1.0 / w);
        break;
    case Qt::Key_Right:
        if (w > 0)
            ui.pivotXSpinBox->setValue(ui.pivotXSpinBox->value() + 1.0 / w);
        break;
    default:
        break;
    }
    // Other keys are accepted too and the base handler is not called, so QDialog's own handling of
    // Escape and Enter does not run from here.
    event->accept();
}

void FileViewEditor::acceptNewPivotPoint()
{
    if (!file)
        return;
    ui.pivotIcon->revertActualPivot();
    KelxData* document = file->model();
    // The pivot is taken from the label, not from the spin boxes, and after revertActualPivot()
    // has run.
    DefaultPivotJob::launchForFiles(document, document ? document->undoStack() : nullptr,
                                    QStringLiteral("changed default pivot point for file: ") + file->fileName(false),
                                    {{file, QPointF(ui.pivotIcon->pivotX, ui.pivotIcon->pivotY)}});
    close();
}

void FileViewEditor::on_rejected()
{
    if (ui.pivotIcon)
        ui.pivotIcon->revertActualPivot();
    close();
}

void FileViewEditor::mouseMoveEvent(QMouseEvent* event)
{
    QDialog::mouseMoveEvent(event);
    // While a button is held the dialog still receives moves from beyond its edge; such a move
    // cancels the edit.
    if (file && !rect().contains(event->pos()))
        on_rejected();
}

void FileViewEditor::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(QColor(130, 130, 130), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The pen is centred on the edge, so about half of its 5 pixels fall outside and are clipped.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
