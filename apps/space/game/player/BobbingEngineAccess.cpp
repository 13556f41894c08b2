/*
 * Reads the view-bobbing setting by walking from server to net system to engine settings,
 * answering false as soon as one link is null.
 */
#include "player/BobbingEngineAccess.h"

#include "entity/Entity.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "settings/EngineData.h"

namespace QelGame {

bool BobbingEngineAccess::getValue(Entity* context)
{
    ServerCore* server = context ? context->getServer() : getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    CEngineData* settings = net ? net->getEngineSettings() : nullptr;
    return settings && settings->getBobbing();
}

} // namespace QelGame
