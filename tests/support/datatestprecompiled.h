// Headers used by most data test programs; compiled once for all of them.
#include "document/precompiled.h"
#include <QtTest>
#include <QtCore/QTemporaryDir>
#include <functional>
#include <memory>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
