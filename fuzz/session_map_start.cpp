// Fuzz target: classic map files through LocalClientServer::startMapSession.
// The input is the map file in a mounted folder; the session has a game
// whose server and client are absent, so the start reads the map, marks its
// materials, builds the scene instances, the physics world and the main
// group's static body from whatever geometry the file holds, handles the
// sky markers and makes the player. Whatever the file holds, nothing may
// crash or leak, the start must end with the session running, and shutdown
// must leave no static body on the main group.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "bullet/BulletEngine.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "session/LocalClientServer.h"
#include "text/TextConvert.h"

namespace {

// A game without server or client (the map start goes on without them).
class EmptyGame : public QelGame::NetGame {
public:
    CQelString getClassName() override { return CQelString(u"EmptyGame"); }
    QelGame::NetServer* createServer(QelGame::NetSystem*, QelGame::NetServerSystem*) override { return nullptr; }
    QelGame::NetClient* createClient(QelGame::NetSystem*, QelGame::NetClientSystem*) override { return nullptr; }
    void destroyClient(QelGame::NetClient*) override {}
    void destroyServer(QelGame::NetServer*) override {}
};

struct MapFolder {
    MapFolder() : root(fuzzScratchFolder() + "mapstart/")
    {
        std::filesystem::create_directories(root + "maps");
        CFileSystem::getInstance()->addArchive(fromUtf8(root), u"filesystem");
    }
    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MapFolder folder;
    static qel_refptr<CQelPHBulletEngine> physics(new CQelPHBulletEngine);
    if (!fuzzWriteFile(folder.root + "maps/f.map", data, size))
        return 0;
    qel_refptr<C3DEngine> engine(new C3DEngine(nullptr));
    CWorld world(engine.get(), nullptr);
    qel_refptr<EmptyGame> game(new EmptyGame());
    {
        qel_refptr<QelGame::LocalClientServer> session(
            new QelGame::LocalClientServer(&world, engine.get(), nullptr));
        session->setGame(game.get());
        session->startMapSession(CQelString(u"maps/f.map"), true);
        if (!session->isRunning())
            std::abort();
        CGroup* root = world.getMainGroup();
        auto* main = root->getChildCount() > 0 ? dynamic_cast<CGroup*>(root->getChild(0)) : nullptr;
        session->shutdown();
        if (main && root->getChild(0) == main && main->getPhysicsBody())
            std::abort();
        session->setGame(nullptr);
    }
    return 0;
}
