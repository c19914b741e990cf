// Headers used by most of the editor; compiled once: the data library's, and Graphics View.
#include "document/precompiled.h"
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsScene>
