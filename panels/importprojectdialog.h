#ifndef IMPORTPROJECTDIALOG_H
#define IMPORTPROJECTDIALOG_H

#include <QDialog>

#include "ui_importprojectdialog.h"

class KelxData;

// Asks how the folders of another project are placed in the open one, then
// merges that project in.
class ImportProjectDialog : public QDialog
{
    Q_OBJECT
public:
    ImportProjectDialog(QWidget* parent, KelxData* document, QString path);

    // 0 into the base folder, 1 as base/folder, 2 as base_folder.
    int mode() const;

    Ui::ImportProjectDialog ui;

public slots:
    void importChosen();

private:
    KelxData* kelx;
    QString fileName;
};

#endif
