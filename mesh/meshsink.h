#ifndef MESHSINK_H
#define MESHSINK_H

#include "mesh/vert.h"

class QPixmap;

// Where the textured quads of a mesh go: a painter, OpenGL or a recording.
// A quad's corners come in drawing order; each carries its position and its
// texture coordinate ((0, 0) top left, (1, 1) bottom right of the image).
class MeshSink
{
public:
    virtual ~MeshSink() = default;

    // Starts a batch of quads cut from the texture; false when nothing can be drawn.
    virtual bool begin(const QPixmap& texture) = 0;
    virtual void quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d) = 0;
    virtual void end() = 0;
};

#endif
