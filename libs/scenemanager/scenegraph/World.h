// CWorld: what the scene objects need of their world so far: the 3D engine
// whose materials the geometry uses and the software engine on which
// coordinate systems build their matrices. The world's frame, views, chunk
// file and the rest of its state join this class.
#pragma once

#include "core/RefPtr.h"
#include "scenegraph/LightmapAtlas.h"

class C3DEngine;
class CMaterial;
class CQelCanvas;
class CSoftEngine;
class CRetainedScene;
class CQelPHWorld;
class C3DPersistent;
namespace scenemanager {
class SceneManager;
}

class CWorld {
public:
    // The engine is not owned; the software engine is made on the canvas
    // (which may be null).
    CWorld(C3DEngine* engine, CQelCanvas* canvas);
    virtual ~CWorld();
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    C3DEngine* get3DEngine() const { return m_engine; }
    CSoftEngine* getSoftEngine() const { return m_softEngine.get(); }

    // The retained scene the groups paint into (not owned; groups take it at
    // construction) and the physics world their shapes belong to (not owned).
    CRetainedScene* getScene() const { return m_scene; }
    void setScene(CRetainedScene* scene) { m_scene = scene; }
    CQelPHWorld* getPhysicsWorld() const { return m_physicsWorld; }
    void setPhysicsWorld(CQelPHWorld* world) { m_physicsWorld = world; }

    // The world time in seconds (0 at start): the frame adds each step; the
    // joint instances advance their animations by it.
    double getWorldTime() const { return m_worldTime; }
    void setWorldTime(double seconds) { m_worldTime = seconds; }
    void advanceWorldTime(double seconds) { m_worldTime += seconds; }

    // The scene manager whose immediate builder stored geometry paints
    // through (not owned; null paints nothing).
    scenemanager::SceneManager* getSceneManager() const { return m_sceneManager; }
    void setSceneManager(scenemanager::SceneManager* sceneManager) { m_sceneManager = sceneManager; }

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

private:
    C3DEngine* m_engine = nullptr;
    qel_refptr<CSoftEngine> m_softEngine;
    CRetainedScene* m_scene = nullptr;
    CQelPHWorld* m_physicsWorld = nullptr;
    double m_worldTime = 0.0;
    scenemanager::SceneManager* m_sceneManager = nullptr;
    bool m_keepLightmaps = true;
    bool m_rawLightmaps = true;
    CLightmapAtlases m_lightmapAtlases;
};
