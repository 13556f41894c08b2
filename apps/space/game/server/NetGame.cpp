/*
 * Allocates the concrete Server, with its classes content, and the Client by new and frees them
 * through their interfaces by delete, so each object must be passed back at most once.
 */
#include "server/NetGame.h"

#include "client/Client.h"
#include "server/NetClient.h"
#include "server/Server.h"

namespace QelGame {

NetServer* NewGame::createServer(NetSystem* entitySystem, NetServerSystem* serverSystem)
{
    return new Server(entitySystem, serverSystem, Server::Content::classes);
}

NetClient* NewGame::createClient(NetSystem* entitySystem, NetClientSystem* clientSystem)
{
    return new Client(entitySystem, clientSystem);
}

void NewGame::destroyClient(NetClient* client)
{
    delete client;
}

void NewGame::destroyServer(NetServer* server)
{
    delete server;
}

} // namespace QelGame
