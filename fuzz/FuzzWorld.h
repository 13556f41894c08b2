// The world that the scene-graph fuzz targets read objects into: one for the
// whole process, on a 3D engine without render back end, never destroyed (the
// objects of an input go before the next input arrives).
#pragma once

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "scenegraph/World.h"

inline CWorld& fuzzWorld()
{
    static qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    static CWorld* world = new CWorld(engine.get(), nullptr);
    return *world;
}
