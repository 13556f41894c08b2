/*
 * Runs the nodes of the scene tree: their children, transforms, picking, meshes, bounds and
 * collision shapes. A transform setter stores into the coordinate system, passes the pose to the
 * physics body and the octree, and marks the group changed; a paint then prepares the queued
 * objects and creates or moves the retained instances. Meshes, shapes and matrices are built on
 * demand and dropped when their source changes. A group may show the content of another one, so
 * many methods first go to the content group, and loops are refused when such a link is made.
 * Lists of borrowed pointers must be cleared before the children are released.
 */
#include "scenegraph/Group.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "collision/CollisionObject.h"
#include "collision/GroupTriangles.h"
#include "objects/PhysicEngine.h"
#include "shape/Shape.h"
#include "world/World.h"
#include "animation/AnimationManager.h"
#include "core/Log.h"
#include "gui-description/Command.h"
#include "core/Random.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/SoftEngine.h"
#include "io/BinaryDocument.h"
#include "scenegraph/Animated.h"
#include "scenegraph/KDVisTree.h"
#include "scenegraph/ObjectOctree.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/World.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Sound.h"
#include "scenegraph/Text.h"
#include "scenegraph/Vertices.h"
#include "body/Body.h"

namespace {

// Content groups and subtrees deeper than this are treated as damaged.
constexpr int kMaxChainDepth = 256;

// Objects taken out of a group while its paint walks the update queue: the
// walk skips them without touching them again.
struct SQueueWalk {
    // These pointers may belong to destroyed objects; they are only compared and never followed.
    std::vector<C3DObject*> removed;
    bool cleared = false;
    SQueueWalk* outer = nullptr;

    bool gone(C3DObject* o) const { return cleared || std::find(removed.begin(), removed.end(), o) != removed.end(); }
};

// Climbs to the topmost parent and returns it only if it is a main group, so a subtree that is not
// attached to one gives null. A main group asked about itself gets itself.
CMainGroup* mainGroupOf(CGroup* group)
{
    CGroup* root = group;
    for (int depth = 0; root && root->getParentGroup() && depth < 100000; ++depth)
        root = root->getParentGroup();
    return root && root->isMainGroup() ? static_cast<CMainGroup*>(root) : nullptr;
}

// An inverted box, minimum above maximum, so that the first extend sets both ends: after (1, 2, 3)
// the two corners are (1, 2, 3). Left untouched, its size is negative, which is how buildCollision
// recognises a group without geometry.
CBox emptyBox() { return CBox(1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f); }

void extend(CBox& box, const CVector3& p)
{
    box.m_min = CVector3(std::min(box.m_min.x, p.x), std::min(box.m_min.y, p.y), std::min(box.m_min.z, p.z));
    box.m_max = CVector3(std::max(box.m_max.x, p.x), std::max(box.m_max.y, p.y), std::max(box.m_max.z, p.z));
}

bool finite3(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The order of two codes: the first word unsigned, then the two short words,
// then the eight bytes.
bool codeLess(const SCode& a, const SCode& b)
{
    if (a.word0 != b.word0)
        return static_cast<uint32_t>(a.word0) < static_cast<uint32_t>(b.word0);
    if (a.word1 != b.word1)
        return a.word1 < b.word1;
    if (a.word2 != b.word2)
        return a.word2 < b.word2;
    return std::lexicographical_compare(a.bytes, a.bytes + 8, b.bytes, b.bytes + 8);
}

} // namespace

// The queue walks in progress, per group (a walk may begin inside another
// group's walk; each group has at most a few nested walks).
static thread_local std::vector<std::pair<const CGroup*, SQueueWalk*>> g_walks;

// Informs every walk running on this group, nested ones included. With all set, the object
// argument is not used and nothing from the snapshot is touched any more.
static void noteRemoved(const CGroup* group, C3DObject* object, bool all)
{
    for (auto& [owner, walk] : g_walks) {
        if (owner != group)
            continue;
        if (all)
            walk->cleared = true;
        else
            walk->removed.push_back(object);
    }
}

// ---------------------------------------------------------------------------
CGroup::CGroup(CGroup* parent, CWorld* world) : C3DObject(parent, world), m_ownerPointer(this)
{
    // The child list is set as owning, while m_dynamicObjects only borrows pointers to the same
    // objects. The queue owner pointer is the group itself, which prepareQueued compares against.
    m_children.m_owning = true;
    m_system = new CCSystem(this);
    m_system->incRef();
    m_sceneHandle = world ? world->getSceneHandle() : nullptr;
    m_vertexList = new CVertices(this);
    m_animationControllers.m_owning = true;
}

CGroup::~CGroup()
{
    // The world and the octree leaves hold plain pointers to this group and have to let go of it
    // while its parent chain can still be climbed.
    if (CWorld* world = getWorld())
        world->forgetSharedGroup(this);
    if (getParentGroup())
        if (CMainGroup* main = mainGroupOf(this))
            main->removeFromOctree(this);
    removeSceneInstances();
    // A walk may be running on this group further up the call stack; this stops it from touching
    // the children released below.
    noteRemoved(this, nullptr, true);
    while (C3DObject* o = m_updateQueue.head)
        o->unlinkFromQueue();
    // Cleared before the children, because it holds borrowed pointers to them.
    m_dynamicObjects.clear();
    m_children.clear();
    m_system->decRef();
    for (CAnimationManager* entry : m_animationEntries)
        delete entry;
}

CAnimationManager* CGroup::getAnimationEntry(int index) const
{
    if (index < 0 || index >= getAnimationEntryCount())
        return nullptr;
    return m_animationEntries[static_cast<size_t>(index)];
}

// With several entries of one name the first appended wins; findAnimationByCode treats equal codes
// the same way.
CAnimationManager* CGroup::findAnimationEntry(const CQelString& name) const
{
    for (CAnimationManager* entry : m_animationEntries)
        if (entry->getName().equals(name))
            return entry;
    return nullptr;
}

CAnimationManager* CGroup::findAnimationByCode(const SCode& code) const
{
    for (CAnimationManager* entry : m_animationEntries)
        if (entry->getAnimationCode() == code)
            return entry;
    return nullptr;
}

// Takes ownership, since the destructor deletes every entry. An entry must therefore be appended
// only once and must not be deleted elsewhere.
void CGroup::appendAnimationEntry(CAnimationManager* entry)
{
    if (entry)
        m_animationEntries.push_back(entry);
}

void CGroup::setMessageCallback(CGroupMessageCallback* callback) { m_messageCallback = callback; }

void CGroup::sendMessage(const CQelString& name, int a, int b)
{
    if (m_messageCallback)
        m_messageCallback->receiveGroupMessage(this, name, a, b);
}

void CGroup::handleAnimationMessage(SAnimationMessage& message)
{
    // The check also cuts off everything below, because the children get the message only through
    // the dispatch.
    if (getFlags() & kFlagIgnoreMessages)
        return;
    dispatchAnimationMessage(message);
}

// Children that are not persistent are listed a second time as dynamic objects, which setVisible
// queues again. removeChild, detachChild and clearChildren have to keep both lists in agreement.
void CGroup::addChild(C3DObject* object)
{
    if (!object)
        return;
    m_children.add(object);
    childrenChanged();
    if (!object->isPersistent())
        m_dynamicObjects.push_back(object);
    if (object->getParentGroup())
        object->markChanged();
}

void CGroup::removeFromDynamicObjects(C3DObject* object)
{
    auto it = std::find(m_dynamicObjects.begin(), m_dynamicObjects.end(), object);
    if (it != m_dynamicObjects.end())
        m_dynamicObjects.erase(it);
}

// Running walks are told first, so prepareQueued will not touch the object once it has left.
void CGroup::detachChild(C3DObject* object)
{
    if (!object)
        return;
    noteRemoved(this, object, false);
    if (object == m_entityInformation)
        m_entityInformation = nullptr;
    if (!object->isPersistent())
        removeFromDynamicObjects(object);
    m_children.detach(object);
    childrenChanged();
}

void CGroup::removeChild(C3DObject* object)
{
    if (!object)
        return;
    // All steps that look at the object come before the removal from the list, which is set as
    // owning, so the pointer may be dead afterwards.
    noteRemoved(this, object, false);
    // An object whose parent is another group may be in that group's queue, so it is left queued
    // there.
    if (object->getParentGroup() == this)
        object->unlinkFromQueue();
    if (object == m_entityInformation)
        m_entityInformation = nullptr;
    if (!object->isPersistent())
        removeFromDynamicObjects(object);
    m_children.remove(object);
    childrenChanged();
}

// Walks, queue, dynamic list and entity pointer all refer to the children without owning them, so
// they are emptied before the list itself.
void CGroup::clearChildren()
{
    noteRemoved(this, nullptr, true);
    while (C3DObject* o = m_updateQueue.head)
        o->unlinkFromQueue();
    m_dynamicObjects.clear();
    m_dynamicObjects.shrink_to_fit();
    m_entityInformation = nullptr;
    m_children.clear();
    childrenChanged();
}

void CGroup::clearUpdateQueue()
{
    // Every queued object leaves; the count bounds the walk should a link
    // ever point elsewhere.
    for (int32_t left = m_updateQueue.count; m_updateQueue.head && left >= 0; --left)
        m_updateQueue.head->unlinkFromQueue();
    // Leaves the queue empty even if the bounded loop ended early.
    m_updateQueue.head = m_updateQueue.tail = nullptr;
    m_updateQueue.count = 0;
}

C3DObject* CGroup::getChild(int index) const
{
    if (index < 0 || index >= m_children.getCount())
        return nullptr;
    return static_cast<C3DObject*>(m_children.get(index));
}

// ---------------------------------------------------------------------------
void CGroup::setHidden(bool hidden)
{
    if (hidden)
        m_groupFlags |= kGroupHidden;
    else
        m_groupFlags &= ~kGroupHidden;
}

int CGroup::isHidden() { return (m_groupFlags & kGroupHidden) ? 1 : 0; }

void CGroup::setPickable(bool pickable)
{
    if (pickable)
        setFlags(getFlags() & ~kFlagNotPickable);
    else
        setFlags(getFlags() | kFlagNotPickable);
}

// A source that would close a loop is refused and the old link stays. Null is accepted: the
// sharing flag is set all the same, and getContentGroup then answers with the group itself. The
// old instances go first, as they show the former content.
void CGroup::setContentGroup(CGroup* source)
{
    if (source && !canShowContentOf(source))
        return;
    removeSceneInstances();
    m_contentGroup = source;
    if (source)
        m_meshName = source->m_meshName;
    setFlags(getFlags() | kFlagContentSharing);
}

CGroup* CGroup::getContentGroup()
{
    // Both the flag and the pointer are needed; a group flagged as sharing but without a source
    // shows its own children.
    if ((getFlags() & kFlagContentSharing) && m_contentGroup)
        return m_contentGroup;
    return this;
}

// ---------------------------------------------------------------------------
CGroup* CGroup::findChildIn(const char16_t* name, bool recursive)
{
    // Searches the children that are shown, so in a reference it finds groups of the source. The
    // order is depth first: the whole subtree of one child comes before its next sibling, and the
    // first match wins. The group itself is not compared.
    CGroup* owner = getContentGroup();
    for (int i = 0; i < owner->getChildCount(); ++i) {
        auto* group = dynamic_cast<CGroup*>(owner->getChild(i));
        if (!group)
            continue;
        if (group->m_name == CQelString(name))
            return group;
        if (recursive)
            if (CGroup* found = group->findChildIn(name, true))
                return found;
    }
    return nullptr;
}

CGroup* CGroup::findChild(const char16_t* name, bool recursive)
{
    if (!name)
        return nullptr;
    return findChildIn(name, recursive);
}

// Same search order as findChildIn but by code, and only groups can match; findChildByCode also
// finds objects that are not groups.
CGroup* CGroup::findChildGroupByCode(const SCode& code, bool recursive)
{
    CGroup* owner = getContentGroup();
    for (int i = 0; i < owner->getChildCount(); ++i) {
        auto* group = dynamic_cast<CGroup*>(owner->getChild(i));
        if (!group)
            continue;
        if (group->getCode() == code)
            return group;
        if (recursive)
            if (CGroup* found = group->findChildGroupByCode(code, true))
                return found;
    }
    return nullptr;
}

C3DObject* CGroup::findChildByCode(const SCode& code, bool recursive)
{
    CGroup* owner = getContentGroup();
    for (int i = 0; i < owner->getChildCount(); ++i) {
        C3DObject* child = owner->getChild(i);
        if (!child)
            continue;
        // Compared before descending, so an object nearer the top of a branch wins over one below
        // it with the same code.
        if (child->getCode() == code)
            return child;
        if (recursive)
            if (auto* group = dynamic_cast<CGroup*>(child))
                if (C3DObject* found = group->findChildByCode(code, true))
                    return found;
    }
    return nullptr;
}

// Looks at direct children only, and at the group's own list even when it shows another group's
// content.
CGroup* CGroup::findFirstJoint()
{
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* group = dynamic_cast<CGroup*>(getChild(i)); group && group->isJoint())
            return group;
    return nullptr;
}

bool CGroup::hasChildGroup()
{
    for (int i = 0; i < getChildCount(); ++i)
        if (dynamic_cast<CGroup*>(getChild(i)))
            return true;
    return false;
}

// True if a direct persistent child has a vertex list with at least one vertex; child groups are
// not searched.
bool CGroup::hasVertices()
{
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* p = dynamic_cast<C3DPersistent*>(getChild(i)); p && p->getVertices()
                                                                  && p->getVertices()->getVertexCount() > 0)
            return true;
    return false;
}

CGroup* CGroup::findChildGroupWithVertices()
{
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* group = dynamic_cast<CGroup*>(getChild(i)); group && group->hasVertices())
            return group;
    return nullptr;
}

// The first persistent child decides, even if its material is null; later ones are not asked.
CMaterial* CGroup::firstPersistentMaterial()
{
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* p = dynamic_cast<C3DPersistent*>(getChild(i)))
            return p->getMaterial();
    return nullptr;
}

// Any persistent child makes the group itself the answer, even when a child group stands before it
// in the list. Without one the first child group is returned, and null if there is none.
CGroup* CGroup::findPaintableGroup()
{
    CGroup* firstGroup = nullptr;
    for (int i = 0; i < getChildCount(); ++i) {
        C3DObject* child = getChild(i);
        if (child && child->isPersistent())
            return this;
        if (!firstGroup)
            firstGroup = dynamic_cast<CGroup*>(child);
    }
    return firstGroup;
}

bool CGroup::hasHiddenChild()
{
    for (int i = 0; i < getChildCount(); ++i)
        if (C3DObject* child = getChild(i); child && child->isHidden())
            return true;
    return false;
}

// ---------------------------------------------------------------------------
CVector3 CGroup::getPosition() const { return m_system->getPosition(); }
CVector3 CGroup::getRotation() const { return m_system->getRotation(); }
CVector3 CGroup::getScale() const { return m_system->getScale(); }

// The recursive form loops over the direct children and leaves out those that have no parent
// group.
void CGroup::markChanged(bool recursive)
{
    C3DObject::markChanged();
    if (!recursive)
        return;
    for (int i = 0; i < getChildCount(); ++i)
        if (C3DObject* child = getChild(i); child && child->getParentGroup())
            child->markChanged();
}

void CGroup::setEulerRotationMode()
{
    m_system->setRotationMode(CCSystem::kModeEuler);
    markChanged(true);
}

// ---------------------------------------------------------------------------
C3DEngine* CGroup::matrixEngine() const
{
    // Without a world or its software engine, one engine for the whole process is used; the
    // reference taken on creation keeps it alive for good.
    if (getWorld() && getWorld()->getSoftEngine())
        return getWorld()->getSoftEngine();
    static CSoftEngine* processEngine = [] {
        auto* e = new CSoftEngine(nullptr);
        e->incRef();
        return e;
    }();
    return processEngine;
}

// The ancestor itself is not included, and null means up to the root. For C in B in A with a null
// ancestor the path is collected as C, B, A and multiplied as A, B, C.
void CGroup::multPathTransform(C3DEngine* engine, C3DObject* object, CGroup* ancestor)
{
    // Outermost first: collect the path, then multiply from the top down.
    C3DObject* path[kMaxChainDepth];
    int n = 0;
    for (C3DObject* o = object; o && o != ancestor; o = o->getParentGroup()) {
        // Nothing has been multiplied at this point, so a path of more than 256 objects leaves the
        // engine's matrix as it was.
        if (n == kMaxChainDepth) {
            qelLogLine("Group transform: the path to the ancestor is too deep");
            return;
        }
        path[n++] = o;
    }
    while (n > 0) {
        // Objects that are not groups have no matrix to add. Asking a group for its matrix may
        // rebuild it on the same engine, which pushes and pops in balance and so leaves the
        // product made so far on top.
        auto* group = dynamic_cast<CGroup*>(path[--n]);
        if (group)
            engine->multMatrix(&group->m_system->getMatrix());
    }
}

// Multiplies onto the current entry of the paint engine without pushing, so saving and restoring
// it is up to the caller. False means there is no engine to multiply on.
bool CGroup::multPathTransformScene(C3DObject* object, CGroup* ancestor)
{
    C3DEngine* engine = getWorld() ? getWorld()->get3DEngine() : nullptr;
    if (!engine)
        return false;
    multPathTransform(engine, object, ancestor);
    return true;
}

float CGroup::distanceToCamera()
{
    CWorld* world = getWorld();
    if (!world)
        return 0.0f;
    // The origin of the group through the whole chain, so the parents'
    // translations count and the answer does not depend on what the paint
    // engine's stack holds when it is asked.
    CVector3 origin(0.0f, 0.0f, 0.0f);
    transformPointTo(origin, nullptr);
    return (origin - world->getCameraPosition()).length();
}

template <class Apply>
void CGroup::convert(CGroup* ancestor, Apply apply)
{
    C3DEngine* engine = matrixEngine();
    // When no entry can be pushed, apply is not run and the caller's value keeps its old
    // coordinates.
    if (!engine->pushMatrix()) {
        qelLogLine("Group transform: no matrix stack entry left");
        return;
    }
    // Starts from identity so that the result depends on the path alone and not on what the engine
    // was doing.
    engine->loadIdentity();
    multPathTransform(engine, this, ancestor);
    apply(engine);
    engine->popMatrix();
}

// Takes a point from this group's coordinates to those of the ancestor, or to world coordinates
// for null. The methods ending in From go the opposite way with the inverse of the same matrix.
void CGroup::transformPointTo(CVector3& point, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) { e->transformPoint(point); });
}

void CGroup::transformPointFrom(CVector3& point, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) { e->transformPointInverse(point); });
}

void CGroup::transformVectorTo(CVector3& direction, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) { e->transformVector(direction); });
}

void CGroup::transformNormalTo(S3DPoint* vertex, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) { e->transformNormal(vertex); });
}

void CGroup::transformNormalFrom(S3DPoint* vertex, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) { e->transformNormalInverse(vertex); });
}

void CGroup::transformVertexTo(S3DPoint* vertex, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) { e->transformVertex(vertex); });
}

void CGroup::transformVertexFrom(S3DPoint* vertex, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) { e->transformVertexInverse(vertex); });
}

// Transforms the eight corners and encloses them again. A rotated box therefore grows: a unit
// square turned by 45 degrees gets a box about 1.41 wide.
void CGroup::transformBoxTo(CBox& box, CGroup* ancestor)
{
    convert(ancestor, [&](C3DEngine* e) {
        CBox out = emptyBox();
        for (int i = 0; i < 8; ++i) {
            // Bits 0, 1 and 2 of i choose maximum or minimum for x, y and z; i = 5 gives maximum
            // x, minimum y and maximum z.
            CVector3 corner((i & 1) ? box.m_max.x : box.m_min.x, (i & 2) ? box.m_max.y : box.m_min.y,
                            (i & 4) ? box.m_max.z : box.m_min.z);
            e->transformPoint(corner);
            extend(out, corner);
        }
        box = out;
    });
}

// Uses the extended box as updateBoundingBox left it and does not refresh it. For a group with
// child groups that is a cube derived from the radius.
CBox CGroup::getBoundsInParent()
{
    CBox box = m_extendedBox;
    transformBoxTo(box, getParentGroup());
    return box;
}

CBox CGroup::getBoundingBox() { return getBoundsInParent(); }

// ---------------------------------------------------------------------------
void CGroup::resolveMaterialsRecursive()
{
    C3DEngine* engine = getWorld() ? getWorld()->get3DEngine() : nullptr;
    for (int i = 0; i < getChildCount(); ++i) {
        C3DObject* child = getChild(i);
        if (auto* p = dynamic_cast<C3DPersistent*>(child)) {
            // Without an engine the persistents keep their material, but the groups below are
            // still visited.
            if (!engine)
                continue;
            CMaterial* m = engine->findMaterialById(p->getMaterialCode());
            // A code the engine does not know falls back to its first material.
            p->setMaterial(m ? m : engine->getMaterial(0));
        } else if (auto* group = dynamic_cast<CGroup*>(child)) {
            group->resolveMaterialsRecursive();
        }
    }
}

// Walks the group's own children, not the content of a source it shows, so shared content changes
// only where it is really stored.
void CGroup::replaceMaterialCodeRecursive(const SCode& oldCode, const SCode& newCode)
{
    for (int i = 0; i < getChildCount(); ++i) {
        C3DObject* child = getChild(i);
        if (auto* p = dynamic_cast<C3DPersistent*>(child)) {
            if (p->getMaterialCode() == oldCode)
                p->replaceMaterialCode(newCode);
        } else if (auto* group = dynamic_cast<CGroup*>(child)) {
            group->replaceMaterialCodeRecursive(oldCode, newCode);
        }
    }
}

void CGroup::updateLightmapsRecursive()
{
    for (int i = 0; i < getChildCount(); ++i) {
        C3DObject* child = getChild(i);
        if (auto* group = dynamic_cast<CGroup*>(child))
            group->updateLightmapsRecursive();
        else if (auto* p = dynamic_cast<C3DPersistent*>(child))
            p->updateLightmap();
    }
}

// ---------------------------------------------------------------------------
void CGroup::intersectRay(SRayRecord* ray, CGroup* /*parent*/)
{
    // Any one of these ends the test for the whole subtree: no common mask bit, the flag against
    // picking, or a place on the ray's ignore list.
    if (!ray || (ray->mask & m_pickMask) == 0 || (getFlags() & kFlagNotPickable) || ray->isIgnored(this))
        return;
    // The record is turned into local coordinates in place, so its coordinates are saved here and
    // restored below; otherwise the next sibling would be tested with a ray in this group's space.
    // The best distance and the hit are not restored, as they are the result.
    const CVector3 origin = ray->origin;
    const CVector3 direction = ray->direction;
    const CVector3 second = ray->second;
    const int32_t state0 = ray->state0;
    const int32_t state1 = ray->state1;

    const CMatrix& inverse = m_system->getInverseMatrix();
    ray->origin = inverse.TransformP(origin);
    ray->direction = inverse.TransformNormal(direction);
    intersectRayLocal(ray);

    ray->origin = origin;
    ray->direction = direction;
    ray->second = second;
    ray->state0 = state0;
    ray->state1 = state1;
}

void CGroup::intersectRayLocal(SRayRecord* ray)
{
    // A tree replaces the walk over the children, and the pick tree is preferred to the visibility
    // tree. The query starts with the best distance so far, so hits from groups tested earlier
    // limit the search.
    if (CKDTree* tree = m_pickTree ? m_pickTree.get() : m_visTree.get()) {
        SGroupRayQuery query;
        query.origin = ray->origin;
        query.direction = ray->direction;
        query.nearest = ray->bestDistance;
        query.record = ray;
        tree->traceRay(query);
        return;
    }
    // With box picking the box answers for the content: a hit ahead and nearer than the best one
    // is recorded with the reversed ray direction as its normal. With a best distance of 10, a box
    // at 4 is recorded and one at 12 is not. A ray that starts outside and misses ends here; one
    // that starts inside without a hit goes on to the children.
    if (m_groupFlags & kGroupBoxPicking) {
        CRay r{ray->origin, ray->direction};
        float t = 1e10f;
        const bool hit = rayIntersectsBox(r, m_groupBox, t);
        if (!m_groupBox.contains(ray->origin) && !hit)
            return;
        if (hit) {
            if (t > 0.0f && t < ray->bestDistance)
                ray->recordHit(t, CVector3(5.0f, 5.0f, 5.0f), -ray->direction, this, getParentGroup());
            return;
        }
    }
    // Tests only those children of the source that are not groups, and passes this group as their
    // parent, so a hit is tied to the reference and not to the source.
    if (isContentSharing() && m_contentGroup) {
        CGroup* content = m_contentGroup;
        for (int i = 0; i < content->getChildCount(); ++i) {
            C3DObject* child = content->getChild(i);
            if (child && !dynamic_cast<CGroup*>(child))
                child->intersectRay(ray, this);
        }
        return;
    }
    for (int i = 0; i < getChildCount(); ++i)
        if (C3DObject* child = getChild(i))
            child->intersectRay(ray, this);
}

// Shoots one ray in a random direction and judges by the nearest surface it meets. The point has
// to be in the group's own coordinates, and the group box rules out most of the outside cheaply.
bool CGroup::isPointInside(const CVector3& point)
{
    if (!m_groupBox.contains(point))
        return false;
    if (m_groupFlags & kGroupBoxPicking)
        return true;
    CVector3 d(0.5f - qelRand() / float(QEL_RAND_MAX), 0.5f - qelRand() / float(QEL_RAND_MAX),
               0.5f - qelRand() / float(QEL_RAND_MAX));
    const float length = d.length();
    // A direction of almost no length is left as it is rather than divided by nearly zero.
    if (length >= 0.00001f)
        d = d / length;
    SRayRecord ray;
    ray.origin = point;
    ray.direction = d;
    ray.mask = -1;
    ray.bestDistance = 1000000.0f;
    intersectRayLocal(&ray);
    if (!ray.hitObject)
        return false;
    // With an outward normal, the way from the surface to an inner point runs against it. For a
    // wall at x = 1 with normal (1, 0, 0) and a point at x = 0 the product is -1, which means
    // inside.
    return (point - ray.hitPoint) * ray.hitNormal <= 0.0f;
}

// The distance is both input and output: it limits the search and then receives the distance of
// the hit. On a miss neither it nor the hit point is changed. Origin and direction are local, and
// the group's own mask and flags are not checked, because intersectRayLocal is called directly.
C3DObject* CGroup::castRay(const CVector3& origin, const CVector3& direction, CVector3& hitPoint, float& distance)
{
    CVector3 d = direction;
    const float length = d.length();
    // Written as a negation so that a NaN length is refused as well as a zero one.
    if (!(length >= 0.00001f))
        return nullptr;
    d = d / length;
    SRayRecord ray;
    ray.origin = origin;
    ray.direction = d;
    ray.mask = -1;
    ray.bestDistance = distance;
    intersectRayLocal(&ray);
    if (!ray.hitObject)
        return nullptr;
    distance = ray.bestDistance;
    hitPoint = origin + d * distance;
    return ray.hitObject;
}

// Solves the quadratic for the ray and the sphere. From the origin along (1, 0, 0), with the
// centre at (5, 0, 0) and radius 2, a = 1, b = -10, c = 21 and D = 16, so the roots are 7 and 3
// and the distance is 3.
bool CGroup::raySphereDistance(const CVector3& origin, const CVector3& direction, const CVector3& centre,
                               float radius, float& distance)
{
    distance = -1.0f;
    const CVector3 oc = origin - centre;
    const float a = direction * direction;
    const float b = 2.0f * (direction * oc);
    const float c = oc * oc - radius * radius;
    const float D = b * b - 4.0f * a * c;
    // A negative D means the line passes the sphere; a = 0 means the direction has no length and
    // would be divided by below.
    if (D < 0.0f || a == 0.0f)
        return false;
    if (D == 0.0f) {
        const float t = -b / (2.0f * a);
        if (t > 0.0f) {
            distance = t;
            return true;
        }
        return false;
    }
    const float root = std::sqrt(D);
    const float t1 = (-b + root) / (2.0f * a);
    const float t2 = (-b - root) / (2.0f * a);
    if (t2 > 0.0f) {
        distance = t1 > 0.0f ? std::min(t1, t2) : t2;
        return true;
    }
    // Reached when the nearer root is not ahead. From inside the sphere the result is true while
    // distance keeps the -1 set at the start, so callers must expect a hit without a distance.
    return t1 > 0.0f;
}

// ---------------------------------------------------------------------------
namespace {

// Every group below the group (not the group itself), depth first; a chain
// deeper than kMaxChainDepth is not followed further.
template <class F>
void forEachGroupBelow(CGroup* group, F&& f, int depth = 0)
{
    if (depth == kMaxChainDepth)
        return;
    for (int i = 0; i < group->getChildCount(); ++i)
        if (auto* child = dynamic_cast<CGroup*>(group->getChild(i))) {
            f(child);
            forEachGroupBelow(child, f, depth + 1);
        }
}

} // namespace

void CGroup::setVisible(bool visible)
{
    // The groups below are touched only when the state really changes; hiding a hidden group again
    // clears just its own instances.
    const bool wasInvisible = (getFlags() & kFlagInvisible) != 0;
    if (!visible) {
        setFlags(getFlags() | kFlagInvisible);
        removeSceneInstances();
        // Nothing below shows either: the groups below have placed their
        // own instances, which a group that no longer paints would never
        // update or take back.
        if (!wasInvisible)
            forEachGroupBelow(this, [](CGroup* g) { g->removeSceneInstances(); });
        return;
    }
    setFlags(getFlags() & ~kFlagInvisible);
    C3DObject::markChanged();
    queueDynamicObjects();
    // The groups below place their instances again when they paint next (a
    // group that is invisible itself stays so).
    if (wasInvisible)
        forEachGroupBelow(this, [](CGroup* g) { g->markChanged(); });
}

void CGroup::queueDynamicObjects()
{
    for (C3DObject* o : m_dynamicObjects)
        if (o && o->getParentGroup())
            o->markChanged();
}

// Resets the created flag as well, so the next paint adds instances afresh. Without a scene only
// the references are dropped.
void CGroup::removeSceneInstances()
{
    if (getScene())
        for (const auto& instance : m_instances)
            getScene()->removeInstance(instance.get());
    m_instances.clear();
    m_instancesCreated = false;
}

void CGroup::moveToScene(CRetainedScene* scene)
{
    // The children move first and even if this group is already in the right scene, because a
    // subtree may have been put together from different ones.
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<CGroup*>(getChild(i)))
            child->moveToScene(scene);
    CRetainedSceneHandle* handle = scene ? scene->handle() : nullptr;
    if (handle == m_sceneHandle.get())
        return;
    // Instances and meshes came from the old scene, so they must go while the handle still leads
    // to it.
    removeSceneInstances();
    releaseMeshes();
    m_sceneHandle = handle;
    if (getParentGroup())
        markChanged();
}

void CGroup::releaseMeshes()
{
    m_meshes.clear();
    m_meshes.shrink_to_fit();
    // Clearing the flag makes getMeshes build them again on its next call.
    m_meshesBuilt = false;
}

void CGroup::updateSceneInstances()
{
    // A group built before only drops its old meshes here; the scene structure is made from the
    // visibility tree only when no meshes were marked as built.
    if (m_meshesBuilt)
        releaseMeshes();
    else if (m_visTree)
        buildSceneStructure();
    if (!getScene()) {
        // Marked as built although the list is empty, so that getMeshes does not try again on each
        // call without a scene.
        m_meshesBuilt = true;
        return;
    }

    std::vector<C3DPersistent*> persistents;
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* p = dynamic_cast<C3DPersistent*>(getChild(i)))
            persistents.push_back(p);

    // A stable order of materials, so that meshes come out the same on every
    // run: no material first, then by the material's place in the engine's
    // list, then by its code; persistents of one material keep list order.
    C3DEngine* engine = getWorld() ? getWorld()->get3DEngine() : nullptr;
    struct Keyed {
        C3DPersistent* object;
        CMaterial* material;
        int index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(persistents.size());
    for (C3DPersistent* p : persistents) {
        CMaterial* m = p->getMaterial();
        // Materials missing from the engine's list sort to the end. With a list of A and B, no
        // material gives -1, A gives 0, B gives 1 and any other the largest integer.
        int index = std::numeric_limits<int>::max();
        if (!m) {
            index = -1;
        } else if (engine) {
            const auto& list = engine->materials();
            auto it = std::find(list.begin(), list.end(), m);
            if (it != list.end())
                index = static_cast<int>(it - list.begin());
        }
        keyed.push_back({p, m, index});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.index != b.index)
            return a.index < b.index;
        // Two entries without a material count as equal, which leaves them in list order under the
        // stable sort.
        if (!a.material || !b.material)
            return false;
        return codeLess(a.material->getId(), b.material->getId());
    });

    // Closes the open mesh and keeps it only if something of it can be seen. An unwanted mesh that
    // nobody references is wrapped once so that its count goes up and down again and it is
    // released.
    auto keep = [this](CRetainedMesh* mesh) {
        getScene()->endTriMesh();
        if (mesh && mesh->hasVisiblePart())
            m_meshes.emplace_back(mesh);
        else if (mesh && mesh->getRefCount() == 0) {
            qel_refptr<CRetainedMesh> drop = mesh; // released here
        }
    };
    CRetainedMesh* mesh = getScene()->beginTriMesh(m_meshName);
    const CVertices* previous = nullptr;
    for (size_t i = 0; i < keyed.size(); ++i) {
        C3DPersistent* p = keyed[i].object;
        // A mesh covers one run of persistents with the same vertex list. Sorted lists V1, V1, V2,
        // V1 give three meshes, because only neighbours are compared.
        if (i > 0 && p->getVertices() != previous) {
            keep(mesh);
            mesh = getScene()->beginTriMesh(m_meshName);
        }
        previous = p->getVertices();
        p->paint();
    }
    keep(mesh);
    m_meshesBuilt = true;
}

// Follows references to the group that really owns the content, so all groups showing it share one
// set of meshes. The returned list belongs to that owner and changes when it rebuilds.
const std::vector<qel_refptr<CRetainedMesh>>& CGroup::getMeshes()
{
    CGroup* owner = this;
    for (int depth = 0; (owner->getFlags() & kFlagContentSharing) && owner->m_contentGroup; ++depth) {
        if (depth == kMaxChainDepth) {
            qelLogLine("Group meshes: the chain of content groups does not end");
            break;
        }
        owner = owner->m_contentGroup;
    }
    if (!owner->m_meshesBuilt)
        owner->updateSceneInstances();
    return owner->m_meshes;
}

void CGroup::updateSceneInstancesRecursive()
{
    CGroup* owner = this;
    for (int depth = 0; (owner->getFlags() & kFlagContentSharing) && owner->m_contentGroup && depth < kMaxChainDepth;
         ++depth)
        owner = owner->m_contentGroup;
    // Only content not yet built is processed, so repeated calls are cheap. Joints below are left
    // out together with their subtrees.
    if (!owner->m_meshesBuilt)
        owner->updateSceneInstances();
    for (int i = 0; i < owner->getChildCount(); ++i)
        if (auto* group = dynamic_cast<CGroup*>(owner->getChild(i)); group && !group->isJoint())
            group->updateSceneInstancesRecursive();
}

void CGroup::prepareQueued()
{
    // A prepare may queue, unqueue, move or destroy objects of this queue
    // (its own object too). The walk works on a copy of the queue and
    // touches an object again only while it is still queued here and was not
    // taken out of the group meanwhile; objects queued during the walk wait
    // for the next paint.
    std::vector<C3DObject*> snapshot;
    snapshot.reserve(static_cast<size_t>(std::max(m_updateQueue.count, 0)));
    for (C3DObject* o = m_updateQueue.head; o; o = o->getNextQueued())
        snapshot.push_back(o);

    SQueueWalk walk;
    // The entry lets noteRemoved reach this walk. It points at a local variable, so it must be
    // taken out again before the method returns.
    g_walks.emplace_back(this, &walk);
    auto stillHere = [&](C3DObject* o) {
        // The test against the removed list has to come first: an object found there may be
        // destroyed, and the later conditions read from it.
        return !walk.gone(o) && o->isQueued() && o->getParentGroup() == this && o->getQueueOwner() == m_ownerPointer;
    };
    for (C3DObject* o : snapshot) {
        if (!stillHere(o))
            continue;
        o->prepare(0);
        // Asked again because the object's own prepare may have removed, moved or destroyed it.
        if (!stillHere(o))
            continue;
        // Each paint uses up one pass: an object with 2 passes pending stays queued for the next
        // paint, and one with 1 leaves now.
        o->setPendingPasses(o->getPendingPasses() - 1);
        if (o->getPendingPasses() <= 0)
            o->unlinkFromQueue();
    }
    // Searched by address, not by group, since the same group can have an outer walk in the list.
    for (auto it = g_walks.begin(); it != g_walks.end(); ++it)
        if (it->second == &walk) {
            g_walks.erase(it);
            break;
        }
}

void CGroup::paint()
{
    // A group with an animation controller, without content or set invisible paints nothing, and
    // its queued objects are not prepared either.
    if (m_animationController || getContentGroup()->getChildCount() == 0 || (getFlags() & kFlagInvisible))
        return;
    m_paintCounter += 2;

    {
        // The group's matrix applies to everything inside this block and is taken back at its end,
        // before the flag below is cleared.
        const CPaintMatrixScope matrixScope(getScene(), getWorld(), m_system->getMatrix());
        if (m_groupFlags & kGroupBoundsDirty)
            updateBoundingBox();
        // A reference leaves preparing to the group that owns the content. This runs before the
        // instances are handled, so changes made by a prepare are in place by then.
        if (!isContentSharing())
            prepareQueued();

        if (getScene()) {
            // Instances are added once and from then on only get a new transform;
            // removeSceneInstances leads back to the other branch.
            if (m_instancesCreated) {
                for (const auto& instance : m_instances)
                    getScene()->updateInstanceTransform(instance.get());
            } else {
                // Copied: building the meshes may reach this group again.
                const std::vector<qel_refptr<CRetainedMesh>> meshes = getMeshes();
                for (const auto& mesh : meshes)
                    if (CRetainedInstance* instance = getScene()->addInstance(mesh.get(), m_instanceSettings, nullptr, nullptr))
                        m_instances.emplace_back(instance);
                m_instancesCreated = true;
            }
        }
    }
    m_groupFlags &= ~kGroupBoundsDirty;
}

CPaintMatrixScope::CPaintMatrixScope(CRetainedScene* scene, CWorld* world, const CMatrix& matrix) : m_scene(scene)
{
    if (m_scene) {
        m_scene->pushMatrix();
        m_scene->multMatrix(matrix);
    }
    // The engine is remembered only if its push succeeded, so the destructor pops exactly what was
    // pushed and a full stack does not cost the caller an entry.
    C3DEngine* engine = world ? world->getSoftEngine() : nullptr;
    if (engine && engine->pushMatrix()) {
        m_engine = engine;
        m_engine->multMatrix(&matrix);
    }
}

CPaintMatrixScope::~CPaintMatrixScope()
{
    if (m_scene)
        m_scene->popMatrix();
    if (m_engine)
        m_engine->popMatrix();
}

CAnimationController* CGroup::getAnimationController()
{
    // More than a query: once the controller exists, paint returns at once for this group.
    if (!m_animationController)
        m_animationController = new CAnimationController();
    return m_animationController.get();
}

void CGroup::setAnimationController(CAnimationController* controller) { m_animationController = controller; }

// ---------------------------------------------------------------------------
void CGroup::updateBoundingBox()
{
    // The flag marks the group as being worked on, which stops the recursion when shared content
    // leads back to it.
    setFlags(getFlags() | kFlagUpdatingBounds);
    const CBox previous = m_groupBox;
    m_groupBox = emptyBox();
    m_extendedBox = emptyBox();
    m_radius = 0.0f;

    int childGroups = 0;
    CGroup* owner = getContentGroup();
    for (int i = 0; i < owner->getChildCount(); ++i) {
        C3DObject* child = owner->getChild(i);
        if (auto* p = dynamic_cast<C3DPersistent*>(child)) {
            for (int c = 0; c < p->getCornerCount(); ++c) {
                if (!p->hasCornerVertex(c))
                    continue;
                const CVector3 pos = p->getCornerPosition(c);
                // The group box takes in the corners and sounds of the content but not the child
                // groups, which count only in the radius.
                extend(m_groupBox, pos);
                m_radius = std::max(m_radius, pos.length());
            }
        } else if (auto* sound = dynamic_cast<CSound*>(child)) {
            extend(m_groupBox, sound->position().getValue());
        } else if (auto* group = dynamic_cast<CGroup*>(child)) {
            // A group that is being bounded already (a content group that
            // leads back here) is not entered again.
            if (group->getFlags() & kFlagUpdatingBounds)
                continue;
            group->updateBoundingBox();
            // A child 10 away with radius 20 raises the radius to 30.
            m_radius = std::max(m_radius, group->getPosition().length() + group->m_radius);
            ++childGroups;
        }
    }
    // The radius never falls below 16. If there are child groups the extended box is a cube of
    // half the radius to each side, so radius 40 gives -20 to 20; otherwise it equals the group
    // box.
    m_radius = std::max(m_radius, 16.0f);
    if (childGroups > 0) {
        const float h = m_radius / 2.0f;
        m_extendedBox = CBox(-h, -h, -h, h, h, h);
    } else {
        m_extendedBox = m_groupBox;
    }
    // A hidden group keeps its former group box, while the radius and the extended box are already
    // the new ones.
    if (getFlags() & kFlagInvisible)
        m_groupBox = previous;
    setFlags(getFlags() & ~kFlagUpdatingBounds);
    // Both trees keep bounds of their own, which have to follow the group box.
    if (m_visTree)
        m_visTree->setBounds(m_groupBox);
    if (m_pickTree)
        m_pickTree->setBounds(m_groupBox);
}

void CGroup::setInstanceSettingsRecursive(const SInstanceSettings& settings)
{
    setInstanceSettings(settings);
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* group = dynamic_cast<CGroup*>(getChild(i)))
            group->setInstanceSettingsRecursive(settings);
}

bool CGroup::setReferenceAt(std::vector<qel_refptr<ReferenceQelOB>>& array, int index, ReferenceQelOB* object)
{
    // Negative values are refused before the cast to size_t would turn them into huge sizes.
    // Setting index 5 in an array of 2 grows it to 6, with entries 2 to 4 null.
    if (index < 0 || index > kMaxReferenceIndex) {
        qelLogLine("Reference index " + std::to_string(index) + " is outside 0.."
                   + std::to_string(kMaxReferenceIndex) + "; the entry is not set");
        return false;
    }
    if (static_cast<size_t>(index) >= array.size())
        array.resize(static_cast<size_t>(index) + 1);
    array[static_cast<size_t>(index)] = object;
    return true;
}

void CGroup::loadDocument(CStream* stream, int flags)
{
    CXQelDocument document;
    // Without a stream the empty document is still passed to readXml.
    if (stream)
        document.loadFromStream(stream);
    readXml(document.getRoot(), 0, flags);
}

// ---------------------------------------------------------------------------
void CGroup::setCollisionHolder(CCollisionHolder* holder) { m_collisionHolder = holder; }

void CGroup::setCollisionType(int32_t type)
{
    // The same type again costs nothing; a changed one rebuilds at once.
    if (type == m_collisionType)
        return;
    m_collisionType = type;
    rebuildCollision();
}

void CGroup::rebuildCollision()
{
    m_collisionShape = nullptr;
    m_mesh = nullptr;
    updateBoundingBox();
    // A reference shares the shape of its source only if both want the same collision type;
    // otherwise it builds one from its own box.
    if (isContentSharing() && m_contentGroup && m_contentGroup != this
        && m_contentGroup->m_collisionType == m_collisionType) {
        m_collisionShape = m_contentGroup->getCollisionShape();
        return;
    }
    buildCollision();
}

void CGroup::buildCollision()
{
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!engine)
        return;
    updateBoundingBox();
    const CVector3 size = m_groupBox.m_max - m_groupBox.m_min;
    // An empty group box has negative sizes, so groups without geometry end here without a shape.
    if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f)
        return;
    if (!finite3(size) || !finite3(m_groupBox.m_min)) {
        qelLogLine("Group collision: the group box is not finite; no shape is built");
        return;
    }
    // A box from (0, 0, 0) with size (4, 2, 6) has its centre at (2, 1, 3) and radius 3, half the
    // longest side. This radius replaces the one updateBoundingBox worked out.
    const CVector3 centre = m_groupBox.m_min + size / 2.0f;
    const float radius = std::max(size.x, std::max(size.y, size.z)) / 2.0f;
    m_radius = radius;

    // A holder takes precedence over the collision type and supplies the finished shape.
    if (m_collisionHolder) {
        m_collisionShape = m_collisionHolder->getCollisionShape();
        return;
    }
    m_collisionShape = engine->createShape(getWorld() ? getWorld()->getPhysicsWorld() : nullptr);
    CQelPHShape* shape = m_collisionShape.get();
    if (!shape)
        return;

    auto addBox = [&] {
        if (CQelPHGeomBox* box = shape->addBox()) {
            box->setSize(size);
            box->setPosition(centre);
        }
    };
    switch (m_collisionType) {
    case kCollisionBox:
        addBox();
        break;
    case kCollisionSphere:
        if (CQelPHGeomSphere* sphere = shape->addSphere()) {
            sphere->setRadius(radius);
            sphere->setPosition(centre);
        }
        break;
    case kCollisionObjects:
    case kCollisionObjectsOrMesh:
        // Given collision objects come first. Without them the mesh is used if both the type and
        // the engine's flag allow it, and the plain box in all other cases.
        if (!m_collisionObjects.empty()) {
            for (const auto& object : m_collisionObjects)
                if (object)
                    placeCollisionObject(*object, shape);
        } else if (m_collisionType == kCollisionObjectsOrMesh && engine->getMeshCollisionFlag()) {
            if (CQelPHTriMesh* mesh = getCollisionMesh())
                shape->addTriMesh(mesh);
        } else {
            addBox();
        }
        break;
    case kCollisionMesh:
        if (CQelPHTriMesh* mesh = getCollisionMesh())
            shape->addTriMesh(mesh);
        break;
    // These two types end without a shape; the one created above is released.
    case 6:
    case 7:
        m_collisionShape = nullptr;
        break;
    default:
        break;
    }
}

// Builds on demand, and null remains possible, for instance without a physics engine or for a
// group without geometry.
CQelPHShape* CGroup::getCollisionShape()
{
    if (!m_collisionShape)
        rebuildCollision();
    return m_collisionShape.get();
}

// The mesh is kept after the first call until rebuildCollision or refreshReference drops it. A
// reference takes the mesh its source holds at that moment and does not ask the source to build
// one.
CQelPHTriMesh* CGroup::getCollisionMesh()
{
    if (m_mesh)
        return m_mesh.get();
    if (isContentSharing() && m_contentGroup) {
        m_mesh = m_contentGroup->m_mesh.get();
        return m_mesh.get();
    }
    if (CQelPHPhysicEngine* engine = getPhysicEngine()) {
        qel_refptr<CGroupTriangleSource> source = new CGroupTriangleSource(this);
        m_mesh = engine->createTriMesh(source.get(), 1.0f);
    }
    return m_mesh.get();
}

// ---------------------------------------------------------------------------
void CGroup::setPickTree(CKDTree* tree) { m_pickTree = tree; }
void CGroup::setVisibilityTree(CKDTree* tree) { m_visTree = tree; }

namespace {

// Copies the tree node by node: childA goes to slot 1 and childB to slot 2. A missing child or one
// nested too deeply becomes null, and a leaf without visibility data stays without content.
CStructureNode* convertNode(CRetainedScene* scene, CKDElement* element, int depth)
{
    if (!element || depth > kMaxChainDepth)
        return nullptr;
    if (element->isLeaf()) {
        CStructureNode* leaf = scene->createLeaf();
        if (auto* vis = dynamic_cast<CKDVisLeaf*>(element))
            scene->setLeafContent(leaf, static_cast<int>(vis->visibilityData.size()), vis->visibilityData.data());
        return leaf;
    }
    auto* node = static_cast<CKDNode*>(element);
    CStructureNode* out = scene->createInnerNode();
    scene->setSplit(out, node->split, node->axis);
    CStructureNode* left = convertNode(scene, node->childA, depth + 1);
    scene->setChild(out, 1, left);
    CStructureNode* right = convertNode(scene, node->childB, depth + 1);
    scene->setChild(out, 2, right);
    return out;
}

} // namespace

void CGroup::buildSceneStructure()
{
    if (!getScene() || !m_visTree)
        return;
    CStructureNode* root = getScene()->createTree();
    CStructureNode* top = convertNode(getScene(), m_visTree->getRoot(), 0);
    // The converted tree hangs in slot 0 of the root; bounds are set before the tree is finished.
    getScene()->setChild(root, 0, top);
    const CBox bounds = m_visTree->getBounds();
    getScene()->setBounds(root, bounds.m_min, bounds.m_max);
    getScene()->finishTree(root);
}

// The smallest possible structure: two leaves without content and one split at the middle of the z
// range, so z from 2 to 10 splits at 6.
void CGroup::buildBoxSceneStructure(const CBox& box)
{
    if (!getScene())
        return;
    CStructureNode* root = getScene()->createTree();
    CStructureNode* left = getScene()->createLeaf();
    CStructureNode* right = getScene()->createLeaf();
    CStructureNode* node = getScene()->createInnerNode();
    getScene()->setSplit(node, (box.m_max.z + box.m_min.z) * 0.5f, 0);
    getScene()->setChild(node, 1, left);
    getScene()->setChild(node, 2, right);
    getScene()->setChild(root, 0, node);
    getScene()->setBounds(root, box.m_min, box.m_max);
    getScene()->finishTree(root);
}

void CGroup::collectPersistentsInBox(CCacheList& list, const CBox& box)
{
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* p = dynamic_cast<C3DPersistent*>(getChild(i)); p && boxesOverlap(p->computeBoundingBox(), box))
            list.add(p);
}

// The array must have room for kBoxQueryCapacity entries. Further matches are left out without
// notice, so a full count can mean an incomplete answer.
void CGroup::collectPersistentsInBoxArray(C3DPersistent** array, int& count, const CBox& box)
{
    count = 0;
    for (int i = 0; i < getChildCount() && count < kBoxQueryCapacity; ++i)
        if (auto* p = dynamic_cast<C3DPersistent*>(getChild(i)); p && boxesOverlap(p->computeBoundingBox(), box))
            array[count++] = p;
}

// The box is in this group's coordinates, which is why each child is compared by its bounds in its
// parent.
void CGroup::collectGroupsInBoxLinear(CGroup** array, int& count, const CBox& box)
{
    count = 0;
    for (int i = 0; i < getChildCount() && count < kBoxQueryCapacity; ++i)
        if (auto* g = dynamic_cast<CGroup*>(getChild(i)); g && boxesOverlap(g->getBoundsInParent(), box))
            array[count++] = g;
}

namespace {

void collectInOctree(CObjectOctree* node, const CBox& box, int32_t stamp, CGroup** array, int& count)
{
    if (count >= CGroup::kBoxQueryCapacity)
        return;
    if (node->isLeaf()) {
        for (CGroup* g : node->objects()) {
            if (count >= CGroup::kBoxQueryCapacity)
                return;
            // A group lies in every leaf its box touches. The stamp is set before the box test, so
            // a group is tested once per query whether it matches or not.
            if (g->getQueryStamp() == stamp)
                continue;
            g->setQueryStamp(stamp);
            if (boxesOverlap(g->getBoundsInParent(), box))
                array[count++] = g;
        }
        return;
    }
    for (int i = 0; i < 8; ++i)
        if (CObjectOctree* child = node->getChild(i); child && boxesOverlap(child->getBox(), box))
            collectInOctree(child, box, stamp, array, count);
}

} // namespace

void CGroup::collectGroupsInBox(CGroup** array, int& count, const CBox& box)
{
    auto* main = isMainGroup() ? static_cast<CMainGroup*>(this) : nullptr;
    // Only a main group can have an octree; all others, and a main group without one, go through
    // the children in order.
    if (!main || !main->getOctree()) {
        collectGroupsInBoxLinear(array, count, box);
        return;
    }
    count = 0;
    collectInOctree(main->getOctree(), box, main->nextQueryStamp(), array, count);
}

bool CGroup::isExtraInfoChild(C3DObject* object)
{
    auto* text = dynamic_cast<CText*>(object);
    return text && text->getName() == CQelString(u"EINFO");
}

void CGroup::updateOctreeMembership()
{
    CMainGroup* main = mainGroupOf(this);
    if (!main || main == this || !main->getOctree())
        return;
    // A group counts as empty if it has no children or just the one information text. Empty,
    // invisible and more deeply nested groups are kept out of the octree.
    const bool empty = getChildCount() == 0 || (getChildCount() == 1 && isExtraInfoChild(getChild(0)));
    if (empty || (getFlags() & kFlagInvisible) || getParentGroup() != main) {
        main->removeFromOctree(this);
        return;
    }
    const CVector3 position = getPosition();
    const CVector3 d = position - m_lastOctreePosition;
    // A small move keeps the leaves; a group that is in no leaf (taken out
    // while empty or hidden, or after a new octree) registers again wherever
    // it stands.
    if (!m_octreeLeaves.empty() && std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) < 6.0f)
        return;
    std::vector<CObjectOctree*> leaves;
    main->getOctree()->collectLeaves(leaves, getBoundsInParent());
    // Only the differences are applied: the group leaves those leaves it no longer touches and
    // enters the new ones, so it never stands twice in a leaf.
    for (CObjectOctree* old : m_octreeLeaves)
        if (std::find(leaves.begin(), leaves.end(), old) == leaves.end()) {
            auto& list = old->objects();
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    for (CObjectOctree* leaf : leaves)
        if (std::find(m_octreeLeaves.begin(), m_octreeLeaves.end(), leaf) == m_octreeLeaves.end())
            leaf->objects().push_back(this);
    m_octreeLeaves = leaves;
    // Stored only on registration, so several small moves add up until they reach the limit.
    m_lastOctreePosition = position;
}

// ---------------------------------------------------------------------------
namespace {

// Clears both sides of the link, since a group that kept its leaf pointers would follow them into
// a deleted tree.
void forgetLeaves(CObjectOctree* node)
{
    if (!node)
        return;
    if (node->isLeaf()) {
        for (CGroup* g : node->objects())
            g->octreeLeaves().clear();
        node->objects().clear();
        return;
    }
    for (int i = 0; i < 8; ++i)
        forgetLeaves(node->getChild(i));
}

} // namespace

CMainGroup::~CMainGroup() { setOctree(nullptr); }

void CMainGroup::setOctree(CObjectOctree* octree)
{
    // Takes ownership of the tree. Passing the current one again must do nothing, as it would
    // otherwise be deleted and then kept.
    if (octree == m_octree)
        return;
    forgetLeaves(m_octree);
    delete m_octree;
    // The new tree is stored without entries from here; groups enter it when
    // updateOctreeMembership next runs for them.
    m_octree = octree;
}

void CMainGroup::removeFromOctree(CGroup* group)
{
    if (!m_octree || !group)
        return;
    // Uses the group's own leaf list, so the tree need not be searched.
    for (CObjectOctree* leaf : group->octreeLeaves()) {
        auto& list = leaf->objects();
        list.erase(std::remove(list.begin(), list.end(), group), list.end());
    }
    group->octreeLeaves().clear();
}

int32_t CMainGroup::nextQueryStamp()
{
    // Octree queries count in the upper half of the stamp range (never 0);
    // the kd trees count up from 1, so the two kinds of query do not take
    // each other's marks for their own.
    m_queryStamp = (m_queryStamp + 1) | 0x80000000u;
    return static_cast<int32_t>(m_queryStamp);
}

// ---------------------------------------------------------------------------
// Transform setters, animation dispatch and reference groups.

bool CGroup::canShowContentOf(CGroup* source)
{
    if (!source)
        return true;
    // The cheap test for direct relatives; the walk below finds loops that run through other
    // references.
    if (source == this || hasParent(source) || source->hasParent(this)) {
        qelLogLine("Group reference refused: the source is the group itself, an ancestor or a descendant");
        return false;
    }
    // Every group the source shows: its content group (for a reference) or
    // its child groups, and so on. Reaching this group or one of its
    // ancestors would close a loop.
    constexpr size_t kMaxVisited = size_t(1) << 20;
    // An explicit stack instead of recursion, so long chains do not use up the call stack. The set
    // of visited groups makes content reached by several ways count once and ends existing loops.
    std::vector<CGroup*> stack{source};
    std::unordered_set<CGroup*> seen;
    while (!stack.empty()) {
        CGroup* g = stack.back();
        stack.pop_back();
        if (!seen.insert(g).second)
            continue;
        // More than 1,048,576 groups visited also counts as a refusal.
        if (g == this || hasParent(g) || seen.size() > kMaxVisited) {
            qelLogLine("Group reference refused: the source shows the group or one of its ancestors");
            return false;
        }
        // A reference shows its source and not its own children, so only the source is followed.
        if ((g->getFlags() & kFlagContentSharing) && g->m_contentGroup) {
            stack.push_back(g->m_contentGroup);
            continue;
        }
        for (int i = 0; i < g->getChildCount(); ++i)
            if (auto* child = dynamic_cast<CGroup*>(g->getChild(i)))
                stack.push_back(child);
    }
    return true;
}

// Needed when the source has changed behind an existing reference: bounds and collision were taken
// from its old content. Animation message 8 leads here.
void CGroup::refreshReference()
{
    m_mesh = nullptr;
    m_collisionShape = nullptr;
    invalidateBounds();
    updateBoundingBox();
    rebuildCollision();
}

void CGroup::setPhysicsBody(CQelPHBody* body) { m_physicsBody = body; }

namespace {

// What every setter does after storing.
template <class Store>
void applySetter(CGroup* group, CCSystem* system, Store store)
{
    // The order matters: the value is stored, then the matrix is marked stale, which setScale of
    // the system does not do itself. Body and octree then receive the new pose before the group
    // and its dynamic children are queued.
    store();
    system->markChanged();
    group->syncTransform();
    group->markChanged(false);
    group->requeueDynamicChildren();
}

} // namespace

// Switches to Euler mode, so a quaternion or matrix set earlier no longer gives the rotation. To
// keep a quaternion, set it after the position.
void CGroup::setPosition(const CVector3& position)
{
    applySetter(this, m_system, [&] {
        m_system->setPosition(position);
        m_system->setRotationMode(CCSystem::kModeEuler);
    });
}

void CGroup::setRotation(const CVector3& angles)
{
    applySetter(this, m_system, [&] { m_system->setEulerRotation(angles); });
}

// Stores both values in one go, so the body, the octree and the queue are updated once instead of
// twice.
void CGroup::setPositionRotation(const CVector3& position, const CVector3& angles)
{
    applySetter(this, m_system, [&] {
        m_system->setPosition(position);
        m_system->setEulerRotation(angles);
    });
}

void CGroup::setRotationQuaternion(const CVector4& q)
{
    // For a joint only the value is stored; body, octree and queue are not touched.
    // applyRotationQuaternion does the full update for joints too.
    if (isJoint()) {
        m_system->setQuaternion(q);
        m_system->markChanged();
        return;
    }
    applySetter(this, m_system, [&] { m_system->setQuaternion(q); });
}

void CGroup::applyRotationQuaternion(const CVector4& q)
{
    applySetter(this, m_system, [&] { m_system->setQuaternion(q); });
}

void CGroup::setScale(const CVector3& scale)
{
    applySetter(this, m_system, [&] { m_system->setScale(scale); });
}

// The matrix is used as it is, scale and shear included. The position is stored as well so that
// getPosition and the physics body see the translation; rotation and scale values keep their old
// numbers.
void CGroup::setMatrix(const CMatrix& m)
{
    applySetter(this, m_system, [&] {
        m_system->setPosition(CVector3(m.m[3], m.m[7], m.m[11]));
        *m_system->getMatrixCache() = m;
        m_system->setRotationMode(CCSystem::kModeMatrixCache);
    });
}

void CGroup::setRotationRecord(const SRotationValue& record)
{
    if (record.isQuaternion) {
        setRotationQuaternion(CVector4(record.x, record.y, record.z, record.w));
        return;
    }
    setRotation(CVector3(record.x, record.y, record.z));
}

void CGroup::setPlacement(const CVector3& position, const SRotationValue& record)
{
    // Position first, since setPosition switches to Euler mode. The rotation record then sets the
    // mode that lasts; in the reverse order a quaternion would be lost.
    setPosition(position);
    setRotationRecord(record);
}

void CGroup::syncTransform()
{
    m_system->markChanged();
    if (m_physicsBody) {
        m_physicsBody->setPosition(m_system->getPosition());
        const int32_t mode = m_system->getRotationMode();
        // The body takes quaternions, so Euler angles are converted. In matrix cache mode the
        // rotation triple does not describe the matrix, so only the position is passed on.
        if (mode == CCSystem::kModeEuler)
            m_physicsBody->setRotation(NetRotationInfo::toQuaternion(m_system->getRotation()));
        else if (mode != CCSystem::kModeMatrixCache)
            m_physicsBody->setRotation(m_system->getQuaternion());
    }
    // The octree holds only direct children of the main group, so deeper groups skip this.
    if (getParentGroup() && getParentGroup()->isMainGroup())
        updateOctreeMembership();
}

void CGroup::dispatchAnimationMessage(SAnimationMessage& message)
{
    // The group's own system gets messages only if it is flagged as animated, except for code 9,
    // which always reaches it.
    if ((m_groupFlags & kGroupAnimatedSystem) || message.code == 9)
        m_system->handleAnimationMessage(message);
    for (int i = 0; i < m_animationControllers.getCount(); ++i)
        if (auto* system = dynamic_cast<CQelOBAnimated*>(m_animationControllers.get(i)))
            system->handleAnimationMessage(message);
    for (int i = 0; i < getChildCount(); ++i)
        if (C3DObject* child = getChild(i))
            child->handleAnimationMessage(message);
    // The rest concerns references and runs after the children have had the message.
    if (!(getFlags() & kFlagContentSharing))
        return;
    if (message.code == 7) {
        CMainGroup* main = getWorld() ? getWorld()->getMainGroup() : nullptr;
        C3DObject* found = nullptr;
        // The source is looked up by its stored code in the whole tree under the main group. If
        // the object found is not a group, or is this group, the link stays as it was.
        if (main)
            found = main->getCode() == m_sourceObjectCode ? main : main->findChildByCode(m_sourceObjectCode, true);
        if (auto* source = dynamic_cast<CGroup*>(found); source && source != this)
            setContentGroup(source);
    } else if (message.code == 8) {
        refreshReference();
        syncTransform();
    }
}

void CGroup::playAnimation(int /*layer*/, const CQelString& name, float /*speed*/, int32_t /*n*/, float /*f*/)
{
    // The reserved name ZERO sends message code 3 instead of looking for an entry.
    if (name == CQelString(u"ZERO")) {
        SAnimationMessage stop;
        stop.code = 3;
        handleAnimationMessage(stop);
        return;
    }
    if (CAnimationManager* entry = findAnimationEntry(name)) {
        // Has to be cleared first, or handleAnimationMessage would drop the start message.
        setFlags(getFlags() & ~kFlagIgnoreMessages);
        const SCode code = entry->getAnimationCode();
        SAnimationMessage start;
        start.code = 2;
        // Points at a local copy of the code, valid only while the message is being handled; a
        // receiver must copy it to keep it.
        start.animationCode = &code;
        handleAnimationMessage(start);
        return;
    }
    // Without an entry of that name the request goes to every child group. Each branch stops at
    // the first group that has the entry, which then passes the message to its own subtree.
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* group = dynamic_cast<CGroup*>(getChild(i)))
            group->playAnimation(0, name, 1.0f, 0, 1.0f);
}
