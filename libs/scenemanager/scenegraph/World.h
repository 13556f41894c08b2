// CWorld: the root of a 3D scene. It owns the main group ("Hauptgruppe"),
// the sky group, the default camera, two software matrix engines, the light
// controller, the weather record and the render views, and holds the 3D
// engine, the scene manager, the canvas and the sound engine the session
// gives it. Once per frame the game layer calls think (sky, lights,
// particles, animation messages) and paint (world time, view record,
// listener, main group, then paintView, which sets the projection and
// camera and hands the frame to the scene manager with the world's paint
// control). Also: the bookkeeping of loading (shared groups, code mapping,
// face materials) and the world chunk file (write, writeFile; WorldFile.cpp).
//
// The frame calls that go to the scene manager pass through CWorldSceneFrame,
// so that the frame order is the same whatever implements it (the retained
// scene manager's port, or a recording double in tests).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/RetainedScene.h"
#include "engine/WorldInterface.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "scenegraph/LightmapAtlas.h"
#include "scenegraph/RenderView.h"
#include "scenegraph/Terrain.h"
#include "sky/Sky.h"
#include "text/QelString.h"

class CBaseLogging;
class C3DEngine;
class C3DPersistent;
class CCamera;
class CEngineData;
class CGroup;
class CMainGroup;
class CMaterial;
class CQelCanvas;
class CQelPHWorld;
class CRetainedInstance;
class CRetainedScene;
class CAdvModelData;
class CAdvInstancedMesh;
class CSoftEngine;
class CSound;
class CSoundEngine;
class CStream;
class CLight;
class RenderMode_AdvancedPaintControl;
namespace scenemanager {
class SceneManager;
class SystemPort;
class IntLightController;
} // namespace scenemanager

// A particle container of the world: thinks every frame; painted by the
// scene frame after the effects' projection is set.
class CWorldParticleContainer : public ReferenceQelOB {
public:
    virtual void think(double dt) = 0;
};

// The scene manager's frame as the world drives it. 1 selects the model-view
// matrix, 2 the projection; an aspect of 0 takes the canvas's.
class CWorldSceneFrame {
public:
    virtual ~CWorldSceneFrame() = default;
    virtual void selectMatrix(int matrix) = 0;
    virtual void loadIdentity() = 0;
    virtual void setPerspective(float fov, float aspect, float nearPlane, float farPlane) = 0;
    // The view's turn for a camera of these angles: the world turned by
    // the inverse of the camera's rotation.
    virtual void rotate(const CVector3& angles) = 0;
    virtual void translate(const CVector3& offset) = 0;
    virtual void setCameraPosition(const CVector3& position) = 0;
    virtual void paintFrame(double time, RenderMode_AdvancedPaintControl* control) = 0;
    // Paints the instances (the sky's) with the matrix.
    virtual void paintInstances(const std::vector<CRetainedInstance*>& instances, const CMatrix& matrix) = 0;
    // Paints the particle containers with the matrix.
    virtual void paintParticles(const std::vector<CWorldParticleContainer*>& containers, const CMatrix& matrix) = 0;
};

// The frame on the retained scene manager's port: the matrix calls go to
// its stacks (1 the model stack, 2 the view stack), the perspective to its
// view settings, the camera frame is computed from the view stack, and the
// frame is painted with the paint control. The sky's instances and the
// particle containers are not the port's objects yet: those two calls
// paint nothing here. The frame keeps the handle of the port's retained
// scene, so a port that goes first leaves a frame that does nothing.
class CSystemPortWorldFrame : public CWorldSceneFrame {
public:
    explicit CSystemPortWorldFrame(scenemanager::SystemPort* port);
    ~CSystemPortWorldFrame() override;
    // The port, or null once it is gone.
    scenemanager::SystemPort* getPort() const;
    void selectMatrix(int matrix) override;
    void loadIdentity() override;
    void setPerspective(float fov, float aspect, float nearPlane, float farPlane) override;
    void rotate(const CVector3& angles) override;
    void translate(const CVector3& offset) override;
    void setCameraPosition(const CVector3& position) override;
    void paintFrame(double time, RenderMode_AdvancedPaintControl* control) override;
    void paintInstances(const std::vector<CRetainedInstance*>&, const CMatrix&) override {}
    void paintParticles(const std::vector<CWorldParticleContainer*>&, const CMatrix&) override {}

private:
    scenemanager::SystemPort* m_port;
    qel_refptr<CRetainedSceneHandle> m_portHandle;
};

// The sky of the session: updated by think, painted by paintSky.
class CWorldSky : public ReferenceQelOB {
public:
    virtual void update(double dt) = 0;
    virtual void paint() = 0;
};

// The voxel world controller as the world's debug drawing needs it: the
// storage collects the nodes in the box into the cache (with the water
// layer), then the controller's debug painter draws them on the canvas.
class CWorldVoxelDebug {
public:
    virtual ~CWorldVoxelDebug() = default;
    // A new, empty cache of collected voxels (the world keeps it).
    virtual ReferenceQelOB* createVoxelCache() = 0;
    virtual void collectDebugNodes(const CBox& box, CQelCanvas* canvas, ReferenceQelOB* cache, int32_t waterLayer) = 0;
    virtual void paintDebugNodes(CQelCanvas* canvas, ReferenceQelOB* cache) = 0;
};

// Told about every material of a loaded material list (the client's).
class CWorldDataCallback : public ReferenceQelOB {
public:
    virtual void materialLoaded(CMaterial* material) = 0;
};

// The voxel world's terrain renderer (set by it; not owned).
class COstrelTerrain;

namespace scenemanager {
class Free_ParticleMeshContainer;
}
// The world's free-particle container: steps the scene manager's free
// particles every frame. The particles' mesh is built on the port; the
// container keeps the handle of the port's retained scene (the world's one
// route to the port), and once that is empty (the port went first) it drops
// the mesh unstepped and answers no container.
class CFreeParticleWorldContainer : public CWorldParticleContainer {
public:
    // portHandle: the handle of the port's retained scene (null: a container
    // not bound to a port, kept as long as the world keeps it).
    CFreeParticleWorldContainer(scenemanager::Free_ParticleMeshContainer* container,
                                CRetainedSceneHandle* portHandle);
    ~CFreeParticleWorldContainer() override;
    void think(double dt) override;
    // The particles' mesh, or null once its port is gone.
    scenemanager::Free_ParticleMeshContainer* getContainer();

private:
    qel_refptr<scenemanager::Free_ParticleMeshContainer> m_container;
    qel_refptr<CRetainedSceneHandle> m_portHandle;
};

// An entry of the face-material list: how to set the material on a face,
// and the stored material code.
struct SFaceMaterial {
    std::function<void(CMaterial*)> setMaterial;
    SCode code;
};

// SCode order of the code mapping: Data1 as unsigned 32 bits, Data2 and
// Data3 as unsigned 16 bits, then the eight bytes.
struct SCodeOrder {
    bool operator()(const SCode& a, const SCode& b) const;
};

class CWorld : public ReferenceQelOB, public CEngineWorld, public CTerrainWorld, public CSkyWorld {
public:
    // Groups are registered as shared up to this index.
    static constexpr int kMaxSharedGroupIndex = 99999;

    // The int is not used. The engine, the scene manager, the sound engine
    // and the canvas are not owned; each may be null. Without a camera the
    // world makes its default camera. A scene manager that is the retained
    // scene manager's port also becomes the world's scene frame.
    CWorld(CCamera* camera, int unused, C3DEngine* engine, scenemanager::SceneManager* sceneManager,
           CSoundEngine* soundEngine, CQelCanvas* canvas);
    // A world without scene manager and sound (tools and tests).
    CWorld(C3DEngine* engine, CQelCanvas* canvas);
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // The world chunk file (WorldFile.cpp); always 0.
    int write(CStream* stream, int flags, int version) override;
    // Opens the file, writes the world and closes it; false when the file
    // could not be opened or written.
    bool writeFile(const CQelString& path, int flags, int version);

    // --- the frame
    // kind 0 is the game layer's per-frame call: no animation message.
    void think(double dt, int32_t value, int32_t kind);
    void paint(double dt);
    void paintView(const CVector3& position, const CVector3& rotation, const CVector3& scale);
    // Behind what is drawn: at the far depth, tested (less or equal, not
    // written) against the depth of what the frame drew before, so the sky
    // lands only where nothing was drawn; otherwise without the depth test.
    void paintSky(const CVector3& rotation, float fov, float aspect, float nearPlane, float farPlane,
                  bool behindDrawn = false);
    void paintEffects(const CVector3& position, const CVector3& rotation);
    void updateListener();
    // Builds the mesh of every terrain segment of the grid cells around the
    // middle (cells without a segment are skipped).
    void paintTerrainSegments();
    // The terrain's cells x = -sx .. sx - 1 (outer), z = -sz .. sz - 1 (inner)
    // with (sx, sz) its segment counts; the segment is null for an empty cell.
    void visitTerrainCells(const std::function<void(int x, int z, CTerrainSegment* segment)>& visit);
    // The aspect of the canvas's 3D view (1 without canvas or height).
    float viewAspect() const;

    // --- loading bookkeeping
    void registerSharedGroup(CGroup* group);
    CGroup* getSharedGroup(int index) const;
    // Called by a group that goes: its entry (if it is the registered one) is
    // cleared.
    void forgetSharedGroup(CGroup* group);
    int getSharedGroupCount() const { return static_cast<int>(m_sharedGroups.size()); }
    void clearSharedGroups() { m_sharedGroups.clear(); }
    // The first mapping of a code wins.
    void addCodeMapping(const SCode& stored, const SCode& replacement);
    const std::map<SCode, SCode, SCodeOrder>& getCodeMapping() const { return m_codeMapping; }
    void addFaceMaterial(std::function<void(CMaterial*)> setMaterial, const SCode& code);
    int getFaceMaterialCount() const { return static_cast<int>(m_faceMaterials.size()); }
    void resolveFaceMaterials();
    std::vector<CQelString>& stringList() { return m_strings; }
    void clearStringList() { m_strings.clear(); }
    void mapLoaded() {}

    // --- reading chunk files (WorldFile.cpp) and model files (ModelDocument.cpp)
    // Results of loadFile.
    static constexpr int kLoadOk = 0;
    // No first chunk header (fewer than 16 bytes, or its length is negative).
    static constexpr int kLoadNoHeader = 4;
    // A compressed file that is damaged: the lengths do not fit, zlib fails,
    // or it holds another compressed file. Nothing is loaded.
    static constexpr int kLoadDamaged = 1008;
    // A record of the model was refused (corrupt or cut short): what was read
    // before it is kept and finished as after a full load, the rest of that
    // record and its enclosing groups' later children are missing.
    static constexpr int kLoadIncomplete = 1009;
    // The header block is read into an area of this size; the rest is skipped.
    static constexpr int kHeaderAreaSize = 12344;
    // Load flags.
    static constexpr int kLoadSkipMaterials = 0x1;
    static constexpr int kLoadKeepMaterials = 0x2;
    static constexpr int kLoadNoLights = 0x8;
    static constexpr int kLoadSecondVertexRecord = 0x200;

    // Reads the chunk file from the stream's position into the target group
    // (the main group when null), then binds materials, computes bounds, sends
    // the after-load messages 7 and 8 and resolves the material bindings.
    int loadFile(CStream* stream, CGroup* target, int flags);
    // header: the first chunk header (tag character 6 is 'C').
    int loadCompressedFile(CStream* stream, CGroup* target, int flags, const uint8_t header[16]);
    // A folder that begins with the disk-path mark is a disk folder (a map of
    // the user's maps/ folder): its candidates are tested with diskFileExists;
    // every other folder is a content folder (fileExists).
    void addSearchPath(const CQelString& folder);
    // The empty folder: a name is also tried as given.
    void addRootSearchPath();
    void clearSearchPaths() { m_searchFolders.clear(); }
    // folder + "/" (only for a folder longer than two characters) + name, every
    // backslash a slash; the first candidate that exists, else the empty text.
    // A name that is no content name (it begins with the disk-path mark or a
    // separator, or holds ".." or a colon) finds nothing.
    CQelString findFile(const CQelString& name);
    // Dispatches by extension: "xqel" to the document reader with the
    // document flags, "dae" refused, everything else to loadFile with the
    // chunk flags. The search folders are empty afterwards. False when the
    // file could not be opened (the group and the search folders then stay
    // as they were) or was refused.
    bool loadModelFile(const CQelString& path, CGroup* group, int chunkFlags = 6, int documentFlags = 0);
    // The group registry is the shared-group table; the material remap table
    // is the code mapping; the deferred material bindings are the face
    // materials.
    void rememberMaterialRemap(const SCode& stored, const SCode& replacement) { addCodeMapping(stored, replacement); }
    void resolveMaterialBindings() { resolveFaceMaterials(); }
    CWorldDataCallback* getWorldDataCallback() const { return m_worldDataCallback.get(); }
    void setWorldDataCallback(CWorldDataCallback* callback) { m_worldDataCallback = callback; }
    const CQelString& getCurrentFileName() const { return m_currentFileName; }
    void setCurrentFileName(const CQelString& name) { m_currentFileName = name; }
    CGroup* getMapRootGroup() const { return m_mapRootGroup; }
    void setMapRootGroup(CGroup* group) { m_mapRootGroup = group; }

    // --- the terrain's world (CTerrainWorld): the current file name is the
    // world file, a disk file when it begins with the disk-path mark.
    CQelString getTerrainWorldPath() override { return m_currentFileName; }
    bool isTerrainDiskRoute() override;
    scenemanager::SceneManager* getTerrainSceneManager() override { return getSceneManager(); }
    CTerrain* getWorldTerrain() override { return m_terrain; }
    void setWorldTerrain(CTerrain* terrain) override { m_terrain = terrain; }
    COstrelTerrain* getVoxelTerrain() const { return m_voxelTerrain; }
    void setVoxelTerrain(COstrelTerrain* terrain) { m_voxelTerrain = terrain; }
    // Positions of the map groups "C3DSky" and "CSky" (set by the session).
    void setSkyAnchor(int which, const CVector3& position, bool present);
    bool hasSkyAnchor(int which) const { return which == 1 ? m_skyAnchor1Present : m_skyAnchor2Present; }
    CVector3 getSkyAnchor(int which) const { return which == 1 ? m_skyAnchor1 : m_skyAnchor2; }

    // The world makes its particle container with this when a scene manager
    // is given (the free-particle container of the particles area installs
    // it); null makes none.
    // By default, on a scene core, a CFreeParticleWorldContainer.
    using ParticleContainerFactory = CWorldParticleContainer* (*)(scenemanager::SceneManager*);
    static void setParticleContainerFactory(ParticleContainerFactory factory);
    static ParticleContainerFactory defaultParticleContainerFactory();
    CWorldParticleContainer* getFreeParticleContainer() const { return m_freeParticles.get(); }

    // --- CEngineWorld
    CQelString findInSearchFolders(const CQelString& path) override;
    std::vector<CQelString>& searchFolders() { return m_searchFolders; }

    // --- members
    C3DEngine* get3DEngine() const { return m_engine; }
    // The first software engine: coordinate systems and lights.
    CSoftEngine* getSoftEngine() const { return m_softEngine.get(); }
    CSoftEngine* getPaintEngine() const { return m_paintEngine.get(); }
    // The scene manager (null once a system port given as such is gone).
    scenemanager::SceneManager* getSceneManager() const
    {
        return m_systemPort && !getSystemPort() ? nullptr : m_sceneManager;
    }
    // The scene manager when it is the system port, else null: the one place
    // the world's objects (stored geometry, the sky, the frame, the particle
    // containers) find the port. The world keeps the handle of the port's
    // retained scene, which the port empties first when it goes, so this
    // answers null once the port is gone instead of its freed address.
    scenemanager::SystemPort* getSystemPort() const
    {
        return m_portHandle && m_portHandle->get() ? m_systemPort : nullptr;
    }
    // Replaces the scene manager stored geometry paints through (not owned).
    // A world whose scene is its port's own retained scene (or whose port is
    // gone) moves to the new port's (see setScene); the port frame is made
    // for the new port (a frame set by hand with setSceneFrame stays) and the
    // free-particle container is made again on the new scene manager (none
    // without one).
    void setSceneManager(scenemanager::SceneManager* sceneManager);
    scenemanager::IntLightController* getLightController() const { return m_lightController.get(); }
    CQelCanvas* getCanvas() const { return m_canvas; }
    CSoundEngine* getSoundEngine() const { return m_soundEngine; }
    CMainGroup* getMainGroup() const { return m_mainGroup; }
    CGroup* getSkyGroup() const { return m_skyGroup; }
    CGroup* getSkyPaintGroup() const { return m_skyPaintGroup; }
    void setSkyPaintGroup(CGroup* group) { m_skyPaintGroup = group; }
    CCamera* getCamera() const { return m_camera; }
    void setCamera(CCamera* camera) { m_camera = camera; }
    CCamera* getDefaultCamera() const { return m_defaultCamera; }
    CWorldSky* getSky() const { return m_sky.get(); }
    void setSky(CWorldSky* sky) { m_sky = sky; }
    CLight* getSunLight() const { return m_sunLight; }
    void setSunLight(CLight* light) { m_sunLight = light; }
    CWorldSceneFrame* getSceneFrame() const { return m_frame; }
    // Not owned; null paints no scene-manager frame.
    void setSceneFrame(CWorldSceneFrame* frame) { m_frame = frame; }
    CWorldPaintCallback* getPaintCallback() const { return m_paintCallback.get(); }
    void setPaintCallback(CWorldPaintCallback* callback) { m_paintCallback = callback; }
    CEngineData* getEngineSettings() const { return m_engineSettings; }
    void setEngineSettings(CEngineData* settings) { m_engineSettings = settings; }
    CWorldVoxelDebug* getVoxelController() const { return m_voxelController; }
    void setVoxelController(CWorldVoxelDebug* controller) { m_voxelController = controller; }
    ReferenceQelOB* getVoxelCache() const { return m_voxelCache.get(); }
    // The frame log the world writes to while it paints (not held; the
    // game layer sets it for one frame and takes it away again); none by
    // default.
    void setFrameLog(CBaseLogging* log) { m_frameLog = log; }
    CBaseLogging* getFrameLog() const { return m_frameLog; }
    std::vector<CWorldParticleContainer*>& particleContainers() { return m_particles; }
    // Holds the container and appends it.
    void addParticleContainer(CWorldParticleContainer* container);
    std::vector<CSound*>& soundList() { return m_sounds; }
    std::vector<CRenderView*>& renderViews() { return m_renderViews; }
    CWetterInfo& weather() { return m_weather; }

    int32_t getFrameCounter() const { return m_frameCounter; }
    double getWorldTime() const { return m_worldTime; }
    void setWorldTime(double t) { m_worldTime = t; }
    // The frame adds each step; joint instances advance their animations by it.
    void advanceWorldTime(double seconds) { m_worldTime += seconds; }
    float getFrameStep() const { return m_frameStep; }
    CVector3 getCameraVelocity() const { return m_cameraVelocity; }
    bool isLoading() const { return m_loading; }
    void setLoading(bool on) { m_loading = on; }
    // Lightmap switches: keep lightmaps (else they are skipped while reading
    // and freed instead of packed) and raw lightmaps (else the colour block
    // of a binary lightmap is shaded by its second block while reading).
    bool getKeepLightmaps() const { return m_keepLightmaps; }
    void setKeepLightmaps(bool on) { m_keepLightmaps = on; }
    bool getRawLightmaps() const { return m_rawLightmaps; }
    void setRawLightmaps(bool on) { m_rawLightmaps = on; }
    // The atlases that stored geometry's lightmaps are packed into.
    CLightmapAtlases& getLightmapAtlases() { return m_lightmapAtlases; }
    void packLightmap(C3DPersistent* object);
    bool createLightmapAtlas(qel_refptr<CMaterial>& out, int size)
    {
        return CLightmapAtlases::createLightmapAtlas(m_engine, out, size);
    }
    CVector4 getAmbientColor() const { return m_ambient; }
    void setAmbientColor(const CVector4& colour) { m_ambient = colour; }
    const CVector3& getListenerForward() const { return m_listenerForward; }
    const CVector3& getListenerUp() const { return m_listenerUp; }
    const CVector3& getListenerRight() const { return m_listenerRight; }

    // The retained scene the groups paint into (not owned; groups take its
    // handle at construction) and the physics world their shapes belong to
    // (not owned). On a system port it is the port's own retained scene until
    // another is set. Setting another scene moves the groups the world owns
    // (its main group, its sky group and everything below them) to it: their
    // instances leave the former scene and are built again at their next
    // paints. getScene is null once the scene is gone; objects keep the
    // handle, never the scene's address.
    CRetainedScene* getScene() const { return m_sceneHandle ? m_sceneHandle->get() : nullptr; }
    CRetainedSceneHandle* getSceneHandle() const { return m_sceneHandle.get(); }
    // Moves every group and every advanced model of the world: their
    // instances leave the old scene (which must still be alive) and are made
    // again in the new one.
    void setScene(CRetainedScene* scene);
    // Advanced models built on this world, moved by setScene (their
    // constructor and destructor call these).
    void addAdvancedMesh(CAdvInstancedMesh* mesh);
    void removeAdvancedMesh(CAdvInstancedMesh* mesh);
    CQelPHWorld* getPhysicsWorld() const { return m_physicsWorld; }
    void setPhysicsWorld(CQelPHWorld* world) { m_physicsWorld = world; }

    // --- advanced models: the client's data callback that loads model files
    // and precached materials (not owned; null: models are built without
    // meshes)
    CAdvModelData* getModelData() const { return m_modelData; }
    void setModelData(CAdvModelData* data) { m_modelData = data; }

    // --- the sky's world (CSkyWorld): the scene manager when it is the
    // system port, the OpenGL engine's sky shaders (none with another
    // engine), the sun light, the active camera's position and the render
    // settings handed in (not owned), else those of the scene manager's
    // render mode (none: the settings' defaults).
    scenemanager::SystemPort* getSkyPort() override;
    CSkyShaders getSkyShaders() override;
    CSkyLight* getSkyLight() override;
    CVector3 getCameraPosition() override { return cameraPosition(); }
    const IRenderSettings* getRenderSettings() override;
    void setSkyRenderSettings(const IRenderSettings* settings) { m_skyRenderSettings = settings; }

private:
    // The world settings record; the in-memory file header ends with it.
    struct SSettings {
        uint8_t byte0 = 0;
        int32_t int0 = 0;
        float a = 1.0f, b = 1.0f, c = 64.0f;
        CVector4 v0{0, 0, 0, 1};
        int32_t int1 = 0;
        CVector4 v1{0, 0, 0, 1}, v2{0, 0, 0, 1}, v3{0, 0, 0, 1};
        int32_t ints[8] = {};
        int32_t e = 64, f = 64;
    };

    // The active camera's view rotation and position (zero without camera).
    CVector3 cameraRotation() const;
    CVector3 cameraPosition() const;

    int32_t m_frameCounter = 0;
    bool m_loading = false;
    SSettings m_settings;
    qel_refptr<ReferenceQelOB> m_voxelCache;
    CBaseLogging* m_frameLog = nullptr;
    CEngineData* m_engineSettings = nullptr;
    double m_worldTime = 0.0;
    CVector4 m_ambient{0.2f, 0.2f, 0.2f, 0.0f};
    float m_frameStep = 0.0f;
    CVector3 m_cameraVelocity;
    CVector3 m_lastCameraPosition;
    std::vector<CGroup*> m_sharedGroups;
    std::vector<CQelString> m_strings;
    std::vector<CQelString> m_searchFolders;
    // Reading chunk files: the world-data callback, the world file being read
    // and the map root group; the terrains and sky anchors.
    qel_refptr<CWorldDataCallback> m_worldDataCallback;
    CQelString m_currentFileName;
    CGroup* m_mapRootGroup = nullptr;
    CTerrain* m_terrain = nullptr;
    COstrelTerrain* m_voxelTerrain = nullptr;
    CVector3 m_skyAnchor1, m_skyAnchor2;
    bool m_skyAnchor1Present = false, m_skyAnchor2Present = false;
    qel_refptr<CWorldParticleContainer> m_freeParticles;
    int loadChunks(CStream* stream, CGroup* target, int flags, bool insideCompressed);
    void readMaterialList(CStream* stream, CGroup* target, int flags, int version, int64_t chunkEnd);
    void readExternalMaterialList(CStream* stream, CGroup* target, int flags, int version, int64_t chunkEnd);
    std::map<SCode, SCode, SCodeOrder> m_codeMapping;
    std::vector<SFaceMaterial> m_faceMaterials;
    CVector3 m_listenerForward, m_listenerUp, m_listenerRight;
    qel_refptr<CWorldPaintCallback> m_paintCallback;
    CWorldVoxelDebug* m_voxelController = nullptr;
    CWetterInfo m_weather;
    qel_refptr<CWorldSky> m_sky;
    CLight* m_sunLight = nullptr;
    CMainGroup* m_mainGroup = nullptr;
    CGroup* m_skyGroup = nullptr;
    CGroup* m_skyPaintGroup = nullptr;
    std::vector<CWorldParticleContainer*> m_particles;
    std::vector<CSound*> m_sounds;
    std::vector<CAdvInstancedMesh*> m_advancedMeshes;
    C3DEngine* m_engine = nullptr;
    scenemanager::SceneManager* m_sceneManager = nullptr;
    CWorldSceneFrame* m_frame = nullptr;
    std::unique_ptr<CSystemPortWorldFrame> m_portFrame;
    qel_refptr<scenemanager::IntLightController> m_lightController;
    CQelCanvas* m_canvas = nullptr;
    qel_refptr<CSoftEngine> m_softEngine;
    qel_refptr<CSoftEngine> m_paintEngine;
    CSoundEngine* m_soundEngine = nullptr;
    CCamera* m_camera = nullptr;
    CCamera* m_defaultCamera = nullptr;
    std::vector<CRenderView*> m_renderViews;
    bool m_keepLightmaps = true;
    bool m_rawLightmaps = true;
    CLightmapAtlases m_lightmapAtlases;
    qel_refptr<CRetainedSceneHandle> m_sceneHandle;
    scenemanager::SystemPort* m_systemPort = nullptr;
    qel_refptr<CRetainedSceneHandle> m_portHandle;
    CQelPHWorld* m_physicsWorld = nullptr;
    CAdvModelData* m_modelData = nullptr; // advanced models
    // The sky's world.
    const IRenderSettings* m_skyRenderSettings = nullptr;
};
