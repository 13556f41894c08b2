// Frame painting of the system port: the pass, the collections, sorting, the
// paint list and the paint cycles (see port/SystemPort.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "canvas/Canvas.h"
#include "core/BaseLogging.h"
#include "core/Log.h"
#include "engine/CasterShares.h"
#include "engine/RenderMode.h"
#include "gl/GLSeam.h"
#include "port/SystemPort.h"
#include "scene/Planes.h"
#include "scene/View.h"
#include "text/TextConvert.h"

namespace scenemanager {

namespace {

// The order among elements at the same distance, nearer or farther first:
// the backdrop at the far end (last, or first), then by the box's distance,
// NaN last either way.
bool beforeAtTheSameDistance(const SCollectionElement& a, const SCollectionElement& b, bool nearer)
{
    if (a.backdrop != b.backdrop)
        return nearer ? b.backdrop : a.backdrop;
    // Testing a first makes two NaN distances equal in both directions. std::sort needs that
    // consistency, which a bare comparison with NaN would not give.
    if (std::isnan(a.boxDistance))
        return false;
    if (std::isnan(b.boxDistance))
        return true;
    return nearer ? a.boxDistance < b.boxDistance : a.boxDistance > b.boxDistance;
}

// The point's distance from the box (0 inside it); NaN for a NaN point or an
// empty box, which sorts it last among its equals.
float distanceFromBox(const CBox& box, const CVector3& p)
{
    if (box.m_min.x > box.m_max.x)
        return std::numeric_limits<float>::quiet_NaN();
    // At most one of the two gaps on an axis is positive. For a box from 2 to 5, a point at 1
    // gives 1, at 3 gives 0 and at 9 gives 4.
    const float dx = std::max({box.m_min.x - p.x, 0.0f, p.x - box.m_max.x});
    const float dy = std::max({box.m_min.y - p.y, 0.0f, p.y - box.m_max.y});
    const float dz = std::max({box.m_min.z - p.z, 0.0f, p.z - box.m_max.z});
    return std::isnan(p.x + p.y + p.z) ? std::numeric_limits<float>::quiet_NaN()
                                       : std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

bool nearerFirst(const SCollectionElement& a, const SCollectionElement& b)
{
    if (std::isnan(a.distance))
        return false;
    if (std::isnan(b.distance))
        return true;
    // Just exactly equal distances reach the tie-break, for example two meshes whose instances
    // share one placement.
    if (a.distance != b.distance)
        return a.distance < b.distance;
    return beforeAtTheSameDistance(a, b, true);
}

bool fartherFirst(const SCollectionElement& a, const SCollectionElement& b)
{
    if (std::isnan(a.distance))
        return false;
    if (std::isnan(b.distance))
        return true;
    if (a.distance != b.distance)
        return a.distance > b.distance;
    return beforeAtTheSameDistance(a, b, false);
}

// What an instance callback is asked to collect.
struct CollectRequest {
    int32_t renderBit = kPaintOpaque;
    // Stage 1 leaves visibleInPass as the other stages set it, and drops repeat requests because
    // it paints without cycles.
    bool stageOne = false;
    // Stage 1 with both collections: the transparent one leaves the opaque
    // meshes to the opaque one, so every instance is collected once.
    bool skipOpaque = false;
};

struct FramePaintingAccess {
    // Runs for each cell the structure's walk hands over; user must point to a CollectRequest. An
    // instance is filtered by kind, planes, view corners and occlusion before it is added to the
    // collection.
    static int collectInstances(SceneCore* scene, ChildElement* cell, void* user, int mode, const CBox& /*box*/,
                                const CCullPlane* planes, int planeCount)
    {
        if (!(mode & 3) || !cell)
            return 0;
        SystemPort* port = static_cast<SystemPort*>(scene);
        const CollectRequest& request = *static_cast<const CollectRequest*>(user);
        const uint32_t pass = port->m_passNumber;
        for (SceneInstance* instance : cell->instances) {
            // An instance can be listed in several cells. The stamp is set before the tests, so a
            // rejected one is not tested again either; this is why a new collection needs a new
            // pass number.
            if (instance->visitStamp == pass)
                continue;
            instance->visitStamp = pass;
            if (!request.stageOne)
                instance->visibleInPass = false;
            BaseMesh* mesh = instance->getMesh();
            if (!mesh)
                continue;
            const int32_t renderFlags = mesh->getRenderFlags();
            // With both stage 1 collections, a mesh that is opaque and transparent is taken by the
            // first and skipped by the second, while a purely transparent one is taken by the
            // second.
            const bool taken = (renderFlags & request.renderBit) != 0 &&
                               !(request.skipOpaque && (renderFlags & kPaintOpaque));
            // A mesh of the later passes (refracting or transparent parts) is
            // not taken here, but the paint state tells the render mode what
            // those passes need (the refraction's second buffer, the water
            // pass): it counts only where the mesh can show, and its box is
            // asked with the others so that one hidden behind the terrain
            // costs nothing.
            if (!taken && !(renderFlags & (kPaintDeferred | kPaintTransparent)))
                continue;
            if (!instance->intersectsPlanes(planes, planeCount))
                continue;
            // The plane test can keep a large box that lies outside the view near one of its
            // edges, because no single plane has the whole box behind it. Testing the view's
            // corners against the box removes such cases.
            if (planes && planeCount > 0 && port->m_viewCornersValid &&
                pointsBesideBox(port->m_viewCorners, instance->worldBox()))
                continue;
            if (port->m_occlusionRole != SystemPort::OcclusionRole::None) {
                // Recorded before the hidden test, so an instance now hidden is still asked about
                // and can reappear. Both the list and the count are kept only during the opaque
                // collection of a querying pass, so later collections do not add to them.
                if (port->m_occlusionCollecting)
                    port->m_occlusionCandidates.push_back(instance);
                if (instance->hiddenInFrame == port->m_frameNumber) {
                    if (port->m_occlusionCollecting)
                        ++port->m_occludedCount;
                    continue;
                }
            }
            mesh->reportPaintState();
            if (!taken)
                continue;
            if (request.stageOne)
                port->m_paintState.repeatRequested = false;
            else
                instance->visibleInPass = true;
            // A full collection leaves out whatever the walk reaches later, but the walk goes on,
            // since visibility marks and paint state are still gathered.
            if (port->m_collectionCount < SystemPort::kCollectionCapacity) {
                // Distances are measured in the mesh's own space, from its origin. If the inverse
                // halves lengths, a camera 10 units away in the world counts as 5.
                const CVector3 local = instance->inverse.TransformP(port->m_cameraPosition);
                SCollectionElement& element = port->m_collection[static_cast<size_t>(port->m_collectionCount++)];
                element.instance = instance;
                element.distance = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
                const bool ordered = port->m_sameDistanceOrder;
                // Without the ordering both tie-break fields are the same for all elements, so
                // elements at equal distance compare equal and std::sort may leave them in any
                // order.
                element.boxDistance = ordered ? distanceFromBox(mesh->getBoundingBox(), local) : 0.0f;
                element.backdrop = ordered && mesh->isBackdrop();
            }
        }
        return 0;
    }

    // Lights are handed to the render mode during the walk itself and never enter the collection.
    // The stamp keeps a light listed in several cells from being painted twice in one pass.
    static int collectLights(SceneCore* scene, ChildElement* cell, void* /*user*/, int mode, const CBox& /*box*/,
                             const CCullPlane* /*planes*/, int /*planeCount*/)
    {
        if (!(mode & 3) || !cell)
            return 0;
        SystemPort* port = static_cast<SystemPort*>(scene);
        ::RenderMode* renderMode = port->getRenderMode();
        const uint32_t pass = port->m_passNumber;
        for (BaseView* view : cell->lightViews) {
            if (view->passStamp == pass)
                continue;
            view->passStamp = pass;
            if (renderMode)
                renderMode->paintLight(view, view->user);
        }
        return 0;
    }
};

uint32_t SystemPort::raisePassNumber()
{
    // Every walk that relies on stamps needs this call first, or instances stamped by the
    // preceding walk would be skipped. At the limit the count starts again from 0.
    m_passNumber = m_passNumber >= kPassNumberLimit ? 0u : m_passNumber + 1u;
    return m_passNumber;
}

void SystemPort::frameLog(const char16_t* text)
{
    if (m_frameLog)
        m_frameLog->addMessage(CQelString(text), 0, 0);
}

void SystemPort::frameLog(const CQelString& text)
{
    if (m_frameLog)
        m_frameLog->addMessage(text, 0, 0);
}

// A special painter replaces the stages but still runs between startPass and endPass, so it finds
// the same prepared state. A null object makes both casts null and takes the ordinary path.
void SystemPort::paint(int32_t stage, int32_t flags, ReferenceQelOB* object)
{
    startPass(stage, flags);
    if (auto* special = dynamic_cast<CSpecialPainter*>(object))
        special->paintInstead(this);
    else if (stage == 1)
        paintStageOne(flags);
    else
        paintStages(flags, dynamic_cast<CPaintCustomFinalizer*>(object));
    endPass();
}

void SystemPort::startPass(int32_t stage, int32_t flags)
{
    // No view of an earlier pass stays with the draws (one left by a paint
    // that threw).
    endRangeCull();
    // endRangeCull clears this static setting only while m_rangeCullActive is set, so it is
    // cleared here whatever the flag says.
    VertexCollection::setIndexRangeCull(nullptr);
    m_paintState.instanceObject = nullptr;
    if (m_frameLog) {
        const std::string line =
            "SystemPort::paint(" + std::to_string(stage) + ", " + std::to_string(flags) + ") <br>";
        frameLog(fromUtf8(line));
    }
    if (m_canvas)
        m_canvas->setDrawMode(0);
    registerDirtyViews();
    setStage(stage);
    if (m_canvas) {
        if (flags & 4)
            m_canvas->clear();
        m_canvas->setMatrixMode(0);
        // Matched by the pop in endPass, which selects matrix mode 0 again first because painting
        // may have changed the mode.
        m_canvas->pushMatrix();
    }
    unbindMaterialState();
    m_paintState.stage = stage;
    m_paintState.cycle = 0;
    m_paintState.drawEnabled = true;
    m_paintState.instanceObject = nullptr;
    m_paintData = nullptr;
    emptyPaintList();
    // Must come before any collection, which measures its distances from m_cameraPosition.
    computeCameraFrame();
    m_occlusionRole = occlusionRoleOf(stage, flags);
    clearPaintState();
    if (m_canvas)
        m_canvas->setLightViewMatrix(m_canvas->getCurrentTransform());
}

void SystemPort::endPass()
{
    m_occlusionRole = OcclusionRole::None;
    if (m_currentShader)
        unbindMaterialState();
    emptyPaintList();
    if (m_canvas) {
        m_canvas->setLightViewMatrix(CMatrix());
        m_canvas->setMatrixMode(0);
        m_canvas->popMatrix();
    }
    setStage(0);
}

// Paints without the paint list: up to two collections share one array, are sorted nearest first
// together, and each instance is painted once with the combined kind bits.
void SystemPort::paintStageOne(int32_t flags)
{
    m_paintState.cycle = 0;
    // Reset once for both collections, so the transparent one appends to the opaque one.
    m_collectionCount = 0;
    int32_t kind = 0;
    CollectRequest request;
    request.stageOne = true;
    if (flags & 1) {
        raisePassNumber();
        request.renderBit = kPaintOpaque;
        collect(nullptr, &FramePaintingAccess::collectInstances, &request);
        kind = kPaintOpaque;
    }
    if (flags & 16) {
        // A pass number of its own, so that the transparent-only instances the
        // opaque collection reached are not taken for visited.
        raisePassNumber();
        request.renderBit = kPaintTransparent;
        // Flags 17 request both collections and skip opaque meshes here. With flags 16 alone
        // nothing else would take a mesh that has both bits, so it is kept.
        request.skipOpaque = (flags & 1) != 0;
        collect(nullptr, &FramePaintingAccess::collectInstances, &request);
        kind += kPaintTransparent;
    }
    sortCollection(false);
    CasterShares* shares = m_casterShares;
    // Planned after sorting and before the first draw, so the plan sees the whole set of casters,
    // nearest first.
    if (shares && shares->needsPlan()) {
        m_plannedCasters.clear();
        for (int i = 0; i < m_collectionCount; ++i)
            m_plannedCasters.push_back(m_collection[static_cast<size_t>(i)].instance);
        shares->planShares(m_plannedCasters);
    }
    beginRangeCull(m_indexRangeCulling);
    for (int i = 0; i < m_collectionCount; ++i) {
        SceneInstance* instance = m_collection[static_cast<size_t>(i)].instance;
        if (shares && !shares->draws(instance))
            continue;
        cutRangesOf(instance);
        // The counter is a running total, so the difference is this instance's share: 12000 before
        // and 12600 after notes 600 elements.
        const uint64_t drawnBefore = orb::gl::glElementsDrawn();
        instance->paint(kind);
        if (shares)
            shares->noteDrawn(instance, orb::gl::glElementsDrawn() - drawnBefore);
        if (m_frameLog) {
            BaseMesh* mesh = instance->getMesh();
            frameLog(CQelString(u"Paint (") + (mesh ? mesh->getName() : CQelString()) + u")<br>");
        }
    }
    endRangeCull();
    m_collectionCount = 0;
    unbindMaterialState();
}

// Copies the planes left by the latest collect, so it has to follow that call. m_rangeCull points
// into m_rangePlanes, which must not be changed while the cull is active. Without planes the cull
// stays off.
void SystemPort::beginRangeCull(bool on)
{
    m_rangeCullActive = on && !m_planes.empty();
    if (!m_rangeCullActive)
        return;
    m_rangePlanes.clear();
    for (const CVector4& plane : m_planes)
        m_rangePlanes.emplace_back(plane);
    m_rangeCull.planes = m_rangePlanes.data();
    m_rangeCull.planeCount = static_cast<int>(m_rangePlanes.size());
}

void SystemPort::cutRangesOf(const SceneInstance* instance)
{
    // The ranges' boxes are in the mesh's own space: an instance placed
    // elsewhere is drawn whole.
    static const CMatrix identity;
    // Set again for every instance; passing null for a placed one keeps the preceding instance's
    // cull from applying to it.
    if (m_rangeCullActive)
        VertexCollection::setIndexRangeCull(instance->matrix == identity ? &m_rangeCull : nullptr);
}

void SystemPort::endRangeCull()
{
    if (m_rangeCullActive)
        VertexCollection::setIndexRangeCull(nullptr);
    m_rangeCullActive = false;
}

// The flag bits select steps, but their order is fixed: lights (8), opaque (1), transparent (16),
// finishFrame, deferred (2), finishDeferred. Flags 27 run them all. The finalizer's two calls do
// not depend on the bits.
void SystemPort::paintStages(int32_t flags, CPaintCustomFinalizer* finalizer)
{
    if (flags & 8) {
        m_paintState.cycle = 0;
        raisePassNumber();
        if (m_globalView && m_renderMode)
            m_renderMode->paintLight(m_globalView, m_globalView->user);
        m_collectionCount = 0;
        collect(nullptr, &FramePaintingAccess::collectLights, nullptr);
    }
    CollectRequest request;
    if (flags & 1) {
        m_paintState.cycle = 0;
        raisePassNumber();
        m_collectionCount = 0;
        request.renderBit = kPaintOpaque;
        // On for this walk alone, so the transparent and deferred collections add no further
        // candidates.
        m_occlusionCollecting = m_occlusionRole == OcclusionRole::Query;
        collect(nullptr, &FramePaintingAccess::collectInstances, &request);
        m_occlusionCollecting = false;
        sortCollection(false);
        buildPaintList();
        beginRangeCull(m_viewRangeCulling);
        // The groups of plants the queries found hidden stay out.
        m_rangeCull.hiding = m_rangeCullActive && m_groupOcclusion && m_occlusionRole != OcclusionRole::None;
        m_rangeCull.hiddenFrame = m_frameNumber;
        runCycles(kPaintOpaque);
        // The transparent cycles use the same m_rangeCull, so hiding must be off before they
        // start.
        m_rangeCull.hiding = false;
        endRangeCull();
        // The depth of the opaque scene is laid: ask for the boxes now.
        if (m_occlusionRole == OcclusionRole::Query)
            queryOcclusionBoxes();
    }
    if (flags & 16) {
        m_paintState.cycle = 0;
        raisePassNumber();
        m_collectionCount = 0;
        request.renderBit = kPaintTransparent;
        collect(nullptr, &FramePaintingAccess::collectInstances, &request);
        // Farthest first, so that nearer transparent surfaces blend over those behind them.
        sortCollection(true);
        buildPaintList();
        beginRangeCull(m_viewRangeCulling);
        runCycles(kPaintTransparent);
        endRangeCull();
    }
    if (finalizer) {
        finalizer->finishFrame(this, m_paintState.stage, flags);
        unbindMaterialState();
    }
    m_paintState.cycle = 0;
    if (flags & 2) {
        raisePassNumber();
        m_collectionCount = 0;
        request.renderBit = kPaintDeferred;
        collect(nullptr, &FramePaintingAccess::collectInstances, &request);
        sortCollection(false);
        buildPaintList();
        // No range cull is begun for these cycles, so cutRangesOf does nothing and meshes are
        // drawn whole.
        runDeferredCycles();
    }
    if (finalizer) {
        finalizer->finishDeferred(this, m_paintState.stage, flags);
        unbindMaterialState();
    }
}

// Rebuilds m_planes from the current view stack and settings on each call, then walks the
// structure with them. The callback adds to the collection, so the caller decides when to reset
// its count.
void SystemPort::collect(const PlaneList* extraPlanes, StructureCallback callback, void* user)
{
    m_planes.clear();
    CVector3 position;
    // The perspective volume starts at 0.0001 instead of the set near plane, so instances between
    // the eye and that plane are still collected. The orthographic one uses the set near plane.
    if (m_viewSettings.orthographic)
        buildOrthoPlanes(m_viewStack, m_viewSettings.orthoRect, m_viewSettings.nearPlane, m_viewSettings.farPlane,
                         position, m_planes);
    else
        buildPerspectivePlanes(m_viewStack, m_viewSettings.fieldOfView, m_viewSettings.aspect, 0.0001f,
                               m_viewSettings.farPlane, position, m_planes);
    // Taken before the extra planes join, since the corners are those of the view volume itself.
    m_viewCornersValid = m_cornerCulling && volumeCorners(m_planes, m_viewCorners);
    if (extraPlanes)
        m_planes.insert(m_planes.end(), extraPlanes->begin(), extraPlanes->end());
    if (m_structure)
        m_structure->walkVisible(position, m_planes, callback, user, 0);
}

void SystemPort::sortCollection(bool farthestFirst)
{
    // Only the first m_collectionCount elements belong to this collection; the rest of the array
    // holds leftovers.
    auto first = m_collection.begin();
    auto last = first + m_collectionCount;
    if (farthestFirst)
        std::sort(first, last, fartherFirst);
    else
        std::sort(first, last, nearerFirst);
}

// Moves the sorted collection into the linked paint list in the same order. Nodes are taken from
// the start of the pool by m_paintListCount, so the list must be empty on entry.
void SystemPort::buildPaintList()
{
    const int capacity = getPaintListCapacity();
    int dropped = 0;
    for (int i = 0; i < m_collectionCount; ++i) {
        SceneInstance* instance = m_collection[static_cast<size_t>(i)].instance;
        // The list keeps what sorts first. With room for 1000 and 1010 collected, the last 10 are
        // counted as dropped, and their node pointers are cleared so that none refers to an old
        // node.
        if (m_paintListCount >= capacity) {
            instance->paintListNode = nullptr;
            ++dropped;
            continue;
        }
        PaintListNode* node = &m_nodePool[static_cast<size_t>(m_paintListCount++)];
        node->instance = instance;
        node->next = nullptr;
        *m_listTail = node;
        // The tail is the address of the link to fill next, at first that of m_listHead, so
        // appending to an empty list needs no case of its own.
        m_listTail = &node->next;
        instance->paintListNode = node;
    }
    m_collectionCount = 0;
    if (dropped > 0 && !m_poolExhaustionLogged) {
        m_poolExhaustionLogged = true;
        qelLogLine("SystemPort: the paint list holds " + std::to_string(capacity) + " instances; " +
                   std::to_string(dropped) + " visible instances were not painted");
    }
}

void SystemPort::emptyPaintList()
{
    // A back pointer is cleared only if it still names this node. The nodes themselves stay in the
    // pool for reuse.
    for (PaintListNode* node = m_listHead; node; node = node->next)
        if (node->instance && node->instance->paintListNode == node)
            node->instance->paintListNode = nullptr;
    m_listHead = nullptr;
    m_listTail = &m_listHead;
    m_paintListCount = 0;
}

// Detaches the whole list, paints each instance once and rebuilds the list from those that ask for
// another cycle. From A, B, C with only B asking, the list becomes B with a count of 1.
void SystemPort::paintCycle(int32_t kind)
{
    frameLog(u"New Stage<br>");
    PaintListNode* node = m_listHead;
    m_listHead = nullptr;
    m_listTail = &m_listHead;
    m_paintListCount = 0;
    while (node) {
        // Read before painting, because keeping the node overwrites its link.
        PaintListNode* next = node->next;
        SceneInstance* instance = node->instance;
        // Cleared for each instance, so that a request can only come from the one being painted.
        m_paintState.repeatRequested = false;
        cutRangesOf(instance);
        instance->paint(kind);
        if (m_frameLog) {
            BaseMesh* mesh = instance->getMesh();
            frameLog(CQelString(u"Paint (") + (mesh ? mesh->getName() : CQelString()) + u")<br>");
        }
        if (m_paintState.repeatRequested) {
            // The nodes come from the pool in list order, so the kept ones
            // are relinked in place.
            node->next = nullptr;
            *m_listTail = node;
            m_listTail = &node->next;
            ++m_paintListCount;
        } else if (instance->paintListNode == node) {
            instance->paintListNode = nullptr;
        }
        node = next;
    }
}

bool SystemPort::cycleCapReached()
{
    // The counter is raised before this test. With a cap of 3, cycles 0, 1 and 2 run, then the
    // counter reads 3 and the loop stops.
    if (m_paintState.cycle < kMaxCycles)
        return false;
    if (!m_cycleCapLogged) {
        m_cycleCapLogged = true;
        qelLogLine("SystemPort: a paint pass stopped after " + std::to_string(kMaxCycles) +
                   " cycles while instances still asked for another one");
    }
    return true;
}

// Repeats until no instance asks again or the cap is reached. The list is tested first, so the cap
// is logged only when instances are really left over; emptyPaintList then releases their nodes.
void SystemPort::runCycles(int32_t kind)
{
    do {
        paintCycle(kind);
        unbindMaterialState();
        ++m_paintState.cycle;
    } while (m_listHead && !cycleCapReached());
    emptyPaintList();
}

void SystemPort::runDeferredCycles()
{
    // The body runs at least once even with an empty list, so particles and the deferred painter
    // get their turn without any deferred mesh. The painter is reset before the instances paint
    // and paints after them and the particles, in every cycle.
    do {
        if (m_deferredPainter)
            m_deferredPainter->reset();
        paintCycle(kPaintDeferred);
        if (m_particles)
            m_particles->renderParticles(false);
        if (m_deferredPainter)
            m_deferredPainter->paint();
        for (const qel_refptr<CycleObject>& object : m_cycleObjects)
            object->setCameraPosition(m_cameraPosition);
        unbindMaterialState();
        ++m_paintState.cycle;
    } while (m_listHead && !cycleCapReached());
    emptyPaintList();
}

} // namespace scenemanager
