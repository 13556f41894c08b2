// Fuzz target: a save-game document (a binary node document read from a
// real file, or else XML text) handed to the game server's entity reader:
// the root and each child as single records, the root as an entities node
// and as the player node. Around it: a game server on the recording net
// system with a player, two registered classes (one with game rules that
// keep it out of the safe zone, one not saved) and a voxel world with its
// player start. Whatever the document holds, every world entity is in a
// state 0..5, is found under its own code, is not loading, player 0 stays
// in the world, and no movement state waits after a read; then the server
// runs its after-load step and everything is destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "event/EventDeliver.h"
#include "io/BinaryDocument.h"
#include "io/XmlDocument.h"
#include "movement/NoneMovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "voxel/world/OstrelController.h"

namespace {

QelGame::GameEntity* registerClass(QelGame::Server& server, const char16_t* name)
{
    auto* cls = new QelGame::GameEntity(&server, CQelString(name, false));
    cls->setMovement(new QelGame::NoneMovementModul(cls));
    cls->setNeedEntity(false);
    cls->compile();
    server.getEntityFactory()->addEntityClass(CQelString(name, false), CQelString(), cls);
    return cls;
}

void check(QelGame::Server& server)
{
    for (int i = 0; i < server.getWorldCount(); ++i) {
        QelGame::Entity* entity = server.getWorldEntity(i);
        const int state = entity->getEntityState();
        if (state < QelGame::esNone || state > QelGame::esUsed || entity->isLoaded() ||
            server.getEntityCodeManager()->findEntity(entity->getEntityCode()) != entity)
            __builtin_trap();
    }
    QelGame::EntityInstance* player = server.getPlayer(0);
    if (!player || player->getEntityState() != QelGame::esWorld || server.getMovementRestoreCount() != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    qel_refptr<CXDocument> document = fuzzNodeDocument("save.bin", data, size);
    if (!document)
        return 0;
    CXNode* root = document->getRoot();

    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    voxels->setPlayerStart(CVector3(0, 0, 0));
    // Entities do not hold their network player: it outlives the server.
    qel_refptr<entitytest::RecordingNetPlayer> netPlayer(new entitytest::RecordingNetPlayer());
    {
        QelGame::GameClassFactory::install();
        QelGame::Server server(net.get(), nullptr);
        net->voxels = voxels.get();
        registerClass(server, u"Player");
        registerClass(server, u"Crate");
        QelGame::GameEntity* wolves = registerClass(server, u"Wolf");
        auto* rules = new QelGame::FirstPersonGameRules(wolves);
        rules->setAllowInSafeZone(false);
        wolves->setGameRules(rules);
        registerClass(server, u"Ghost")->setSerialize(false);

        {
            QelGame::EntityClass* cls = server.getEntityFactory()->findEntityClass(u"Player");
            qel_refptr<QelGame::EntityInstance> player(new QelGame::EntityInstance(&server, cls));
            player->setPlayer(netPlayer.get());
            player->create();
            player->setEntityState(QelGame::esWorld);
            player->aftercreate();
        }
        server.getEntityFactory()->createEntity(u"Crate", CVector3(4, 0, 0));
        server.getEntityFactory()->createEntity(u"Ghost", CVector3(5, 0, 0));

        fuzzGuarded([&] { server.readEntity(*root, nullptr); });
        check(server);
        for (int i = 0; i < root->getChildCount() && i < 64; ++i)
            if (CXNode* child = root->getChild(i)) {
                fuzzGuarded([&] { server.readEntity(*child, nullptr); });
                check(server);
            }
        fuzzGuarded([&] { server.loadEntities(*root); });
        check(server);
        fuzzGuarded([&] { server.loadPlayer(*root); });
        check(server);
        server.afterLoad();
        server.getEventDeliver()->clear();
    }
    net->voxels = nullptr;
    processDeferredReleases();
    return 0;
}
