#ifndef RESOLVEMISSINGFILEDIALOG_H
#define RESOLVEMISSINGFILEDIALOG_H

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class ResolveMissingImagesTreeView;

// Tells that images of the project are missing and shows the folders and
// files the project expects. Deletes itself when closed; closing it by any
// means stores its check box.
class ResolveMissingFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ResolveMissingFileDialog(QWidget* parent = nullptr);
    ~ResolveMissingFileDialog() override;

    QLabel* label_2;
    QLabel* label;
    QLabel* label_3;
    QLabel* label_4;
    ResolveMissingImagesTreeView* kelvaneFileView;
    QCheckBox* showWhenMissingImagesCheckBox;
    QPushButton* pushButton;
};

#endif
