/*
 * Builds the easing menu of a timeline key, shows it and runs the dialogs it leads to. The menu
 * holds no key of its own: its entries call the view, which knows the key whose menu was opened.
 * Menu and dialogs delete themselves, so callers must not keep pointers to them.
 */
#include "timeline/keycurvemenu.h"

#include <QIcon>
#include <QKeySequence>
#include <QMenu>

#include "model/tweeninfo.h"
#include "timeline/applylipsyncdialog.h"
#include "timeline/curveeditordialog.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"

// Outside any namespace, as the resource's initialiser must be.
static void loadIcons()
{
    Q_INIT_RESOURCE(timelinerows);
}

namespace {

// For example, curve_linear when lit gives :/images/curve_linear_lit.png.
QString iconPath(const char* name, bool lit)
{
    return QStringLiteral(":/images/") + QLatin1String(name) + (lit ? QStringLiteral("_lit.png") : QStringLiteral(".png"));
}

// The lip-sync import for the key whose menu was opened; nothing without one.
void openLipSyncDialog(TimelineView* view)
{
    // Read when the entry is chosen, not when the menu is built.
    TimelineKey* key = view->menuKeyItem ? view->menuKeyItem->key() : nullptr;
    if (!key)
        return;
    ApplyLipSyncDialog* dialog = new ApplyLipSyncDialog(view, key);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

} // namespace

QMenu* makeKeyCurveMenu(TimelineView* view, const TweenInfo& curve, bool soundEntries)
{
    loadIcons();
    QMenu* menu = new QMenu(view);
    // The deletion is deferred because the menu hides before the chosen entry is triggered;
    // deleting it at once would destroy the action too early.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->addAction(QIcon(iconPath("curve_instant", curve.isInstant())), QStringLiteral("instant"), view,
                    &TimelineView::setKeyToInstant, QKeySequence());
    menu->addAction(QIcon(iconPath("curve_linear", curve.isLinear())), QStringLiteral("linear"), view,
                    &TimelineView::setKeyToLinear, QKeySequence());
    menu->addAction(QIcon(iconPath("curve_easeinout", curve.isEased())), QStringLiteral("custom"), view,
                    &TimelineView::openCustomTweenEditor, QKeySequence());
    menu->addAction(QIcon(QStringLiteral(":/images/page_copy.png")), QStringLiteral("copy easing curve"), view,
                    &TimelineView::setCopyTweenInfo, QKeySequence());
    menu->addAction(QIcon(QStringLiteral(":/images/page_paste.png")), QStringLiteral("paste easing curve"), view,
                    &TimelineView::setKeyToCopiedTweenInfo, QKeySequence());
    if (soundEntries) {
        menu->addAction(QIcon(QStringLiteral(":/images/speakerPlayingBox.png")), QStringLiteral("sound properties"),
                        view, &TimelineView::openSoundProperties, QKeySequence());
        menu->addAction(QIcon(QStringLiteral(":/images/lips.png")), QStringLiteral("import lip sync"), view,
                        [view] { openLipSyncDialog(view); });
    }
    return menu;
}

void popUpKeyMenu(QMenu* menu, TimelineView* view, QPointF scenePos)
{
    if (!menu || !view)
        return;
    // mapFromScene gives viewport coordinates, so the viewport and not the view itself must map
    // them to the screen.
    menu->popup(view->viewport()->mapToGlobal(view->mapFromScene(scenePos)));
}

void runCurveEditor(CurveEditorDialog* dialog, TimelineView* view)
{
    if (!dialog)
        return;
    // Connected before exec, which returns only once the dialog has closed. Without a view the
    // editor still runs, but nothing here receives the applied curve.
    if (view)
        QObject::connect(dialog, &CurveEditorDialog::curveApplied, view, &TimelineView::setSelectedKeysToCurve);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}
