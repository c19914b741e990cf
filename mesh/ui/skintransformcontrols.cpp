/*
 * Lays draggable handles, joining lines and arrows over the mesh of one canvas item and turns
 * their use into changes of that mesh. setToSkin is the hub: it binds an item, fits the handle
 * grids to the mesh, then has the lines, arrows and scale follow. The drag and reset methods write
 * to the bound item's currentSkin and come back to setToSkin, which reuses handles so that
 * selection and a running drag survive. Handles, lines and mesh share one index order: segment,
 * column, row. initExtendSkin has to run before the arrows can appear.
 */
#include "mesh/ui/skintransformcontrols.h"

#include <QGraphicsLineItem>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QTimer>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/skinsatellite.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/file.h"
#include "mesh/meshframe.h"
#include "mesh/skininfo.h"
#include "mesh/ui/controlpointextendretractarrow.h"
#include "mesh/ui/extendrectractskinarrow.h"
#include "mesh/ui/meshcontrolmath.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "mesh/ui/skindialog.h"
#include "mesh/ui/skinscene.h"
#include "mesh/ui/skinuvcontrolpointitem.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/objecttype.h"
#include "model/timelinekey.h"

namespace {

// The row count of a column of a segment; 0 when there is none.
int rowsOf(const SkinInfo& mesh, int segment, int column)
{
    // Indices are checked here so that callers may probe past an edge, such as column c + 1 or
    // segment -1, and get 0 rows instead of an out-of-range access.
    if (segment < 0 || segment >= mesh.segments.size())
        return 0;
    const Segment& s = mesh.segments.at(segment);
    return column >= 0 && column < s.columns.size() ? s.columns.at(column).size() : 0;
}

// Gives 0 for a segment that does not exist, so loops over its columns do not run.
int columnsOf(const SkinInfo& mesh, int segment)
{
    return segment >= 0 && segment < mesh.segments.size() ? mesh.segments.at(segment).columns.size() : 0;
}

// Plain lookup of what a slot stores. A seam slot stores null, so null can mean either a position
// outside the grid or a seam.
template <typename T> T* entry(const SkinTransformControls::Grid<T>& grid, int s, int c, int r)
{
    if (s < 0 || s >= grid.size() || c < 0 || c >= grid.at(s).size() || r < 0 || r >= grid.at(s).at(c).size())
        return nullptr;
    return grid.at(s).at(c).at(r);
}

// The seam rule: column 0 of a later segment is the last column of the one before.
template <typename T> T* seamEntry(const SkinTransformControls::Grid<T>& grid, int s, int c, int r)
{
    if (s < 0 || s >= grid.size() || c < 0 || c >= grid.at(s).size() || r < 0 || r >= grid.at(s).at(c).size())
        return nullptr;
    // With three columns in segment 0, asking for (1, 0, 2) returns what is stored at (0, 2, 2).
    // The seam slot must itself exist in the grid, and the column before may be shorter, hence the
    // second row check.
    if (s > 0 && c == 0) {
        const QVector<QVector<T*> >& before = grid.at(s - 1);
        if (before.isEmpty())
            return nullptr;
        const QVector<T*>& last = before.last();
        return r < last.size() ? last.at(r) : nullptr;
    }
    return grid.at(s).at(c).at(r);
}

// Solid marks the outline of a segment and dashed its inner lines. Callers pass a width already
// divided by the zoom.
QPen linePen(const QColor& color, double width, bool solid)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, solid ? Qt::SolidLine : Qt::DashLine, Qt::SquareCap,
                Qt::BevelJoin);
}

}

SkinTransformControls::SkinTransformControls() = default;

SkinTransformControls::~SkinTransformControls()
{
    // Items still in a scene go with it; only the dropped ones are out of every scene.
    qDeleteAll(dropped);
}

QPointF SkinTransformControls::rotatePointz(QPointF p, double degrees, QPointF)
{
    // The member hides the free function of the same name, so the leading :: is needed to reach
    // it. The unnamed third argument has no effect.
    return ::rotatePointz(p, degrees);
}

// Creates the four arrows that exist once for the whole mesh; the per-segment column arrows are
// made later in setUnlockedSkinControls. With a null target the arrows are still created but
// belong to no scene.
void SkinTransformControls::initExtendSkin(KelvaneCanvasScene* target)
{
    // The owner also serves as the context of the timer in drop, so without it dropped items wait
    // for the destructor.
    owner = target;
    extendArrow = new ExtendRectractSkinArrow(this, true, -1);
    retractArrow = new ExtendRectractSkinArrow(this, false, -1);
    addRowArrow = new ControlPointExtendRetractArrow(this, true, true, 0);
    removeRowArrow = new ControlPointExtendRetractArrow(this, false, true, 0);
    for (QGraphicsItem* arrow : std::initializer_list<QGraphicsItem*>{extendArrow, retractArrow, addRowArrow,
                                                                      removeRowArrow}) {
        if (target)
            target->addItem(arrow);
        // Arrows start hidden because no item is bound yet; setArrowVisibility shows them once
        // there is a mesh.
        arrow->hide();
    }
    lineColor = QColor(255, 255, 255, 150);
}

// Does nothing while a dialog exists, so it can be called repeatedly. The dialog needs a view as
// its parent, and its scene gets a link back to these controls.
void SkinTransformControls::createDialog(KelvaneCanvasScene* target)
{
    if (!target || !target->view() || dialog)
        return;
    dialog = new SkinDialog(target->view(), this);
    dialog->scene()->controls = this;
}

// The scene comes from the bound item, not from owner, so it is null whenever nothing is bound. A
// non-null result therefore also proves that proxy is set.
KelvaneCanvasScene* SkinTransformControls::scene() const
{
    return proxy ? proxy->canvasScene() : nullptr;
}

// An item counts as waiting for its picture when it has a non-empty placeholder size and still
// shows the shared pending pixmap. Comparing cache keys recognises copies of that pixmap without
// comparing pixels.
bool SkinTransformControls::pictureArriving(const ObjectGraphicsProxy* item)
{
    return item && !item->placeholderExtent.isEmpty()
        && item->pixmap().cacheKey() == File::pendingPixmap().cacheKey();
}

// While the picture is pending, its placeholder size stands in for the pixmap's size, so positions
// and texture shifts worked out in the meantime are not based on the pending image. A null item
// gives an invalid size.
QSizeF SkinTransformControls::pictureSize(const ObjectGraphicsProxy* item)
{
    if (!item)
        return QSizeF();
    return pictureArriving(item) ? QSizeF(item->placeholderExtent) : QSizeF(item->pixmap().size());
}

SkinControlPointGraphicsItem* SkinTransformControls::controlPoint(int segment, int column, int row) const
{
    return seamEntry(controlPoints, segment, column, row);
}

SkinUVControlPointItem* SkinTransformControls::uvControlPoint(int segment, int column, int row) const
{
    return seamEntry(uvControlPoints, segment, column, row);
}

// Unlike uvControlPoint, this does not follow the seam. setToSkin needs the stored pointer, so
// that a seam handle is not met a second time under the later segment.
SkinUVControlPointItem* SkinTransformControls::uvPt(int segment, int column, int row) const
{
    return entry(uvControlPoints, segment, column, row);
}

// Finds the bone carrying a segment by way of the current mainline key: the segment number picks
// the reference on the item's timeline, and that reference names the parent. Null when any link of
// this chain is absent.
ObjectGraphicsProxy* SkinTransformControls::parentProx(int segment) const
{
    KelvaneCanvasScene* canvas = scene();
    MainlineKey* key = canvas ? canvas->mainlineKey(false) : nullptr;
    if (!key)
        return nullptr;
    // Using proxy without a test is fine here: a key needs a canvas, and scene() gives a canvas
    // only when proxy is set.
    ObjectRef* ref = key->refFromTimeline(proxy->timeline(), segment);
    return ref ? canvas->objectIdProxy(ref->parentId(), nullptr) : nullptr;
}

// Falls back to the identity frame when no bone carries the segment, so that callers can map
// points without testing for one.
DisplayInfo SkinTransformControls::parentInfo(int segment) const
{
    ObjectGraphicsProxy* bone = parentProx(segment);
    return bone ? bone->currentInfo : EntityInstance::identityInfo();
}

ObjectGraphicsProxy* SkinTransformControls::lastSkinParent() const
{
    if (!proxy || !scene())
        return nullptr;
    return parentProx(proxy->currentSkin.segments.size() - 1);
}

// Disposes of a handle or arrow, at once or after the current mouse event. Callers must forget the
// pointer either way, since ownership passes to this method.
void SkinTransformControls::drop(QGraphicsItem* item)
{
    if (!item)
        return;
    QGraphicsScene* own = item->scene();
    // The item taking the present mouse event lives until the event is over.
    if (own && own->mouseGrabberItem() == item) {
        // Deleting the grabber here would destroy an object whose event handler is still on the
        // call stack. It leaves the scene now, so it vanishes from view, and is deleted once
        // control is back in the event loop.
        own->removeItem(item);
        dropped.append(item);
        // One timer serves every item dropped before it fires. Without an owner no timer starts,
        // and the items stay in the list until destruction.
        if (owner && !flushQueued) {
            flushQueued = true;
            QTimer::singleShot(0, owner, [this]() { flushDropped(); });
        }
        return;
    }
    delete item;
}

void SkinTransformControls::flushDropped()
{
    // The flag is cleared and the list emptied before anything is deleted, so a drop made during
    // the deletion starts a fresh list and a fresh timer.
    flushQueued = false;
    const QVector<QGraphicsItem*> items = std::exchange(dropped, QVector<QGraphicsItem*>());
    qDeleteAll(items);
}

// Unbinds the controls when the given item is the bound one; a null or foreign item changes
// nothing.
void SkinTransformControls::forgetProxy(ObjectGraphicsProxy* item)
{
    if (item && item == proxy)
        setToSkin(nullptr, false);
}

void SkinTransformControls::refreshSkin(bool flag)
{
    // Unbound controls were cleared when they lost their item.
    if (proxy)
        setToSkin(proxy, flag);
}

// Binds the controls to an item, or to nothing when it is null, and brings handles, lines and
// arrows in line with its mesh. The second argument is ignored.
void SkinTransformControls::setToSkin(ObjectGraphicsProxy* item, bool)
{
    // This must come before proxy changes, because pruning measures the grids against the mesh
    // still bound. Binding the same item again keeps the handles whose vertices still exist;
    // another item starts from empty grids.
    deleteControlPoints(item && item == proxy);
    proxy = item;
    if (item) {
        SkinInfo* mesh = &item->currentSkin;
        const int segments = mesh->segments.size();
        // Written with auto so that it serves both the canvas handles and the texture-coordinate
        // handles. Handles go through drop, since one of them may be holding the mouse.
        auto trimSegments = [this](auto& grid, int count) {
            while (grid.size() > count) {
                for (auto& column : grid.last())
                    for (auto* handle : column)
                        drop(handle);
                grid.removeLast();
            }
        };
        trimSegments(controlPoints, segments);
        trimSegments(uvControlPoints, segments);
        // Texture-coordinate handles are made only while the dialog exists. Their grid still gets
        // its segments and columns, so a later call can fill in the rows once there is a dialog.
        const bool withUv = dialog && dialog->scene();
        for (int s = 0; s < segments; ++s) {
            if (s >= controlPoints.size())
                controlPoints.append(QVector<QVector<SkinControlPointGraphicsItem*> >());
            if (s >= uvControlPoints.size())
                uvControlPoints.append(QVector<QVector<SkinUVControlPointItem*> >());
            auto& handles = controlPoints[s];
            auto& uvHandles = uvControlPoints[s];
            const int columns = columnsOf(*mesh, s);
            const int firstRows = rowsOf(*mesh, s, 0);
            auto trimColumns = [this, mesh, s, columns](auto& grid) {
                while (grid.size() > columns) {
                    for (auto* handle : grid.last())
                        drop(handle);
                    grid.removeLast();
                }
                for (int c = 0; c < grid.size(); ++c) {
                    while (grid[c].size() > rowsOf(*mesh, s, c))
                        drop(grid[c].takeLast());
                }
            };
            trimColumns(handles);
            trimColumns(uvHandles);
            for (int c = 0; c < columns; ++c) {
                if (c >= handles.size())
                    handles.append(QVector<SkinControlPointGraphicsItem*>());
                if (c >= uvHandles.size())
                    uvHandles.append(QVector<SkinUVControlPointItem*>());
                const int rows = rowsOf(*mesh, s, c);
                for (int r = 0; r < rows; ++r) {
                    // Corners are the four ends of a segment: with 3 columns and 2 rows these are
                    // (0,0), (0,1), (2,0) and (2,1). The row count of column 0 is applied to the
                    // last column too.
                    const bool corner = (c == 0 || c == columns - 1) && (r == 0 || r == firstRows - 1);
                    // A seam slot gets null rather than no entry, which keeps row numbers equal to
                    // list positions. controlPoint and uvControlPoint then lead such a slot to the
                    // handle of the segment before.
                    const bool seam = s > 0 && c == 0;
                    // Rows are visited in order, so r equals the list size when a handle is
                    // missing and append puts it at index r. An existing handle is given its new
                    // place instead of being replaced, which keeps its selection.
                    if (r >= handles[c].size())
                        handles[c].append(seam ? nullptr
                                               : new SkinControlPointGraphicsItem(this, mesh, c, r, s, corner, columns,
                                                                                  firstRows));
                    else if (handles[c][r])
                        handles[c][r]->setPointInfo(this, mesh, c, r, s, corner, columns, firstRows);
                    if (!withUv)
                        continue;
                    if (r >= uvHandles[c].size())
                        uvHandles[c].append(seam ? nullptr
                                                 : new SkinUVControlPointItem(this, mesh, c, r, s, corner, columns,
                                                                              firstRows));
                    else if (uvHandles[c][r])
                        uvHandles[c][r]->setPointInfo(this, mesh, c, r, s, corner, columns, firstRows);
                }
            }
        }
        KelvaneCanvasScene* canvas = item->canvasScene();
        const bool meshMode = canvas && canvas->skinMode();
        for (int s = 0; s < controlPoints.size(); ++s) {
            for (int c = 0; c < controlPoints.at(s).size(); ++c) {
                for (int r = 0; r < controlPoints.at(s).at(c).size(); ++r) {
                    if (SkinControlPointGraphicsItem* handle = controlPoints.at(s).at(c).at(r)) {
                        // Handles can be moved and selected once these flags are set in mesh mode.
                        // Without ItemSendsGeometryChanges, Qt would not report position changes
                        // to the item.
                        if (meshMode)
                            handle->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
                                             | QGraphicsItem::ItemIsFocusable
                                             | QGraphicsItem::ItemSendsGeometryChanges);
                        // Reused handles are already in the scene, so only new ones are added. The
                        // qualified call makes sure Qt's own scene() is asked, whatever the handle
                        // class declares.
                        if (!handle->QGraphicsItem::scene() && canvas)
                            canvas->addItem(handle);
                    }
                    SkinUVControlPointItem* uv = uvPt(s, c, r);
                    if (uv && !uv->scene() && withUv)
                        dialog->scene()->addItem(uv);
                }
            }
        }
        // The lines read the mesh and the current bone frames, so they are laid out after every
        // segment has been gone through.
        arrangeLines();
        // An item with at least one segment does not keep children in the transform box; an item
        // without a mesh leaves the box as it is.
        TransformControlItemGroup* box = canvas ? canvas->transformBox() : nullptr;
        if (segments > 0 && box && box->childCount() > 0)
            box->clearChildren();
        for (int s = 0; s < item->skinSatCount(); ++s) {
            if (SkinSatellite* satellite = item->skinSat(s))
                satellite->refreshGeometry();
        }
    }
    // The arrows take their places from handle positions, so this follows the building of the
    // handles. It also runs with a null proxy, in which case it hides the arrows and removes the
    // column pairs.
    setUnlockedSkinControls(proxy);
    if (dialog)
        dialog->refreshToControls();
    if (proxy) {
        if (KelvaneCanvasScene* canvas = proxy->canvasScene())
            setZoom(canvas->zoom());
        // Forced because the wish itself has not changed, while the arrows or the number of
        // segments may have.
        setArrowVisibility(arrowsVisible, true);
    }
}

// Removes the handles and lines that have no vertex in the bound mesh, or all of them when
// keepValid is false or nothing is bound.
void SkinTransformControls::deleteControlPoints(bool keepValid)
{
    // The texture-coordinate handles went with the editor's scene when it closed for good.
    if (!dialog)
        uvControlPoints.clear();
    // mesh is null when nothing is bound. The tests below read keep first, so the null mesh is
    // never dereferenced.
    const bool keep = keepValid && proxy;
    SkinInfo* mesh = proxy ? &proxy->currentSkin : nullptr;
    auto exists = [mesh](int s, int c, int r) {
        return mesh && r >= 0 && r < rowsOf(*mesh, s, c);
    };
    auto prune = [this, keep, mesh, &exists](auto& grid, bool uvItems) {
        // All three levels run from back to front, so that removing an entry does not shift the
        // ones still to be visited.
        for (int s = grid.size() - 1; s >= 0; --s) {
            for (int c = grid[s].size() - 1; c >= 0; --c) {
                auto& column = grid[s][c];
                for (int r = column.size() - 1; r >= 0; --r) {
                    if (keep && exists(s, c, r))
                        continue;
                    // Dropped UV handles whose dialog is gone went with its scene.
                    if (!uvItems || dialog)
                        drop(column[r]);
                    column.remove(r);
                }
                if (!(keep && c < columnsOf(*mesh, s)))
                    grid[s].remove(c);
            }
            if (!(keep && s < mesh->segments.size()))
                grid.remove(s);
        }
    };
    prune(controlPoints, false);
    prune(uvControlPoints, true);
    // A line stays only while both of its ends exist. With 3 rows, the column line from row 2
    // would need row 3 and is removed, leaving two per column.
    auto pruneLines = [keep, mesh, &exists](Grid<QGraphicsLineItem>& grid, bool rowsAcross) {
        for (int s = grid.size() - 1; s >= 0; --s) {
            for (int c = grid[s].size() - 1; c >= 0; --c) {
                auto& column = grid[s][c];
                for (int r = column.size() - 1; r >= 0; --r) {
                    const bool both = rowsAcross ? exists(s, c, r) && exists(s, c + 1, r)
                                                 : exists(s, c, r) && exists(s, c, r + 1);
                    if (keep && both)
                        continue;
                    delete column[r];
                    column.remove(r);
                }
                // For row lines this can leave an empty list under the mesh's last column, which
                // has no neighbour to the right. arrangeLines trims the lists to columns - 1.
                if (!(keep && c < columnsOf(*mesh, s)))
                    grid[s].remove(c);
            }
            if (!(keep && s < mesh->segments.size()))
                grid.remove(s);
        }
    };
    pruneLines(rowLines, true);
    pruneLines(columnLines, false);
}

// Makes the number of lines fit the mesh and places each line between two neighbouring vertices,
// mapped from their bone's frame to the canvas.
void SkinTransformControls::arrangeLines()
{
    if (!proxy)
        return;
    const SkinInfo& mesh = proxy->currentSkin;
    const int segments = mesh.segments.size();
    // The outer lists are matched to the segments before the exit below, so their size is right
    // even when there is no key to place the lines by.
    for (Grid<QGraphicsLineItem>* grid : {&rowLines, &columnLines}) {
        while (grid->size() > segments) {
            for (auto& column : grid->last())
                qDeleteAll(column);
            grid->removeLast();
        }
        while (grid->size() < segments)
            grid->append(QVector<QVector<QGraphicsLineItem*> >());
    }
    KelvaneCanvasScene* canvas = scene();
    MainlineKey* key = canvas ? canvas->mainlineKey(false) : nullptr;
    if (!key || segments == 0)
        return;
    // Dividing by the zoom keeps lines about one pixel wide on screen: at zoom 2 the pen is 0.5
    // wide. A zoom of zero or less counts as 1.
    const double width = 1.0 / (canvas->zoom() > 0.0 ? canvas->zoom() : 1.0);
    for (int s = 0; s < segments; ++s) {
        // Without a reference in the current key there is nothing to place this segment by, so its
        // lines stay as they were.
        if (!key->refFromTimeline(proxy->timeline(), s))
            continue;
        const DisplayInfo own = parentInfo(s);
        // The seam column is kept in the frame of the segment before.
        const DisplayInfo before = s > 0 ? parentInfo(s - 1) : own;
        const int columns = columnsOf(mesh, s);
        // Mapping the seam column through the segment's own bone would tear the mesh lines apart
        // where two segments on different bones meet.
        auto placed = [&](int c, int r) {
            return placeInFrame(mesh.vertXY(s, c, r), c == 0 && s > 0 ? before : own);
        };
        // Brings one segment's line lists to the wanted size and keeps the lines already there.
        // The count for each column comes from a callback, because row lines and column lines are
        // counted differently.
        auto fill = [&](QVector<QVector<QGraphicsLineItem*> >& lines, int columnCount, auto lineCount) {
            while (lines.size() > columnCount) {
                qDeleteAll(lines.last());
                lines.removeLast();
            }
            while (lines.size() < columnCount)
                lines.append(QVector<QGraphicsLineItem*>());
            for (int c = 0; c < columnCount; ++c) {
                // A column without rows would ask for -1 column lines, so the count is held at 0.
                const int count = std::max(0, lineCount(c));
                while (lines[c].size() > count)
                    delete lines[c].takeLast();
                while (lines[c].size() < count) {
                    auto* line = new QGraphicsLineItem;
                    line->setZValue(1064999);
                    line->setPen(linePen(lineColor, width, false));
                    canvas->addItem(line);
                    lines[c].append(line);
                }
            }
        };
        // Row lines join a column to the next, so there is one list fewer than columns, and the
        // shorter neighbour sets the count. A segment of 3 columns by 4 rows gets 2 x 4 row lines
        // and 3 x 3 column lines, 17 in all.
        fill(rowLines[s], std::max(0, columns - 1),
             [&](int c) { return std::min(rowsOf(mesh, s, c), rowsOf(mesh, s, c + 1)); });
        fill(columnLines[s], columns, [&](int c) { return rowsOf(mesh, s, c) - 1; });
        for (int c = 0; c < rowLines[s].size(); ++c) {
            const int count = rowLines[s][c].size();
            for (int r = 0; r < count; ++r) {
                QGraphicsLineItem* line = rowLines[s][c][r];
                line->setLine(QLineF(placed(c, r), placed(c + 1, r)));
                // The first and last row form the outline and are solid. The pen is set again on
                // kept lines because a change of row count can turn an outer line into an inner
                // one.
                line->setPen(linePen(lineColor, width, r == 0 || r == rowsOf(mesh, s, c) - 1));
            }
        }
        for (int c = 0; c < columnLines[s].size(); ++c) {
            for (int r = 0; r < columnLines[s][c].size(); ++r) {
                QGraphicsLineItem* line = columnLines[s][c][r];
                line->setLine(QLineF(placed(c, r), placed(c, r + 1)));
                line->setPen(linePen(lineColor, width, c == 0 || c == columns - 1));
            }
        }
    }
}

// Counter-scales handles, arrows and pens so that they keep their size on screen; at zoom 4 each
// gets the scale 0.25. Texture-coordinate handles live in the dialog's scene and are left alone.
void SkinTransformControls::setZoom(double zoom)
{
    // Written as !(zoom > 0.0) so that NaN is refused along with zero and negative values;
    // infinity needs its own test.
    if (!proxy || !(zoom > 0.0) || !std::isfinite(zoom))
        return;
    const double k = 1.0 / zoom;
    for (const auto& segment : qAsConst(controlPoints))
        for (const auto& column : segment)
            for (SkinControlPointGraphicsItem* handle : column)
                if (handle)
                    handle->setScale(k);
    for (QGraphicsItem* arrow :
         std::initializer_list<QGraphicsItem*>{extendArrow, retractArrow, addRowArrow, removeRowArrow}) {
        if (arrow)
            arrow->setScale(k);
    }
    for (const auto& pair : qAsConst(columnArrows)) {
        if (pair.first)
            pair.first->setScale(k);
        if (pair.second)
            pair.second->setScale(k);
    }
    // setPen replaces the whole pen, so the choice of solid or dashed has to be made again here
    // and must match the one in arrangeLines.
    const SkinInfo& mesh = proxy->currentSkin;
    for (int s = 0; s < rowLines.size(); ++s) {
        for (int c = 0; c < rowLines[s].size(); ++c)
            for (int r = 0; r < rowLines[s][c].size(); ++r)
                rowLines[s][c][r]->setPen(linePen(lineColor, k, r == 0 || r == rowsOf(mesh, s, c) - 1));
    }
    for (int s = 0; s < columnLines.size(); ++s) {
        const int columns = columnsOf(mesh, s);
        for (int c = 0; c < columnLines[s].size(); ++c)
            for (QGraphicsLineItem* line : qAsConst(columnLines[s][c]))
                line->setPen(linePen(lineColor, k, c == 0 || c == columns - 1));
    }
}

// Says whether a segment may have its own pair of column arrows. The first segment may once it has
// a reference in the current key; a later one may if it shares its parent with the segment before,
// or if that one has no reference.
bool SkinTransformControls::columnArrowsAllowed(int segment) const
{
    KelvaneCanvasScene* canvas = scene();
    MainlineKey* key = canvas ? canvas->mainlineKey(false) : nullptr;
    if (!key || !proxy)
        return false;
    ObjectRef* own = key->refFromTimeline(proxy->timeline(), segment);
    if (!own)
        return false;
    if (segment == 0)
        return true;
    ObjectRef* before = key->refFromTimeline(proxy->timeline(), segment - 1);
    return !before || before->parentId() == own->parentId();
}

// The arrow's third argument is false for columns, where the row arrows pass true. Without a scene
// the arrow is returned unattached.
ControlPointExtendRetractArrow* SkinTransformControls::newColumnArrow(bool add, int segment)
{
    auto* arrow = new ControlPointExtendRetractArrow(this, add, false, segment);
    if (KelvaneCanvasScene* canvas = scene())
        canvas->addItem(arrow);
    return arrow;
}

// Puts the extend arrow at the far end of the mesh, using the first and last handle of the last
// column. Callers must have checked extendArrow, which is used here without a test.
void SkinTransformControls::placeArrowsAtMesh()
{
    const int last = controlPoints.size() - 1;
    if (last < 0 || controlPoints.at(last).isEmpty() || controlPoints.at(last).last().isEmpty())
        return;
    SkinControlPointGraphicsItem* h0 = controlPoints.at(last).last().first();
    SkinControlPointGraphicsItem* h1 = controlPoints.at(last).last().last();
    // These are stored entries, not seam lookups, so they are null when the last segment has a
    // single column that is a seam.
    if (!h0 || !h1)
        return;
    extendArrow->setRotation(extendArrowRotation(h0->pos(), h1->pos()));
    extendArrow->setPos(extendArrowPos(h0->pos(), h1->pos()));
}

// Places all arrows by the handles, creating and removing column arrows to suit the segments. The
// argument decides whether arrows are wanted at all, while the mesh data comes from proxy, so both
// should be the same item.
void SkinTransformControls::setUnlockedSkinControls(ObjectGraphicsProxy* item)
{
    // Shortens the list from its end, so the remaining pairs keep their segment number as index.
    auto dropColumnArrows = [this](int keep) {
        while (columnArrows.size() > keep) {
            const auto pair = columnArrows.takeLast();
            drop(pair.second);
            drop(pair.first);
        }
    };
    // An item that is null, has no timeline or is in its default state gets no arrows: the fixed
    // ones are hidden and the column pairs removed.
    if (!item || !item->timeline() || item->defaultStateSet()) {
        for (QGraphicsItem* arrow :
             std::initializer_list<QGraphicsItem*>{removeRowArrow, addRowArrow, retractArrow, extendArrow}) {
            if (arrow)
                arrow->hide();
        }
        dropColumnArrows(0);
        setArrowVisibility(arrowsVisible, true);
        return;
    }
    if (!extendArrow || !proxy)
        return;
    const int segments = proxy->currentSkin.segments.size();
    const int last = controlPoints.size() - 1;
    if (last >= 0 && !controlPoints.at(last).isEmpty() && !controlPoints.at(last).first().isEmpty()
        && !controlPoints.at(last).last().isEmpty()) {
        extendArrow->show();
        removeRowArrow->show();
        addRowArrow->show();
        // Until a bone is offered as an extension, the arrow carries the id of the bone that holds
        // the last segment.
        if (ObjectGraphicsProxy* bone = parentProx(last))
            extendArrow->boneId = bone->objectId;
        placeArrowsAtMesh();
        SkinControlPointGraphicsItem* h0 = controlPoints.at(last).last().first();
        SkinControlPointGraphicsItem* h1 = controlPoints.at(last).last().last();
        if (h0 && h1) {
            // Retracting takes a segment away, so it is offered from two segments on. The arrow
            // sits midway between the end handles: (0,0) and (0,40) put it at (0,20).
            retractArrow->setVisible(segments >= 2);
            retractArrow->setRotation(extendArrowRotation(h0->pos(), h1->pos()));
            retractArrow->setPos((h0->pos() + h1->pos()) / 2.0);
        }
    }
    if (!controlPoints.isEmpty() && !controlPoints.first().isEmpty() && !controlPoints.first().first().isEmpty()) {
        SkinControlPointGraphicsItem* p0 = controlPoints.first().first().first();
        SkinControlPointGraphicsItem* p1 = controlPoints.first().first().last();
        if (p0 && p1) {
            const double rotation = directionDegrees(p1->pos(), p0->pos());
            addRowArrow->setRotation(rotation);
            removeRowArrow->setRotation(rotation);
            // The row arrows share the first column's edge: for handles at y 0 and y 100, the
            // adding arrow sits at 33 and the removing one at 66.
            addRowArrow->setPos(p0->pos() + 0.33 * (p1->pos() - p0->pos()));
            removeRowArrow->setPos(p0->pos() + 0.66 * (p1->pos() - p0->pos()));
        }
    }
    dropColumnArrows(segments);
    for (int s = 0; s < segments; ++s) {
        if (s >= columnArrows.size()) {
            if (columnArrowsAllowed(s))
                columnArrows.append(qMakePair(newColumnArrow(false, s), newColumnArrow(true, s)));
            else
                columnArrows.append(qMakePair(nullptr, nullptr));
        }
        if (s >= controlPoints.size() || controlPoints.at(s).isEmpty() || controlPoints.at(s).last().isEmpty())
            continue;
        // Looked up through the seam, so a later segment's edge begins at the last column of the
        // segment before, where its own slot is null.
        SkinControlPointGraphicsItem* a = controlPoint(s, 0, 0);
        SkinControlPointGraphicsItem* b = controlPoint(s, controlPoints.at(s).size() - 1, 0);
        if (!a || !b)
            continue;
        auto& pair = columnArrows[s];
        // A slot left empty earlier is filled once the segment qualifies, for instance after its
        // parent has changed to that of the segment before.
        if (!pair.first && columnArrowsAllowed(s)) {
            drop(pair.second);
            pair = qMakePair(newColumnArrow(false, s), newColumnArrow(true, s));
        }
        if (!pair.first || !pair.second)
            continue;
        const double rotation = directionDegrees(a->pos(), b->pos());
        pair.first->setRotation(rotation);
        pair.second->setRotation(rotation);
        // In each pair the removing arrow comes first and sits nearer the start of the edge; the
        // adding arrow follows at 0.66.
        pair.first->setPos(a->pos() + 0.33 * (b->pos() - a->pos()));
        pair.second->setPos(a->pos() + 0.66 * (b->pos() - a->pos()));
    }
    // This has the last word over the show() calls above, so arrows switched off by the toggle
    // stay hidden, and newly made ones follow the same wish.
    setArrowVisibility(arrowsVisible, true);
}

// Stores the wish and applies it as far as the bound item allows. The returned value is the wish,
// which can be true while no arrow is shown.
bool SkinTransformControls::setArrowVisibility(bool visible, bool force)
{
    // Callers that have changed arrows or mesh without changing the wish must pass force, or this
    // exit would skip them.
    if (!force && visible == arrowsVisible)
        return arrowsVisible;
    arrowsVisible = visible;
    // A sprite without a mesh has nothing to extend.
    const bool shown = visible && proxy && !proxy->defaultStateSet() && proxy->timeline()
        && !proxy->currentSkin.segments.isEmpty();
    for (const auto& pair : qAsConst(columnArrows)) {
        if (pair.first)
            pair.first->setVisible(shown);
        if (pair.second)
            pair.second->setVisible(shown);
    }
    for (QGraphicsItem* arrow : std::initializer_list<QGraphicsItem*>{removeRowArrow, addRowArrow, extendArrow}) {
        if (arrow)
            arrow->setVisible(shown);
    }
    // shown is false when proxy is null, so the segment count is read only with an item bound.
    if (retractArrow)
        retractArrow->setVisible(shown && proxy->currentSkin.segments.size() >= 2);
    return arrowsVisible;
}

void SkinTransformControls::toggleArrowsVisible()
{
    setArrowVisibility(!arrowsVisible, false);
}

void SkinTransformControls::showDiag()
{
    if (!dialog || dialog->isVisible())
        return;
    // The dialog is filled before it is resized, because its size is worked out from the scene
    // rectangle as it stands after the refresh.
    dialog->show();
    dialog->refreshToControls();
    dialog->resize(uvDialogSize(dialog->scene()->sceneRect()));
}

// Opens an undo step named after the item and returns the canvas it was opened on, or null when
// there is none. Pass the result to closeSkinUndo, which accepts null, to end the step.
KelvaneCanvasScene* SkinTransformControls::openSkinUndo()
{
    KelvaneCanvasScene* canvas = proxy ? proxy->canvasScene() : nullptr;
    if (!canvas)
        return nullptr;
    canvas->startUndoWithSelection(proxy->name() + QStringLiteral(" skin surface altered"), false, false);
    proxy->createUndo(false);
    return canvas;
}

void SkinTransformControls::closeSkinUndo(KelvaneCanvasScene* canvas)
{
    if (canvas)
        canvas->endUndoWithSelection(true, false, false);
}

// Records one undo step for a change to the mesh and then restores the selection of handles, which
// are not part of the objects' selection.
void SkinTransformControls::recordSkinEdit()
{
    // The step brings back the selection of objects; selected handles stay selected.
    QVector<SkinControlPointGraphicsItem*> selected;
    for (const auto& segment : qAsConst(controlPoints))
        for (const auto& column : segment)
            for (SkinControlPointGraphicsItem* handle : column)
                if (handle && handle->isSelected())
                    selected.append(handle);
    closeSkinUndo(openSkinUndo());
    // Closing the step may rebuild the controls, so a remembered pointer is first looked for in
    // the grids. contains compares addresses and does not touch a handle that is gone.
    for (SkinControlPointGraphicsItem* handle : qAsConst(selected)) {
        for (const auto& segment : qAsConst(controlPoints))
            for (const auto& column : segment)
                if (column.contains(handle))
                    handle->setSelected(true);
    }
}

namespace {

// Every selected handle once per grid position it stands for.
template <typename Apply> bool forSelectedHandles(const SkinTransformControls& controls, Apply apply)
{
    bool any = false;
    for (int s = 0; s < controls.controlPoints.size(); ++s)
        for (int c = 0; c < controls.controlPoints.at(s).size(); ++c)
            for (int r = 0; r < controls.controlPoints.at(s).at(c).size(); ++r) {
                // A seam handle is met twice: when segment 0 has 3 columns, its handle in row 1 is
                // applied as (0,2,1) and as (1,0,1). Both stored vertices of the seam thus get the
                // same treatment. The callback must not rebuild the grids during this walk.
                SkinControlPointGraphicsItem* handle = controls.controlPoint(s, c, r);
                if (handle && handle->isSelected()) {
                    apply(s, c, r);
                    any = true;
                }
            }
    return any;
}

}

// Gives the selected vertices the texture coordinates of an evenly divided grid, derived from
// their column and row and the segment's counts. Holding Shift is passed on to the mesh as its
// tween argument.
void SkinTransformControls::resetUVOfSelected()
{
    if (!proxy)
        return;
    SkinInfo& mesh = proxy->currentSkin;
    KelvaneCanvasScene* canvas = proxy->canvasScene();
    const bool tween = canvas && canvas->shiftHeld;
    const bool any = forSelectedHandles(*this, [&](int s, int c, int r) {
        mesh.setVertUV(s, c, r, regularTextureCoordinate(c, r, mesh.segXSize(s), mesh.segYSize(s)), tween);
    });
    // With nothing selected the mesh is untouched, so no undo step is made.
    if (!any)
        return;
    recordSkinEdit();
    setToSkin(proxy, true);
}

// Works like resetUVOfSelected, but for positions, which also depend on the size of the picture.
void SkinTransformControls::resetXYOfSelected()
{
    if (!proxy)
        return;
    SkinInfo& mesh = proxy->currentSkin;
    KelvaneCanvasScene* canvas = proxy->canvasScene();
    const bool tween = canvas && canvas->shiftHeld;
    // pictureSize rather than the pixmap's own size, so a reset made while the picture is still
    // pending uses the expected size.
    const QSizeF image = pictureSize(proxy);
    const bool any = forSelectedHandles(*this, [&](int s, int c, int r) {
        mesh.setVertXY(s, c, r, regularPosition(c, r, mesh.segXSize(s), mesh.segYSize(s), image), tween);
    });
    if (!any)
        return;
    recordSkinEdit();
    setToSkin(proxy, true);
}

// Call this when a handle is pressed, before drag. It keeps the handle's grid address instead of a
// pointer, because handles can be replaced between events, and the press point in the frame of the
// handle's bone.
void SkinTransformControls::pressHandle(const SkinControlPointGraphicsItem* handle, QPointF scenePos)
{
    pressedVert = handle->address();
    pressPoint = handle->parentInfo(false).mapPointToSelf(scenePos);
}

// Moves the selected vertices with the mouse. A plain drag changes positions, left button with Alt
// changes texture coordinates alone, and the right button changes positions and refits the texture
// coordinates to them.
void SkinTransformControls::drag(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas || !canvas->skinMode() || !proxy || event->buttons() == Qt::NoButton)
        return;
    // An arrow's drag is the arrow's own.
    const QGraphicsItem* grabber = canvas->mouseGrabberItem();
    if (!grabber || grabber->type() != SkinControlPointGraphicsItem::Type)
        return;
    proxy->update();
    SkinInfo& mesh = proxy->currentSkin;
    const Qt::MouseButtons buttons = event->buttons();
    // Compared for equality, so a second button held down rules out both special modes.
    const bool textureDrag = buttons == Qt::LeftButton && (event->modifiers() & Qt::AltModifier);
    const bool refit = buttons == Qt::RightButton;
    SkinControlPointGraphicsItem* pressed = controlPoint(pressedVert.segment, pressedVert.column, pressedVert.row);
    const bool pressedMoves = pressed && pressed->isSelected();
    const QPointF p = pressedMoves ? mapToBoneFrame(pressed->parentInfo(false), pressed->pos(), pressPoint) : QPointF();
    const QPointF d = p - pressPoint;
    // The key is held in a local so that the mesh reference taken from it stays valid for the
    // whole method.
    const TimelineKey keyed = proxy->currentKey();
    const SkinInfo& keyedMesh = keyed.skinInfo();
    const QSizeF image = pictureSize(proxy);
    // Turns a shift in picture pixels into texture units: 20 pixels on a picture 200 wide are 0.1.
    const QPointF textureShift(divideOrKeep(d.x(), image.width(), 0.0), divideOrKeep(d.y(), image.height(), 0.0));
    const DisplayInfo defaults = proxy->defaultState().displayInfo();

    // New values are gathered for the whole mesh first and handed over in one call below, so the
    // reads in this loop do not see a half-changed mesh. Vertices not selected keep their present
    // values.
    SkinInfo::VertGrid verts(controlPoints.size());
    SkinInfo::SelectionGrid moved(controlPoints.size());
    for (int s = 0; s < controlPoints.size(); ++s) {
        verts[s].resize(controlPoints.at(s).size());
        moved[s].resize(controlPoints.at(s).size());
        for (int c = 0; c < controlPoints.at(s).size(); ++c) {
            for (int r = 0; r < controlPoints.at(s).at(c).size(); ++r) {
                // Going through the seam lookup marks both stored copies of a seam vertex as
                // moved, which keeps neighbouring segments joined.
                SkinControlPointGraphicsItem* handle = controlPoint(s, c, r);
                const bool selected = handle && handle->isSelected();
                QPointF xy = mesh.vertXY(s, c, r);
                QPointF uv = mesh.vertUV(s, c, r);
                if (selected && textureDrag) {
                    if (pressedMoves)
                        uv = keyedMesh.vertUV(s, c, r) + textureShift;
                } else if (selected) {
                    QPointF shift = d;
                    // The shift was measured in the frame of the pressed handle's bone. A handle
                    // on another bone needs it converted, or it would move by a different distance
                    // or in another direction on the canvas.
                    if (pressed && pressed->granularParentProx() != handle->granularParentProx())
                        shift = rescaleBetweenBones(d, pressed->granularParentInfo(), handle->granularParentInfo());
                    // Added to the keyed position, not to the one already moved, because the shift
                    // counts from the press. From a keyed x of 10, shifts of 3 and then 5 give 13
                    // and 15; adding to the current value would give 18.
                    xy = keyedMesh.vertXY(s, c, r) + shift;
                    if (refit) {
                        // The texture coordinate is found again from where the vertex now lies:
                        // the item's default layout is placed in the parent's frame, the vertex is
                        // mapped to the canvas, and its point within that layout gives the new
                        // value.
                        const DisplayInfo layout = defaults.unmapFromParentInfo(handle->parentInfo(true));
                        const QPointF onCanvas = handle->granularParentInfo().unmapPointFromSelf(xy);
                        uv = mapToTextureCoordinates(layout, onCanvas, uv);
                    }
                }
                verts[s][c].append(Vert(xy, uv));
                moved[s][c].append(selected);
            }
        }
    }
    mesh.VertTweenToEdges(verts, moved, canvas->shiftHeld);
    // Rebinding the same item keeps the handle under the mouse, so the drag goes on with the next
    // event.
    refreshSkin(true);
    proxy->update();
}

// Looks for the bone under the pointer that could carry a new segment and moves the extend arrow
// there. It does nothing while the arrow is hidden.
void SkinTransformControls::offerExtensionBone(QPointF scenePos)
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas || !proxy || !extendArrow || !extendArrow->isVisible())
        return;
    // Bones may overlap: one that may take the next segment goes first.
    EntityInstance* current = canvas->entityInstance(-1);
    ObjectGraphicsProxy* under = nullptr;
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
        if (!item || !item->isBone() || item->hidden || !item->contains(item->mapFromScene(scenePos)))
            continue;
        // Called with place false to ask without moving the arrow. A bone that qualifies ends the
        // search at once, even if another bone was found earlier.
        if (isPossibleExtensionBone(item, false, scenePos)) {
            under = item;
            break;
        }
        // The first bone met is remembered as a fallback, in case none of those under the pointer
        // qualifies.
        if (!under)
            under = item;
    }
    // Also called with a null bone, which sends the arrow back to the end of the mesh.
    isPossibleExtensionBone(under, true, under ? scenePos : QPointF());
}

// Tells whether a bone can take the next segment and, with place true, puts the arrow on it or
// back at the mesh. Even a mere question updates the arrow's lastBoneId.
bool SkinTransformControls::isPossibleExtensionBone(ObjectGraphicsProxy* bone, bool place, QPointF scenePos)
{
    if (!proxy || !extendArrow)
        return false;
    if (ObjectGraphicsProxy* last = lastSkinParent())
        extendArrow->lastBoneId = last->objectId;
    // A bone is offered only where the pointer is over the mesh's last segment; elsewhere
    // the arrow stays by the mesh as with no bone at all.
    if (bone && !proxy->segShape(-1, false).contains(scenePos))
        bone = nullptr;
    KelvaneCanvasScene* canvas = scene();
    MainlineKey* key = canvas ? canvas->mainlineKey(false) : nullptr;
    const int lastSegment = proxy->currentSkin.segments.size() - 1;
    ObjectRef* lastRef = key ? key->refFromTimeline(proxy->timeline(), lastSegment) : nullptr;
    // The bone must be a direct child of the one holding the last segment: if that is bone 4, a
    // bone whose parent is 4 qualifies and a grandchild does not. The >= 0 test keeps two negative
    // ids from counting as a match.
    const bool qualifies = lastRef && bone && bone->objectType() == BoneObjectType && bone->parentObjectId >= 0
        && bone->parentObjectId == lastRef->parentId();
    if (qualifies) {
        if (!place)
            return true;
        const DisplayInfo& info = bone->currentInfo;
        extendArrow->setRotation(info.angle());
        const double along = GetXOffset(bone->pos().x(), bone->pos().y(), info.angle(), scenePos.x(), scenePos.y());
        // The point has y 0 in the bone's own frame, so the arrow slides along the bone's axis as
        // the pointer moves. With a pixmap 32 wide and an offset of 50, its x there is 66.
        extendArrow->setPos(info.unmapPointFromSelf(extendArrow->pixmap().width() / 2.0 + along, 0.0));
        extendArrow->boneId = bone->objectId;
        return true;
    }
    if (!place)
        return false;
    const int last = controlPoints.size() - 1;
    if (last < 0 || controlPoints.at(last).isEmpty() || controlPoints.at(last).last().isEmpty())
        return false;
    extendArrow->show();
    if (bone) {
        removeRowArrow->show();
        addRowArrow->show();
        ObjectGraphicsProxy* own = parentProx(last);
        // A bone that does not qualify must not stay as the target, so the id goes back to the
        // bone holding the last segment, or to -1 if there is none.
        extendArrow->boneId = own ? own->objectId : -1;
    }
    placeArrowsAtMesh();
    // False even though the arrow was placed: the result answers whether the bone qualifies.
    return false;
}
