/*
 * Builds a server that holds voxel content but no world, lends it to a callback and lets it go
 * again; the wiki export is one such callback. The callback's answer travels back out through
 * withVoxelContent, so a single false stands both for content that could not be built and for a
 * callback that failed.
 */
#include "ContentExport.h"

#include "core/Log.h"
#include "server/NetGame.h"
#include "server/Server.h"
#include "session/LocalClientServer.h"

bool withGameContent(const std::function<bool(QelGame::Server*)>& use)
{
    qel_refptr<QelGame::NetGame> game(new QelGame::NewGame());
    qel_refptr<QelGame::LocalClientServer> session(new QelGame::LocalClientServer(nullptr, nullptr, nullptr));
    session->setGame(game.get());
    const bool answer = session->withVoxelContent([&](QelGame::NetServer* net) {
        // A server of another type ends with false here, and the callback is not run.
        auto* server = dynamic_cast<QelGame::Server*>(net);
        if (!server)
            return false;
        // The plants come with a world's load; without a world, here.
        if (server->getPlantLifeCycleCount() == 0)
            server->createPlantLifeCycles();
        return use(server);
    });
    session = nullptr;
    return answer;
}

bool exportContentWiki(const CQelString& folder)
{
    const bool written = withGameContent([&](QelGame::Server* server) { return server->exportWiki(folder); });
    if (!written)
        qelLogLine(u"The wiki export into '" + folder + u"' failed.");
    else
        qelLogLine(u"The wiki export is in '" + folder + u"'.");
    return written;
}
