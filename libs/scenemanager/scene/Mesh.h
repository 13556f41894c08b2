// Scene meshes: shared geometry with a bounding box that instances place
// (scene/Instance.h). Every mesh has render flags, the paint-kind bits
// 1 opaque, 2 handed to the deferred painters, 4 transparent; painting is
// asked for a kind (a mask of the same bits, 0xFFFF for everything) and a
// mesh paints only the parts whose shader flags share a bit with it.
//
//   TriMesh     a list of parts (vertex collection + pixel material)
//   LODMesh     levels of detail chosen by distance
//   DummyMesh   a box whose painting is handed to a handler
//
// Meshes are created by the scene manager's factories, which set the owner.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/MeshDescription.h"
#include "engine/VertexCollection.h"
#include "math/Box.h"
#include "shader/forward/SceneShader.h"
#include "text/QelString.h"


namespace scenemanager {

class PixelMaterial;
class SceneCore;
class SceneInstance;

// Paint kinds.
enum : int32_t { kPaintOpaque = 1, kPaintDeferred = 2, kPaintTransparent = 4, kPaintAll = 0xFFFF };

// The box of a mesh without geometry: minimum +1e7, maximum -1e7.
CBox emptyMeshBox();

class BaseMesh : public ReferenceQelOB {
public:
    explicit BaseMesh(SceneCore* owner) : m_owner(owner) {}

    // Called once for every instance a paint collection reaches, before the
    // kind test; lets the mesh report state to the scene manager.
    virtual void reportPaintState() {}
    // Paints the mesh for one instance (may be null) and a kind.
    virtual void paint(SceneInstance* instance, int32_t kind) = 0;
    virtual void paintDirect(SceneInstance* /*instance*/) {}
    virtual bool isValid() const = 0;
    // True when the instance matrix is multiplied onto the canvas first.
    virtual bool usesInstanceMatrix() const { return true; }
    virtual int32_t getRenderFlags() const { return kPaintOpaque; }
    // False when none of its geometry draws in the depth passes of shadow
    // maps (the far terrain's material casts no shadow): then the lights'
    // views are not told when its instances come, go or move. True unless a
    // kind knows better.
    virtual bool castsShadow() const { return true; }
    // A new instance built from the description, not yet bound to the mesh.
    virtual SceneInstance* createInstance(const TMeshDescription& description);
    // The part material with that integer id (none by default).
    virtual PixelMaterial* findPart(int32_t /*id*/) { return nullptr; }
    // Drops the geometry that is built again when next drawn (deferred
    // vertex collections) of every part nothing drew since the time; the
    // rest stays. False when some such geometry was drawn since and stays.
    // Nothing to drop by default.
    virtual bool releaseGeometryUnusedSince(double /*time*/) { return true; }
    // Painting now builds nothing from a source that is not at hand (a
    // deferred part whose source is kept packed); true by default.
    virtual bool isReadyToDraw() const { return true; }
    // Painting now draws the mesh, its deferred parts built first from
    // sources made at once where they are not at hand; true by default.
    virtual bool canDrawAtOnce() const { return isReadyToDraw(); }
    // Painting now builds nothing (every deferred part is built).
    virtual bool isBuilt() const { return true; }
    // The mesh will (true) or will not (false) be painted soon: the deferred
    // parts' sources are made ready ahead, or may be packed away.
    virtual void wantSource(bool /*wanted*/) {}
    // The part material made for the engine material source (compared by
    // address, full width); none by default.
    virtual PixelMaterial* findPartFor(const void* /*source*/) { return nullptr; }
    // The built collections of its last painting whose material discards by
    // the texture's alpha (plants and leaves) and which carry index range
    // groups (appended; none by default): the main view's occlusion queries
    // ask about their groups one by one, since such geometry covers little of
    // its box and a hill in front can hide a part of it.
    virtual void occlusionGroupCollections(std::vector<VertexBlaster*>& /*collections*/) const {}
    // The bounding-box margin.
    virtual void setUserValue(float margin) { m_margin = margin; }
    virtual float getUserValue() const { return m_margin; }

    SceneCore* getOwner() const { return m_owner; }
    const CBox& getBoundingBox() const { return m_box; }
    void setName(const CQelString& name) { m_name = name; }
    const CQelString& getName() const { return m_name; }
    // A backdrop (the far view) lies behind the nearer scene wherever they
    // overlap: among instances at the same distance its opaque parts are
    // painted after the others, where the depth test rejects what they cover.
    void setBackdrop(bool backdrop) { m_backdrop = backdrop; }
    bool isBackdrop() const { return m_backdrop; }

protected:
    SceneCore* m_owner;
    CQelString m_name;
    float m_margin = 0.0f;
    CBox m_box;
    bool m_backdrop = false;
};

// One drawable part of a triangle mesh. source is the identity of the engine
// material the part material was made for (may be null).
struct MeshPart {
    qel_refptr<VertexCollection> collection;
    qel_refptr<PixelMaterial> material;
    const void* source = nullptr;
};

class TriMesh : public BaseMesh {
public:
    explicit TriMesh(SceneCore* owner) : BaseMesh(owner) { m_box = emptyMeshBox(); }

    // Takes the parts and recomputes box, vertex count and render flags.
    void setParts(std::vector<MeshPart> parts);
    int getPartCount() const { return static_cast<int>(m_parts.size()); }
    // Null outside the list.
    const MeshPart* getPart(int index) const;
    bool hasDrawCommands() const;
    int getVertexCount() const { return m_vertexCount; }

    void reportPaintState() override;
    void paint(SceneInstance* instance, int32_t kind) override;
    bool isValid() const override { return true; }
    int32_t getRenderFlags() const override { return m_renderFlags; }
    // Some opaque part's material draws in a depth pass.
    bool castsShadow() const override { return m_castsShadow; }
    // Every part's material discards by its texture's alpha.
    bool isAlphaTested() const { return m_alphaTested; }
    void occlusionGroupCollections(std::vector<VertexBlaster*>& collections) const override;
    PixelMaterial* findPart(int32_t id) override;
    PixelMaterial* findPartFor(const void* source) override;
    // Recomputes the box with the new margin.
    void setUserValue(float margin) override;
    bool releaseGeometryUnusedSince(double time) override;
    bool isReadyToDraw() const override;
    bool canDrawAtOnce() const override;
    bool isBuilt() const override;
    void wantSource(bool wanted) override;

private:
    void recompute();
    void paintNear(SceneInstance* instance, int32_t kind);

    std::vector<MeshPart> m_parts;
    int32_t m_renderFlags = 0;
    bool m_castsShadow = false;
    bool m_alphaTested = false;
    int m_vertexCount = 0;
};

// One level of a level-of-detail mesh.
class LODMeshUnit : public ReferenceQelOB {
public:
    std::vector<qel_refptr<BaseMesh>> meshes;
};

class LODMesh : public BaseMesh {
public:
    // A level this mesh stopped painting gives up its rebuildable geometry
    // (its driver buffers) once it has not been painted for this long
    // (seconds of the scene's clock) while another level is; painted again,
    // it is built again from what its meshes keep.
    static constexpr double kLevelReleaseSeconds = 5.0;
    // A level is wanted (its meshes' sources made ready ahead) while the
    // distance lies within this many metres of its range; the others may be
    // packed away. A chosen level not ready yet is not painted: the level
    // painted before stays (else the nearest finer one that is ready), so
    // the mesh never shows a hole while a source is unpacked.
    static constexpr float kLevelWantMargin = 8.0f;

    explicit LODMesh(SceneCore* owner) : BaseMesh(owner) {}

    // Appends a level with the meshes (nulls are left out; an empty list
    // makes an empty level) and its switch distance, then recomputes.
    void addLevel(const std::vector<BaseMesh*>& meshes, float switchDistance);
    // One mesh; null appends an empty level.
    void addLevel(BaseMesh* mesh, float switchDistance);

    int getLevelCount() const { return static_cast<int>(m_levels.size()); }
    float getSwitchDistance(int level) const { return m_distances[static_cast<size_t>(level)]; }
    // The meshes of a level.
    const std::vector<qel_refptr<BaseMesh>>& getLevelMeshes(int level) const
    {
        return m_levels[static_cast<size_t>(level)]->meshes;
    }
    // The level painted at distance d (already including the offset): the
    // first whose switch distance is greater than d, else the last; 0 with
    // the always-first flag. -1 without levels.
    int chooseLevel(float d) const;
    float getLodOffset() const { return m_lodOffset; }
    void setShrinkMargin(float margin) { m_shrinkMargin = margin; }
    float getShrinkMargin() const { return m_shrinkMargin; }
    void setAlwaysFirstLevel(bool on) { m_alwaysFirst = on; }
    bool getAlwaysFirstLevel() const { return m_alwaysFirst; }
    // The space the mesh stands for (a voxel block's own box): the distance
    // that chooses the level is measured to the mesh box clipped to it, so
    // geometry reaching out of that space (the seams of a block's coarser
    // levels, a wall cube beyond its face) does not bring the finer levels
    // nearer. The mesh box itself (culling) stays whole. Set before the
    // levels are added; a box that misses the mesh box is ignored.
    void setDistanceBounds(const CBox& bounds);
    // The box the level choice measures to.
    const CBox& getDistanceBox() const { return m_distanceBox; }
    // The distance that chooses the level for an instance (may be null:
    // the mesh where it is), offset included; 0 without level of detail.
    float levelDistance(const SceneInstance* instance) const;
    // Tells the levels whether they are wanted at distance d (only when
    // that changes since the last call).
    void wantLevelsAt(float d);
    // The level painted at distance d: the chosen one when it is ready,
    // else the one painted last while its buffers stand (built), else the
    // chosen one when it can be drawn at once (its packed sources unpacked
    // on this thread: cheaper than another level's buffers built in its
    // place), else the one painted last when it is ready, else the nearest
    // ready finer, then coarser one, else the chosen one.
    int paintableLevel(float d) const;
    // Whether a chosen level that can be drawn at once is drawn so (true, the
    // default) or waits, with another ready level drawn in its place, as it
    // did before (benchmarks compare the two).
    static void setChosenLevelAtOnce(bool on);
    static bool getChosenLevelAtOnce();
    // The levels wanted at distance d, a bit per level.
    uint32_t wantedLevelsAt(float d) const;

    // What the voxel landscape notes on its block meshes.
    void setBlockCoordinates(int32_t x, int32_t y, int32_t z)
    {
        m_blockX = x;
        m_blockY = y;
        m_blockZ = z;
    }
    int32_t getBlockX() const { return m_blockX; }
    int32_t getBlockY() const { return m_blockY; }
    int32_t getBlockZ() const { return m_blockZ; }
    void setWater(bool water) { m_water = water; }
    bool isWater() const { return m_water; }

    void reportPaintState() override;
    void paint(SceneInstance* instance, int32_t kind) override;
    bool isValid() const override { return true; }
    int32_t getRenderFlags() const override { return m_renderFlags; }
    // Some mesh of some level casts.
    bool castsShadow() const override { return m_castsShadow; }
    // The groups' collections of the level painted last.
    void occlusionGroupCollections(std::vector<VertexBlaster*>& collections) const override;
    PixelMaterial* findPart(int32_t id) override;
    PixelMaterial* findPartFor(const void* source) override;
    // Every level's.
    bool releaseGeometryUnusedSince(double time) override;

private:
    void recompute();
    LODMeshUnit* firstFilledLevel() const;
    // Notes the level painted now and releases the levels left for longer
    // than the release time.
    void releaseLevelsLeftBefore(int painted, double now);
    bool isLevelReady(int level) const;
    bool canDrawLevelAtOnce(int level) const;
    bool isLevelBuilt(int level) const;

    std::vector<qel_refptr<LODMeshUnit>> m_levels;
    // What wantLevelsAt told the levels last (none yet: all ones).
    uint32_t m_wantedLevels = ~0u;
    int m_lastPainted = -1;
    std::vector<float> m_distances;
    // When each level was last painted; kNotHeld once released (or never
    // painted).
    static constexpr double kNotHeld = -1.0e300;
    std::vector<double> m_levelPaintTimes;
    float m_lodOffset = 0.0f;
    float m_shrinkMargin = 0.0f;
    CBox m_distanceBox;
    CBox m_bounds;
    bool m_hasBounds = false;
    bool m_alwaysFirst = false;
    int32_t m_renderFlags = kPaintOpaque;
    bool m_castsShadow = true;
    int32_t m_blockX = 0, m_blockY = 0, m_blockZ = 0;
    bool m_water = false;
};

// What a dummy mesh hands its painting to.
class DummyMeshHandler {
public:
    virtual ~DummyMeshHandler() = default;
    virtual void paintDummy(ReferenceQelOB* user, int32_t kind) = 0;
};

class DummyMesh : public BaseMesh {
public:
    DummyMesh(SceneCore* owner, const CBox& box, DummyMeshHandler* handler, ReferenceQelOB* user);

    void paint(SceneInstance* instance, int32_t kind) override;
    bool isValid() const override { return true; }

private:
    DummyMeshHandler* m_handler;
    qel_refptr<ReferenceQelOB> m_user;
};

} // namespace scenemanager
