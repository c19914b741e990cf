#include "model/editorhooks.h"

#include <QGraphicsItem>

namespace {

EditorHooks* installedHooks = nullptr;

}

EditorHooks::~EditorHooks() = default;

EditorHooks& EditorHooks::current()
{
    // Never destroyed, so a call during shutdown still finds it.
    static EditorHooks* const neutral = new EditorHooks;
    return installedHooks ? *installedHooks : *neutral;
}

void EditorHooks::install(EditorHooks* hooks)
{
    installedHooks = hooks;
}

bool EditorHooks::isInstalled()
{
    return installedHooks != nullptr;
}

double EditorHooks::itemAlpha(const QGraphicsItem* item)
{
    return item ? item->opacity() : 1.0;
}
