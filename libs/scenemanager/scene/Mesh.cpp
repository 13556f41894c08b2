/*
 * Paints meshes, either as a list of material parts or as levels of detail that each hold further
 * meshes. A part mesh caches its box, flags and shadow state whenever its parts change, and on
 * painting draws the parts whose shader serves the requested kind. A level mesh measures its
 * distance, asks for the sources of nearby levels, picks a level that can be drawn now, paints it
 * and then releases levels left unpainted for a while. That last step also records the painted
 * level, which the next choice falls back on, so the order within a painting matters.
 */
#include "scene/Mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/DeferredVertexBlaster.h"
#include "engine/VertexCollection.h"
#include "math/Noise.h"
#include "scene/Instance.h"
#include "scene/SceneCore.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/ShaderInterface.h"

namespace scenemanager {

namespace {

// floor(v) as an int, 0 when v is not finite, clamped to +-2^30.
int32_t floorClamped(float v)
{
    if (!std::isfinite(v))
        return 0;
    const double f = std::floor(static_cast<double>(v));
    // Converting a double outside the int range is undefined, so the limit is applied before the
    // cast; -0.5 gives -1 and 5e9 gives 1073741824.
    constexpr double kLimit = 1073741824.0;
    return static_cast<int32_t>(f < -kLimit ? -kLimit : (f > kLimit ? kLimit : f));
}

// The material discards by the texture's alpha (a composed material with an
// alpha test).
bool alphaTested(const PixelMaterial* material)
{
    const auto* composed = material ? dynamic_cast<const AdvancedShader_Material*>(material->getParameters()) : nullptr;
    return composed && composed->getMaterial() && composed->getMaterial()->getAlphaTest() != 0;
}

int32_t shaderFlags(const PixelMaterial* material)
{
    // A part without a material or shader yields 0. Callers rely on the reverse: once a bit is
    // found set, material and shader are known to exist and are used without another test.
    return material && material->getShader() ? material->getShader()->getPassMask() : 0;
}

// The part's shader shares a bit with the kind and has an interface for the
// scene manager's current stage.
bool partServesKind(const MeshPart& part, int32_t kind)
{
    // The flag test has to come first, since it is what guarantees the material and shader used on
    // the right.
    return (shaderFlags(part.material.get()) & kind) != 0 && part.material->getShader()->getShaderInterface();
}

// The depth passes of shadow maps: 2D maps and the faces of cube maps.
constexpr int kDepthMapPass = 1;
constexpr int kCubeDepthPass = 5;

// An opaque part whose material may draw in a depth pass. A shader with no
// interface for either pass says nothing about it: such a part counts as
// casting.
bool partCastsShadow(const MeshPart& part)
{
    const PixelMaterial* material = part.material.get();
    if ((shaderFlags(material) & kPaintOpaque) == 0)
        return false;
    const Shader* shader = material->getShader();
    frShaderInterface* depth = shader->getShaderInterface(kDepthMapPass);
    frShaderInterface* cube = shader->getShaderInterface(kCubeDepthPass);
    if (!depth && !cube)
        return true;
    // One willing pass is enough: a part that draws only into cube maps still counts as casting.
    return (depth && depth->castsShadow(material->getParameters())) ||
           (cube && cube->castsShadow(material->getParameters()));
}

} // namespace

// The box is inverted, minimum above maximum, so it describes no extent until something is added
// to it.
CBox emptyMeshBox() { return CBox(1e7f, 1e7f, 1e7f, -1e7f, -1e7f, -1e7f); }

// The new instance has no mesh yet and paints nothing until setMesh is called on it. The caller
// takes ownership of the pointer.
SceneInstance* BaseMesh::createInstance(const TMeshDescription& description) { return new SceneInstance(description); }

// --- TriMesh

void TriMesh::setParts(std::vector<MeshPart> parts)
{
    m_parts = std::move(parts);
    recompute();
}

const MeshPart* TriMesh::getPart(int index) const
{
    if (index < 0 || index >= getPartCount())
        return nullptr;
    return &m_parts[static_cast<size_t>(index)];
}

// One part with vertices and at least one command is enough for true.
bool TriMesh::hasDrawCommands() const
{
    for (const MeshPart& part : m_parts)
        if (part.collection && part.collection->getVertexCount() > 0 && part.collection->getCommands() &&
            part.collection->getCommands()->getCount() > 0)
            return true;
    return false;
}

// The box is rebuilt from the parts before the margin is applied, so repeated calls replace the
// margin and do not add up: 2 and then 3 leaves 3.
void TriMesh::setUserValue(float margin)
{
    m_margin = margin;
    recompute();
}

// Rebuilds the cached values from the current parts. It has to run after each change to the part
// list or the margin, because the getters and paint read only the cached results.
void TriMesh::recompute()
{
    m_box = emptyMeshBox();
    m_vertexCount = 0;
    m_renderFlags = 0;
    m_castsShadow = false;
    // Starts false for an empty list, so a mesh without parts does not pass as alpha tested. After
    // that a single part without an alpha test clears it for the whole mesh.
    m_alphaTested = !m_parts.empty();
    for (MeshPart& part : m_parts) {
        m_castsShadow = m_castsShadow || partCastsShadow(part);
        m_alphaTested = m_alphaTested && alphaTested(part.material.get());
        if (part.collection) {
            m_vertexCount += part.collection->getVertexCount();
            CBox partBox = emptyMeshBox();
            part.collection->getBoundingBox(partBox);
            m_box.expand(partBox);
        }
        // Stands outside the collection test, so a part without geometry still adds its passes to
        // the mesh's flags.
        m_renderFlags |= shaderFlags(part.material.get());
    }
    // Widens the box on every side: with a margin of 0.5, an extent of 0 to 10 becomes -0.5 to
    // 10.5.
    m_box.m_min -= CVector3(m_margin, m_margin, m_margin);
    m_box.m_max += CVector3(m_margin, m_margin, m_margin);
}

// Appends to the caller's list without clearing it, and adds bare pointers that hold no reference.
// Collections without index range groups are left out.
void TriMesh::occlusionGroupCollections(std::vector<VertexBlaster*>& collections) const
{
    if (!m_alphaTested)
        return;
    auto add = [&collections](VertexCollection* collection) {
        if (auto* blaster = dynamic_cast<VertexBlaster*>(collection); blaster && !blaster->getIndexRangeGroups().empty())
            collections.push_back(blaster);
    };
    for (const MeshPart& part : m_parts) {
        // A deferred collection is represented by the pieces built from it, and these are listed
        // only while it is resident.
        if (auto* deferred = dynamic_cast<DeferredVertexBlaster*>(part.collection.get())) {
            if (deferred->isResident())
                for (const qel_refptr<VertexBlaster>& built : deferred->getParts())
                    add(built.get());
        } else {
            add(part.collection.get());
        }
    }
}

// A part whose shader has both the deferred and the transparent bit is reported twice, once for
// each.
void TriMesh::reportPaintState()
{
    if (!m_owner)
        return;
    for (const MeshPart& part : m_parts) {
        const int32_t flags = shaderFlags(part.material.get());
        if (flags & kPaintDeferred)
            m_owner->reportDeferredPart(part.material->getShader()->getCategory());
        if (flags & kPaintTransparent)
            m_owner->reportTransparentPart();
    }
}

// Drops the instance if it is too far away, then either passes the parts to the near geometry sink
// or draws them. Without an instance there is no distance limit and no near path, and the parts
// keep their own materials.
void TriMesh::paint(SceneInstance* instance, int32_t kind)
{
    SceneCore* scene = m_owner;
    if (m_parts.empty() || !scene)
        return;
    bool nearPath = false;
    if (instance && (instance->getMaximumDistance() >= 0.0f || scene->getNearDeferred())) {
        // The reference point is moved into mesh space, so the box can be used unrotated. The
        // distance is therefore in mesh units: with an instance scaled by 2, a point 100 world
        // units away measures 50.
        const CVector3 local = instance->inverse.TransformP(scene->getReferencePosition());
        const float d = m_box.getMinMaxDistance(local);
        // A negative maximum means no limit. The limit itself is still painted: with 100, a
        // distance of 100 passes and 100.5 does not.
        if (instance->getMaximumDistance() >= 0.0f && d > instance->getMaximumDistance())
            return;
        nearPath = scene->getNearDeferred() && d < scene->getNearDeferredDistance();
    }
    const MeshPart* first = nullptr;
    for (const MeshPart& part : m_parts)
        if (partServesKind(part, kind)) {
            first = &part;
            break;
        }
    // Returning here leaves the scene's paint data, material and instance untouched when no part
    // serves the kind.
    if (!first)
        return;
    if (instance)
        scene->setPaintData(instance->getPaintData());
    // Without a sink, a near instance falls through to ordinary drawing.
    if (nearPath && scene->getNearGeometrySink()) {
        paintNear(instance, kind);
        return;
    }
    auto materialOf = [instance](const MeshPart& part) {
        return instance ? instance->materialFor(part.material.get()) : part.material.get();
    };
    scene->setMaterialState(materialOf(*first), false);
    scene->setInstance(instance);
    for (const MeshPart& part : m_parts) {
        if (!partServesKind(part, kind))
            continue;
        // Kind and stage are judged by the part's own shader, while the pass test and the material
        // state use the replacement's parameters.
        PixelMaterial* material = materialOf(part);
        frShaderInterface* stage = part.material->getShader()->getShaderInterface();
        if (!material || !stage->supportsPass(material->getParameters(), scene->getPass()))
            continue;
        // The draw depends on the scene accepting the material state; a refusal skips this part
        // only and the loop goes on.
        if (scene->setMaterialState(material, false) && part.collection)
            part.collection->draw(0, scene->getTime());
    }
}

// Expects an owner with a sink, both of which paint has checked before calling. Each draw command
// is handed over separately with the whole vertex array, and its first and count select the range.
void TriMesh::paintNear(SceneInstance* instance, int32_t kind)
{
    SceneCore* scene = m_owner;
    NearGeometrySink* sink = scene->getNearGeometrySink();
    for (const MeshPart& part : m_parts) {
        if ((shaderFlags(part.material.get()) & kind) == 0)
            continue;
        if (!part.material->getShader()->getShaderInterface())
            return;
        // Only collections that keep client copies can be handed over.
        auto* blaster = dynamic_cast<VertexBlaster*>(part.collection.get());
        if (!blaster || !blaster->getCpuVertexData() || !blaster->getCommands())
            continue;
        PixelMaterial* material = instance ? instance->materialFor(part.material.get()) : part.material.get();
        const VertexCommands* commands = blaster->getCommands();
        for (int i = 0; i < commands->getCount(); ++i) {
            const VertexCommand& c = commands->getCommand(i);
            if (c.kind == 0)
                sink->addPrimitives(c.primitive, c.first, c.count, material, instance, blaster->getCpuVertexData(),
                                    blaster->getVertexCount(), true);
            else if (c.kind == 1 && blaster->getCpuIndexData())
                sink->addIndexedPrimitives(c.primitive, c.first, c.count, material, instance,
                                           blaster->getCpuVertexData(), blaster->getVertexCount(),
                                           blaster->getCpuIndexData(),
                                           blaster->getIndexSize(), true);
        }
    }
}

// Evicts resident deferred parts last used before the given time and returns false if one was used
// since. With time 90, a part used at 80 is evicted and one used at 90 stays. Parts that are not
// deferred or not resident do not affect the result.
bool TriMesh::releaseGeometryUnusedSince(double time)
{
    bool released = true;
    for (const MeshPart& part : m_parts) {
        auto* deferred = dynamic_cast<DeferredVertexBlaster*>(part.collection.get());
        if (!deferred || !deferred->isResident())
            continue;
        if (deferred->getLastUse() < time)
            deferred->evict();
        else
            released = false;
    }
    return released;
}

// A part without a collection does not hold the mesh back, so a mesh with no geometry at all
// counts as ready. The next two tests treat such parts the same way.
bool TriMesh::isReadyToDraw() const
{
    for (const MeshPart& part : m_parts)
        if (part.collection && !part.collection->isReadyToDraw())
            return false;
    return true;
}

bool TriMesh::isBuilt() const
{
    for (const MeshPart& part : m_parts)
        if (part.collection && !part.collection->isBuilt())
            return false;
    return true;
}

bool TriMesh::canDrawAtOnce() const
{
    for (const MeshPart& part : m_parts)
        if (part.collection && !part.collection->canDrawAtOnce())
            return false;
    return true;
}

// Reaches only deferred collections that have a callback; for other parts the request has no
// effect.
void TriMesh::wantSource(bool wanted)
{
    for (const MeshPart& part : m_parts)
        if (auto* deferred = dynamic_cast<DeferredVertexBlaster*>(part.collection.get()))
            if (DeferredVertexBlaster_Callback* callback = deferred->getCallback())
                callback->wantSource(wanted);
}

PixelMaterial* TriMesh::findPart(int32_t id)
{
    // If several parts share the value, the first in list order is returned.
    for (const MeshPart& part : m_parts)
        if (part.material && part.material->getValue() == id)
            return part.material.get();
    return nullptr;
}

PixelMaterial* TriMesh::findPartFor(const void* source)
{
    // Refused up front, as a null source would otherwise match a part that has none.
    if (!source)
        return nullptr;
    for (const MeshPart& part : m_parts)
        if (part.material && part.source == source)
            return part.material.get();
    return nullptr;
}

// --- LODMesh

void LODMesh::addLevel(const std::vector<BaseMesh*>& meshes, float switchDistance)
{
    // Null meshes are dropped, but the level is added even if nothing remains. Levels and
    // distances thus stay parallel by index, and an empty level paints nothing over its range.
    // Distances should ascend, because the level choice takes the first one that exceeds d.
    qel_refptr<LODMeshUnit> unit = new LODMeshUnit();
    for (BaseMesh* mesh : meshes)
        if (mesh)
            unit->meshes.emplace_back(mesh);
    m_levels.push_back(unit);
    m_distances.push_back(switchDistance);
    recompute();
}

void LODMesh::addLevel(BaseMesh* mesh, float switchDistance)
{
    std::vector<BaseMesh*> meshes;
    if (mesh)
        meshes.push_back(mesh);
    addLevel(meshes, switchDistance);
}

int LODMesh::chooseLevel(float d) const
{
    if (m_levels.empty())
        return -1;
    if (m_alwaysFirst)
        return 0;
    // With distances 50, 100 and 200, d = 50 gives level 1, since the comparison is strict, and d
    // = 250 matches none and gives the last level, 2.
    for (size_t i = 0; i < m_distances.size(); ++i)
        if (m_distances[i] > d)
            return static_cast<int>(i);
    return static_cast<int>(m_levels.size()) - 1;
}

void LODMesh::recompute()
{
    m_box = CBox::ADVANCEINIT();
    m_renderFlags = 0;
    m_castsShadow = false;
    for (const qel_refptr<LODMeshUnit>& level : m_levels)
        for (const qel_refptr<BaseMesh>& mesh : level->meshes) {
            m_box.expand(mesh->getBoundingBox());
            m_renderFlags |= mesh->getRenderFlags();
            m_castsShadow = m_castsShadow || mesh->castsShadow();
        }
    float* mins[3] = {&m_box.m_min.x, &m_box.m_min.y, &m_box.m_min.z};
    float* maxs[3] = {&m_box.m_max.x, &m_box.m_max.y, &m_box.m_max.z};
    // Each axis shrinks on its own, and only if more than one margin of extent is left. With a
    // margin of 2, 0 to 10 becomes 2 to 8, while 0 to 5 stays as it is.
    for (int a = 0; a < 3; ++a)
        if (*maxs[a] - *mins[a] > 3.0f * m_shrinkMargin) {
            *mins[a] += m_shrinkMargin;
            *maxs[a] -= m_shrinkMargin;
        }
    // The offset depends only on the box centre, so it is repeatable and shared by the mesh's
    // instances. It is taken before the distance bounds are applied, which therefore do not change
    // it.
    const CVector3 c = m_box.center();
    m_lodOffset = noise3D(CIVector3(floorClamped(c.x), floorClamped(c.y), floorClamped(c.z)));
    m_distanceBox = m_box;
    if (m_hasBounds) {
        CBox clipped(std::max(m_box.m_min.x, m_bounds.m_min.x), std::max(m_box.m_min.y, m_bounds.m_min.y),
                     std::max(m_box.m_min.z, m_bounds.m_min.z), std::min(m_box.m_max.x, m_bounds.m_max.x),
                     std::min(m_box.m_max.y, m_bounds.m_max.y), std::min(m_box.m_max.z, m_bounds.m_max.z));
        // Bounds that miss the box are ignored. On one axis with a box of 0 to 10, bounds of 4 to
        // 20 give 4 to 10, but 20 to 30 would give a minimum of 20 above a maximum of 10, so the
        // full box is kept.
        if (clipped.m_min.x <= clipped.m_max.x && clipped.m_min.y <= clipped.m_max.y &&
            clipped.m_min.z <= clipped.m_max.z)
            m_distanceBox = clipped;
    }
}

// Affects only the distance used to choose a level; the mesh's own box is not clipped. The bounds
// are kept and applied again whenever levels are added.
void LODMesh::setDistanceBounds(const CBox& bounds)
{
    m_bounds = bounds;
    m_hasBounds = true;
    recompute();
}

LODMeshUnit* LODMesh::firstFilledLevel() const
{
    for (const qel_refptr<LODMeshUnit>& level : m_levels)
        if (!level->meshes.empty())
            return level.get();
    return nullptr;
}

void LODMesh::reportPaintState()
{
    for (const qel_refptr<LODMeshUnit>& level : m_levels)
        for (const qel_refptr<BaseMesh>& mesh : level->meshes)
            mesh->reportPaintState();
}

float LODMesh::levelDistance(const SceneInstance* instance) const
{
    // With level of detail switched off the distance is 0 without the offset, which selects the
    // first level whose switch distance is above 0.
    if (!m_owner || !m_owner->getLevelOfDetail())
        return 0.0f;
    const CVector3& reference = m_owner->getReferencePosition();
    const CVector3 local = instance ? instance->inverse.TransformP(reference) : reference;
    return m_distanceBox.getMinMaxDistance(local) + m_lodOffset;
}

// Returns one bit for each level whose range, widened by the margin at both ends, contains d. For
// three levels switching at 50 and 100 and a margin of, say, 10, d = 45 gives levels 0 and 1
// (value 3), and d = 70 gives level 1 alone (value 2).
uint32_t LODMesh::wantedLevelsAt(float d) const
{
    uint32_t wanted = 0;
    // The mask has 32 bits, so levels beyond that are never reported as wanted here.
    const size_t count = std::min<size_t>(m_levels.size(), 32);
    for (size_t i = 0; i < count; ++i) {
        // Level i is chosen from the previous level's switch distance up to
        // its own (the last one beyond).
        const bool afterStart = i == 0 || d >= m_distances[i - 1] - kLevelWantMargin;
        const bool beforeEnd = i + 1 == m_levels.size() || d < m_distances[i] + kLevelWantMargin;
        if (afterStart && beforeEnd)
            wanted |= 1u << i;
    }
    return wanted;
}

void LODMesh::wantLevelsAt(float d)
{
    const uint32_t wanted = wantedLevelsAt(d);
    if (wanted == m_wantedLevels)
        return;
    // Only levels whose bit flipped are told: going from 1 to 3 notifies level 1 and leaves level
    // 0 alone. The mask belongs to the mesh, so painting another instance at another distance
    // replaces it.
    const uint32_t changed = wanted ^ m_wantedLevels;
    m_wantedLevels = wanted;
    for (size_t i = 0; i < std::min<size_t>(m_levels.size(), 32); ++i)
        if (changed & (1u << i))
            for (const qel_refptr<BaseMesh>& mesh : m_levels[i]->meshes)
                mesh->wantSource((wanted & (1u << i)) != 0);
}

// The index must be valid, as it is not checked here. A level without meshes counts as ready.
bool LODMesh::isLevelReady(int level) const
{
    for (const qel_refptr<BaseMesh>& mesh : m_levels[static_cast<size_t>(level)]->meshes)
        if (!mesh->isReadyToDraw())
            return false;
    return true;
}

bool LODMesh::canDrawLevelAtOnce(int level) const
{
    for (const qel_refptr<BaseMesh>& mesh : m_levels[static_cast<size_t>(level)]->meshes)
        if (!mesh->canDrawAtOnce())
            return false;
    return true;
}

namespace {
// One switch for all level meshes, read on each choice of a level.
bool g_chosenLevelAtOnce = true;
} // namespace

void LODMesh::setChosenLevelAtOnce(bool on) { g_chosenLevelAtOnce = on; }

bool LODMesh::getChosenLevelAtOnce() { return g_chosenLevelAtOnce; }

bool LODMesh::isLevelBuilt(int level) const
{
    for (const qel_refptr<BaseMesh>& mesh : m_levels[static_cast<size_t>(level)]->meshes)
        if (!mesh->isBuilt())
            return false;
    return true;
}

// Picks the level to paint when the chosen one may not be ready. With the switch on, a built last
// level is kept first, then the chosen level is taken if it can be drawn at once. After that come
// the last level if ready, lower levels from the nearest down, and higher levels: for chosen 2 of
// 4 the order is 1, 0, 3.
int LODMesh::paintableLevel(float d) const
{
    const int chosen = chooseLevel(d);
    if (chosen < 0 || isLevelReady(chosen))
        return chosen;
    const bool last = m_lastPainted >= 0 && m_lastPainted < getLevelCount();
    if (g_chosenLevelAtOnce) {
        if (last && isLevelBuilt(m_lastPainted))
            return m_lastPainted;
        if (canDrawLevelAtOnce(chosen))
            return chosen;
    }
    if (last && isLevelReady(m_lastPainted))
        return m_lastPainted;
    // Empty levels are passed over because they count as ready but would paint nothing.
    for (int level = chosen - 1; level >= 0; --level)
        if (!m_levels[static_cast<size_t>(level)]->meshes.empty() && isLevelReady(level))
            return level;
    for (int level = chosen + 1; level < getLevelCount(); ++level)
        if (!m_levels[static_cast<size_t>(level)]->meshes.empty() && isLevelReady(level))
            return level;
    // Nothing else is ready, so the chosen level is returned and painted regardless.
    return chosen;
}

void LODMesh::occlusionGroupCollections(std::vector<VertexBlaster*>& collections) const
{
    // Before the first painting there is no last level, and nothing is added.
    if (m_lastPainted < 0 || m_lastPainted >= getLevelCount())
        return;
    for (const qel_refptr<BaseMesh>& mesh : m_levels[static_cast<size_t>(m_lastPainted)]->meshes)
        mesh->occlusionGroupCollections(collections);
}

void LODMesh::paint(SceneInstance* instance, int32_t kind)
{
    if (m_levels.empty() || !m_owner)
        return;
    const float d = levelDistance(instance);
    wantLevelsAt(d);
    const int level = paintableLevel(d);
    if (level < 0)
        return;
    // A negative choice has already returned above, so this index is valid.
    const int chosen = chooseLevel(d);
    if (level != chosen) // asked again: its source may have been given up since
        for (const qel_refptr<BaseMesh>& mesh : m_levels[static_cast<size_t>(chosen)]->meshes)
            mesh->wantSource(true);
    // Hold the level: a mesh's painting may add levels.
    qel_refptr<LODMeshUnit> unit = m_levels[static_cast<size_t>(level)];
    for (const qel_refptr<BaseMesh>& mesh : unit->meshes)
        mesh->paint(instance, kind);
    // Runs after painting, so this level's time is current before the old ones are looked at.
    releaseLevelsLeftBefore(level, m_owner->getTime());
}

void LODMesh::releaseLevelsLeftBefore(int painted, double now)
{
    // Levels added since the last painting get entries that mark them as not held.
    if (m_levelPaintTimes.size() < m_levels.size())
        m_levelPaintTimes.resize(m_levels.size(), kNotHeld);
    m_levelPaintTimes[static_cast<size_t>(painted)] = now;
    m_lastPainted = painted;
    // If the release time were 10, then at now = 100 a level last painted at 85 would be released
    // and one painted at 95 kept.
    const double since = now - kLevelReleaseSeconds;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        double& last = m_levelPaintTimes[i];
        if (last == kNotHeld)
            continue;
        if (last > now) // the clock went back (a new scene time): count from now
            last = now;
        if (last >= since)
            continue;
        // A part another user drew since stays (and is looked at again
        // after another release time).
        bool released = true;
        // The call stands left of the && so that every mesh is asked, even after one has answered
        // false.
        for (const qel_refptr<BaseMesh>& mesh : m_levels[i]->meshes)
            released = mesh->releaseGeometryUnusedSince(since) && released;
        last = released ? kNotHeld : now;
        // A level still wanted is built again soon: its sources come back
        // ahead (they may have been packed away once its buffers were built).
        if (i < 32 && (m_wantedLevels & (1u << i)))
            for (const qel_refptr<BaseMesh>& mesh : m_levels[i]->meshes)
                mesh->wantSource(true);
    }
}

// Covers all levels, which lets a level mesh be nested inside another. As above, the call comes
// first so that no mesh is skipped.
bool LODMesh::releaseGeometryUnusedSince(double time)
{
    bool released = true;
    for (const qel_refptr<LODMeshUnit>& level : m_levels)
        for (const qel_refptr<BaseMesh>& mesh : level->meshes)
            released = mesh->releaseGeometryUnusedSince(time) && released;
    return released;
}

PixelMaterial* LODMesh::findPart(int32_t id)
{
    // Only the first mesh of the first filled level is searched, so a part found only in another
    // level or mesh gives null.
    LODMeshUnit* unit = firstFilledLevel();
    return unit ? unit->meshes.front()->findPart(id) : nullptr;
}

PixelMaterial* LODMesh::findPartFor(const void* source)
{
    LODMeshUnit* unit = firstFilledLevel();
    return unit ? unit->meshes.front()->findPartFor(source) : nullptr;
}

// --- DummyMesh

DummyMesh::DummyMesh(SceneCore* owner, const CBox& box, DummyMeshHandler* handler, ReferenceQelOB* user)
    : BaseMesh(owner), m_handler(handler), m_user(user)
{
    // There is no geometry to measure, so the box is taken from the caller as given.
    m_box = box;
}

void DummyMesh::paint(SceneInstance* /*instance*/, int32_t kind)
{
    // The instance is not used: the handler receives only the user object and the kind, and
    // without a handler nothing is painted.
    if (m_handler)
        m_handler->paintDummy(m_user.get(), kind);
}

} // namespace scenemanager
