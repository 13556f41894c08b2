// Items that carry an inventory and hand it to the user who picks them up
// (the backpack, the 9 mm clip), and the health pack.
#include <string>

#include "core/Log.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryControllerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "item/ItemModul.h"
#include "itemclass/ItemClassKit.h"
#include "mapclass/MapWiring.h"
#include "monster/MonsterWiring.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace QelGame {

using mapwiring::connect;
using mapwiring::fixed;

namespace {

// Start count of the clip class; createAmmoClipClass pairs it with the ammunition class as the
// controller's itemClass.
constexpr int kClipRounds = 16;
// Kept positive here and negated in createHealthPackClass, because the event used there deals
// damage and healing is damage below zero.
constexpr float kHealthPackHealing = 10.0f;

// The item module of an item made without a description: its texts,
// priority 1 and gravity level 4, in the class's slot.
ItemModul* newPlainItemModul(GameEntity* cls, const CQelString& itemName, const CQelString& itemDescription)
{
    // Building the module with the class does not replace the setItemModul call at the end:
    // createAmmoClipClass fetches the module again through cls->getItemModul().
    auto* item = new ItemModul(cls);
    item->setItemName(itemName);
    item->setItemDescription(itemDescription);
    item->setPriority(1);
    item->setGravityModifierLevel(fixed(cls, 4));
    cls->setItemModul(item);
    return item;
}

// The inventory entity class without its entity class; answers it with its
// controller.
GameEntity* newInventoryEntity(Server* server, const CQelString& name, const CQelString& model,
                               const CQelString& itemName, const CQelString& itemDescription, int startCount,
                               InventoryEntityController*& controller)
{
    // The controller comes back through the last parameter because its itemClass is still open:
    // this helper takes no entity class, so both callers set it right after the call.
    GameEntity* cls = newItemClass(server, name, model);
    ItemModul* item = newPlainItemModul(cls, itemName, itemDescription);
    item->setAskPickUp(true);
    item->setAllowPickUp(fixed(cls, true));
    // The entity goes away once picked up, so its contents have to move to the user through the
    // pick-up event connected below.
    item->setDestroyAfterPickUp(fixed(cls, true));
    auto* inventory = new ComplexInventoryModul(cls);
    cls->setInventory(inventory);
    controller = mapwiring::add<InventoryEntityController>(cls, u"iec");
    controller->setStartCount(startCount);
    // Controller and class must share this one inventory; with a second one the controller would
    // work on items the class does not show.
    controller->inventory = inventory;
    connect<Event_InventoryEntityController_copyAllToParent>(item->getOnPickUpSource(), controller);
    return cls;
}

} // namespace

// All checks come before newInventoryEntity, so a refused call returns null, logs the reason and
// leaves no half-built class behind. A finished call answers a class on which compile and precache
// have not been called here.
GameEntity* Server::createInventoryEntity(const CQelString& name, const CQelString& model,
                                          const CQelString& itemName, const CQelString& itemDescription,
                                          EntityClass* entityClass, int startCount, ReferenceADR* /*ignored*/)
{
    // Both ends are allowed: 0 and kMaxStartCount pass, -1 is refused.
    if (startCount < 0 || startCount > kMaxStartCount) {
        qelLogLine("createInventoryEntity: the start count " + std::to_string(startCount) + " of " + toUtf8(name) +
                   " lies outside 0 .. " + std::to_string(kMaxStartCount) + "; nothing built");
        return nullptr;
    }
    // A null class is accepted only with a start count of 0, which is how an empty container such
    // as a backpack is made.
    if (startCount > 0 && !entityClass) {
        qelLogLine("createInventoryEntity: " + toUtf8(name) + " starts with items of no class; nothing built");
        return nullptr;
    }
    const CQelString checkedModel = monsterwiring::contentName(model, "model");
    // Compares emptiness before and after the check: a filled path that comes back empty was
    // refused, while a path that was empty from the start gives true on both sides and passes.
    if (checkedModel.isEmpty() != model.isEmpty()) {
        qelLogLine("createInventoryEntity: " + toUtf8(name) + " has a model outside the game folder; nothing built");
        return nullptr;
    }
    if (!isFreeClassName(this, name, "createInventoryEntity"))
        return nullptr;
    InventoryEntityController* controller = nullptr;
    GameEntity* cls = newInventoryEntity(this, name, checkedModel, itemName, itemDescription, startCount, controller);
    controller->itemClass = entityClass;
    return cls;
}

// Needs the ammunition class to exist with its item module, as the clip is filled with that class
// and also becomes its group class.
GameEntity* Server::createAmmoClipClass()
{
    // The cast gives null for a missing class and for one that is no GameEntity, so the single
    // test of ammoItem below covers both, and a missing item module too.
    auto* ammo = dynamic_cast<GameEntity*>(getAmmoClass());
    ItemModul* ammoItem = ammo ? ammo->getItemModul() : nullptr;
    if (!ammoItem) {
        qelLogLine("createAmmoClipClass: the server has no ammunition class with an item module; nothing built");
        return nullptr;
    }
    const CQelString name(u"AMMO9MMCLIP");
    if (!isFreeClassName(this, name, "createAmmoClipClass"))
        return nullptr;
    InventoryEntityController* controller = nullptr;
    GameEntity* cls = newInventoryEntity(this, name, CQelString(u"models/weapons/ammo9mm.qel3d"),
                                         translated(u"9mm clip"), translated(u"A 9mm clip."), kClipRounds,
                                         controller);
    // This changes the existing ammunition class, so it comes after the last refusal; a failed
    // call leaves that class as it was.
    ammoItem->setGroupClass(cls);
    cls->getItemModul()->setupIcons(CQelString(u"Ammo9mmClip"), nullptr);
    controller->itemClass = ammo;
    return cls;
}

// Must run after the server has its clip class, since the pack is grouped under it. The heal
// itself is no code of the class but an event sent to the game rules on use.
GameEntity* Server::createHealthPackClass()
{
    EntityClass* clip = getClipClass();
    if (!clip) {
        qelLogLine("createHealthPackClass: the server has no clip class; nothing built");
        return nullptr;
    }
    const CQelString name(u"HealthPackClip");
    if (!isFreeClassName(this, name, "createHealthPackClass"))
        return nullptr;
    GameEntity* cls = newItemClass(this, name, CQelString(u"models/weapons/ammo9mm.qel3d"));
    ItemModul* item =
        newPlainItemModul(cls, translated(u"Gesundheitstrank"), translated(u"Gesundheitstrank Health+10"));
    item->setGroupClass(clip);
    item->setupIcons(CQelString(u"HealthPackClip"), nullptr);
    // Used it is, and nothing else: an unusable health pack would never heal.
    item->setUseAble(true);
    item->setDestroyAfterUsage(fixed(cls, true));
    item->setUseType(ItemModul::utCommand);
    auto* heal = new Event_FirstPersonGameRules_hurtNoSourceCreator();
    // Parameter 0 is the amount, here -10: a hurt of -10 raises health by 10. Parameter 1 is the
    // damage type, 0. Dropping the minus sign would turn the pack into a weapon against its user.
    heal->setParamSource(0, fixed(cls, -kHealthPackHealing));
    heal->setParamSource(1, fixed(cls, 0));
    item->getOnUseSource()->addEventToTarget(EventSource::tkGameRules, heal, 0, 0);
    return cls;
}

} // namespace QelGame
