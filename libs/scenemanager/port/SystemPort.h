// SystemPort: the scene manager of a game screen. It keeps the scene through
// SceneCore (structure, instances, views, the two matrix stacks) and adds the
// camera and view settings, the matrix-stack operations, the mesh and
// material factories, the instance operations, the material state, the
// update brackets, the relays to the render mode and the immediate builder,
// and frame painting (port/FramePainting.cpp).
//
//   SystemPort port(canvas, renderMode, new SimpleSceneManagerStructure);
//   port.selectMatrixStack(SystemPort::kModelStack);
//   port.translate(0, 0, 5);
//   SceneInstance* box = port.addInstance(mesh, TMeshDescription{}, nullptr, nullptr);
//   port.paintFrame(time, paintControl);    // the render mode asks for passes
//
// A paint pass (paint, reached through paintPass and the structure):
//   start: stage set, canvas model-view pushed, material state unbound,
//          camera frame computed, paint state cleared;
//   stage 1: one collection of the opaque (flag 1) and transparent (flag 16)
//          instances, sorted nearest first, each painted once with kind
//          1, 4 or 5;
//   other stages: lights (flag 8) handed to the render mode; opaque (flag 1,
//          nearest first, kind 1) and transparent (flag 16, farthest first,
//          kind 4) instances painted in cycles; the finaliser; deferred
//          cycles (flag 2, kind 2) around the deferred painter;
//   end:   material state unbound, canvas matrix popped, stage 0.
// An instance that sets PaintState::repeatRequested while it paints is
// painted again in the next cycle; a pass stops after kMaxCycles cycles.
//
// Fixed capacities, allocated once: the collection (10000 instances), the
// plane list (16 reserved) and the paint-list node pool (the capacity given
// at construction, 10000 by default). Instances beyond a capacity are not
// painted in that pass; running out of paint-list nodes and hitting the
// cycle cap are each logged once per scene manager.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "engine/MeshDescription.h"
#include "math/Matrix.h"
#include "math/MatrixStack.h"
#include "math/Vector.h"
#include "port/PaintSlots.h"
#include "scene/Instance.h"
#include "scene/Mesh.h"
#include "scene/SceneCore.h"
#include "scene/OcclusionCube.h"
#include "scene/Structure.h"
#include "text/QelString.h"

class CasterShares;
class CBaseLogging;
class CMaterial;
class CQelBitmap;
class CQelCanvas;
class RenderMode;
class RenderMode_AdvancedPaintControl;

namespace scenemanager {

class MeshBuilder;
class CSystemPortRetainedScene;

// The camera's projection as the scene manager keeps it.
struct ViewSettings {
    float fieldOfView = 60.0f;
    float aspect = 4.0f / 3.0f;
    float nearPlane = 1.0f;
    float farPlane = 31.25f;
    bool orthographic = false;
    float orthoRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One collected instance and its distance from the camera (in the
// instance's own units). Instances at the same distance (every voxel block
// and far mesh sits at the identity, so all of them are) are ordered
// further: the backdrop (the far view) after the rest, then by the camera's
// distance from the mesh box, so that nearer opaque geometry fills the depth
// buffer before what it hides.
struct SCollectionElement {
    SceneInstance* instance = nullptr;
    float distance = 0.0f;
    float boxDistance = 0.0f;
    bool backdrop = false;
};

// A node of the paint list; an instance points to its node while it is on
// the list (SceneInstance::paintListNode).
struct PaintListNode {
    SceneInstance* instance = nullptr;
    PaintListNode* next = nullptr;
};

// Sort orders of a collection: strict weak orders for every float, NaN
// distances (degenerate instance matrices) after all others in both. Equal
// distances go backdrop last and nearer box first (NaN last), and the other
// way round farthest first.
bool nearerFirst(const SCollectionElement& a, const SCollectionElement& b);
bool fartherFirst(const SCollectionElement& a, const SCollectionElement& b);

// Makes the sprite meshes of createSpriteMesh (installed by the sprite code).
using SpriteMeshFactory = BaseMesh* (*)(SceneCore* owner, PixelMaterial* material, float size, int32_t columns,
                                       int32_t rows, int32_t orientation, const CVector4& uv,
                                       ReferenceQelOB* controller);

class SystemPort : public SceneCore {
public:
    static constexpr int kModelStack = 1;
    static constexpr int kViewStack = 2;
    static constexpr int kCollectionCapacity = 10000;
    static constexpr int kDefaultPaintListCapacity = 10000;
    static constexpr int kMaxParticles = 1000;
    static constexpr uint32_t kPassNumberLimit = 100000000u;
    static constexpr uint32_t kMaxCycles = 64;

    // A null structure gets a SimpleSceneManagerStructure; the render mode is
    // held. paintListCapacity (at least 1) is the size of the node pool.
    SystemPort(CQelCanvas* canvas, ::RenderMode* renderMode, SceneManagerStructure* structure,
               int paintListCapacity = kDefaultPaintListCapacity);
    ~SystemPort() override;

    // Moves every instance and every registered view into the new structure.
    void setStructure(SceneManagerStructure* structure) override;

    // The port's own retained scene: the scene graph's one route into this
    // port (made on first use, gone with the port before anything else of
    // it, which empties its handle).
    CSystemPortRetainedScene* getRetainedScene();

    // --- camera and view settings
    // An aspect of exactly 0 takes the canvas's width / height (1 when the
    // canvas has no height).
    void setPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);
    void setOrthographic(const float rectangle[4], float nearPlane, float farPlane);
    ViewSettings getViewSettings() const { return m_viewSettings; }
    void applyViewSettings(const ViewSettings& settings);
    float getNearPlane() const { return m_viewSettings.nearPlane; }
    float getFarPlane() const { return m_viewSettings.farPlane; }
    float getAspect() const { return m_viewSettings.aspect; }
    float getFieldOfView() const { return m_viewSettings.fieldOfView; }
    // The camera frame of the last paint (see computeCameraFrame).
    CVector3 getCameraPosition() const { return m_cameraPosition; }
    CVector3 getCameraUp() const { return m_cameraUp; }
    CVector3 getCameraRight() const { return m_cameraRight; }
    CVector3 getCameraDirection() const { return m_cameraDirection; }
    // From the inverse of the view stack's matrix: position = inverse x
    // origin, right/up/direction = inverse x unit axis - position.
    void computeCameraFrame();

    // --- matrix stacks: 1 the model stack (32 entries), 2 the view stack (4
    // entries); other selectors change nothing
    void selectMatrixStack(int which);
    MatrixStack& currentStack() { return *m_current; }
    bool isViewStackSelected() const { return m_current == &m_viewStack; }
    void loadIdentity() { m_current->loadIdentity(); }
    // Dropped at the top of the stack.
    void pushMatrix() { m_current->push(); }
    // The new depth (0 when nothing was popped).
    int popMatrix() { return m_current->pop(); }
    void translate(float x, float y, float z) { m_current->translate(x, y, z); }
    void rotate(float x, float y, float z) { m_current->rotate(x, y, z); }
    void rotateInverse(float x, float y, float z) { m_current->rotateInv(x, y, z); }
    void scale(float x, float y, float z) { m_current->scale(x, y, z); }
    void multMatrix(const CMatrix& m) { m_current->multMatrix(m); }
    void translateVector(const CVector3& v) { translate(v.x, v.y, v.z); }
    void rotateVector(const CVector3& v) { rotate(v.x, v.y, v.z); }
    void rotateInverseVector(const CVector3& v) { rotateInverse(v.x, v.y, v.z); }
    void scaleVector(const CVector3& v) { scale(v.x, v.y, v.z); }
    // The translation of the model stack's current matrix.
    CVector3 getCurrentTranslation() const;

    // --- factories (the meshes are new and unreferenced: the caller holds them)
    TriMesh* createTriMesh(const CQelString& name, std::vector<MeshPart> parts);
    // box: minimum x, y, z then maximum x, y, z.
    DummyMesh* createDummyMesh(const CQelString& name, const float box[6], DummyMeshHandler* handler,
                               ReferenceQelOB* user);
    LODMesh* createLODMesh(const CQelString& name);
    // None while a builder mesh is open or when no sprite factory is
    // installed; otherwise the factory's mesh with the builder material.
    BaseMesh* createSpriteMesh(float size, int32_t columns, int32_t rows, int32_t orientation, const CVector4& uv,
                               ReferenceQelOB* controller);
    static void setSpriteMeshFactory(SpriteMeshFactory factory);
    // The builder material: given to new builder parts and sprite meshes
    // (counted; none allowed). Nothing is bound.
    void setCurrentMaterial(PixelMaterial* material) override;
    PixelMaterial* getBuilderMaterial() const { return m_builderMaterial.get(); }

    // --- the immediate builder (builder/MeshBuilder.h)
    // A new mesh (unreferenced) that the following primitives fill; none
    // while one is open.
    TriMesh* beginTriMesh(const CQelString& name);
    // Hands the finished parts to the open mesh; answers it (none when no
    // mesh was open).
    TriMesh* endTriMesh();
    bool isBuildingMesh() const;
    void beginPrimitive(int type);
    void endPrimitive();
    void addVertex2(float x, float y);
    void addVertex3(float x, float y, float z);
    void addVertex4(float x, float y, float z, float w);
    void setNormal(float x, float y, float z);
    void setColor(float r, float g, float b, float a);
    void setTexCoord2(float s, float t);
    void setTexCoord3(float s, float t, float r);
    void setTexCoord4(float s, float t, float r, float q);
    void setSecondTexCoord2(float s, float t);
    void setSecondTexCoord3(float s, float t, float r);
    void setSecondTexCoord4(float s, float t, float r, float q);
    MeshBuilder& getBuilder() { return *m_builder; }

    // --- instances
    // A new instance of the mesh placed with the model stack's current
    // matrix, registered in the cells; the scene manager keeps it until
    // removeInstance. None for no mesh.
    SceneInstance* addInstance(BaseMesh* mesh, const TMeshDescription& description,
                               InstancePaintListener* listener, ReferenceQelOB* paintData);
    // Moves the instance to the model stack's current matrix; nothing when
    // that equals its matrix byte for byte.
    void updateInstanceTransform(SceneInstance* instance);
    void removeInstance(SceneInstance* instance);
    // The part material of the mesh with the id (replacements are keyed by it).
    PixelMaterial* findMeshPart(BaseMesh* mesh, int32_t id);
    // The part material made for the engine material source (by address).
    PixelMaterial* findMeshPartFor(BaseMesh* mesh, const void* source);
    // The first registration for a part material wins.
    void addMaterialReplacement(SceneInstance* instance, PixelMaterial* partMaterial, PixelMaterial* replacement);
    void removeMaterialReplacement(SceneInstance* instance, PixelMaterial* partMaterial);

    // --- material state
    // Binds as the interface's calling order says; force unbinds the shader
    // too, no material without force leaves only the current material (the
    // shader stays). Keeps PaintState::drawEnabled: true while a material is
    // bound whose interface can draw.
    bool setMaterialState(PixelMaterial* material, bool force = false) override;
    void setInstance(BaseInstance* instance) override;
    // Makes the instance current (a current shader sets it up).
    void setCurrentInstance(SceneInstance* instance) { setInstance(instance); }
    // Forgets the current instance when it is that one.
    void forgetCurrentInstance(SceneInstance* instance);
    // A different paint data is stored and the material unbound, so that the
    // next bind applies it with the new data.
    void setPaintData(ReferenceQelOB* data) override;
    // A different stage unbinds everything and becomes the material stage.
    void setStage(int32_t stage);
    int32_t getStage() const { return m_pass; }

    // --- update brackets and direct painting
    void beginUpdate() { ++m_updateDepth; }
    // The outermost end sets the stage 0 and paints and resets the deferred
    // painter.
    void endUpdate();
    int getUpdateDepth() const { return m_updateDepth; }
    // Reports and clears the changed flag.
    int32_t takeChangedFlag();
    void setChangedFlag(int32_t flag) { m_changedFlag = flag; }
    // Paints the meshes without instances, each with the matrix when it uses
    // one (kind 0xFFFF), in the stage, inside an update bracket when asked.
    void paintMeshList(int32_t stage, const CMatrix& matrix, BaseMesh* const* meshes, int count, bool bracket);

    // --- render mode relays
    void paintPass(int32_t stage, int32_t flags, ReferenceQelOB* object) override;
    void paintFrame(double time, RenderMode_AdvancedPaintControl* control) override;
    // Draw mode 0, then the render mode's pair binding.
    void invokePaintCallback(CMaterial* first, CMaterial* second, int32_t flags);
    // The render mode's indexed binding.
    bool bindRenderModeMaterial(CMaterial* material, int32_t flags, int32_t index);
    void forwardToParticleRenderer(double time, int32_t what);
    // The global view (handed to the render mode and notified first).
    void setPaintCallback(BaseView* view) { setGlobalView(view); }
    BaseView* getPaintCallback() const;
    // One pass into the target bitmap (face of a cube map) through the shared
    // frame-buffer object: the rectangle (x0, y0, x1, y1 in pixels, rows
    // counted from the target's top like the canvas's viewport, so a frame's
    // view at the bottom of a padded target is the rectangle at its "top")
    // drawn as one quad with texture coordinates 0..1 (v growing with the
    // bitmap's rows) while the material is
    // bound; flags bit 0 clears to (0, 0, 0, 1) first. Logged as an image
    // under the name in the canvas's frame log. False without canvas or
    // target, or without a frame-buffer object. With a nearest rectangle
    // and source, the part of the rectangle inside it is drawn as a quad of
    // its own with the source read through its nearest texel, the rest as
    // up to four quads around it with the source's own filter (still one
    // logged image).
    static bool renderToBitmap(SystemPort* port, PixelMaterial* material, CQelBitmap* target, int face,
                               const int rectangle[4], int flags, const CQelString& name,
                               const int* nearest = nullptr, CQelBitmap* nearestSource = nullptr);
    // The same pass onto the canvas's own frame buffer, placed as a target
    // of width x height would be presented (its bottom row on the canvas's,
    // rows counted from the bottom as in the target), never cleared; logged
    // as renderToBitmap logs.
    static bool renderToCanvas(SystemPort* port, PixelMaterial* material, int width, int height,
                               const int rectangle[4], const CQelString& name);

    // --- paint slots
    DeferredPainter* getDeferredPainter() const { return m_deferredPainter.get(); }
    void setDeferredPainter(DeferredPainter* painter);
    CParticleController* getParticleController() const { return m_particles.get(); }
    void setParticleController(CParticleController* controller) { m_particles = controller; }
    void addCycleObject(CycleObject* object);
    void removeCycleObject(CycleObject* object);
    int getCycleObjectCount() const { return static_cast<int>(m_cycleObjects.size()); }
    // The frame log: painting writes its lines there (none: no lines).
    void setFrameLog(CBaseLogging* log) { m_frameLog = log; }
    CBaseLogging* getFrameLog() const { return m_frameLog; }
    ::RenderMode* getRenderModeObject() const { return m_renderModeRef.get(); }

    // --- frame painting (FramePainting.cpp)
    void paint(int32_t stage, int32_t flags, ReferenceQelOB* object) override;
    // Fills the plane list with the view volume (near 0.0001), appends the
    // extra planes and walks the visible cells with the callback.
    void collect(const PlaneList* extraPlanes, StructureCallback callback, void* user);
    // Paints the paint list once with the kind; keeps the nodes of the
    // instances that asked for another cycle.
    void paintCycle(int32_t kind);
    // Raises the pass number, wrapping to 0 beyond 100000000.
    uint32_t raisePassNumber();
    void setPassNumber(uint32_t number) { m_passNumber = number; }
    int getCollectionCount() const { return m_collectionCount; }
    const SCollectionElement& getCollected(int i) const { return m_collection[static_cast<size_t>(i)]; }
    int getPaintListCount() const { return m_paintListCount; }
    int getPaintListCapacity() const { return static_cast<int>(m_nodePool.size()); }
    const PlaneList& getPlaneList() const { return m_planes; }
    // On, a stage-1 pass leaves out the index ranges (VertexBlaster) that lie
    // outside its view of the instances at the identity (every voxel block),
    // which the view's planes would clip away whole: the depth passes of the
    // shadow maps ask for it. Off by default.
    void setIndexRangeCulling(bool on) { m_indexRangeCulling = on; }
    bool getIndexRangeCulling() const { return m_indexRangeCulling; }
    // While a table is set, a stage-1 pass paints the instances the table
    // draws (a share of them while a spread redraw of a map runs; at the
    // spread's first share the table plans the shares over the pass's
    // collection) and tells it what each painted handed to the canvas.
    // Null, the default, paints them all.
    void setCasterShares(CasterShares* table) { m_casterShares = table; }
    CasterShares* getCasterShares() const { return m_casterShares; }
    // The same for the opaque and transparent cycles of the other passes
    // (the camera's view, the environment's faces). On by default.
    void setViewRangeCulling(bool on) { m_viewRangeCulling = on; }
    bool getViewRangeCulling() const { return m_viewRangeCulling; }
    // Off, instances at the same distance are not ordered further (no box
    // distance, no backdrop): the frame as it was without that order, to
    // compare with. On by default.
    void setSameDistanceOrder(bool on) { m_sameDistanceOrder = on; }
    bool getSameDistanceOrder() const { return m_sameDistanceOrder; }
    // Off, the collections take every instance whose box lies outside no
    // plane of the view, also beside the view's edges where the view's
    // corners all lie beyond one face of the box. On by default.
    void setCornerCulling(bool on) { m_cornerCulling = on; }
    bool getCornerCulling() const { return m_cornerCulling; }

    // --- occlusion culling of the main view (OcclusionCulling.cpp)
    // The first opaque pass of a frame at stage 0 or 2 (the forward pass or
    // the G-buffer) is the frame's query pass: after its opaque instances it
    // draws the box of every instance its opaque collection took, widened by
    // kOcclusionMargin, with an occlusion query each (nothing written, depth
    // test less-or-equal), and keeps the queries. The next frame's query pass
    // reads them: an instance whose box passed no sample is left out of that
    // frame's passes of the same view (stages other than the surfaces' 1 and
    // 5, with the view matrix of the query pass), and its box is asked again
    // there, so it comes back the frame after its box shows. The results
    // count only for the frame right after theirs, with the same projection
    // and the camera within kOcclusionStep of where it was, and only for an
    // instance whose world box is still the one asked about (a moved or
    // changed instance is drawn until its new box is asked); a box the
    // camera is in or near is drawn without a query. An instance whose box
    // a query found showing is asked again kOcclusionRecheckFrames frames
    // later (drawn until then), a hidden one in every frame. On by default; a canvas
    // without occlusion queries leaves nothing out.
    // The plants and leaves of a drawn instance (BaseMesh::
    // occlusionGroupCollections, at the identity) are asked about group by
    // group of their index ranges under the same rules, each group's box
    // in the view; the groups found hidden are left out of the next frame's
    // opaque pass of the view (VertexBlaster's draw under SIndexRangeCull's
    // hiding), while the instance's other geometry is drawn.
    static constexpr float kOcclusionMargin = 0.25f;
    static constexpr float kOcclusionStep = 4.0f;
    static constexpr uint32_t kOcclusionRecheckFrames = 4;
    void setOcclusionCulling(bool on);
    bool getOcclusionCulling() const { return m_occlusionCulling; }
    // Off, only whole instances are asked about (the groups are drawn). On
    // by default.
    void setGroupOcclusion(bool on);
    bool getGroupOcclusion() const { return m_groupOcclusion; }
    // Of the latest query pass: the boxes asked, and the instances its
    // passes left out; of them the groups' boxes asked, and the groups the
    // results it read left out.
    int getOcclusionQueryCount() const { return m_occlusionQueries; }
    int getOccludedCount() const { return m_occludedCount; }
    int getGroupQueryCount() const { return m_groupQueries; }
    int getOccludedGroupCount() const { return m_occludedGroups; }
    uint32_t getFrameNumber() const { return m_frameNumber; }
    // The calling thread's time in the query passes so far, in ms: issuing
    // the boxes, and reading the results of the pass before.
    double getOcclusionAskMs() const { return m_occlusionAskMs; }
    double getOcclusionReadMs() const { return m_occlusionReadMs; }

protected:
    ReferenceQelOB* currentPaintData() const override { return m_paintData; }

private:
    // renderToBitmap into the target (face of a cube map) of width x height,
    // or without one onto the canvas (renderToCanvas).
    static bool renderStage(SystemPort* port, PixelMaterial* material, CQelBitmap* target, int face, int width,
                            int height, const int rectangle[4], int flags, const CQelString& name,
                            const int* nearest, CQelBitmap* nearestSource);
    // Frame painting steps.
    void startPass(int32_t stage, int32_t flags);
    void endPass();
    void paintStageOne(int32_t flags);
    void paintStages(int32_t flags, CPaintCustomFinalizer* finalizer);
    void sortCollection(bool farthestFirst);
    void buildPaintList();
    void emptyPaintList();
    void runCycles(int32_t kind);
    void runDeferredCycles();
    void unbindMaterialState() { setMaterialState(nullptr, true); }
    void frameLog(const char16_t* text);
    void frameLog(const CQelString& text);
    bool cycleCapReached();
    // Occlusion culling steps (OcclusionCulling.cpp).
    enum class OcclusionRole { None, Cull, Query };
    OcclusionRole occlusionRoleOf(int32_t stage, int32_t flags);
    void takeOcclusionResults();
    void queryOcclusionBoxes();
    void releaseOcclusionQueries();
    friend struct FramePaintingAccess;

    std::unique_ptr<CSystemPortRetainedScene> m_retainedScene;
    qel_refptr<::RenderMode> m_renderModeRef;
    qel_refptr<DeferredPainter> m_deferredPainter;
    qel_refptr<CParticleController> m_particles;
    std::vector<qel_refptr<CycleObject>> m_cycleObjects;
    CBaseLogging* m_frameLog = nullptr;

    ViewSettings m_viewSettings;
    CVector3 m_cameraPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_cameraUp{0.0f, 1.0f, 0.0f};
    CVector3 m_cameraRight{1.0f, 0.0f, 0.0f};
    CVector3 m_cameraDirection{0.0f, 0.0f, 1.0f};
    MatrixStack* m_current = nullptr;

    qel_refptr<PixelMaterial> m_builderMaterial;
    MeshBuilder* m_builder = nullptr;
    int m_updateDepth = 0;
    int32_t m_changedFlag = 0;

    PlaneList m_planes;
    std::vector<SCollectionElement> m_collection;
    int m_collectionCount = 0;
    std::vector<PaintListNode> m_nodePool;
    PaintListNode* m_listHead = nullptr;
    PaintListNode** m_listTail = &m_listHead;
    int m_paintListCount = 0;
    // The stage-1 transparent collection skips opaque meshes when the
    // opaque collection of the same pass took them.
    bool m_opaqueCollected = false;
    bool m_poolExhaustionLogged = false;
    bool m_cycleCapLogged = false;
    bool m_sameDistanceOrder = true;
    bool m_cornerCulling = true;
    bool m_indexRangeCulling = false;
    CasterShares* m_casterShares = nullptr;
    std::vector<const void*> m_plannedCasters;
    bool m_viewRangeCulling = true;
    // The view of the pass that leaves index ranges out (the plane list of
    // its collection), while m_rangeCullActive.
    std::vector<CCullPlane> m_rangePlanes;
    SIndexRangeCull m_rangeCull;
    bool m_rangeCullActive = false;
    void beginRangeCull(bool on);
    // Before an instance paints: its collections draw under the view.
    void cutRangesOf(const SceneInstance* instance);
    void endRangeCull();
    // The corners of the view volume of the latest collection.
    CVector3 m_viewCorners[8];
    bool m_viewCornersValid = false;

    // Occlusion culling: the queries of the last query pass with their
    // instances (held until read), the instances the running query pass
    // collected, the query ids to use again, and the view they were made in.
    struct OcclusionProbe {
        qel_refptr<SceneInstance> instance;
        int32_t query = 0;
        CBox box; // the world box asked about: a moved instance is asked anew
        qel_refptr<VertexBlaster> collection; // with group: a group of its ranges
        int32_t group = -1;
    };
    // Asks the box (the camera not in or near it) and keeps the probe;
    // false when no query could be had.
    bool askOcclusionBox(OcclusionProbe probe);
    // A box found hidden in this frame, never asked or found showing
    // kOcclusionRecheckFrames frames ago is asked (again).
    bool due(uint32_t hidden, uint32_t seen) const;
    // Asks the groups of the instance's plants that are due and in the view.
    void queryOcclusionGroups(SceneInstance* instance);
    bool m_occlusionCulling = true;
    bool m_groupOcclusion = true;
    int m_groupQueries = 0;
    int m_occludedGroups = 0;
    std::vector<VertexBlaster*> m_groupScratch;
    uint32_t m_frameNumber = 0;
    bool m_occlusionQueried = false; // this frame's query pass ran
    OcclusionRole m_occlusionRole = OcclusionRole::None;
    bool m_occlusionCollecting = false;
    std::vector<OcclusionProbe> m_probes;
    uint32_t m_probeFrame = 0;
    std::vector<SceneInstance*> m_occlusionCandidates;
    std::vector<int32_t> m_freeQueries;
    CMatrix m_occlusionView;
    ViewSettings m_occlusionSettings;
    CVector3 m_occlusionCamera{0.0f, 0.0f, 0.0f};
    int m_occlusionQueries = 0;
    int m_occludedCount = 0;
    double m_occlusionAskMs = 0.0;
    double m_occlusionReadMs = 0.0;
    OcclusionCube m_occlusionCube;
};

} // namespace scenemanager
