// The hand tools and weapons: one builder turns an argument list into a
// sword, stick, light, lighter, bow, crossbow, hand pistol or voxel hand
// tool, with its first-person model and animations, its attack ray and
// damage, and its HUD.
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "action/SwordController.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryControllerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "item/EntityDescription.h"
#include "item/HelpEvents.h"
#include "item/HelpModul.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "itemclass/ItemClassKit.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "logic/LineAktivatorModul.h"
#include "logic/LogicEvents.h"
#include "mapclass/MapWiring.h"
#include "model/ItemModel.h"
#include "model/ModelModulEvents.h"
#include "monster/MonsterWiring.h"
#include "rules/FirstPersonDamageCalculator.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelToolPenState.h"

namespace QelGame {

using mapwiring::connect;
using mapwiring::fixed;

namespace {

// These are the numbers callers pass as toolType, and the same number becomes the damage type of
// the damage calculator, so renumbering changes both. Types 10 to 15 are folded into typeVoxel
// before the enum is compared.
enum ToolType {
    typeSword = 0,
    typeStick = 1,
    typeTorch = 2,
    typeFlashLight = 3,
    typeLantern = 4,
    typeBow = 5,
    typeCrossbow = 6,
    typePistol = 7,
    typeLighter = 8,
    typeVoxel = 9,
};

// The tool kinds of the voxel hand tool types 10 .. 15; type 9 given
// directly is a universal tool as 10 is.
constexpr int kVoxelKinds[] = {1, 0, 2, 3, 4, 10};
// Equal to the first entry of kVoxelKinds, which is what makes types 9 and 10 build the same tool.
constexpr int kUniversalKind = 1;

// A marker passed in place of a first-person model, not a file name; it is compared before the
// name would be checked as content.
const CQelString kPistolSpecial(u"PISTOLESPECIAL");
// A marker passed as the attack animation. It selects the swing controller instead of naming an
// animation to play.
const CQelString kSwordAnimation(u"!SWORD");
// Used both to attach the tool's mesh to the hand and to reset it, so the two events must name the
// same group.
const CQelString kHangInGroup(u"Gruppe");
const CQelString kHandModel(u"models/weapons/hand6.qel3d");
const CQelString kHandSkelet(u"models/weapons/hand6skelet.qel3d");

constexpr double kToolTime = 0.3;

// True only when all three components are finite; one NaN or infinity is enough to refuse the
// vector.
bool finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Connects one of the sword controller's outputs to a first-person
// animation of the user.
void swordAnimation(EntityClass* cls, EventSource* source, const char16_t* animation)
{
    playFirstPerson(source, cls, CQelString(animation, false));
}

// Ties a light on the user's body to the item being in hand: the event named by on is triggered at
// use, the one named by off at un-use. The two names must be a matching pair, or the light stays
// on after the tool is put away.
void bodyLight(EntityClass* cls, ItemModul* item, const char16_t* on, const char16_t* off)
{
    const std::pair<EventSource*, const char16_t*> events[] = {{item->getOnUseSource(), on},
                                                               {item->getOnUnUseSource(), off}};
    for (const auto& [source, name] : events) {
        // Each source gets an event object of its own, because the name to trigger is stored in
        // its parameter.
        auto* trigger = new Event_RemoteEventReceiver_triggerEventSimpleCreator();
        trigger->setParamSource(0, fixed(cls, CQelString(name, false)));
        source->addEventToTarget(EventSource::tkRemoteReceiver, trigger, 0, 0);
    }
}

} // namespace

// Refuses bad arguments first, then assembles the class in numbered steps. The attack command
// leads to the ammochecker gate, whose Then side starts the animation and, outside the voxel
// tools, the ray that carries the calculated damage. The type decides the effect, ammunition and
// lights, and setupVoxelTool takes over for voxel tools. Returns null when refused; the caller
// then has no class to clean up.
GameEntity* Server::createSimpleHandTool(const CQelString& name, const CQelString& itemName,
                                         const CQelString& itemDescription, const CQelString& icon,
                                         int gravityLevel, const CQelString& worldModel,
                                         const CQelString& firstPersonModel, const CVector3& hangInPosition,
                                         const CVector3& hangInRotation, const CVector3& hangInScale,
                                         const CQelString& attackAnimation, float weight, float cost,
                                         float baseDamage, int rayCount, float senderRadius, float rayLength,
                                         const CVector3& ignoredVector, int toolType, ReferenceADR* /*ignored*/)
{
    // ---- what is refused before anything is made
    const std::string builder = "createSimpleHandTool: " + toUtf8(name) + " ";
    // Comes first because the range tests below cannot catch NaN, and because these numbers are
    // stored in event parameters that are read much later.
    if (!std::isfinite(weight) || !std::isfinite(cost) || !std::isfinite(baseDamage) ||
        !std::isfinite(senderRadius) || !std::isfinite(rayLength) || !finite(hangInPosition) ||
        !finite(hangInRotation) || !finite(hangInScale) || !finite(ignoredVector)) {
        qelLogLine(builder + "has a number or vector that is no finite number; nothing built");
        return nullptr;
    }
    if (rayCount < 0) {
        qelLogLine(builder + "has a negative ray count; nothing built");
        return nullptr;
    }
    // Too many rays are cut down with a log line and the tool is still built, unlike a negative
    // count, which is refused. Zero is accepted and matters for the bow and crossbow, which then
    // use up no ammunition.
    if (rayCount > LineAktivatorModul::maxRayCount) {
        qelLogLine(builder + "casts at most " + std::to_string(LineAktivatorModul::maxRayCount) + " rays, not " +
                   std::to_string(rayCount));
        rayCount = LineAktivatorModul::maxRayCount;
    }
    const CQelString world = monsterwiring::contentName(worldModel, "model");
    // The marker is no path, so it skips the content check and leaves hangIn empty. The later
    // steps therefore read an empty hangIn as nothing to attach, whether the pistol model or a
    // bare hand is shown.
    const bool special = firstPersonModel == kPistolSpecial;
    const CQelString hangIn = special ? CQelString() : monsterwiring::contentName(firstPersonModel, "model");
    // A name that becomes empty in the check was rejected; one that was empty from the start is
    // allowed and means no model.
    if (world.isEmpty() != worldModel.isEmpty() || (!special && hangIn.isEmpty() != firstPersonModel.isEmpty())) {
        qelLogLine(builder + "names a model outside the game folder; nothing built");
        return nullptr;
    }

    // 1. the voxel hand tools and their kind
    int kind = kUniversalKind;
    // Type 12 becomes kind kVoxelKinds[2] = 2 and type 15 kind 10, both with toolType 9. From here
    // on one comparison with typeVoxel covers them all, and only kind tells them apart. The table
    // must keep one entry for each type from 10 to 15.
    if (toolType >= 10 && toolType <= 15) {
        kind = kVoxelKinds[toolType - 10];
        toolType = typeVoxel;
    }
    // Stays null for tools that shoot nothing; the bow, crossbow and pistol cases below rely on it
    // being set, which the refusal here guarantees.
    EntityClass* ammunition = nullptr;
    if (toolType == typeBow || toolType == typeCrossbow || toolType == typePistol) {
        ammunition = toolType == typeBow ? getArrowClass() : toolType == typeCrossbow ? getBoltClass()
                                                                                      : getAmmoClass();
        if (!ammunition) {
            qelLogLine(builder + "needs the server's " +
                       (toolType == typeBow ? "arrow" : toolType == typeCrossbow ? "bolt" : "ammunition") +
                       " class, which it does not have; nothing built");
            return nullptr;
        }
    }
    // The last refusal. Past this point the class exists and the method runs through to return it.
    if (!isFreeClassName(this, name, "createSimpleHandTool"))
        return nullptr;

    // 2. the class, on the user list
    GameEntity* cls = newItemClass(this, name, world);
    CQelString helpText = getHelpText(helpTool);
    // Only setupVoxelTool gets to change this, so for other tools it is still noHelp at step 18
    // and no help module is made.
    int helpKind = HelpModul::noHelp;
    // Done after all refusals, so a tool that was turned down does not end up on the user list.
    addUserEntityClasses(cls);

    // 3., 4. the models
    auto* model = static_cast<ItemModel*>(cls->getModel());
    setHangInMesh(model);
    // Precaches what step 7 shows in the hand: the pistol pair, or the hand with the tool's own
    // mesh if it has one. The two branches must stay parallel with those of step 7.
    if (special) {
        model->addPrecacheModel(CQelString(weaponkit::pistolModel));
        model->addPrecacheSkelet(CQelString(weaponkit::pistolSkelet));
    } else {
        model->addPrecacheModel(kHandModel);
        model->addPrecacheSkelet(kHandSkelet);
        if (!hangIn.isEmpty())
            model->addPrecacheModel(hangIn);
    }

    // 5. the item module
    qel_refptr<CBaseEntityDescription> description(new CBaseEntityDescription());
    description->setName(name);
    description->setItemName(itemName);
    description->setItemDescription(itemDescription);
    description->setPrimaryIcon(icon);
    description->setGravityLevelModify(gravityLevel);
    description->setCost(cost);
    description->setWeight(weight);
    description->setUseAble(true);
    // Each pistol's magazine is its own: pistols never share a stack.
    if (toolType == typePistol)
        description->setGroupAble(false);
    ItemModul* item = createItemModul(cls, description.get());
    // The same mode as the projectiles of createSimpleBullet, so tools and projectiles are listed
    // in the same views: those of mode 3 and those of mode 0.
    item->setInventoryMode(3);
    item->addItemVisibility(new ItemCheckInventoryMode());
    EventSource* onUse = item->getOnUseSource();
    EventSource* onUnUse = item->getOnUnUseSource();

    // 6. the sword's swing controller
    SwordController* sword = nullptr;
    // Chosen by the animation argument and not by toolType: a stick given this marker swings
    // through the controller, and a sword given another animation simply plays that one.
    if (attackAnimation == kSwordAnimation) {
        sword = mapwiring::add<SwordController>(cls, u"controller");
        // The controller decides which movement comes next and raises one of these events; the
        // wiring only translates it into an animation. Without it the controller would change
        // state with nothing seen in the hand.
        swordAnimation(cls, sword->getLoadBackEvent(), u"SWORDLOADBACK");
        swordAnimation(cls, sword->getLoadEvent(), u"LOAD");
        swordAnimation(cls, sword->getUnloadEvent(), u"UNLOAD");
        swordAnimation(cls, sword->getSwingEvent(), u"SWORDSWING");
        swordAnimation(cls, sword->getSwingSideEvent(), u"SWORDSWINGSIDE");
        swordAnimation(cls, sword->getSwingBackEvent(), u"SWORDSWINGBACK");
        swordAnimation(cls, sword->getSwingSide2Event(), u"SWORDSWINGSIDE");
        swordAnimation(cls, sword->getSwingBack2Event(), u"SWORDSWINGBACK2");
        swordAnimation(cls, sword->getSwingTopEvent(), u"SWORDSWINGTOP");
    }

    // 7. the first-person model
    if (special) {
        setFirstPersonModel(onUse, cls, CQelString(weaponkit::pistolSkelet), CQelString(weaponkit::pistolModel));
    } else {
        setFirstPersonModel(onUse, cls, kHandSkelet, kHandModel);
        if (!hangIn.isEmpty()) {
            // Hangs the tool's mesh into a group of the hand model, placed by the three vectors.
            // It is added after the hand model's own event, since the group belongs to that model.
            auto* hang = new Event_ModelModul_setFirstPersonHangInCoordinatesCreator();
            hang->setParamSource(0, fixed(cls, kHangInGroup));
            hang->setParamSource(1, fixed(cls, hangIn));
            hang->setParamSource(2, fixed(cls, hangInPosition));
            hang->setParamSource(3, fixed(cls, hangInRotation));
            hang->setParamSource(4, fixed(cls, hangInScale));
            onUse->addEventToTarget(EventSource::tkModel, hang, 0, 0);
        }
    }

    // 8. load and unload
    if (sword) {
        // A sword's load and unload go through the controller, which then raises the load events
        // wired in step 6, so no animation is played directly here.
        connect<Event_SwordController_loadAnimation>(onUse, sword);
        connect<Event_SwordController_unloadAnimation>(onUnUse, sword);
    } else if (toolType == typeLantern) {
        playFirstPerson(onUse, cls, CQelString(u"LOADLATERN"));
        // Delayed so that LOADLATERN is seen before the slow idle animation replaces it. The
        // put-away delay serves as the waiting time here too, so changing that constant also
        // shifts this start.
        auto* idle = new Event_ModelModul_playFirstPersonAnimationSpeedCreator();
        idle->setParamSource(0, fixed(cls, CQelString(u"LATERNIDLE")));
        idle->setParamSource(1, fixed(cls, 0.2f));
        onUse->addEventToTarget(EventSource::tkModel, idle, weaponkit::putAwayDelay, 0);
        playFirstPerson(onUnUse, cls, CQelString(u"UNLOADLATERN"));
    } else {
        playFirstPerson(onUse, cls, CQelString(u"LOAD"));
        playFirstPerson(onUnUse, cls, CQelString(u"UNLOAD"));
    }

    // 9. out of the hand
    if (!hangIn.isEmpty()) {
        // Uses the same delay as the removal of the hand model below, so the tool stays in the
        // hand while the unload animation runs. The pistol model and the bare hand attached
        // nothing and need no reset.
        auto* reset = new Event_ModelModul_resetFirstPersonHangInCreator();
        reset->setParamSource(0, fixed(cls, kHangInGroup));
        onUnUse->addEventToTarget(EventSource::tkModel, reset, weaponkit::putAwayDelay, 0);
    }
    setFirstPersonNone(onUnUse, weaponkit::putAwayDelay);

    // 10., 11. the HUD slots, the times and the attack command
    addHUDSlotEvents(item, cls, CQelString(u"PISTOLEAMMO"), CQelString(u"PISTOLECROSS"));
    item->setUseTime(kToolTime);
    item->setUnUseTime(kToolTime);
    // Kept because two places need it: the gate below, and setupVoxelTool for the voxel tools.
    ItemCommandModul::Source* attack = item->addCommand(0, false, kToolTime);

    // 12., 13. the attack gate and the attack animation
    auto* ammoChecker = mapwiring::add<EventIf>(cls, u"ammochecker");
    // For the torch, flashlight and lantern the attack command is not connected, so pressing it
    // opens no gate and casts no ray; their lights follow use and un-use instead.
    if (toolType != typeTorch && toolType != typeFlashLight && toolType != typeLantern)
        connect<Event_EventIf_activate>(attack, ammoChecker);
    if (sword)
        connect<Event_SwordController_swingAnimation>(ammoChecker->getThenSource(), sword);
    else if (!attackAnimation.isEmpty())
        playFirstPerson(ammoChecker->getThenSource(), cls, attackAnimation);

    // Both stay null unless a branch below fills them, and the HUD step at the end tests them
    // before use.
    InventoryEntityController* iec = nullptr;
    ReadForeignPropertyInt_VoxelTool* pen = nullptr;
    // Made for each type, the voxel tools included: the final damage goes into the ray's effect
    // below or to setupVoxelTool.
    auto* damage = mapwiring::add<FirstPersonDamageCalculator>(cls, u"damagecalc");
    damage->setBaseDamage(baseDamage);
    // Runs after types 10 to 15 were folded, so all voxel tools share damage type 9.
    damage->setDamageType(toolType);
    if (toolType != typeVoxel) {
        // 14., 15. the attack ray and its damage effect
        auto* ray = mapwiring::add<LineSenderModul>(cls, u"useactivator2");
        ray->setRaySpaceMode(1);
        ray->setSecondaryMode(1);
        ray->setRadius(fixed(cls, senderRadius));
        ray->setRayLengthSource(fixed(cls, rayLength));
        connect<Event_AktuatorModul_activate>(ammoChecker->getThenSource(), ray);
        auto* sender = mapwiring::add<EffectSenderModul>(cls, u"sendermodul2");
        ray->setSenderModul(sender);
        // Passes the calculator's output as a source instead of the plain baseDamage, so the
        // effect carries the damage after calculation.
        sender->setParam1(damage->getFinalDamageSource());
        // The starting value for the effect name; the cases below replace it, and a type without a
        // case keeps it.
        sender->setEffectName(CQelString(u"bullet9mm"));

        // 16. by type
        auto effect = [&](const char16_t* effectName) {
            // Sets the name and the ray count together, so each case that calls this casts the
            // count already limited at the top.
            sender->setEffectName(CQelString(effectName, false));
            ray->setRayCount(fixed(cls, rayCount));
        };
        switch (toolType) {
        case typeSword: effect(u"sword_attack"); break;
        case typeStick: effect(u"stick_attack"); break;
        case typeLighter: effect(u"lighter_attack"); break;
        case typeTorch:
            effect(u"torch_attack");
            bodyLight(cls, item, u"enableBodyLight", u"disableBodyLight");
            break;
        case typeLantern:
            effect(u"latern_attack");
            bodyLight(cls, item, u"enableBodyLight", u"disableBodyLight");
            break;
        case typeFlashLight:
            effect(u"lamp_attack");
            bodyLight(cls, item, u"enableBodyFrontLight", u"disableBodyFrontLight");
            break;
        case typeBow:
        case typeCrossbow: {
            // The bow casts its rays as the crossbow does; an arrow or bolt
            // goes only with a shot that casts one.
            effect(toolType == typeBow ? u"bow_shot" : u"crossbow_shot");
            // The bow and crossbow have no magazine: the controller gets no inventory here, and a
            // shot takes its arrow or bolt straight from the parent. That is also why they have no
            // reload gates.
            iec = mapwiring::add<InventoryEntityController>(cls, u"iec");
            iec->itemClass = ammunition;
            if (rayCount > 0)
                connect<Event_InventoryEntityController_eatParent>(ammoChecker->getThenSource(), iec)
                    ->setParamSource(0, fixed(cls, 1));
            // Closes the gate when the controller counts 0, so without ammunition there is no
            // animation, no ray and nothing eaten.
            auto* some = new CompareModul<std::not_equal_to<int>, int>(cls);
            some->setInputs(iec, fixed(cls, 0));
            ammoChecker->setCondition(some);
            break;
        }
        case typePistol: {
            effect(u"bullet9mm");
            sender->setOriginPosition(CVector3(-3.0f, 0, 0.49f));
            sender->setOriginDirection(CVector3(-1.0f, 0, 0));
            sender->setOriginName(CQelString(u"WEAPONORIGIN"));
            sender->setOriginMode(1);
            // As in createPistolClass, the magazine is limited to magazineSize rounds and starts
            // full, and the controller is bound to it so that its value is the rounds loaded.
            auto* magazine = new ComplexInventoryModul(cls);
            magazine->registerEntityClassLimit(ammunition, weaponkit::magazineSize);
            cls->setInventory(magazine);
            iec = mapwiring::add<InventoryEntityController>(cls, u"iec");
            iec->itemClass = ammunition;
            iec->setStartCount(weaponkit::magazineSize);
            iec->inventory = magazine;
            // One round goes with each attack that passes the gate, whatever the ray count: a
            // pistol casting 8 rays still uses 1 round.
            connect<Event_InventoryEntityController_eat>(ammoChecker->getThenSource(), iec)
                ->setParamSource(0, fixed(cls, 1));
            auto* loaded = new CompareModul<std::not_equal_to<int>, int>(cls);
            loaded->setInputs(iec, fixed(cls, 0));
            ammoChecker->setCondition(loaded);
            // An attack on an empty magazine arrives here from the Else side and goes on to
            // reload, while the reload command reaches that gate directly. Both paths stop when
            // the parent has no rounds.
            EventIf* reloadCaller = addNonZeroGate(cls, u"reloadcaller", iec->getParentCountSource());
            connect<Event_EventIf_activate>(ammoChecker->getElseSource(), reloadCaller);
            EventIf* reload = addNonZeroGate(cls, u"reload", iec->getParentCountSource());
            connect<Event_EventIf_activate>(item->addCommand(2, true, 0.5), reload);
            connect<Event_EventIf_activate>(reloadCaller->getThenSource(), reload);
            auto* refill = new Event_InventoryEntityController_copyFromParentCreator();
            refill->setParamSource(0, fixed(cls, weaponkit::magazineSize));
            refill->setParamSource(1, fixed(cls, false));
            // Refills at once, with no delay, so an attack that found the magazine empty can be
            // followed by one that shoots.
            reload->getThenSource()->addEventToModul(iec, refill, 0, 0);
            break;
        }
        default: break;
        }
    } else {
        // 17. the voxel modules
        setupVoxelTool(cls, item, attack, baseDamage, kind, helpText, helpKind, iec, pen,
                       damage->getFinalDamageSource());
    }

    // 18. the help of the voxel hand tools
    if (helpKind != HelpModul::noHelp) {
        auto* help = mapwiring::add<HelpModul>(cls, u"helpplaceobject");
        help->setHelpNumberSource(fixed(cls, helpKind));
        help->setTextSource(fixed(cls, helpText));
        // Tied to use, so the help appears when the tool is taken in hand.
        connect<Event_HelpModul_show>(onUse, help);
    }

    // 19. the HUD
    auto* hud = new HUDManager(cls);
    HUDWeaponLabel* label = addWeaponLabel(hud, cls);
    // The icon mode is read once, while the class is built; a later change to the item would not
    // reach the label.
    label->setDisplayModeSource(fixed(cls, item->getItem_Icon_Mode()));
    // Shows the ammunition count of the bow, crossbow and pistol. Voxel tools are left out even if
    // setupVoxelTool filled iec, and show the slot's item instead.
    if (iec && toolType != typeVoxel)
        label->setSecondaryValueSource(iec);
    label->setShowSlotItemSource(fixed(cls, toolType == typeVoxel));
    // Only a tool with a pen has a size to show; the others leave the label's size index
    // untouched.
    if (pen)
        label->setSizeIndexSource(pen);
    label->setTextSource(fixed(cls, itemName));
    // The slot must carry the same name as in addHUDSlotEvents above, since use and un-use address
    // the crosshair by it.
    addHUDBitmapItem(hud, cls, CQelString(u"PISTOLECROSS"), CQelString(u"hud/crosshairs1.png"), 24, 0, 24, 24, 0,
                     72, 24, 24, 4);
    cls->setHUDManager(hud);
    return cls;
}

} // namespace QelGame
