/*
 * Keeps the pointer to the installed hooks and answers through a neutral object while it is null,
 * so callers of current() need no null check.
 */
#include "model/editorhooks.h"

#include <QGraphicsItem>

#include "model/animation.h"
#include "model/timeline.h"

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

void EditorHooks::deleteTimelineWithItem(Animation* animation, Timeline* timeline)
{
    // Null arguments and a timeline of another animation both end as -1, and nothing is deleted.
    const int row = animation && timeline ? animation->indexOfChild(timeline) : -1;
    if (row < 0)
        return;
    // The item goes while its timeline still exists.
    removeTimelineItem(animation, timeline);
    animation->deleteTimeline(row);
    sweepUnusedItems();
}
