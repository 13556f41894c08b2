/*
 * Provides the steps the item builders have in common, from the check of a name to the events that
 * drive the first-person view. A builder asks isFreeClassName first and calls newItemClass only on
 * a true answer; the other helpers then hang modules, HUD items or events on what they are given.
 * The event helpers all work alike: they make a creator object, fill its parameters by index where
 * it has some, and add it to a source with a target kind and a delay. Nothing is remembered
 * between calls, so the results live in the owner, the HUD parent or the source.
 */
#include "itemclass/ItemClassKit.h"

#include <functional>
#include <string>
#include <utility>

#include "core/Log.h"
#include "effect/EffectSenderModul.h"
#include "entity/GameEntity.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManagerEvents.h"
#include "item/ItemModul.h"
#include "logic/EventCaseModul.h"
#include "model/ModelModulEvents.h"
#include "mapclass/MapWiring.h"
#include "model/ItemModel.h"
#include "monster/MonsterWiring.h"
#include "movement/BaseMovementModul.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelModul.h"

namespace QelGame {

using mapwiring::fixed;

// The empty name is ruled out before the lookup. With a null server the lookup is skipped, and a
// filled name then counts as free.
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

// The server must not be null, as its class group is asked for at once. An empty model path is
// allowed: recipe items pass one and still get a model module and a movement.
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

// The nesting comes from the constructor arguments: the item hangs under hudParent, the bitmap
// under the item. The outer item is answered, so a caller can add more layers to it.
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
    // Holds pointers to the parameters, not copies; they are valid because the table does not
    // outlive the call.
    const std::pair<const char16_t*, const CQelString*> slots[] = {{u"AMMO", &ammoItem}, {u"CROSS", &crossItem}};
    for (const auto& [slot, shown] : slots) {
        const CQelString slotName(slot, false);
        auto* load = new Event_HUDManager_loadSlotCreator();
        // Parameters go by index: 0 the slot, 1 the item entity, 2 the HUD item to show. For tools
        // the first pass gives "AMMO", the entity and "PISTOLEAMMO".
        load->setParamSource(0, fixed(owner, slotName));
        // Bound to a value instead of fixed, because the entity is not known while its class is
        // being built.
        monsterwiring::bindParam<Entity*>(load, 1, owner->getThisValue());
        load->setParamSource(2, fixed(owner, *shown));
        item->getOnUseSource()->addEventToTarget(EventSource::tkHUDManager, load, 0, 0);
        // Each load needs this counterpart on the un-use source, otherwise the slot would keep
        // showing an item that was put away.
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
    // One sender serves the primary and the secondary action, here and for hits below, so changing
    // its effect name changes both.
    tool->setPlaceEffect(place);
    tool->setPlaceEffectSecondary(place);
    EffectSenderModul* hit = effect(u"hiteffect", u"voxel_hit");
    tool->setHitEffect(hit);
    tool->setHitEffectSecondary(hit);
    tool->setNoPlaceEffect(effect(u"noplaceeffect", u"voxel_noplace"));
    return tool;
}

// Fields not set here keep the defaults of TMeshDescription, and the whole description is handed
// over at once.
void setHangInMesh(ItemModel* model)
{
    TMeshDescription mesh;
    mesh.m_meshmode = 4;
    mesh.m_meshflags = -1;
    mesh.m_maxdistance = -1.0f;
    model->setMeshDescription(mesh);
}

HUDWeaponLabel* addWeaponLabel(BaseHUD* hudParent, EntityClass* owner)
{
    auto* item = new HUDItem(owner, hudParent);
    // This name is the key by which the "AMMO" slot finds the item, so it must stay equal to
    // ammoHUDItem() in the item builders.
    item->setName(CQelString(u"PISTOLEAMMO"));
    item->setHeight(52.0f);
    item->setWidth(224.0f);
    auto* label = new HUDWeaponLabel(owner, item);
    label->setWidth(224.0f);
    return label;
}

void playFirstPerson(EventSource* source, EntityClass* owner, const CQelString& animation, double delay)
{
    auto* play = new Event_ModelModul_playFirstPersonAnimationCreator();
    play->setParamSource(0, fixed(owner, animation));
    source->addEventToTarget(EventSource::tkModel, play, delay, 0);
}

// Both events have delay 0, so only the order of adding puts the skeleton ahead of the model that
// hangs on it; keep the two calls in this order.
void setFirstPersonModel(EventSource* source, EntityClass* owner, const CQelString& skelet, const CQelString& model)
{
    auto* skeleton = new Event_ModelModul_setFirstPersonSkeletCreator();
    skeleton->setParamSource(0, fixed(owner, skelet));
    source->addEventToTarget(EventSource::tkModel, skeleton, 0, 0);
    auto* first = new Event_ModelModul_setFirstPersonModelCreator();
    first->setParamSource(0, fixed(owner, 0));
    first->setParamSource(1, fixed(owner, model));
    source->addEventToTarget(EventSource::tkModel, first, 0, 0);
}

// The delay leaves time for a put-away animation started with playFirstPerson before the model
// disappears.
void setFirstPersonNone(EventSource* source, double delay)
{
    source->addEventToTarget(EventSource::tkModel, new Event_ModelModul_setFirstPersonNoneCreator(), delay, 0);
}

// A source value of 3 fulfils the condition, since 3 differs from 0, and a value of 0 does not;
// negative values fulfil it as well.
EventIf* addNonZeroGate(EntityClass* owner, const char16_t* name, IValue<int>* source)
{
    auto* gate = mapwiring::add<EventIf>(owner, name);
    if (source) {
        auto* nonZero = new CompareModul<std::not_equal_to<int>, int>(owner);
        nonZero->setInputs(source, fixed(owner, 0));
        gate->setCondition(nonZero);
    }
    return gate;
}

} // namespace QelGame
