// Occlusion culling of the main view (see port/SystemPort.h): the boxes of a
// frame's collected instances asked against the depth its opaque pass left,
// and the instances whose box showed nothing left out of the next frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "canvas/Canvas.h"
#include "port/SystemPort.h"

namespace scenemanager {

namespace {

bool sameProjection(const ViewSettings& a, const ViewSettings& b)
{
    return a.fieldOfView == b.fieldOfView && a.aspect == b.aspect && a.nearPlane == b.nearPlane &&
           a.farPlane == b.farPlane && a.orthographic == b.orthographic &&
           std::memcmp(a.orthoRect, b.orthoRect, sizeof a.orthoRect) == 0;
}

bool sameMatrix(const CMatrix& a, const CMatrix& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

bool sameBox(const CBox& a, const CBox& b)
{
    return a.m_min.x == b.m_min.x && a.m_min.y == b.m_min.y && a.m_min.z == b.m_min.z && a.m_max.x == b.m_max.x &&
           a.m_max.y == b.m_max.y && a.m_max.z == b.m_max.z;
}

// The determinant of the upper-left 3 x 3 of a matrix (the same for its
// transpose): below 0 where the matrix mirrors.
float linearDeterminant(const CMatrix& m)
{
    const float* a = m.m;
    return a[0] * (a[5] * a[10] - a[6] * a[9]) - a[1] * (a[4] * a[10] - a[6] * a[8]) +
           a[2] * (a[4] * a[9] - a[5] * a[8]);
}

// The box a query draws for an instance's world box.
CBox widened(CBox box)
{
    const CVector3 margin(SystemPort::kOcclusionMargin, SystemPort::kOcclusionMargin, SystemPort::kOcclusionMargin);
    box.m_min -= margin;
    box.m_max += margin;
    return box;
}

// Adds the time since it was made to a sum in ms.
struct AddTime {
    double& sum;
    std::chrono::steady_clock::time_point from = std::chrono::steady_clock::now();
    ~AddTime() { sum += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count(); }
};

} // namespace

void SystemPort::setOcclusionCulling(bool on)
{
    if (on == m_occlusionCulling)
        return;
    m_occlusionCulling = on;
    // Results of a frame painted the other way count for nothing.
    m_probeFrame = m_frameNumber - 2u;
}

void SystemPort::setGroupOcclusion(bool on)
{
    if (on == m_groupOcclusion)
        return;
    m_groupOcclusion = on;
    m_probeFrame = m_frameNumber - 2u;
}

SystemPort::OcclusionRole SystemPort::occlusionRoleOf(int32_t stage, int32_t flags)
{
    if (!m_occlusionCulling || !m_canvas || stage == 1 || stage == 5 || !m_canvas->supportsOcclusionQuery())
        return OcclusionRole::None;
    const CMatrix& view = m_viewStack.top().matrix;
    if (!m_occlusionQueried) {
        if (!(flags & 1) || (stage != 0 && stage != 2))
            return OcclusionRole::None;
        m_occlusionQueried = true;
        takeOcclusionResults();
        m_occlusionView = view;
        m_occlusionSettings = m_viewSettings;
        m_occlusionCamera = m_cameraPosition;
        m_occlusionQueries = 0;
        m_occludedCount = 0;
        m_groupQueries = 0;
        return OcclusionRole::Query;
    }
    return sameMatrix(view, m_occlusionView) ? OcclusionRole::Cull : OcclusionRole::None;
}

void SystemPort::takeOcclusionResults()
{
    const AddTime time{m_occlusionReadMs};
    const CVector3 step = m_cameraPosition - m_occlusionCamera;
    const bool follows = m_probeFrame + 1u == m_frameNumber && sameProjection(m_viewSettings, m_occlusionSettings) &&
                         step.dotProduct(step) <= kOcclusionStep * kOcclusionStep;
    m_occludedGroups = 0;
    for (OcclusionProbe& probe : m_probes) {
        int samples = 1;
        m_canvas->getQueryResult(probe.query, &samples);
        m_freeQueries.push_back(probe.query);
        SceneInstance* instance = probe.instance.get();
        if (!follows || !ownsInstance(instance))
            continue;
        if (VertexBlaster* collection = probe.collection.get()) {
            // The group as it was asked about: a collection built anew has
            // groups of its own.
            std::vector<SIndexRangeGroup>& groups = collection->getIndexRangeGroups();
            if (probe.group < 0 || size_t(probe.group) >= groups.size() ||
                !sameBox(widened(groups[size_t(probe.group)].box), probe.box))
                continue;
            SIndexRangeGroup& group = groups[size_t(probe.group)];
            if (samples == 0) {
                group.hiddenInFrame = m_frameNumber;
                ++m_occludedGroups;
            } else {
                group.hiddenInFrame = ~0u;
                group.seenFrame = m_frameNumber;
            }
            continue;
        }
        if (!sameBox(widened(instance->worldBox()), probe.box))
            continue;
        if (samples == 0) {
            instance->hiddenInFrame = m_frameNumber;
        } else {
            instance->hiddenInFrame = ~0u;
            instance->occlusionSeenFrame = m_frameNumber;
        }
    }
    m_probes.clear();
}

void SystemPort::queryOcclusionBoxes()
{
    m_probeFrame = m_frameNumber;
    if (m_occlusionCandidates.empty() || !m_canvas)
        return;
    const AddTime time{m_occlusionAskMs};
    const OcclusionCube& cube = m_occlusionCube;
    if (!cube.vertices || !cube.indices || !cube.description) {
        m_occlusionCandidates.clear();
        return;
    }
    unbindMaterialState();
    const int depthMode = m_canvas->getDepthMode();
    const int cullMode = m_canvas->getCullMode();
    m_canvas->setColorMask(false, false, false, false);
    m_canvas->setDepthMode(5);
    // Only the faces towards the camera: the cube's faces wind
    // counter-clockwise seen from inside, which is back-facing where the
    // view mirrors (as the canvas's projections do) and front-facing
    // elsewhere.
    const bool mirrored =
        linearDeterminant(m_canvas->getProjectionTransform()) * linearDeterminant(m_canvas->getCurrentTransform()) <
        0.0f;
    m_canvas->setCullMode(mirrored ? 1 : 2);
    cube.bind(m_canvas);
    // The view's planes, for the groups.
    m_rangePlanes.clear();
    for (const CVector4& plane : m_planes)
        m_rangePlanes.emplace_back(plane);
    for (SceneInstance* instance : m_occlusionCandidates) {
        const uint32_t seen = instance->occlusionSeenFrame;
        if (due(instance->hiddenInFrame, seen) && askOcclusionBox(OcclusionProbe{instance, 0, widened(instance->worldBox()), nullptr, -1}))
            ++m_occlusionQueries;
        if (m_groupOcclusion && instance->hiddenInFrame != m_frameNumber)
            queryOcclusionGroups(instance);
    }
    m_occlusionCandidates.clear();
    m_canvas->setCullMode(cullMode);
    m_canvas->setDepthMode(depthMode);
    m_canvas->setColorMask(true, true, true, true);
}

bool SystemPort::due(uint32_t hidden, uint32_t seen) const
{
    return hidden == m_frameNumber || seen == ~0u || m_frameNumber - seen >= kOcclusionRecheckFrames;
}

bool SystemPort::askOcclusionBox(OcclusionProbe probe)
{
    // The camera inside a box (or so near that the near plane cuts it) sees
    // it whatever it holds.
    const float nearReach = (m_viewSettings.orthographic ? 0.0f : 2.0f * m_viewSettings.nearPlane) + kOcclusionMargin;
    const CBox& box = probe.box;
    const CVector3& c = m_cameraPosition;
    if (c.x >= box.m_min.x - nearReach && c.x <= box.m_max.x + nearReach && c.y >= box.m_min.y - nearReach &&
        c.y <= box.m_max.y + nearReach && c.z >= box.m_min.z - nearReach && c.z <= box.m_max.z + nearReach)
        return false;
    int32_t query = 0;
    if (!m_freeQueries.empty()) {
        query = m_freeQueries.back();
        m_freeQueries.pop_back();
    } else {
        query = m_canvas->createQuery();
    }
    if (query <= 0)
        return false;
    OcclusionCube::drawBox(m_canvas, box, query);
    probe.query = query;
    m_probes.push_back(std::move(probe));
    return true;
}

void SystemPort::queryOcclusionGroups(SceneInstance* instance)
{
    // The ranges' boxes are in the mesh's own space, as the draws that
    // leave them out take them.
    static const CMatrix identity;
    BaseMesh* mesh = instance->getMesh();
    if (!mesh || !(instance->matrix == identity))
        return;
    m_groupScratch.clear();
    mesh->occlusionGroupCollections(m_groupScratch);
    for (VertexBlaster* collection : m_groupScratch) {
        std::vector<SIndexRangeGroup>& groups = collection->getIndexRangeGroups();
        for (size_t g = 0; g < groups.size(); ++g) {
            const SIndexRangeGroup& group = groups[g];
            if (!group.hasBox || !due(group.hiddenInFrame, group.seenFrame))
                continue;
            // Outside the view its ranges are left out anyway.
            if (!m_rangePlanes.empty() &&
                classifyBoxAgainstPlanes(group.box, m_rangePlanes.data(), int(m_rangePlanes.size())) == 2)
                continue;
            if (askOcclusionBox(OcclusionProbe{instance, 0, widened(group.box), collection, int32_t(g)}))
                ++m_groupQueries;
        }
    }
}

void SystemPort::releaseOcclusionQueries()
{
    for (const OcclusionProbe& probe : m_probes)
        m_freeQueries.push_back(probe.query);
    m_probes.clear();
    m_occlusionCandidates.clear();
    if (m_canvas)
        for (int32_t query : m_freeQueries)
            m_canvas->deleteQuery(query);
    m_freeQueries.clear();
}

} // namespace scenemanager
