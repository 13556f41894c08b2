#include "itemclass/ItemClassKit.h"

#include <string>
#include <utility>

#include "core/Log.h"
#include "effect/EffectSenderModul.h"
#include "entity/GameEntity.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDItem.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManagerEvents.h"
#include "item/ItemModul.h"
#include "mapclass/MapWiring.h"
#include "model/ItemModel.h"
#include "monster/MonsterWiring.h"
#include "movement/BaseMovementModul.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelModul.h"

namespace QelGame {

using mapwiring::fixed;

bool isFreeClassName(const ServerCore* server, const CQelString& name, const char* builder)
{
    if (name.isEmpty()) {
        qelLogLine(std::string(builder) + ": no class name; nothing built");
        return false;
    }
    if (server && server->getEntityClassByName(name)) {
        qelLogLine(std::string(builder) + ": there is already a class named " + toUtf8(name) + "; nothing built");
        return false;
    }
    return true;
}

GameEntity* newItemClass(Server* server, const CQelString& name, const CQelString& model)
{
    auto* cls = new GameEntity(server, CQelString(), server->getClassGroup(Server::groupItems));
    cls->setEntityName(name);
    auto* itemModel = new ItemModel(cls);
    itemModel->setModel(model);
    cls->setModel(itemModel);
    cls->setMovement(new RigidBodyMovement(cls));
    return cls;
}

HUDItem* addHUDBitmapItem(BaseHUD* hudParent, EntityClass* owner, const CQelString& itemName,
                          const CQelString& imageName, int x1, int y1, int w1, int h1, int x2, int y2, int w2,
                          int h2, int bitmapMode)
{
    auto* item = new HUDItem(owner, hudParent);
    item->setLayout(new HUDLayerLayout());
    item->setName(itemName);
    auto* bitmap = new HUDBitmap(owner, item);
    bitmap->setImageName(imageName);
    bitmap->addRect(x1, y1, w1, h1);
    bitmap->addRect(x2, y2, w2, h2);
    bitmap->setKind(bitmapMode);
    bitmap->setDrawMode(0);
    return item;
}

void addHUDSlotEvents(ItemModul* item, GameEntity* owner, const CQelString& ammoItem, const CQelString& crossItem)
{
    const std::pair<const char16_t*, const CQelString*> slots[] = {{u"AMMO", &ammoItem}, {u"CROSS", &crossItem}};
    for (const auto& [slot, shown] : slots) {
        const CQelString slotName(slot, false);
        auto* load = new Event_HUDManager_loadSlotCreator();
        load->setParamSource(0, fixed(owner, slotName));
        monsterwiring::bindParam<Entity*>(load, 1, owner->getThisValue());
        load->setParamSource(2, fixed(owner, *shown));
        item->getOnUseSource()->addEventToTarget(EventSource::tkHUDManager, load, 0, 0);
        auto* unload = new Event_HUDManager_unloadSlotCreator();
        unload->setParamSource(0, fixed(owner, slotName));
        item->getOnUnUseSource()->addEventToTarget(EventSource::tkHUDManager, unload, 0, 0);
    }
}

VoxelModul* createVoxelModul(EntityClass* owner, InventoryEntityController* controller, bool physicalPlacement,
                             VoxelMeshModul* voxelMesh, float rayLength)
{
    auto* tool = mapwiring::add<VoxelModul>(owner, u"voxelmodul");
    tool->setRaySpaceMode(1);
    tool->setSecondaryMode(1);
    tool->setRayLengthSource(fixed(owner, rayLength));
    tool->setPlaceObject(voxelMesh);
    tool->setPhysicalPlacementSource(fixed(owner, physicalPlacement));
    tool->setMaterialController(controller);
    auto effect = [owner](const char16_t* name, const char16_t* effectName) {
        auto* sender = mapwiring::add<EffectSenderModul>(owner, name);
        sender->setEffectName(CQelString(effectName, false));
        return sender;
    };
    EffectSenderModul* place = effect(u"placeeffect", u"voxel_place");
    tool->setPlaceEffect(place);
    tool->setPlaceEffectSecondary(place);
    EffectSenderModul* hit = effect(u"hiteffect", u"voxel_hit");
    tool->setHitEffect(hit);
    tool->setHitEffectSecondary(hit);
    tool->setNoPlaceEffect(effect(u"noplaceeffect", u"voxel_noplace"));
    return tool;
}

} // namespace QelGame
