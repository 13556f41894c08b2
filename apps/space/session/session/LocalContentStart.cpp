// The content of a voxel world without the world: what the voxel start
// builds before it opens a world, for the tools that read the content.
#include "server/NetGame.h"
#include "server/NetServer.h"
#include "session/LocalClientServer.h"
#include "session/NetEntityControl.h"
#include "manager/LocalEntityManager.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

bool LocalClientServer::withVoxelContent(const std::function<bool(NetServer*)>& use)
{
    if (m_running || !m_game || !use)
        return false;
    m_entityControl = new CNetEntityControl(this);
    qel_refptr<COstrelController> controller = createVoxelController(m_entityControl.get());
    m_manager->setVoxelController(controller.get());
    createServer();
    bool answer = false;
    if (m_server) {
        m_server->loadMaterialIDs(CQelString());
        m_server->loadVoxelContent();
        answer = use(m_server);
    }
    abandonStart();
    return answer;
}

} // namespace QelGame
