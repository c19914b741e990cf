#ifndef ANIMATIONLISTDOCKWIDGET_H
#define ANIMATIONLISTDOCKWIDGET_H

#include <QDockWidget>
#include <QModelIndex>
#include <QPointer>

#include "ui_animationlistdockwidget.h"

class Animation;
class AnimationExportBoxDialog;
class Entity;
class EntityInstance;
class KelxData;
class QAbstractItemModel;
class QStandardItem;
class QStandardItemModel;

// The "Animations" dock: the project's entities with their animations. Choosing a row
// switches the canvas's instance; the buttons add, clone and delete, each as one undo
// step. Rows stand for the document's entities and animations by position.
class AnimationListDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit AnimationListDockWidget(QWidget* parent = nullptr);
    ~AnimationListDockWidget() override;

    QAbstractItemModel* model() const;
    // The followed instance; null until the window hands one over, and once the scene has dropped it.
    EntityInstance* entityInstance() const;
    void setEntityInstance(EntityInstance* instance);
    void setKelxData(KelxData* data);
    KelxData* kelxData() const { return document; }

    void setCurrentToInstance();
    void setTextColor();
    Animation* currentValidAnimation() const;
    QString currentType() const;
    // The entity and animation a row stands for; null when it stands for none.
    Entity* entityOfRow(const QModelIndex& index) const;
    Animation* animationOfRow(const QModelIndex& index) const;

    Ui::AnimationListDockWidget ui;
    QPointer<AnimationExportBoxDialog> exportBoxDialog;

public slots:
    void setModelToKelx(KelxData* newData = nullptr);
    void setCurrentAnimation(const QModelIndex& current, const QModelIndex& previous, bool force = false);
    void _on_treeView_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void on_newEntityButton_clicked();
    void on_newAnimationButton_clicked();
    void on_cloneButton_clicked();
    void on_cloneSpecialButton_clicked();
    void on_specialCloneCompleted(float rotate, int additionalClones, float scaleX, float scaleY);
    void on_deleteButton_clicked();
    void on_editExportBoxButton_pressed();

signals:
    void currentAnimationChanged(EntityInstance* instance);
    // The "Char Maps" button: the window shows its character-map dock.
    void charMapsRequested();

private:
    QStandardItemModel* itemModel() const;
    void resetTimeToStart();
    void switchInstanceTo(Animation* animation);

    EntityInstance* currentInstance = nullptr;
    KelxData* document = nullptr;
    bool refreshing = false;
    bool recolouring = false;
};

#endif
