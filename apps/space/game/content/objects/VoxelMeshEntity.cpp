// The entity classes of placeable voxel-mesh objects: one class serves the
// object as an item (carried, selected, placing a copy of itself through
// its own voxel tool) and as a placed entity (taking its voxel boxes,
// showing its model, taking fire damage and behaving by its Mode: light,
// ladder, crafting station, bed, doors, chest, switch, sign, logic parts,
// detonator, boat, campfire).
#include <string>

#include "audio/AudioEmitter.h"
#include "content/VoxelMeshDescription.h"
#include "core/Log.h"
#include "effect/EffectSenderModul.h"
#include "effect/LightEvents.h"
#include "effect/LightModul.h"
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryEntityController.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "itemclass/ItemClassKit.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "logic/LogicEvents.h"
#include "mapclass/MapWiring.h"
#include "marker/LandscapeMarker.h"
#include "model/DynamicMaterialModul.h"
#include "model/ItemModel.h"
#include "model/ModelModulEvents.h"
#include "model/SignEvents.h"
#include "movement/DoorControl.h"
#include "movement/DoorControlEvents.h"
#include "movement/LineMovementModul.h"
#include "movement/MovementControls.h"
#include "movement/PathMovement.h"
#include "movement/PushableMovement.h"
#include "movement/RotationMovementModul.h"
#include "movement/SolidMovementEvents.h"
#include "property/BoolInstanceProperty.h"
#include "property/IntInstanceProperty.h"
#include "property/PropertyEvents.h"
#include "relay/RelayModuls.h"
#include "rules/CommandModulEvents.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/SleepDestroyModuls.h"
#include "sense/TriggerEmitterEvents.h"
#include "server/Server.h"
#include "terminal/CommandTerminalModul.h"
#include "terminal/PropertyWindowModul.h"
#include "text/StringCreator.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxeltool/InhibitorModul.h"
#include "voxeltool/TimerEvents.h"
#include "voxeltool/TimerModul.h"
#include "voxeltool/VoxelMeshEvents.h"
#include "voxeltool/VoxelMeshModul.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelModulEvents.h"

namespace QelGame {

using namespace mapwiring;
using Mode = CVoxelMeshDescription::ModeKind;

// Named: the sources of an area are compiled together.
namespace meshentity {

// The damage types that never reach a placed object: poison, acid,
// paralyse, no air and under water; and the two that fire-only objects
// take: blast and burn.
constexpr int kHarmlessFirst = 10;
// Inclusive: the loop in createVoxelMeshEntity runs from 10 to 14 and so clears five damage types.
constexpr int kHarmlessLast = 14;
constexpr int kBlastDamage = 6;
constexpr int kBurnDamage = 8;
// The item placed as an object, and the boat, pushed about.
constexpr int kObjectInventoryMode = 6;
constexpr int kBoatInventoryMode = 4;
constexpr double kCommandTime = 0.3;
// A swing door ranges from minus this angle to plus this angle, -85 to 85. The other turning doors
// go from 0 to 85.
constexpr float kDoorAngle = 85.0f;
// The wait between a sliding door's arrival at its end and its move back.
constexpr double kSlidingDoorStay = 10.0;
// Replaces the health given by the description, for both the start and the maximum value.
constexpr float kDetonatorHealth = 5.0f;
// The countdown when a wire switches the detonator on. It is shorter than the 0.2 of the "Detonate
// now" command.
constexpr float kDetonatorSwitchDelay = 0.1f;
constexpr int kHUDWidth = 224;
constexpr int kHUDHeight = 52;
constexpr const char16_t* kFallbackCross = u"hud/crosshairs1.png";

// The electronic node type of each mode (0: no node).
int electronicTypeOf(int mode)
{
    // The four modes that react to a wire without computing anything share type 6. The logic
    // parts, the switch and the clock have a type each, as the network has to tell them apart.
    switch (mode) {
    case Mode::vmmLogicNot:
        return 1;
    case Mode::vmmLogicAnd:
        return 2;
    case Mode::vmmLogicOr:
        return 3;
    case Mode::vmmLogicNand:
        return 4;
    case Mode::vmmSwitch:
        return 5;
    case Mode::vmmElectronicLight:
    case Mode::vmmElectronicOutput:
    case Mode::vmmDetonator:
    case Mode::vmmElectronicDoor:
        return 6;
    case Mode::vmmClock:
        return 7;
    case Mode::vmmFlipFlop:
        return 8;
    default:
        return 0;
    }
}

// The kind of description the mode reads its values from; empty for the
// plain description.
const char16_t* neededKind(int mode)
{
    // refusal() compares this name with the description's class name, and the static_casts in
    // addModeModuls rely on that check. A new mode that casts its description needs its case here
    // too, or the cast could meet an object of another class.
    switch (mode) {
    case Mode::vmmLight:
    case Mode::vmmElectronicLight:
    case Mode::vmmCampFire:
        return u"CVoxelMeshDescription_Light";
    case Mode::vmmLadder:
        return u"CVoxelMeshDescription_Ladder";
    case Mode::vmmConstructionSet:
        return u"CVoxelMeshDescription_ConstructionSet";
    case Mode::vmmSwingDoor:
    case Mode::vmmDoor:
    case Mode::vmmSlidingDoor:
    case Mode::vmmElectronicDoor:
        return u"CVoxelMeshDescription_Door";
    case Mode::vmmChest:
        return u"CVoxelMeshDescription_Chest";
    case Mode::vmmSign:
        return u"CVoxelMeshDescription_Sign";
    case Mode::vmmDetonator:
        return u"CVoxelMeshDescription_Detonator";
    case Mode::vmmBoat:
        return u"CVoxelMeshDescription_Boat";
    default:
        return nullptr;
    }
}

// For the modes listed here createVoxelMeshEntity adds no FixedMovementModul, so addModeModuls has
// to call setMovement for each of them. Keep the two in step: a mode listed here without such a
// call would leave the class with no movement.
bool hasOwnMovement(int mode)
{
    return mode == Mode::vmmSwingDoor || mode == Mode::vmmDoor || mode == Mode::vmmSlidingDoor ||
           mode == Mode::vmmElectronicDoor || mode == Mode::vmmBoat;
}

IValue<CVector3>* toWorld(EntityClass* cls, const CVector3& v) { return new FixedModulVector3ToWorld(cls, v); }

// Shared by the campfire, construction set, bed and chest. The module name is the same for all of
// them, and className is what differs.
void addMarker(EntityClass* cls, const char16_t* className)
{
    auto* marker = add<LandscapeMarker>(cls, u"chestmarker");
    marker->setActiveSource(fixed(cls, true));
    marker->setMarkerType(LandscapeMarker::mpiEntity);
    marker->setClassName(CQelString(className, false));
}

// Hands the new module back through the reference parameter, because the electronic light still
// has to connect it to the mesh's state. The plain light and the campfire need nothing more from
// it.
void addLight(GameEntity* cls, CVoxelMeshDescription_Light* d, LightModul*& light)
{
    light = add<LightModul>(cls, u"lightmodul");
    light->setPositionSource(fixed(cls, d->getLight_Position()));
    light->setAttenuationSource(fixed(cls, d->getLight_Attenuation()));
    light->setShadowSource(fixed(cls, d->getLight_Shadow()));
    light->setMaxDistanceSource(fixed(cls, d->getLight_MaxDistance()));
    light->setDiffuseSource(fixed(cls, d->getLight_Color()));
    light->setFactorSource(fixed(cls, d->getLight_ColorFactor()));
}

// The door's sound emitter, or null without a sound.
AudioStaticEmitter* addDoorSound(Server* server, GameEntity* cls, CVoxelMeshDescription_Door* d)
{
    // Callers have to test the result: without a sound file there is no emitter to connect events
    // to.
    if (d->getDoor_Sound().isEmpty())
        return nullptr;
    auto* sound = add<AudioStaticEmitter>(cls, u"audiotrigger2");
    sound->setTriggerClass(server->getAudioTriggerClass());
    sound->setSoundFiles(d->getDoor_Sound());
    sound->setLifetimeSource(fixed(cls, static_cast<float>(d->getDoor_SoundDuration())));
    return sound;
}

// Used by the turning doors with a DoorControl and by the sliding door. The swing door sets its
// two positions itself and gets no force or speed.
void setDoorMoveSources(SolidMovementModul* movement, GameEntity* cls, CVoxelMeshDescription_Door* d)
{
    movement->setMoveSources(toWorld(cls, d->getDoor_Start()), toWorld(cls, d->getDoor_End()),
                             fixed(cls, d->getDoor_Force()), fixed(cls, d->getDoor_Speed()));
}

// The use chain of a door: the rules' use event tries "trytouse" (always),
// "alreadychecker" (while the door may move), "lockchecker" (never locked)
// and then "opendoor", which the caller connects to the movement.
EventDistributorModul* addUseChain(GameEntity* cls, FirstPersonGameRules* rules, IValue<bool>* movable,
                                   AudioStaticEmitter* sound)
{
    // The chain is built from its end to its start, because each connect needs a target that
    // already exists. An event runs the other way: trytouse, alreadychecker, lockchecker,
    // opendoor.
    auto* opendoor = add<EventDistributorModul>(cls, u"opendoor");
    // Hung on the last link, so the sound plays when a use has passed the checks and not when one
    // is turned away.
    if (sound)
        connect<Event_TriggerEmitter_emitTrigger>(opendoor->getEventSource(), sound);
    auto* lockchecker = add<EventIf>(cls, u"lockchecker");
    // The condition stands for "locked". It is fixed to false, so the way on is the else branch; a
    // door that can be locked would put its own source here.
    lockchecker->setCondition(fixed(cls, false));
    connect<Event_EventDistributorModul_activate>(lockchecker->getElseSource(), opendoor);
    auto* alreadychecker = add<EventIf>(cls, u"alreadychecker");
    // While this is false a use ends here, since nothing is connected to the else branch. Doors
    // with a DoorControl pass its move-able source, the sliding door its movement's source state.
    alreadychecker->setCondition(movable);
    connect<Event_EventIf_activate>(alreadychecker->getThenSource(), lockchecker);
    auto* trytouse = add<EventIf>(cls, u"trytouse");
    trytouse->setCondition(fixed(cls, true));
    connect<Event_EventIf_activate>(trytouse->getThenSource(), alreadychecker);
    rules->setUseAble(fixed(cls, true));
    connect<Event_EventIf_activate>(rules->getUseEventSource(), trytouse);
    return opendoor;
}

// Connects source to target and passes the source's parameter 0 on as parameter 0 of event E. The
// bed uses it so that the sleep module receives what its terminal command was called with.
template <class E>
void sendWithEntity(EventSource* source, EntityModul* target)
{
    EventCreator* creator = connect<E>(source, target);
    creator->setParamSource(0, source->getParamSourceAccess(0).get());
}

// Adds what the description's mode needs on top of the common parts. It relies on refusal() having
// accepted the description, and on the model, rules and item being set up already, because some
// cases change the values they were given. The mode is read afresh from the description, so a
// number outside the known range falls through to default and gets node type 0.
void addModeModuls(Server* server, GameEntity* cls, CVoxelMeshDescription* description, VoxelMeshModul* mesh,
                   ItemModul* item, FirstPersonGameRules* rules)
{
    const int mode = description->getMode();
    // Set for every mode, so that a mode without a node gets an explicit 0.
    mesh->setElectronicType(electronicTypeOf(mode));
    LightModul* light = nullptr;
    switch (mode) {
    case Mode::vmmLight:
        addLight(cls, static_cast<CVoxelMeshDescription_Light*>(description), light);
        break;
    case Mode::vmmElectronicLight:
        addLight(cls, static_cast<CVoxelMeshDescription_Light*>(description), light);
        // A lamp that no wire reaches is on.
        mesh->setUseOwnState(true);
        mesh->setOwnStateSource(fixed(cls, 1));
        // The lamp follows the mesh's electronic state. The event on the next line tells the light
        // module of a change when the state switches.
        light->setActiveSource(mesh->getElectronic_BoolStateSource());
        connect<Event_LightModul_updateLight>(mesh->getElectronicChangedEvent(), light);
        break;
    case Mode::vmmCampFire:
        addLight(cls, static_cast<CVoxelMeshDescription_Light*>(description), light);
        item->setInventoryTool(CQelString(u"CAMPFIRE"));
        addMarker(cls, u"campfire");
        break;
    case Mode::vmmLadder: {
        auto* d = static_cast<CVoxelMeshDescription_Ladder*>(description);
        auto* ladder = new LadderMovementControl(cls);
        // The ladder's ends are passed on as they stand in the description, without the toWorld
        // wrapping that the door positions get.
        ladder->setStart(fixed(cls, d->getLadder_Start()));
        ladder->setEnd(fixed(cls, d->getLadder_End()));
        cls->setSpecialMovement(ladder);
        break;
    }
    case Mode::vmmConstructionSet:
        // The crafting tool is named by the description, so several kinds of station share this
        // one mode. The campfire has its tool name fixed in code instead.
        item->setInventoryTool(static_cast<CVoxelMeshDescription_ConstructionSet*>(description)
                                   ->getConstructionMode_Mode());
        addMarker(cls, u"constructionset");
        break;
    case Mode::vmmBed: {
        auto* sleep = add<SleepModul>(cls, u"sleepmode");
        auto* terminal = new EventCommandTerminalModul(cls);
        cls->setCommandTerminalModul(terminal);
        CLanguageSystem* language = CLanguageSystem::getInstance();
        // Adds one menu entry and returns its event source for wiring. The label is translated
        // here, when the class is built, and not each time the menu opens.
        auto command = [&](const char16_t* text) {
            return terminal->addCommand(language->translate(CQelString(text, false)), nullptr);
        };
        sendWithEntity<Event_SleepModul_sleepTillDawn>(command(u"Sleep till dawn (8:00)"), sleep);
        sendWithEntity<Event_SleepModul_sleepTillDusk>(command(u"Sleep till dusk (20:00)"), sleep);
        sendWithEntity<Event_SleepModul_sleepTillMidnight>(command(u"Sleep till Midnight (0:00)"), sleep);
        sendWithEntity<Event_SleepModul_sleepTillNoon>(command(u"Sleep till Noon (12:00)"), sleep);
        terminal->addAbortCommand();
        addMarker(cls, u"bed");
        break;
    }
    // Gets no use chain, DoorControl or sound: nothing here connects an event to it. The module is
    // given a range from -85 to 85 around the placed position and a return drive.
    case Mode::vmmSwingDoor: {
        auto* d = static_cast<CVoxelMeshDescription_Door*>(description);
        auto* rotation = new RotationMovementModul(cls);
        rotation->setRotationActive(true);
        rotation->setRelative(true);
        rotation->setSourceAngleSource(fixed(cls, -kDoorAngle));
        rotation->setDestAngleSource(fixed(cls, kDoorAngle));
        rotation->setReturnDriveSource(fixed(cls, true));
        rotation->setSourcePositionSource(toWorld(cls, d->getDoor_Start()));
        rotation->setDestPositionSource(toWorld(cls, d->getDoor_End()));
        cls->setMovement(rotation);
        break;
    }
    // Both doors share the turn from 0 to 85, the control and the sound. They differ in what sets
    // them off: the use event for one, the wire for the other.
    case Mode::vmmDoor:
    case Mode::vmmElectronicDoor: {
        auto* d = static_cast<CVoxelMeshDescription_Door*>(description);
        auto* rotation = new RotationMovementModul(cls);
        rotation->setRotationActive(true);
        // Driven: the drive holds the end it reached.
        rotation->setHoldAtEnd(true);
        rotation->setRelative(true);
        rotation->setSourceAngleSource(fixed(cls, 0.0f));
        rotation->setDestAngleSource(fixed(cls, kDoorAngle));
        cls->setMovement(rotation);
        auto* control = add<DoorControl>(cls, u"control");
        // Control and movement have to know each other, so the link is set in both directions.
        control->setMovement(rotation);
        rotation->setMovementControl(control);
        AudioStaticEmitter* sound = addDoorSound(server, cls, d);
        setDoorMoveSources(rotation, cls, d);
        // A use sends the single activate event and leaves the direction to the control. A wire
        // has two distinct events, on for open and off for close, so the electronic door follows
        // the wire's state. It gets no use chain, and nothing here makes it usable by hand.
        if (mode == Mode::vmmDoor) {
            EventDistributorModul* opendoor = addUseChain(cls, rules, control->getIsMoveAbleSource(), sound);
            connect<Event_DoorControl_activate>(opendoor->getEventSource(), control);
        } else {
            connect<Event_DoorControl_openDoor>(mesh->getElectronicOnEvent(), control);
            connect<Event_DoorControl_closeDoor>(mesh->getElectronicOffEvent(), control);
            // The changed event covers switching on as well as off, so one connection sounds for
            // opening and closing.
            if (sound)
                connect<Event_TriggerEmitter_emitTrigger>(mesh->getElectronicChangedEvent(), sound);
        }
        break;
    }
    case Mode::vmmSlidingDoor: {
        auto* d = static_cast<CVoxelMeshDescription_Door*>(description);
        auto* movement = new PathMovementModul(cls);
        cls->setMovement(movement);
        AudioStaticEmitter* sound = addDoorSound(server, cls, d);
        setDoorMoveSources(movement, cls, d);
        // The movement's own source state is the condition. Once the door has left its start that
        // state no longer holds, and a further use is dropped until the door is back.
        EventDistributorModul* opendoor = addUseChain(cls, rules, movement->getSourceState(), sound);
        connect<Event_SolidMovementModul_moveToDest>(opendoor->getEventSource(), movement);
        // Closes the door by itself: use sends it to its end, arrival there starts the wait of 10,
        // and then it goes back to its start. The constant is a double and the delay is taken as a
        // float, hence asFloat.
        connectDelayed<Event_SolidMovementModul_moveToSource>(movement->getArriveDestEvent(), movement,
                                                              asFloat(cls, fixed(cls, kSlidingDoorStay)));
        break;
    }
    case Mode::vmmChest: {
        auto* chest = new ComplexInventoryModul(cls);
        // Lets others than the holder of the inventory reach into it, which a chest standing in
        // the world needs.
        chest->setForeignAccess(fixed(cls, true));
        chest->setMaxWeightSource(fixed(cls, static_cast<CVoxelMeshDescription_Chest*>(description)
                                                 ->getChest_MaxWeight()));
        cls->setInventory(chest);
        addMarker(cls, u"chest");
        break;
    }
    case Mode::vmmSwitch: {
        rules->setUseAble(fixed(cls, true));
        auto* state = add<BoolInstanceProperty>(cls, u"boolinst");
        state->setDefaultValue(false);
        // The mesh reads the property directly, so there is one state and no copy to keep in step.
        // From the default false, the first use swaps it to true and the update that follows sends
        // true; the second use sends false.
        mesh->setSwitchStateSource(state);
        // Swapped first, so the new state is sent.
        connect<Event_BoolInstanceProperty_swap>(rules->getUseEventSource(), state);
        connect<Event_VoxelMeshModul_updateElectronic_Switch>(rules->getUseEventSource(), mesh);
        break;
    }
    case Mode::vmmSign: {
        auto* d = static_cast<CVoxelMeshDescription_Sign*>(description);
        auto* window = new SimplePropertyWindowModul(cls);
        cls->setPropertyWindowModul(window);
        CPropertyWindowModul_StringProperty* caption =
            window->addStringProperty(CQelString(u"Caption"), CQelString(u"Caption"), CQelString(u"Click me!"));
        // The cast holds because refusal() turns away a sign without a world mesh, and
        // createVoxelMeshEntity sets an ItemModel whenever there is one. The model must therefore
        // be set before this function runs.
        auto* model = static_cast<ItemModel*>(cls->getModel());
        // The material named by the description is swapped for the one SignModul supplies, which
        // is how the caption gets onto the mesh.
        model->setReplaceMaterialOld(fixed(cls, d->getSign_Material()));
        model->setReplaceMaterial(true);
        auto* sign = add<SignModul>(cls, u"mat");
        model->setReplaceMaterialNew(sign->getMaterialNameSource());
        sign->setWidth(fixed(cls, int(d->getSign_ValueA())));
        sign->setHeight(fixed(cls, int(d->getSign_ValueB())));
        if (caption)
            sign->setText(dynamic_cast<IValue<CQelString>*>(caption->getTarget()));
        // The caption is redrawn when the window is confirmed with OK, not while the player types.
        connect<Event_SignModul_updateText>(window->getOKSource(), sign);
        break;
    }
    case Mode::vmmInhibitor:
        add<InhibitorModul>(cls, u"inhibitormodul");
        break;
    case Mode::vmmDetonator: {
        auto* d = static_cast<CVoxelMeshDescription_Detonator*>(description);
        // Overrides the rules made from the description: a detonator can be hurt even if the
        // description says otherwise. The damage factors set earlier stay, so with fire-only
        // damage just a burn or a blast sets it off.
        rules->setHurtAble(true);
        rules->setStartHealth(kDetonatorHealth);
        rules->setMaxHealth(kDetonatorHealth);
        auto* destroy = add<DestroyModul>(cls, u"destroymodul");
        auto* point = add<PointSenderModul>(cls, u"pointuseactivator");
        point->setPosition(fixed(cls, d->getExplosion_Position()));
        auto* sender = add<EffectSenderModul>(cls, u"sendermodul");
        sender->setEffectName(d->getExplosion_EffectName());
        // The point sender triggers this effect sender at the explosion position, so the timer
        // needs to reach the point sender alone.
        point->setSenderModul(sender);
        auto* timer = add<TimerModul>(cls, u"timermodul");
        // Destroyed by fire or a blast, it goes off too.
        timer->setStartOnDeathSource(fixed(cls, true));
        // Connected before the destroy event, so the effect is sent while the object still exists.
        // The destroy event then removes the object.
        connect<Event_PointSenderModul_activate>(timer->getEventSource(), point);
        connect<Event_DestroyModul_selfDestroy>(timer->getEventSource(), destroy);
        auto* terminal = new EventCommandTerminalModul(cls);
        cls->setCommandTerminalModul(terminal);
        // Starts the shared timer from the given source, with the seconds as parameter 0. The menu
        // entries and the wire all go through it, so every way of setting off the charge ends in
        // the same effect and destruction.
        auto countdown = [&](EventSource* source, float seconds) {
            connect<Event_TimerModul_triggerIn>(source, timer)->setParamSource(0, fixed(cls, seconds));
        };
        // Not translated.
        countdown(terminal->addCommand(CQelString(u"Detonate in 5 s"), nullptr), 5.0f);
        countdown(terminal->addCommand(CQelString(u"Detonate in 30 s"), nullptr), 30.0f);
        countdown(terminal->addCommand(CQelString(u"Detonate now (could hurt you :-) )"), nullptr), 0.2f);
        terminal->addAbortCommand();
        countdown(mesh->getElectronicOnEvent(), kDetonatorSwitchDelay);
        break;
    }
    case Mode::vmmBoat: {
        auto* d = static_cast<CVoxelMeshDescription_Boat*>(description);
        auto* boat = new BoatMovementControl(cls);
        boat->setMotorPosition(fixed(cls, d->getBoat_MotorPosition()));
        boat->setUserMaxDistance(fixed(cls, d->getBoat_UserMaxDistance()));
        cls->setSpecialMovement(boat);
        // Nothing is written into the voxel world, as voxels would stay where the boat was placed
        // while the boat itself moves on.
        mesh->setWriteVoxels(false);
        mesh->setWaterFree(true);
        auto* pushable = new PushableMovement(cls);
        pushable->setVariant(true);
        // This and the inventory mode below replace the values createVoxelMeshEntity gave the item
        // just before: pickup goes from false to true, and the mode from 6 to 4. Setting the
        // common values after this function would undo the boat.
        item->setAllowPickUp(fixed(cls, true));
        item->setDoPush(fixed(cls, true));
        item->setPushImpulse(fixed(cls, d->getBoat_PushImpulse()));
        item->setInventoryMode(kBoatInventoryMode);
        // The boat has two movements: the special one for a user who steers it, and this one for
        // the body that is pushed about.
        cls->setMovement(pushable);
        break;
    }
    default:
        // vmmNone, 13, vmmStatic, vmmOrigin, the logic parts and the
        // electronic output: the node type alone.
        break;
    }
}

// The HUD: the label with the item's name and how many of these items the
// holder has.
HUDManager* createItemHUD(GameEntity* cls, InventoryEntityController* iec, const CQelString& text)
{
    // Builds the display and attaches it to the class. The text is fixed when the class is built,
    // while the count is read from the inventory controller and so follows what the holder has.
    // The caller adds the crosshair to the returned manager.
    auto* hud = new HUDManager(cls);
    cls->setHUDManager(hud);
    auto* ammo = new HUDItem(cls, hud);
    ammo->setName(u"PISTOLEAMMO");
    ammo->setHeight(meshentity::kHUDHeight);
    ammo->setWidth(meshentity::kHUDWidth);
    auto* label = new HUDWeaponLabel(cls, ammo);
    label->setWidth(meshentity::kHUDWidth);
    label->setSecondaryValueSource(iec->getParentCountSource());
    label->setTextSource(fixed(cls, text));
    return hud;
}

// Why the description cannot become a class; empty when it can.
std::string refusal(Server* server, CVoxelMeshDescription* d)
{
    // The tests are ordered so that each can rely on those before it: the pointer comes before any
    // access, and the name before the lookup and the messages that print it.
    if (!d)
        return "no description";
    if (d->getName().isEmpty())
        return "no class name";
    if (server->getEntityClassByName(d->getName()))
        return "there is already a class named " + toUtf8(d->getName());
    // createVoxelMeshEntity gives each class an item module and uses it without a further test, so
    // a description that is no item stops here.
    if (!d->getIsItem())
        return toUtf8(d->getName()) + " is no item";
    const int mode = d->getMode();
    // The names must match exactly. A chest mode on a plain description is refused with a message
    // that gives the mode number, the class needed and the class found. Modes for which neededKind
    // returns null accept any description class.
    if (const char16_t* kind = neededKind(mode); kind && d->getClassName() != CQelString(kind, false))
        return toUtf8(d->getName()) + ": mode " + std::to_string(mode) + " needs a " + toUtf8(CQelString(kind, false)) +
               ", not a " + toUtf8(d->getClassName());
    if (mode == Mode::vmmSign && d->getWorldMesh().isEmpty())
        return toUtf8(d->getName()) + ": a sign needs a model";
    return {};
}

} // namespace meshentity

using namespace meshentity;

VoxelModul* createVoxelPlaceTool(EntityClass* owner, InventoryEntityController* controller, bool flag,
                                 VoxelMeshModul* voxelMesh, float rayLength)
{
    return createVoxelModul(owner, controller, flag, voxelMesh, rayLength);
}

// Builds the whole class from one description, or logs the reason and returns null. The order of
// the numbered steps matters: the mesh module comes first because the model reads its state, and
// the mode's modules come after model, rules and item because they change them. The class is not
// compiled or precached here.
GameEntity* Server::createVoxelMeshEntity(CVoxelMeshDescription* description)
{
    // All refusals come before the first allocation and before the user list is touched, so a
    // refused description leaves no trace.
    if (const std::string why = refusal(this, description); !why.empty()) {
        qelLogLine("createVoxelMeshEntity: " + why + "; nothing built");
        return nullptr;
    }
    int mode = description->getMode();
    // This local value serves the movement test further down: an unknown number counts as vmmNone
    // there, and the object gets the fixed movement.
    if (mode < Mode::vmmNone || mode > Mode::vmmCampFire)
        mode = Mode::vmmNone;

    // 1. The class, held by the user list.
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupDamageAble));
    addUserEntityClasses(cls);
    cls->setEntityName(description->getName());

    // 2, 3. The voxel-mesh module, and the model while there is one.
    auto* mesh = new VoxelMeshModul(cls);
    if (!description->getWorldMesh().isEmpty()) {
        auto* model = new ItemModel(cls);
        TMeshDescription meshDescription;
        meshDescription.m_meshmode = 0; // static
        meshDescription.m_meshflags = -1;
        meshDescription.m_maxdistance = description->getMaxDistance();
        model->setMeshDescription(meshDescription);
        model->setModel(description->getWorldMesh());
        // With a second mesh the model name is no longer fixed: the string creator picks between
        // the two names by the electronic state, and the event makes the model load the new choice
        // when the state changes.
        if (!description->getWorldMeshActive().isEmpty()) {
            auto* dynamicModel = add<StringCreator>(cls, u"dynamicmodel");
            dynamicModel->addBool(mesh->getElectronic_BoolStateSource(), description->getWorldMeshActive(),
                                  description->getWorldMesh());
            model->setModelInput(dynamicModel);
            connect<Event_ItemModel_updateModel>(mesh->getElectronicChangedEvent(), model);
        }
        cls->setModel(model);
        model->setBoundingBox(description->getBoundingBox());
        model->setUseBBox(description->getUseBBox());
    }

    // 4. The rules.
    auto* rules = new FirstPersonGameRules(cls);
    rules->setHurtAble(description->getGameRules_HurtAble());
    rules->setStartHealth(description->getGameRules_Health());
    rules->setMaxHealth(description->getGameRules_Health());
    // The general factor is set first and the exceptions after it. Normally type 3 counts 1.0;
    // with fire-only damage it counts 0.0, and types 6 and 8 are raised back to 1.0. The loop
    // comes last, so type 12 counts 0.0 either way.
    rules->setAllDamage(1.0f);
    if (description->getGameRules_OnlyFireDamage()) {
        rules->setAllDamage(0.0f);
        rules->setDamageFactor(kBurnDamage, 1.0f);
        rules->setDamageFactor(kBlastDamage, 1.0f);
    }
    for (int type = kHarmlessFirst; type <= kHarmlessLast; ++type)
        rules->setDamageFactor(type, 0.0f);
    cls->setGameRules(rules);

    // 5, 6. The placement and copies of the orientations.
    mesh->setOrientationType(description->getOrientationType());
    mesh->setPlaceMode(description->getPlaceMode());
    mesh->setVoxelSolidInfo(description->getVoxelSolidInfo());
    mesh->setExpandBox(description->getExpandBox());
    // Makes a new box with the same extent and tag, so the mesh module's orientations do not share
    // box objects with the description.
    auto copyBox = [](CVoxelMeshDescription_MeshBox* from) {
        auto* box = new VoxelMeshBox();
        box->setBox(from->getBox());
        box->setTag(from->getBoxKind());
        return box;
    };
    // Null orientations and null boxes are left out instead of ending the loop: three entries with
    // the middle one null give two orientations.
    for (int i = 0; i < description->getOrientationsCount(); ++i) {
        CVoxelMeshDescription_Orientation* from = description->getOrientations(i);
        if (!from)
            continue;
        auto* orientation = new VoxelMeshBoxOrientation();
        for (int b = 0; b < from->getBoxCount(); ++b)
            if (CVoxelMeshDescription_MeshBox* box = from->getBox(b))
                orientation->addBox(copyBox(box));
        // Connector boxes are kept in a list of their own as wire boxes, apart from the boxes that
        // make up the body.
        for (int b = 0; b < from->getConnectorBoxCount(); ++b)
            if (CVoxelMeshDescription_MeshBox* box = from->getConnectorBox(b))
                orientation->addWireBox(copyBox(box));
        orientation->setModelShift(from->getModelShift());
        orientation->setModelRotation(from->getModelRotation());
        orientation->setOrigin(from->getOrigin());
        orientation->setVoxelTemplate(from->getVoxelData());
        mesh->addOrientation(orientation);
    }
    cls->setVoxelMeshModul(mesh);

    // 7. Placed objects stand still, unless the mode moves them.
    if (!hasOwnMovement(mode)) {
        auto* fixedMovement = new FixedMovementModul(cls);
        fixedMovement->setType(FixedMovementModul::typeVoxelObject);
        cls->setMovement(fixedMovement);
    }

    // 8, 9. The inventory controller and the item.
    auto* iec = add<InventoryEntityController>(cls, u"iec");
    // The controller handles items of this very class, which is what makes the item place, count
    // and use up copies of itself.
    iec->itemClass = cls;
    ItemModul* item = createItemModul(cls, description, true);
    // These are the values for an object that stands in the world. They have to be set before
    // addModeModuls, where the boat replaces two of them.
    item->setInventoryMode(kObjectInventoryMode);
    item->addItemVisibility(new ItemCheckInventoryMode());
    item->setAllowPickUp(fixed(cls, false));

    // 10, 11. The description, then the mode's modules.
    mesh->setDescription(description);
    addModeModuls(this, cls, description, mesh, item, rules);

    // 12 - 14. Command 0 places the object through its own voxel tool.
    EventSource* place = item->addCommand(0, true, meshentity::kCommandTime);
    add<InventoryEntitySource>(cls, u"inparent");
    // The tool works on the same mesh module that the placed entity uses, so what is previewed and
    // placed matches the orientations copied above. The description's use distance is the length
    // of its ray.
    VoxelModul* tool = createVoxelPlaceTool(cls, iec, true, mesh, description->getUseDistance());
    auto* fire = new Event_ModelModul_playFirstPersonAnimationCreator();
    fire->setParamSource(0, fixed(cls, CQelString(u"FIRE1")));
    // Sent on the tool's hit event, not on the command itself, so the FIRE1 animation depends on
    // the tool hitting something.
    tool->getHitEventSource()->addEventToTarget(EventSource::tkModel, fire, 0, 0);
    // Without this the box that previews the placement would stay visible after the player puts
    // the item away.
    connect<Event_VoxelModul_disablePaintBox>(item->getOnUnUseSource(), tool);
    // Closes the circle: command 0 of the item activates the tool, and the tool does the placing.
    place->addEventToModul(tool, new Event_AktuatorModul_activateCreator(), 0, 0);

    // 15, 16. The HUD and the crosshair of the icon (or the plain one).
    HUDManager* hud = createItemHUD(cls, iec, description->getItemName());
    if (!item->getBitmapFileName().isEmpty()) {
        // The icon's corners become a position and a size: (24, 0) to (48, 24) gives x 24, y 0, w
        // 24, h 24. The same rectangle is passed twice, so both states of the crosshair look
        // alike.
        const CRect r = item->getBitmapRect();
        const int x = int(r.m_min.x), y = int(r.m_min.y);
        const int w = int(r.m_max.x - r.m_min.x), h = int(r.m_max.y - r.m_min.y);
        addHUDBitmapItem(hud, cls, CQelString(u"DIRTCROSS"), item->getBitmapFileName(), x, y, w, h, x, y, w, h, 1);
    } else {
        // The plain crosshair does have two looks, both 24 by 24 in the same picture: one at (24,
        // 0), the other at (0, 72).
        addHUDBitmapItem(hud, cls, CQelString(u"DIRTCROSS"), CQelString(meshentity::kFallbackCross), 24, 0, 24, 24, 0, 72, 24, 24,
                         4);
    }
    return cls;
}

// Forwards to createVoxelMeshEntity, with the same refusals and the same null result.
GameEntity* Server::ostrel_createVoxelMeshEntity(CVoxelMeshDescription* description)
{
    return createVoxelMeshEntity(description);
}

} // namespace QelGame
