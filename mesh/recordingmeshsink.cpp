/*
 * Records a mesh draw instead of painting it: quads and the two call counts add up until clear,
 * while textureSize keeps the latest texture's size.
 */
#include "mesh/recordingmeshsink.h"

#include <QPixmap>

bool RecordingMeshSink::begin(const QPixmap& texture)
{
    textureSize = texture.size();
    ++begun;
    return true;
}

void RecordingMeshSink::quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d)
{
    quads.append(Quad{{a, b, c, d}});
}

void RecordingMeshSink::end()
{
    ++ended;
}

void RecordingMeshSink::clear()
{
    quads.clear();
    textureSize = QSize();
    begun = 0;
    ended = 0;
}
