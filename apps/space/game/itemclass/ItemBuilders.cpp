// The item base set-up and the builders of plain inventory items, food and
// books, and the item module of hand tools and block shapes.
#include <cmath>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/EntityDescription.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "itemclass/ItemClassKit.h"
#include "mapclass/MapWiring.h"
#include "math/Numeric.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "server/Server.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace QelGame {

using mapwiring::fixed;

namespace {

// The inventory views plain items are listed in.
constexpr int kSimpleItemInventoryMode = 4;
// What a tool takes to come into use and to leave it, in seconds.
constexpr double kToolUseTime = 0.3;

// The string is built on the first call and lives until the program ends, so the reference may be
// kept. It has to equal the name addWeaponLabel gives its HUD item.
const CQelString& ammoHUDItem()
{
    static const CQelString name(u"PISTOLEAMMO");
    return name;
}

const CQelString& crossHUDItem()
{
    static const CQelString name(u"DIRTCROSS");
    return name;
}

} // namespace

// Null has two meanings here: a missing argument is logged as an error, while a description that
// is no item is an ordinary answer and stays silent. Callers that may pass such a description have
// to test the result.
ItemModul* Server::createItemModul(GameEntity* entity, CBaseEntityDescription* description)
{
    if (!entity || !description) {
        qelLogLine("createItemModul: no class or no description; no item module made");
        return nullptr;
    }
    if (!description->getIsItem())
        return nullptr;
    // From here the description is only read; its fields are carried over one by one, so a new
    // description field has no effect on items until a line for it is added here.
    auto* item = new ItemModul(entity);
    item->setGravityModifierLevel(fixed(entity, description->getGravityLevelModify()));
    item->setItemName(description->getItemName());
    item->setItem_Icon_Primary(description->getPrimaryIcon());
    item->setItem_Icon_Secondary(description->getSecondaryIcon());
    item->setItemDescription(description->getItemDescription());
    item->setItemBookText(description->getItemBookText());
    item->setItemIsBook(description->getItemIsBook());
    item->setHelpString(description->getHelpString());
    item->setItem_Icon_Mode(description->getIconMode());
    item->setCost(description->getCost());
    item->setWeight(description->getWeight());
    item->setPriority(1);
    item->setGroupAble(description->getGroupAble());
    item->setUseAble(description->getUseAble());
    item->addSlotGroup(getPrimarySlotIndex());
    // Has to follow the two icon setters above, because the names are read back from the item;
    // false stands for the primary icon, true for the secondary.
    item->setIconFromAtlas(item->getItem_Icon_Primary(), false);
    item->setIconFromAtlas(item->getItem_Icon_Secondary(), true);
    entity->setItemModul(item);
    return item;
}

// Adds the HUD wiring to the three-step result of the shorter overload. A null from there is
// passed on and nothing is wired.
ItemModul* Server::createItemModul(GameEntity* entity, CBaseEntityDescription* description, bool hudSlots)
{
    ItemModul* item = createItemModul(entity, description);
    if (item && hudSlots)
        addHUDSlotEvents(item, entity, ammoHUDItem(), crossHUDItem());
    return item;
}

// The health value chooses the kind of item. With 0 it is plain goods that cannot be used; with
// any other value it is food, used up by one use. A health of 25 adds "Health: +25" to the
// description and sends a hurt of -25 on use.
GameEntity* Server::createSimpleInventoryItem(const CQelString& name, const CQelString& itemName,
                                              const CQelString& itemDescription, const CQelString& icon,
                                              int gravityLevel, const CQelString& model, float weight, float cost,
                                              float health, ReferenceADR* /*ignored*/)
{
    // Refused before anything is built: NaN compares unequal to 0, so it would pass for food below
    // and reach the game rules as an amount.
    if (!std::isfinite(health)) {
        qelLogLine("createSimpleInventoryItem: the health of " + toUtf8(name) +
                   " is no finite number; nothing built");
        return nullptr;
    }
    if (!isFreeClassName(this, name, "createSimpleInventoryItem"))
        return nullptr;
    GameEntity* cls = newItemClass(this, name, model);
    addUserEntityClasses(cls);

    qel_refptr<CBaseEntityDescription> description(new CBaseEntityDescription());
    description->setPrimaryIcon(icon);
    description->setName(name);
    description->setItemName(itemName);
    CQelString text = itemDescription;
    if (health != 0) {
        text.append(CLanguageSystem::getInstance()->translate(u"Health: +"));
        // The text shows a whole number, pinned to the range of int for very large values, while
        // the event further down gets the float itself: with a health of 2.5 the hurt is -2.5.
        appendInt(text, saturatedToInt(health));
        text.append(u"<br>");
    }
    description->setItemDescription(text);
    description->setCost(cost);
    description->setWeight(weight);
    description->setGravityLevelModify(gravityLevel);
    // Only plain goods are switched off here; for food the description's own setting is left
    // alone.
    if (health == 0)
        description->setUseAble(false);
    ItemModul* item = createItemModul(cls, description.get());
    // The mode and the condition added next belong together: the number says which views list the
    // item, and the condition is what checks it.
    item->setInventoryMode(kSimpleItemInventoryMode);
    item->addItemVisibility(new ItemCheckInventoryMode());

    if (health != 0) {
        // Destroying the item after use is what limits it to one heal; without this line one piece
        // of food could be eaten again and again.
        item->setDestroyAfterUsage(fixed(cls, true));
        item->setUseType(ItemModul::utCommand);
        auto* heal = new Event_FirstPersonGameRules_hurtNoSourceCreator();
        // Healing is a hurt of the negated full health, damage type 0.
        heal->setParamSource(0, fixed(cls, -health));
        heal->setParamSource(1, fixed(cls, 0));
        item->getOnUseSource()->addEventToTarget(EventSource::tkGameRules, heal, 0, 0);
    }
    return cls;
}

// A book differs from plain goods by its flag and text, which travel through the description into
// the item module. No use event is attached and the item is marked unusable, so reading does not
// go through the use source.
GameEntity* Server::createBookItem(const CQelString& name, const CQelString& itemName,
                                   const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                   const CQelString& model, float weight, float cost, const CQelString& bookText,
                                   ReferenceADR* /*ignored*/)
{
    if (!isFreeClassName(this, name, "createBookItem"))
        return nullptr;
    GameEntity* cls = newItemClass(this, name, model);
    qel_refptr<CBaseEntityDescription> description(new CBaseEntityDescription());
    description->setPrimaryIcon(icon);
    description->setName(name);
    description->setItemName(itemName);
    description->setItemIsBook(true);
    description->setItemBookText(bookText);
    description->setItemDescription(itemDescription);
    description->setUseAble(false);
    description->setGravityLevelModify(gravityLevel);
    description->setCost(cost);
    description->setWeight(weight);
    createItemModul(cls, description.get());
    return cls;
}

// For callers that need the class ready at once: createBookItem stops before compile and precache,
// and this adds both, in that order. A null from a refused name is passed on.
GameEntity* Server::finishedBookItem(const CQelString& name, const CQelString& itemName,
                                     const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                     const CQelString& model, float weight, float cost, const CQelString& bookText,
                                     ReferenceADR* ignored)
{
    GameEntity* cls =
        createBookItem(name, itemName, itemDescription, icon, gravityLevel, model, weight, cost, bookText, ignored);
    if (cls) {
        cls->compile();
        cls->precache();
    }
    return cls;
}

// Here the gravity level and icon name come from the arguments and the rest from the description,
// unlike createItemModul, which takes everything from the description. The HUD slots are always
// wired, so a tool in use shows its ammunition and cross items.
ItemModul* Server::createToolItemModul(GameEntity* owner, const CQelString& iconName, int gravityLevel,
                                       CBaseEntityDescription* description, int slotGroup)
{
    if (!owner || !description) {
        qelLogLine("createToolItemModul: no class or no description; no item module made");
        return nullptr;
    }
    // A slotGroup of -1 stands for the primary slot. Passing the primary index itself has the same
    // effect, as the test below compares the resolved group and not the argument.
    const int group = slotGroup == -1 ? getPrimarySlotIndex() : slotGroup;
    auto* item = new ItemModul(owner);
    item->setGravityModifierLevel(fixed(owner, gravityLevel));
    item->setupIcons(iconName, description);
    item->applyDescription(description);
    // Set after applyDescription, so priority, grouping and usability hold for tools whatever the
    // description brought along.
    item->setPriority(1);
    item->setGroupAble(true);
    item->setUseAble(true);
    // Tools for another slot are equipped on use; in the primary slot the use type stays as the
    // constructor left it.
    if (group != getPrimarySlotIndex())
        item->setUseType(ItemModul::utEquip);
    item->addSlotGroup(group);
    item->setListPosition(description->getListPosition());
    owner->setItemModul(item);
    addHUDSlotEvents(item, owner, ammoHUDItem(), crossHUDItem());
    item->setUseTime(kToolUseTime);
    item->setUnUseTime(kToolUseTime);
    return item;
}

} // namespace QelGame
