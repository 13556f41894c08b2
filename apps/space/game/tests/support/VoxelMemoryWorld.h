// The voxel memory files of the server's player commands: the voxel mesh
// world with its placeholder type marked as object voxels, two registered
// object classes ("Chest" two voxels high with four orientations, "Stray"
// one voxel), the user's data folder in a temporary folder, and the marked
// box of the commands (a "Voxel_Origin" and a "Voxel_Target" object) with a
// player who gives them.
//
//   struct MyTest : gametest::VoxelMemoryWorld {};
//   QelGame::NetPlayer* player = markBox(CIVector3(1, 0, 1), CIVector3(10, 6, 10));
//   gameServer()->executePlayerCommand(player, Server::cmdSaveVoxels, u"house", CVector3(0, 0, 0), 0);
//   std::filesystem::exists(fileOf("house"));
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "support/VoxelMeshWorld.h"
#include "system/EnvironmentScope.h"
#include "system/TempFolder.h"
#include "voxeltool/VoxelMeshModul.h"

namespace gametest {

struct VoxelMemoryWorld : VoxelMeshWorld {
    void SetUp() override
    {
        VoxelMeshWorld::SetUp();
        controller->getBlockInfo(int32_t(QelGame::VoxelMeshModul::placeholderType))->objectVoxel = true;
        chest = registered(meshClass(u"Chest", {CIntBox(0, 0, 0, 1, 2, 1)}, 4));
        stray = registered(meshClass(u"Stray", {CIntBox(0, 0, 0, 1, 1, 1)}));
    }
    void TearDown() override
    {
        // The network player goes before the server.
        if (m_commander) {
            gameServer()->unregisterNetPlayer(m_commanderPlayer.get());
            m_commander->setPlayer(nullptr);
        }
        VoxelMeshWorld::TearDown();
    }
    // The mesh's class, compiled and known to the entity factory by its name.
    QelGame::VoxelMeshModul* registered(QelGame::VoxelMeshModul* mesh)
    {
        meshOwner(mesh)->compile();
        gameServer()->getEntityFactory()->addEntityClass(meshOwner(mesh)->getEntityName(), u"", meshOwner(mesh));
        return mesh;
    }
    QelGame::EntityInstance* place(QelGame::VoxelMeshModul* mesh, const CIVector3& voxel, int orientation = 0)
    {
        QelGame::EntityInstance* e = spawnInWorld(meshOwner(mesh));
        mesh->placeEntity(e, voxel, orientation);
        return e;
    }
    // The file of the name in the user's voxel memory folder.
    std::filesystem::path fileOf(const std::string& name)
    {
        return std::filesystem::path(temp.file("share")) / "orbendal" / "voxelmemory" / name;
    }
    // Places the origin and the target object of the marked box and
    // registers a player entity (of a class without modules) for the
    // network player returned, which the commands take.
    entitytest::RecordingNetPlayer* markBox(const CIVector3& origin, const CIVector3& target)
    {
        const std::pair<const char16_t*, CIVector3> ends[] = {{u"Voxel_Origin", origin}, {u"Voxel_Target", target}};
        for (const auto& [name, at] : ends)
            place(registered(meshClass(name, {CIntBox(0, 0, 0, 1, 1, 1)})), at);
        QelGame::GameEntity* playerClass = makeGameClass(u"Commander");
        playerClass->compile();
        m_commander = spawnInWorld(playerClass);
        m_commander->setPlayer(m_commanderPlayer.get());
        gameServer()->registerNetPlayer(m_commanderPlayer.get(), m_commander);
        return m_commanderPlayer.get();
    }

    testsupport::TempFolder temp;
    testsupport::EnvironmentScope data{"XDG_DATA_HOME", temp.file("share").c_str()};
    QelGame::VoxelMeshModul* chest = nullptr;
    QelGame::VoxelMeshModul* stray = nullptr;
    const CIntBox box{2, 0, 2, 10, 6, 10};

private:
    QelGame::EntityInstance* m_commander = nullptr;
    qel_refptr<entitytest::RecordingNetPlayer> m_commanderPlayer{new entitytest::RecordingNetPlayer()};
};

} // namespace gametest
