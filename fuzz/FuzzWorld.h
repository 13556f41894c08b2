// The world that the scene-graph fuzz targets read objects into: one for the
// whole process, on a 3D engine without render back end, never destroyed (the
// objects of an input go before the next input arrives).
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "scenegraph/World.h"

// The plain engine keeps every material it makes until it goes; this one
// lets them go when told, as the OpenGL engine does.
class CFuzzEngine : public C3DEngine {
public:
    using C3DEngine::C3DEngine;
    void clearMaterials() override
    {
        std::vector<CMaterial*> held;
        held.swap(materialList());
        for (CMaterial* material : held)
            material->decRef();
    }
};

inline CFuzzEngine& fuzzEngine()
{
    static qel_refptr<CFuzzEngine> engine = new CFuzzEngine(nullptr);
    return *engine;
}

inline CWorld& fuzzWorld()
{
    static CWorld* world = new CWorld(&fuzzEngine(), nullptr);
    return *world;
}

// The world as a new input finds it: the lightmap atlases and the materials
// the last input made (each atlas is a material) are gone.
inline CWorld& fuzzWorldForInput()
{
    CWorld& world = fuzzWorld();
    world.getLightmapAtlases().clear();
    fuzzEngine().clearMaterials();
    return world;
}
