#ifndef SKINSCENE_H
#define SKINSCENE_H

#include <QGraphicsScene>

class SkinTransformControls;

// The texture-coordinate editor's scene: one image pixel a unit. Moves write
// the handles' places into the bound sprite's mesh; a release records it.
class SkinScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit SkinScene(QObject* parent = nullptr);
    ~SkinScene() override;

    // Writes the handles' places into the mesh; Shift lets the other points follow.
    void writeHandlesToMesh();

    bool shiftDown = false;
    SkinTransformControls* controls = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
