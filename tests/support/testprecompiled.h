// Headers used by most editor test programs; compiled once for all of them.
#include "support/datatestprecompiled.h"
#include "app/precompiled.h"

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
