/*
 * Reads and writes the material choice for the selected block type without keeping the choice
 * itself. Both directions take the same path: the block type gives a property id through the
 * server's int links, and a request with that id goes to the entity's class.
 */
#include "hud/HUDMaterialSelector.h"

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/DeliverParam.h"
#include "hud/HUDInventory.h"
#include "hud/HUDSourceValue.h"
#include "server/Server.h"

namespace QelGame {

namespace {

// The request answered by the module the entity's class publishes the id
// under; without one the request keeps its value.
void askPublicProperty(Entity* entity, int id, DeliverParam<int>& request)
{
    auto* target = dynamic_cast<EntityInterface*>(entity);
    if (EntityClass* cls = target ? target->getEntityClass() : nullptr)
        cls->getPublicProperty(target, id, &request);
}

} // namespace

void HUDMaterialSelector::setHUDInventory(HUDInventory* inventory)
{
    m_inventory = inventory;
    m_blockType = inventory ? inventory->getMaterialBlockTypeSource() : nullptr;
}

int HUDMaterialSelector::getBlockType(Entity* entity)
{
    return sourceValueOr(m_blockType, entity, -1);
}

int HUDMaterialSelector::materialProperty(Entity* entity)
{
    auto* server = entity ? dynamic_cast<Server*>(entity->getServer()) : nullptr;
    return server ? server->findIntLink(getBlockType(entity)) : -1;
}

int HUDMaterialSelector::getMaterial(Entity* entity)
{
    // The 0 set here is also the result when no property is linked or nothing answers the request.
    DeliverParam<int> request(0);
    const int id = materialProperty(entity);
    if (id >= 0)
        askPublicProperty(entity, id, request);
    return request.value;
}

void HUDMaterialSelector::setMaterial(Entity* entity, int value)
{
    const int id = materialProperty(entity);
    if (id < 0)
        return;
    DeliverParam<int> request(value);
    // This flag marks the request as a write; getMaterial sends its request without setting it.
    request.m_write = true;
    askPublicProperty(entity, id, request);
}

} // namespace QelGame
