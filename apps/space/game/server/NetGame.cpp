#include "server/NetGame.h"

#include "server/Server.h"

namespace QelGame {

Server* NewGame::createServer(NetSystem* entitySystem, NetServerSystem* serverSystem)
{
    return new Server(entitySystem, serverSystem, Server::Content::classes);
}

void NewGame::destroyServer(Server* server)
{
    delete server;
}

} // namespace QelGame
