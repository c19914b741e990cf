#ifndef RECORDINGMESHSINK_H
#define RECORDINGMESHSINK_H

#include <QSize>
#include <QVector>

#include "mesh/meshsink.h"

// Keeps every quad it is fed, for tests and measurements.
class RecordingMeshSink : public MeshSink
{
public:
    struct Quad
    {
        Vert corners[4];
    };

    bool begin(const QPixmap& texture) override;
    void quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d) override;
    void end() override;
    void clear();

    QVector<Quad> quads;
    QSize textureSize;
    int begun = 0;
    int ended = 0;
};

#endif
