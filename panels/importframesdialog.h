#ifndef IMPORTFRAMESDIALOG_H
#define IMPORTFRAMESDIALOG_H

#include <QDialog>
#include <QStringList>

#include "model/address.h"
#include "ui_importframesdialog.h"

// Spreads a sequence of images over a span of the current animation: the user picks the
// span, then drags the preview onto the canvas, which makes one sprite keyed per image.
class ImportFramesDialog : public QDialog
{
    Q_OBJECT
public:
    ImportFramesDialog(QWidget* parent, QStringList files);
    ~ImportFramesDialog() override;

    // The animation the span belongs to, by address: it may be deleted while the dialog shows.
    Address animation;
    QStringList frames;

    Ui::ImportFramesDialog ui;

    void updateSpinBoxes(QWidget* changed);

public slots:
    void setSpinBoxMinMaxes();
    void startChanged();
    void endChanged();
    void startImageDrag();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The dialog's animation while it still exists and the canvas shows it; else null, and
    // the dialog goes away.
    Animation* liveAnimation();
    // The first frame's picture; while it is on its way, a plain area of its judged shape.
    void showFirstFrame();
    bool closing = false;
    QMetaObject::Connection arrivals;
};

#endif
