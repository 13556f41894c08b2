// Voxel mesh objects on the game's server over the recording net system
// with voxels in memory (32 x 32 x 32 cells from the origin, air unless a
// test fills them), over a world controller's block tables (type 9 is the
// object placeholder). Each object class is a game entity class with its
// own voxel mesh module and a movement that keeps its position.
//
//   struct MyTest : gametest::VoxelMeshWorld {};
//   VoxelMeshModul* mesh = meshClass(u"Chest", {CIntBox(0, 0, 0, 2, 1, 1)});
//   EntityInstance* chest = spawnInWorld(meshOwner(mesh));
#pragma once

#include <initializer_list>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "movement/NoneMovementModul.h"
#include "support/GameFixture.h"
#include "support/UpdateRulesFixture.h"
#include "voxeltool/VoxelMeshModul.h"

namespace gametest {

struct VoxelMeshWorld : scenetest::UpdateRulesFixture, GameFixture {
    VoxelMeshWorld() = default;
    explicit VoxelMeshWorld(QelGame::Server::Content content) : GameFixture(content) {}
    void SetUp() override
    {
        UpdateRulesFixture::SetUp();
        net->voxels = controller.get();
        net->voxelWorld = new Array3DYContainer<TOstrelData>();
        net->voxelWorld->m_array.setSize(32, 32, 32);
    }
    void TearDown() override
    {
        net->voxels = nullptr;
        UpdateRulesFixture::TearDown();
    }
    // An orientation with the boxes (orientation-local cells).
    static QelGame::VoxelMeshBoxOrientation* orientationOf(std::initializer_list<CIntBox> boxes)
    {
        auto* o = new QelGame::VoxelMeshBoxOrientation();
        for (const CIntBox& b : boxes)
            o->addBox(new QelGame::VoxelMeshBox(b));
        o->updateBoundingBox();
        return o;
    }
    // A class with a voxel mesh module that has `orientations` copies of
    // one orientation with the boxes.
    QelGame::VoxelMeshModul* meshClass(const char16_t* name, std::initializer_list<CIntBox> boxes,
                                       int orientations = 1)
    {
        QelGame::GameEntity* cls = makeGameClass(name);
        cls->setMovement(new QelGame::NoneMovementModul(cls));
        auto* mesh = new QelGame::VoxelMeshModul(cls);
        cls->setVoxelMeshModul(mesh);
        for (int i = 0; i < orientations; ++i)
            mesh->addOrientation(orientationOf(boxes));
        return mesh;
    }
    static QelGame::GameEntity* meshOwner(QelGame::VoxelMeshModul* mesh)
    {
        return static_cast<QelGame::GameEntity*>(mesh->getEntityClass());
    }
    // A created entity of the mesh's class (compiled first), not in the
    // world.
    QelGame::EntityInstance* objectOf(QelGame::VoxelMeshModul* mesh)
    {
        meshOwner(mesh)->compile();
        return createInstance(meshOwner(mesh));
    }
    // The cells of the world.
    TOstrelData& cell(int x, int y, int z) { return net->voxelWorld->getData(CIVector3(x, y, z)); }
    void fill(const CIntBox& box, uint32_t type)
    {
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y)
                    cell(x, y, z).setType(type);
    }
    int countType(const CIntBox& box, uint32_t type)
    {
        int n = 0;
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y)
                    n += cell(x, y, z).getType() == type ? 1 : 0;
        return n;
    }
    // The user of the tools; its messages reach `player`.
    entitytest::TestEntity* user()
    {
        if (!m_user) {
            m_user = makeEntity(makeGameClass(u"Builder"));
            m_user->player = player.get();
        }
        return m_user;
    }
    qel_refptr<entitytest::RecordingNetPlayer> player{new entitytest::RecordingNetPlayer()};

private:
    entitytest::TestEntity* m_user = nullptr;
};

} // namespace gametest
