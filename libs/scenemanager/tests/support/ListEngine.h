// A 3D engine whose material list really loses materials: removeMaterial and
// clearMaterials work on the base list and id map (the base engine's do
// nothing), without any render back end.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/Engine3D.h"
#include "engine/Material.h"

namespace scenetest {

class ListEngine : public C3DEngine {
public:
    ListEngine() : C3DEngine(nullptr) {}
    void removeMaterial(CMaterial* material) override
    {
        std::vector<CMaterial*>& list = materialList();
        auto found = std::find(list.begin(), list.end(), material);
        if (found == list.end())
            return;
        material->unregisterId();
        list.erase(found);
        material->decRef();
    }
    void clearMaterials() override
    {
        std::vector<CMaterial*> held;
        held.swap(materialList());
        for (CMaterial* m : held) {
            m->unregisterId();
            m->decRef();
        }
    }
};

} // namespace scenetest
