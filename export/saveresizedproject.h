#ifndef SAVERESIZEDPROJECT_H
#define SAVERESIZEDPROJECT_H

#include <QDialog>
#include <QItemSelection>
#include <QRectF>
#include <QString>

#include "model/address.h"
#include "ui_saveresizedproject.h"

class KelxData;
class QAbstractButton;

// Saves a copy of the open project into a folder outside the project folder,
// every size and position multiplied by one ratio, with its images rescaled
// (and recoloured by the shown entity's palettes) beside it. The open project
// keeps its values. While open, the canvas previews the chosen entity's first
// animation at the ratio; it is put back when the dialog goes. The dialog
// deletes itself when it ends.
class SaveResizedProject : public QDialog
{
    Q_OBJECT
public:
    SaveResizedProject(QWidget* parent, KelxData* document);
    ~SaveResizedProject() override;

    void refreshView();
    void fillEntityWidget();
    void saveResizedProject();
    // Not used by any command.
    void exportPng(QRectF target, QRectF source, QString fileName);
    void setBoxToCurrentFrameBoundingBox() {}

    Ui::SaveResizedProject ui{};

public slots:
    void entitySelectionChanged(QItemSelection newItem, QItemSelection oldItem);
    void performSaveOrQuit(QAbstractButton* buttonClicked);
    void ratioChanged(double newVal);

private:
    void setUpForm();

    KelxData* document = nullptr;
    int timeWhenOpened = 0;
    bool bonesShownWhenOpened = true;
    AddressWrapper animationWhenOpened;
    QString projectFileWhenOpened;
    QString projectFolderWhenOpened;
};

#endif
