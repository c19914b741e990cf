#ifndef RESOLVEMISSINGFILEDIALOG_H
#define RESOLVEMISSINGFILEDIALOG_H

#include <QDialog>

#include "ui_resolvemissingfiledialog.h"

// Tells that images of the project are missing and shows the folders and
// files the project expects. Deletes itself when closed; closing it by any
// means stores its check box.
class ResolveMissingFileDialog : public QDialog, public Ui::ResolveMissingFileDialog
{
    Q_OBJECT
public:
    explicit ResolveMissingFileDialog(QWidget* parent = nullptr);
    ~ResolveMissingFileDialog() override;
};

#endif
