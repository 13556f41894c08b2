// The firearm content: the 9 mm cartridge, the pistol with its magazine
// and reloading, and projectiles that fly in a line and hurt what they hit.
#include <cmath>
#include <string>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "entity/GameEntity.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryControllerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "item/EntityDescription.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "itemclass/ItemClassKit.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "logic/LogicEvents.h"
#include "mapclass/MapWiring.h"
#include "model/ItemModel.h"
#include "monster/MonsterWiring.h"
#include "movement/LineMovementModul.h"
#include "rules/CommandModulEvents.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "rules/SleepDestroyModuls.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxeltool/TimerEvents.h"
#include "voxeltool/TimerModul.h"
#include "logic/DefaultEventSender.h"

namespace QelGame {

using mapwiring::connect;
using mapwiring::fixed;

namespace {

// How long the pistol takes between shots, and after a reload command.
constexpr double kShotInterval = 0.3;
// Twice kReloadDelay, so the rounds of a commanded reload have moved before its interval is over.
constexpr double kReloadInterval = 0.5;
// A reload moves the rounds this long after its gate opened.
constexpr double kReloadDelay = 0.25;
constexpr float kPistolReach = 31.25f;
// The inventory views projectiles are listed in.
constexpr int kProjectileInventoryMode = 3;


} // namespace

// The builders ask for these classes while they build, so they must be set first: ammunition for
// both kinds of pistol, arrow for the bow, bolt for the crossbow. A weapon already built keeps the
// class its inventory controller was given; setting another one here does not reach it.
void Server::setAmmoClass(EntityClass* cls) { m_ammoClass = cls; }
void Server::setClipClass(EntityClass* cls) { m_clipClass = cls; }
void Server::setPistolClass(EntityClass* cls) { m_pistolClass = cls; }
void Server::setArrowClass(EntityClass* cls) { m_arrowClass = cls; }
void Server::setBoltClass(EntityClass* cls) { m_boltClass = cls; }

// Only builds and returns the class; it does not pass it to setAmmoClass, which has to happen
// before createPistolClass can succeed. Returns null, with nothing made, when the name is not
// free.
GameEntity* Server::createAmmo9mmClass()
{
    const CQelString name(u"Ammo9mm");
    if (!isFreeClassName(this, name, "createAmmo9mmClass"))
        return nullptr;
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupItems));
    cls->setEntityName(name);
    qel_refptr<CBaseEntityDescription> description(new CBaseEntityDescription());
    description->setName(name);
    description->setItemName(u"9mm Ammunition");
    description->setItemDescription(u"-");
    description->setPrimaryIcon(u"9mmammo");
    description->setGravityLevelModify(4);
    description->setCost(1.0f);
    description->setWeight(0.0f);
    // Rounds may share a stack, whereas a pistol may not, because each pistol carries a magazine
    // of its own.
    description->setGroupAble(true);
    description->setUseAble(false);
    createItemModul(cls, description.get());
    return cls;
}

// Wires the pistol as a chain of gates. An attack asks ammochecker; with rounds loaded it eats
// one, plays the shot and casts the ray, and with none it goes on through reloadcaller to reload,
// which refills the magazine from the parent. Returns null when the ammunition class is not set or
// the name is taken, both tested before anything is allocated.
GameEntity* Server::createPistolClass()
{
    // Needed up front, since the magazine's limit and the controller's item class are both
    // expressed in it.
    EntityClass* ammo = getAmmoClass();
    if (!ammo) {
        qelLogLine("createPistolClass: the server has no ammunition class; nothing built");
        return nullptr;
    }
    const CQelString name(u"PISTOLE");
    if (!isFreeClassName(this, name, "createPistolClass"))
        return nullptr;
    GameEntity* cls = newItemClass(this, name, CQelString(u"models/weapons/PistoleLowColl.qel3d"));
    auto* model = static_cast<ItemModel*>(cls->getModel());
    setHangInMesh(model);
    // The same model and skeleton that the use event puts in the hand further down; a change to
    // one place has to be made in the other.
    model->addPrecacheModel(CQelString(weaponkit::pistolModel));
    model->addPrecacheSkelet(CQelString(weaponkit::pistolSkelet));

    qel_refptr<CBaseEntityDescription> description(new CBaseEntityDescription());
    description->setName(name);
    description->setItemName(u"A 9mm pistole");
    description->setItemDescription(u"-");
    description->setPrimaryIcon(u"PistoleSpecial");
    description->setGravityLevelModify(4);
    description->setCost(1500.0f);
    description->setWeight(0.25f);
    description->setGroupAble(false);
    description->setUseAble(true);
    ItemModul* item = createItemModul(cls, description.get());
    item->setAllowPickUp(fixed(cls, true));

    // The magazine holds at most magazineSize rounds and the controller starts it with exactly
    // that many, so a new pistol is full. The limit and the start count use one constant and must
    // stay in step.
    auto* magazine = new ComplexInventoryModul(cls);
    magazine->registerEntityClassLimit(ammo, weaponkit::magazineSize);
    cls->setInventory(magazine);
    auto* iec = mapwiring::add<InventoryEntityController>(cls, u"iec");
    iec->itemClass = ammo;
    iec->setStartCount(weaponkit::magazineSize);
    // Binds the controller to the magazine, so its own value is the rounds loaded, while its
    // parent count is the supply that reloads draw on.
    iec->inventory = magazine;

    setFirstPersonModel(item->getOnUseSource(), cls, CQelString(weaponkit::pistolSkelet), CQelString(weaponkit::pistolModel));
    playFirstPerson(item->getOnUseSource(), cls, CQelString(u"LOAD"));
    playFirstPerson(item->getOnUnUseSource(), cls, CQelString(u"UNLOAD"));
    // The model leaves the hand only after putAwayDelay, which gives the UNLOAD animation that
    // long to be seen.
    setFirstPersonNone(item->getOnUnUseSource(), weaponkit::putAwayDelay);
    addHUDSlotEvents(item, cls, CQelString(u"PISTOLEAMMO"), CQelString(u"PISTOLECROSS"));
    item->setUseTime(0.3);
    item->setUnUseTime(0.3);

    // Everything a shot does hangs on the Then side, so an empty magazine neither eats, animates
    // nor casts. With one round left, the first attack eats it and the next one finds 0 and takes
    // the Else side to the reload.
    EventIf* ammoChecker = addNonZeroGate(cls, u"ammochecker", iec);
    connect<Event_EventIf_activate>(item->addCommand(0, false, kShotInterval), ammoChecker);
    connect<Event_InventoryEntityController_eat>(ammoChecker->getThenSource(), iec)
        ->setParamSource(0, fixed(cls, 1));
    playFirstPerson(ammoChecker->getThenSource(), cls, CQelString(u"FIRE1"));

    // An attack on an empty magazine passes this gate and then reload; the reload command enters
    // reload directly. Both gates test the parent count, so neither path refills when the parent
    // has no rounds, and the refill itself is wired only once.
    EventIf* reloadCaller = addNonZeroGate(cls, u"reloadcaller", iec->getParentCountSource());
    connect<Event_EventIf_activate>(ammoChecker->getElseSource(), reloadCaller);
    EventIf* reload = addNonZeroGate(cls, u"reload", iec->getParentCountSource());
    connect<Event_EventIf_activate>(item->addCommand(2, true, kReloadInterval), reload);
    connect<Event_EventIf_activate>(reloadCaller->getThenSource(), reload);
    auto* refill = new Event_InventoryEntityController_copyFromParentCreator();
    // Asks for a full magazine's worth, the same number as the limit registered above.
    refill->setParamSource(0, fixed(cls, weaponkit::magazineSize));
    refill->setParamSource(1, fixed(cls, false));
    // The delay runs from the moment the reload gate opens, for the command and the empty magazine
    // alike. The pistol of createSimpleHandTool refills with no delay.
    reload->getThenSource()->addEventToModul(iec, refill, kReloadDelay, 0);

    // The line sender casts the ray and the effect sender attached to it supplies the effect, so
    // the activation below needs to reach only the line sender.
    auto* shot = mapwiring::add<LineSenderModul>(cls, u"useactivator");
    shot->setRaySpaceMode(1);
    shot->setSecondaryMode(1);
    shot->setRayLengthSource(fixed(cls, kPistolReach));
    auto* sender = mapwiring::add<EffectSenderModul>(cls, u"sendermodul");
    shot->setSenderModul(sender);
    sender->setEffectName(CQelString(u"bullet9mm"));
    connect<Event_AktuatorModul_activate>(ammoChecker->getThenSource(), shot);

    auto* hud = new HUDManager(cls);
    HUDWeaponLabel* label = addWeaponLabel(hud, cls);
    // Primary is the rounds in the magazine, secondary the rounds the parent still has for
    // reloading.
    label->setPrimaryValueSource(iec);
    label->setSecondaryValueSource(iec->getParentCountSource());
    // The slot name has to equal the one given to addHUDSlotEvents above, as it is what links the
    // crosshair to the item's use events.
    addHUDBitmapItem(hud, cls, CQelString(u"PISTOLECROSS"), CQelString(u"hud/crosshairs1.png"), 24, 0, 24, 24, 0,
                     72, 24, 24, 4);
    cls->setHUDManager(hud);
    return cls;
}

// Checks all arguments before allocating, then builds a projectile class whose flight does the
// work: a hit hurts through the game rules, and either the self-hit event or the lifetime timer
// destroys the entity. Returns null when an argument is refused or the name is taken.
GameEntity* Server::createSimpleBullet(const CQelString& name, const CQelString& itemName,
                                       const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                       const CQelString& model, float weight, float cost, float damage, float speed,
                                       int moveMode, int rotateMode, ReferenceADR* /*ignored*/)
{
    // Keeps the first reason found. Finiteness is tested before the signs because comparisons with
    // NaN are false: a NaN speed would pass speed < 0 unnoticed.
    const char* refused = nullptr;
    if (!std::isfinite(weight) || !std::isfinite(cost) || !std::isfinite(damage) || !std::isfinite(speed))
        refused = "a weight, cost, damage or speed that is no finite number";
    else if (speed < 0 || damage < 0)
        refused = "a negative speed or damage";
    else if (moveMode < LineMovementModul::modeStraight || moveMode > LineMovementModul::modeHoming)
        refused = "a move mode outside 0 .. 3";
    else if (rotateMode < 0 || rotateMode > 1)
        refused = "a rotate mode outside 0 .. 1";
    // An empty result for a name that was not empty means the name was rejected. A model left
    // empty on purpose gives empty on both sides and is accepted, so a projectile may have no
    // model.
    const CQelString checkedModel = monsterwiring::contentName(model, "model");
    if (!refused && checkedModel.isEmpty() != model.isEmpty())
        refused = "a model outside the game folder";
    if (refused) {
        qelLogLine("createSimpleBullet: " + toUtf8(name) + " has " + refused + "; nothing built");
        return nullptr;
    }
    if (!isFreeClassName(this, name, "createSimpleBullet"))
        return nullptr;
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupItems));
    cls->setEntityName(name);
    auto* itemModel = new ItemModel(cls);
    itemModel->setModel(checkedModel);
    cls->setModel(itemModel);
    // One destroy module serves both ways a projectile ends, the self-hit event and the lifetime
    // timer.
    auto* destroy = mapwiring::add<DestroyModul>(cls, u"destroy");

    auto* flight = new LineMovementModul(cls);
    flight->setMode(moveMode);
    flight->setFaceDirection(rotateMode);
    flight->setSpeedSource(fixed(cls, speed));
    // Damage and removal are separate events: this one only carries the damage to the game rules,
    // and the self-hit event below takes the projectile away.
    auto* hurt = new Event_FirstPersonGameRules_hurtCreator();
    hurt->setParamSource(0, fixed(cls, damage));
    hurt->setParamSource(1, fixed(cls, 0));
    flight->getHitEvent()->addEventToTarget(EventSource::tkGameRules, hurt, 0, 0);
    connect<Event_DestroyModul_selfDestroy>(flight->getSelfHitEvent(), destroy);
    cls->setMovement(flight);

    // One that hits nothing leaves after its lifetime. The timer comes
    // before the sender, so that entering the world has reset it first.
    auto* lifetime = mapwiring::add<TimerModul>(cls, u"lifetime");
    connect<Event_DestroyModul_selfDestroy>(lifetime->getEventSource(), destroy);
    auto* life = mapwiring::add<DefaultEventSender>(cls, u"lifecycle");
    // Started by the entity's creation, so each projectile counts its own lifetime from when it
    // appears.
    connect<Event_TimerModul_triggerIn>(life->getCreateEntitySource(), lifetime)
        ->setParamSource(0, fixed(cls, kProjectileLifetime));

    qel_refptr<CBaseEntityDescription> description(new CBaseEntityDescription());
    description->setName(name);
    description->setItemName(itemName);
    description->setItemDescription(itemDescription);
    description->setPrimaryIcon(icon);
    description->setGravityLevelModify(gravityLevel);
    description->setCost(cost);
    description->setWeight(weight);
    description->setUseAble(false);
    ItemModul* item = createItemModul(cls, description.get());
    // The mode has an effect only through the condition added next. With mode 3 the projectile
    // shows in views of mode 3 and of mode 0, and is hidden in a view of mode 2.
    item->setInventoryMode(kProjectileInventoryMode);
    item->addItemVisibility(new ItemCheckInventoryMode());
    return cls;
}

} // namespace QelGame
