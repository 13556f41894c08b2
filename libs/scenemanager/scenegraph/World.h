// CWorld: what the scene objects need of their world so far: the 3D engine
// whose materials the geometry uses and the software engine on which
// coordinate systems build their matrices. The world's frame, views, chunk
// file and the rest of its state join this class.
#pragma once

#include "core/RefPtr.h"

class C3DEngine;
class CQelCanvas;
class CSoftEngine;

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

private:
    C3DEngine* m_engine = nullptr;
    qel_refptr<CSoftEngine> m_softEngine;
};
