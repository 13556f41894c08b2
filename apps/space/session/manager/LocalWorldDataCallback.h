// How the scene world reports to the client: every material of a loaded
// material list goes to the entity manager (and from there to the server's
// physics-material assignment), and the advanced models ask it for model
// files and precached materials. The world holds it; the manager tells it
// when it goes, and it then does nothing.
#pragma once

#include "scenegraph/AdvancedModel.h"
#include "scenegraph/World.h"

namespace QelGame {

class LocalEntityManager;

class LocalWorldDataCallback : public CWorldDataCallback, public CAdvModelData {
public:
    explicit LocalWorldDataCallback(LocalEntityManager* manager) : m_manager(manager) {}
    CQelString getClassName() override { return CQelString(u"LocalWorldDataCallback"); }

    void materialLoaded(CMaterial* material) override;
    // The model file from the mesh manager: its cached root group (counted)
    // and the root group's scene meshes.
    CGroup* loadModel(const CQelString& fileName, std::vector<qel_refptr<CRetainedMesh>>& meshes) override;
    CMaterial* findPrecachedMaterial(const CQelString& precacheName) override;

    void managerGone() { m_manager = nullptr; }

private:
    LocalEntityManager* m_manager;
};

} // namespace QelGame
