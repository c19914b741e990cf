#ifndef SELECTIONSAVE_H
#define SELECTIONSAVE_H

#include <QVector>

class KelvaneCanvasScene;
class KelxData;

// The canvas selection by object ids and instance rows, so it survives the items being rebuilt.
class SelectionSave
{
public:
    // Object id, entity row in the document, instance row in the scene.
    struct ProxyAddress
    {
        int objectId = -1;
        int entityRow = -1;
        int instanceRow = -1;
        bool operator==(const ProxyAddress& other) const
        {
            return objectId == other.objectId && entityRow == other.entityRow && instanceRow == other.instanceRow;
        }
    };

    explicit SelectionSave(KelvaneCanvasScene* scene = nullptr);

    void setToSelection(KelvaneCanvasScene* scene);
    // Selects the saved items that still exist and nothing else; does nothing for an empty save.
    void restoreSelection();
    KelvaneCanvasScene* scene() const;
    bool operator==(const SelectionSave& other) const;

    QVector<ProxyAddress> records;
    KelxData* document = nullptr;
    double pivotX = 0.5;
    double pivotY = 0.5;
    int referenceObjectId = -2;
    bool flipX = false;
    bool flipY = false;
};

#endif
