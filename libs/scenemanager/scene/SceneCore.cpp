/*
 * Keeps instances and views listed in the cells of a structure, so that a change to an instance
 * reaches the views around it. Listing and unlisting both run the structure's query with a
 * callback and the same stored position and planes, which therefore must not change while an
 * object is listed. A changed view leaves its cells, waits in the dirty list and is listed again
 * by registerDirtyViews. Notification and collection look up the cells at a point and share one
 * stamp counter. Instances are held by reference count; views are owned here and deleted on
 * withdrawal.
 */
#include "scene/SceneCore.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "engine/IntLight.h"

namespace scenemanager {

namespace {

// Room for one getCellAt call. The returned count is cut to this, so the array is not read past
// its end.
constexpr int kCellRoom = 32;

// Either of the two low bits makes a callback act on the cell: modes 1, 2, 3 and 5 do, 0 and 4 do
// not.
bool listsCell(int mode) { return (mode & 3) != 0; }

int addInstanceToCell(SceneCore*, ChildElement* cell, void* user, int mode, const CBox&, const CCullPlane*, int)
{
    if (!cell || !listsCell(mode))
        return 0;
    auto* instance = static_cast<SceneInstance*>(user);
    cell->instances.push_back(instance);
    // Counts entries, with no check for an earlier one, so an instance has to be unlisted before
    // it is listed again.
    ++instance->cellCount;
    return 0;
}

int removeInstanceFromCell(SceneCore*, ChildElement* cell, void* user, int mode, const CBox&, const CCullPlane*,
                           int)
{
    if (!cell || !listsCell(mode))
        return 0;
    auto* instance = static_cast<SceneInstance*>(user);
    auto& list = cell->instances;
    auto it = std::find(list.begin(), list.end(), instance);
    // An instance absent from this cell leaves cellCount alone, which keeps the count equal to the
    // entries that remain.
    if (it == list.end())
        return 0;
    *it = list.back();
    list.pop_back();
    --instance->cellCount;
    return 0;
}

int addViewToCell(SceneCore*, ChildElement* cell, void* user, int mode, const CBox&, const CCullPlane*, int)
{
    if (!cell || !listsCell(mode))
        return 0;
    auto* view = static_cast<BaseView*>(user);
    if (std::vector<BaseView*>* list = cell->viewsOfKind(view->kind))
        list->push_back(view);
    return 0;
}

int removeViewFromCell(SceneCore*, ChildElement* cell, void* user, int mode, const CBox&, const CCullPlane*, int)
{
    if (!cell || !listsCell(mode))
        return 0;
    auto* view = static_cast<BaseView*>(user);
    std::vector<BaseView*>* list = cell->viewsOfKind(view->kind);
    if (!list)
        return 0;
    auto it = std::find(list->begin(), list->end(), view);
    // Unlike the swap used for instances, erase keeps the order of the other views, and that order
    // decides which ones fit when collectViews reaches its capacity.
    if (it != list->end())
        list->erase(it);
    return 0;
}

// The axis-aligned box around box moved by m.
CBox worldBox(const CBox& box, const CMatrix& m)
{
    CVector3 corners[8];
    CBox::getCorners(box, corners);
    // Starts as the single point of the first moved corner, so nothing but the corners shapes the
    // result. A box from -1 to 1 turned 45 degrees about z spans about -1.414 to 1.414 in x and y.
    CBox out(m.TransformP(corners[0]), m.TransformP(corners[0]));
    for (int i = 1; i < 8; ++i)
        out.expand(m.TransformP(corners[i]));
    return out;
}

// Removes entry i of a list of objects that know their index, moving the last
// one into the gap and telling it its new place.
template <class T, class IndexOf>
void removeAt(std::vector<T*>& list, int32_t i, IndexOf indexOf)
{
    // Removing entry 1 of A, B, C leaves A, C with C's index set to 1. If the entry is itself the
    // last, it is written onto itself and popped. The removed object keeps its old index, so the
    // caller must reset it or delete the object.
    T* last = list.back();
    list[static_cast<size_t>(i)] = last;
    indexOf(last) = i;
    list.pop_back();
}

} // namespace

SceneCore::SceneCore(CQelCanvas* canvas, SceneManagerStructure* structure) : SceneManager(canvas)
{
    // setStructure ignores null, so the fallback has to exist before the call.
    if (!structure) {
        qelLogLine("Scene manager made without a structure: using a single cell");
        structure = new SimpleSceneManagerStructure();
    }
    setStructure(structure);
}

SceneCore::~SceneCore()
{
    clearViews();
    std::vector<SceneInstance*> instances;
    // With the member list emptied first, ownsInstance is false for these instances, and a
    // releaseInstance call arriving during the loop does nothing. The views are already gone, so
    // the cells are cleared without notification.
    instances.swap(m_instances);
    for (SceneInstance* instance : instances) {
        removeFromCells(instance);
        instance->index = -1;
        instance->decRef();
    }
    setInstance(nullptr);
    // A structure that outlives this object must not keep pointing to it, but an owner set by
    // someone else is left in place.
    if (m_structure && m_structure->getOwner() == this)
        m_structure->setOwner(nullptr);
}

void SceneCore::setStructure(SceneManagerStructure* structure)
{
    if (!structure || structure == m_structure.get())
        return;
    if (m_structure && m_structure->getOwner() == this)
        m_structure->setOwner(nullptr);
    m_structure = structure;
    m_structure->setOwner(this);
}

// --- instances

void SceneCore::adoptInstance(SceneInstance* instance)
{
    if (!instance || ownsInstance(instance))
        return;
    instance->incRef();
    instance->index = static_cast<int32_t>(m_instances.size());
    m_instances.push_back(instance);
    registerInstanceInCells(instance);
}

// Comparing the slot as well as the index rejects an instance listed elsewhere: its index 3 may be
// in range here while slot 3 holds another object. The pointer is read, so it must refer to a live
// instance or be null.
bool SceneCore::ownsInstance(const SceneInstance* instance) const
{
    return instance && instance->index >= 0 && instance->index < static_cast<int32_t>(m_instances.size()) &&
           m_instances[static_cast<size_t>(instance->index)] == instance;
}

void SceneCore::releaseInstance(SceneInstance* instance)
{
    if (!ownsInstance(instance))
        return;
    // The order matters: views are told while the instance is still listed here, and the index and
    // current instance are cleared before decRef, which may destroy it.
    unregisterInstanceFromCells(instance);
    removeAt(m_instances, instance->index, [](SceneInstance* i) -> int32_t& { return i->index; });
    instance->index = -1;
    if (getCurrentInstance() == instance)
        setInstance(nullptr);
    instance->decRef();
}

void SceneCore::addToCells(SceneInstance* instance)
{
    BaseMesh* mesh = instance->getMesh();
    if (!mesh || !m_structure)
        return;
    // The registration is a snapshot of box, matrix, planes and position. Removal works from it,
    // so a mesh box or matrix that changes later does not lead the query to other cells.
    SceneInstance::Registration& r = instance->registration;
    r.box = mesh->getBoundingBox();
    r.matrix = instance->matrix;
    r.planes.clear();
    buildBoxPlanes(r.box, r.planes);
    transformPlanes(r.planes, instance->inverse);
    r.position = instance->matrix.TransformP(r.box.center());
    m_structure->query(r.position, r.planes, &addInstanceToCell, instance, 1);
    if (instance->cellCount == 0)
        m_structure->query(r.position, r.planes, &addInstanceToCell, instance, 1);
}

void SceneCore::removeFromCells(SceneInstance* instance)
{
    if (instance->cellCount == 0 || !m_structure)
        return;
    const SceneInstance::Registration& r = instance->registration;
    m_structure->query(r.position, r.planes, &removeInstanceFromCell, instance, 0);
}

void SceneCore::registerInstanceInCells(SceneInstance* instance)
{
    if (!instance)
        return;
    // Comes first because it fills the registration that the notification below reads.
    addToCells(instance);
    if (instance->notifiesViews() && instance->getMesh()) {
        const SceneInstance::Registration& r = instance->registration;
        notifyViews(r.position, true, instance->castsShadow(), r.box, &r.matrix, instance->getLevel(),
                    instance->getMask());
    }
}

void SceneCore::unregisterInstanceFromCells(SceneInstance* instance)
{
    // An instance listed in no cell returns here, so a second call does not tell the views again.
    // After a real removal the registration stays filled and still describes the old place.
    if (!instance || instance->cellCount == 0)
        return;
    removeFromCells(instance);
    if (instance->notifiesViews()) {
        const SceneInstance::Registration& r = instance->registration;
        notifyViews(r.position, true, instance->castsShadow(), r.box, &r.matrix, instance->getLevel(),
                    instance->getMask());
    }
}

bool SceneCore::moveInstance(SceneInstance* instance, const CMatrix& matrix, const CMatrix& inverse)
{
    // Compares bytes, so 0.0 against -0.0 counts as a move. Only the matrix is compared: a
    // different inverse with the same matrix is not stored.
    if (!instance || std::memcmp(instance->matrix.m, matrix.m, sizeof(matrix.m)) == 0)
        return false;
    const bool wasListed = instance->cellCount > 0;
    // The old place is saved now because addToCells overwrites the registration.
    const CVector3 oldPosition = instance->registration.position;
    const CBox oldBox = wasListed ? worldBox(instance->registration.box, instance->registration.matrix) : CBox();
    // The silent pair is used instead of the register and unregister methods, which would notify
    // the views twice for one move.
    removeFromCells(instance);
    instance->matrix = matrix;
    instance->inverse = inverse;
    addToCells(instance);
    if (!instance->notifiesViews() || !instance->getMesh())
        return true;
    const SceneInstance::Registration& r = instance->registration;
    // This box is already in world space, hence the null matrix passed below. Moving from x 0..1
    // to 5..6 reports 0..6. An instance that was in no cell before reports just its new place.
    CBox changed = worldBox(r.box, r.matrix);
    CVector3 positions[2] = {r.position, oldPosition};
    int count = 1;
    if (wasListed) {
        changed.expand(oldBox);
        count = 2;
    }
    notifyViewsAt(positions, count, true, instance->castsShadow(), changed, nullptr, instance->getLevel(),
                  instance->getMask());
    return true;
}

bool SceneCore::hasChangedInstances(SceneInstance* const* instances, int count) const
{
    for (int i = 0; i < count; ++i) {
        // Null entries, and a null array, are skipped rather than counted as changed.
        const SceneInstance* instance = instances ? instances[i] : nullptr;
        if (instance && instance->getMesh() && (instance->getMesh()->getRenderFlags() & kPaintOpaque) &&
            instance->visitStamp != m_passNumber)
            return true;
    }
    return false;
}

// --- views

BaseView* SceneCore::ownView(SceneView* view) const
{
    // Only addresses are compared and the given view is not read, so a pointer that is not in the
    // list simply yields null.
    if (!view)
        return nullptr;
    for (BaseView* v : m_allViews)
        if (v == view)
            return v;
    return nullptr;
}

// The new view is in no cell yet. An update gives it planes and marks it dirty, and
// registerDirtyViews then lists it.
BaseView* SceneCore::createView(int32_t kind)
{
    auto* view = new BaseView(kind);
    view->listIndex = static_cast<int32_t>(m_allViews.size());
    m_allViews.push_back(view);
    return view;
}

// Must run before position or planes change, since the query needs the old values to find the
// cells that list the view.
void SceneCore::withdrawFromCells(BaseView* view)
{
    if (!view->registered)
        return;
    view->registered = false;
    if ((view->kind == 0 || view->kind == 1) && m_structure)
        m_structure->query(view->position, view->planes, &removeViewFromCell, view, 0);
}

void SceneCore::markDirty(BaseView* view)
{
    if (view->dirtyIndex >= 0)
        return;
    view->dirtyIndex = static_cast<int32_t>(m_dirtyViews.size());
    m_dirtyViews.push_back(view);
}

void SceneCore::withdrawView(BaseView* view)
{
    if (!view || view->listIndex < 0 || view->listIndex >= static_cast<int32_t>(m_allViews.size()) ||
        m_allViews[static_cast<size_t>(view->listIndex)] != view)
        return;
    // Cells, dirty list, full list and global pointer are all cleared before the delete, so none
    // of them keeps a dangling pointer.
    withdrawFromCells(view);
    if (view->dirtyIndex >= 0)
        removeAt(m_dirtyViews, view->dirtyIndex, [](BaseView* v) -> int32_t& { return v->dirtyIndex; });
    removeAt(m_allViews, view->listIndex, [](BaseView* v) -> int32_t& { return v->listIndex; });
    if (m_globalView == view)
        m_globalView = nullptr;
    delete view;
}

void SceneCore::removeView(SceneView* view) { withdrawView(ownView(view)); }

void SceneCore::clearViews()
{
    // An index of -1 makes withdrawView skip the dirty list, which is emptied in one go. Taking
    // views from the back then moves no other entries.
    for (BaseView* view : m_dirtyViews)
        view->dirtyIndex = -1;
    m_dirtyViews.clear();
    while (!m_allViews.empty())
        withdrawView(m_allViews.back());
}

// Reads the current top of the view stack, so the camera matrix must be in place before the call.
// Until registerDirtyViews runs, the view is in no cell, and cell lookups do not find it.
void SceneCore::updateViewFrustum(BaseView* view, float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    if (!view)
        return;
    withdrawFromCells(view);
    markDirty(view);
    view->planes.clear();
    view->boxMode = false;
    buildPerspectivePlanes(m_viewStack, fieldOfView, aspect, nearPlane, farPlane, view->position, view->planes);
}

// The sizes are full extents: centre 10 with size 4 gives 8..12.
void SceneCore::updateViewBox(BaseView* view, float cx, float cy, float cz, float sx, float sy, float sz)
{
    if (!view)
        return;
    const CVector3 centre(cx, cy, cz);
    const CVector3 half(sx * 0.5f, sy * 0.5f, sz * 0.5f);
    withdrawFromCells(view);
    markDirty(view);
    view->planes.clear();
    view->boxMode = true;
    view->box = CBox(centre - half, centre + half);
    view->boxMinimum = view->box.m_min;
    view->boxMaximum = view->box.m_max;
    view->position = centre;
    buildBoxPlanes(view->box, view->planes);
}

void SceneCore::updateViewBox(SceneView* view, const CVector3& minimum, const CVector3& maximum)
{
    BaseView* own = ownView(view);
    if (!own)
        return;
    const CVector3 c = (minimum + maximum) * 0.5f;
    const CVector3 s = maximum - minimum;
    updateViewBox(own, c.x, c.y, c.z, s.x, s.y, s.z);
}

void SceneCore::registerDirtyViews()
{
    for (BaseView* view : m_dirtyViews) {
        if (!view->isEnabled() || view->registered)
            continue;
        // Also set for kinds other than 0 and 1, which enter no cell.
        view->registered = true;
        if ((view->kind == 0 || view->kind == 1) && m_structure)
            m_structure->query(view->position, view->planes, &addViewToCell, view, 1);
    }
    // Without this reset markDirty would take the views as still waiting and ignore their next
    // change.
    for (BaseView* view : m_dirtyViews)
        view->dirtyIndex = -1;
    m_dirtyViews.clear();
}

// --- notification and collection

uint32_t SceneCore::nextNotificationStamp()
{
    // After 4294967295 the counter wraps to 0 and is moved on to 1.
    if (++m_notifyStamp == 0)
        m_notifyStamp = 1;
    return m_notifyStamp;
}

namespace {

bool passesFilter(const BaseView* view, int32_t level, int32_t mask)
{
    // One shared mask bit is enough: 6 and 3 share bit 2 and pass, 4 and 3 share none. A view of
    // level 2 passes filter levels up to 2.
    return (view->mask & mask) != 0 && view->level >= level && view->onChanged != nullptr;
}

} // namespace

void SceneCore::notifyViews(const CVector3& position, bool kindOne, bool kindZero, const CBox& box,
                            const CMatrix* matrix, int32_t level, int32_t mask)
{
    notifyViewsAt(&position, 1, kindOne, kindZero, box, matrix, level, mask);
}

void SceneCore::notifyViewsAt(const CVector3* positions, int positionCount, bool kindOne, bool kindZero,
                              const CBox& box, const CMatrix* matrix, int32_t level, int32_t mask)
{
    const uint32_t stamp = nextNotificationStamp();
    // Gather first, call afterwards: a callback may change the cell lists.
    std::vector<BaseView*> told;
    if (kindZero) {
        if (BaseView* global = ownView(m_globalView)) {
            // Stamped even when the filter turns it down, so a cell that also lists the global
            // view does not bring it up again.
            global->notifyStamp = stamp;
            if (passesFilter(global, level, mask))
                told.push_back(global);
        }
    }
    ChildElement* cells[kCellRoom];
    for (int p = 0; p < positionCount && m_structure; ++p) {
        const int count = std::min(m_structure->getCellAt(positions[p], cells, kCellRoom), kCellRoom);
        for (int c = 0; c < count; ++c) {
            for (int kind = 0; kind < 2; ++kind) {
                if ((kind == 0 && !kindZero) || (kind == 1 && !kindOne))
                    continue;
                for (BaseView* view : *cells[c]->viewsOfKind(kind)) {
                    if (view->notifyStamp == stamp)
                        continue;
                    view->notifyStamp = stamp;
                    if (passesFilter(view, level, mask))
                        told.push_back(view);
                }
            }
        }
    }
    // The list is complete by now, so a callback that starts another notification, and with it a
    // new stamp, does not disturb who is told here.
    for (BaseView* view : told)
        view->notifyChanged(box, matrix);
}

namespace {

// Handed to the query as the user pointer. Only whether it stays empty matters: the views are
// looked up at the box centre, not in the gathered cells.
struct BoxNotice {
    std::vector<ChildElement*> cells;
};

int gatherCell(SceneCore*, ChildElement* cell, void* user, int mode, const CBox&, const CCullPlane*, int)
{
    if (cell && listsCell(mode))
        static_cast<BoxNotice*>(user)->cells.push_back(cell);
    return 0;
}

} // namespace

void SceneCore::notifyViewsInBox(const CMatrix& matrix, const CBox& box, int32_t level, int32_t mask)
{
    if (!m_structure)
        return;
    PlaneList planes;
    buildBoxPlanes(box, planes);
    transformPlanes(planes, matrix);
    const CVector3 centre = matrix.TransformP(box.center());
    BoxNotice notice;
    m_structure->query(centre, planes, &gatherCell, &notice, 0);
    // Once for the region, however many cells it reaches.
    if (!notice.cells.empty())
        notifyViews(centre, true, true, box, &matrix, level, mask);
}

int SceneCore::collectViews(const CVector3& position, int32_t kind, bool withGlobal, BaseView** out, int capacity)
{
    // Also guarantees room for the global view, which is written without a further check.
    if (!out || capacity <= 0)
        return 0;
    const uint32_t stamp = nextNotificationStamp();
    int n = 0;
    if (withGlobal) {
        if (BaseView* global = ownView(m_globalView)) {
            global->notifyStamp = stamp;
            out[n++] = global;
        }
    }
    if (!m_structure)
        return n;
    ChildElement* cells[kCellRoom];
    const int count = std::min(m_structure->getCellAt(position, cells, kCellRoom), kCellRoom);
    for (int c = 0; c < count && n < capacity; ++c)
        for (BaseView* view : *cells[c]->viewsOfKind(kind)) {
            if (n >= capacity)
                break;
            // Skips a view found in an earlier cell, and the global view if a cell lists it too.
            if (view->notifyStamp == stamp)
                continue;
            view->notifyStamp = stamp;
            out[n++] = view;
        }
    return n;
}

int SceneCore::collectLightViews(const CVector3& position, BaseView** out, int capacity)
{
    return collectViews(position, 0, true, out, capacity);
}

int SceneCore::collectKindOneViews(const CVector3& position, BaseView** out, int capacity)
{
    return collectViews(position, 1, false, out, capacity);
}

// count works both ways: it brings the capacity of out and returns the number written. A null out
// counts as capacity 0 and gives 0.
void SceneCore::collectInstances(const CVector3& point, IntLight** out, int* count)
{
    if (!count)
        return;
    const int capacity = out ? *count : 0;
    *count = 0;
    if (capacity <= 0)
        return;
    std::vector<BaseView*> views(static_cast<size_t>(capacity));
    const int n = collectLightViews(point, views.data(), capacity);
    int written = 0;
    // Views without a user are dropped after collection but have used up capacity: with room for 4
    // and one such view among them, 3 are written. The cast requires the user of a kind 0 view to
    // be an IntLight.
    for (int i = 0; i < n; ++i)
        if (views[static_cast<size_t>(i)]->user)
            out[written++] = static_cast<IntLight*>(views[static_cast<size_t>(i)]->user);
    *count = written;
}

} // namespace scenemanager
