#ifndef KELVANECANVASSCENE_H
#define KELVANECANVASSCENE_H

#include <QGraphicsScene>

class EntityInstance;
class TransformControlItemGroup;

// The one editing canvas.
class KelvaneCanvasScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit KelvaneCanvasScene(QObject* parent = nullptr);

    EntityInstance* entityInstance(int index) const;
    TransformControlItemGroup* transformBox() const { return transformControl; }
    void refresh(bool refreshTransformBox, bool, bool, bool);
    void emitRefreshAll();

signals:
    void refreshAll();

private:
    TransformControlItemGroup* transformControl = nullptr;
};

#endif
