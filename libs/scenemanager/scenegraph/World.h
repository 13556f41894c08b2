// CWorld: what the scene objects need of their world so far: the 3D engine
// whose materials the geometry uses and the software engine on which
// coordinate systems build their matrices. The world's frame, views, chunk
// file and the rest of its state join this class.
#pragma once

#include "core/RefPtr.h"

class C3DEngine;
class CQelCanvas;
class CSoftEngine;
class CRetainedScene;
class CQelPHWorld;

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

private:
    C3DEngine* m_engine = nullptr;
    qel_refptr<CSoftEngine> m_softEngine;
    CRetainedScene* m_scene = nullptr;
    CQelPHWorld* m_physicsWorld = nullptr;
    double m_worldTime = 0.0;
};
