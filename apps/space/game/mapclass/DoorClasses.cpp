// The map classes with a body that players act on: the sliding door, the
// breakable with its debris by material, the debris pieces and the pushable
// object.
#include <iterator>

#include "audio/AudioEmitter.h"
#include "creator/EntityCreatorEvents.h"
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "item/ItemModul.h"
#include "logic/CaseEvents.h"
#include "logic/EventCaseModul.h"
#include "logic/ValueGenerators.h"
#include "mapclass/MapClassKit.h"
#include "mapclass/MapWiring.h"
#include "model/ItemModel.h"
#include "model/ModelEvents.h"
#include "model/StaticModel.h"
#include "movement/LineMovementModul.h"
#include "movement/PathMovement.h"
#include "movement/PushableMovement.h"
#include "movement/SolidMovementEvents.h"
#include "position/PositionEvents.h"
#include "position/PositionModuls.h"
#include "precache/PrecacheModul.h"
#include "property/EntityInstanceProperty.h"
#include "property/GameBoolPropertyEvents.h"
#include "rules/FirstPersonGameRules.h"
#include "sense/TriggerEmitterEvents.h"
#include "server/Server.h"

namespace QelGame {

using namespace mapwiring;

namespace {

const char16_t* const kDoorSound = u"sound/objects/doormove.wav";
constexpr float kDoorSoundSeconds = 2.0f;
const char16_t* const kBreakableModels = u"models/breakables.qel3d";
const char16_t* const kDebrisModel = u"models/weapons/PistoleLowColl.qel3d";

// The damage types that leave a breakable intact: poison, acid, paralyse,
// no air and under water.
constexpr int kHarmlessFirst = 10;
// Inclusive: the loop that sets the damage factors runs through this value.
constexpr int kHarmlessLast = 14;

// The materials of a breakable, by their map value, and the piece models
// of each ("$<MATERIAL>1" to "$<MATERIAL>6" in the breakables' model file).
struct Material {
    // The text offered for this value in the "material" property.
    const char16_t* name;
    // The name under which the material's list of pieces is added to the class.
    const char16_t* selector;
    // The middle of a piece's model name, between "$" and its digit.
    const char16_t* pieces;
};
// The order matters: an entry's index is both its value in the "material" property and its case
// number in the type selector. Moving an entry changes what a value set in a map means.
const Material kMaterials[] = {
    {u"glass", u"glassselector", u"GLASS"},          {u"wood", u"woodselector", u"WOOD"},
    {u"computer", u"computerselector", u"COMPUTER"}, {u"metal", u"metalselector", u"METAL"},
    {u"stone", u"stoneselector", u"STONE"},
};
// An index into kMaterials, so it has to follow if the table is reordered.
constexpr int kDefaultMaterial = 1; // wood
// The piece number is written as a single digit, so this can be 9 at most.
constexpr int kPiecesPerMaterial = 6;

// The item module of debris and pushable objects: never picked up; its
// icon (of the atlas) names what the export shows.
void addLooseItem(GameEntity* cls, int gravityLevel, const char16_t* icon)
{
    auto* item = new ItemModul(cls);
    cls->setItemModul(item);
    item->setupIcons(CQelString(icon), nullptr);
    item->setItemName(CQelString(u"BreakAble"));
    item->setItemDescription(CQelString(u"BreakAble"));
    item->setGravityModifierLevel(fixed<int>(cls, gravityLevel));
    item->setPriority(1);
    item->setAllowPickUp(fixed<bool>(cls, false));
}

} // namespace

// Builds the door as a chain of event checks. A use or a touch first passes the check of its own
// property. From there, as with the remote "open", it goes through alreadychecker (is the door at
// its source?) and lockchecker (is it locked?) to opendoor, which starts the movement and the
// sound. Arrival at the destination sends the door back after a delay.
GameEntity* Server::createDoorClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"Door"), groupSolidEntity);
    FirstPersonGameRules* rules = addModelAndRules(cls);
    auto* sound = add<AudioDynamicEmitter>(cls, u"audiotrigger");
    sound->setTriggerClass(getAudioTriggerClass());
    sound->setSoundFileSource(fixed<CQelString>(cls, CQelString(kDoorSound, false)));
    sound->setLifetimeSource(fixed<float>(cls, kDoorSoundSeconds));
    auto* movement = new PathMovementModul(cls);
    cls->setMovement(movement);
    GameProperty<float>* force = valueProperty<float>(cls, u"force_property", u"force", 10.0f);
    GameProperty<float>* speed = valueProperty<float>(cls, u"speed_property", u"speed", 1.0f);
    GameProperty<double>* stayOpen = valueProperty<double>(cls, u"stayOpenTime_property", u"stayOpenTime", 10.0);
    GameBoolProperty* useActivates = boolProperty(cls, u"useActivates_property", u"useActivates", false);
    // The same property also gates trytouse below, so whether the door counts as usable and
    // whether a use opens it cannot differ.
    rules->setUseAble(useActivates);
    GameBoolProperty* touchActivates = boolProperty(cls, u"touchActivates_property", u"touchActivates", true);
    GameBoolProperty* locked = boolProperty(cls, u"locked_property", u"locked", false);
    const auto [source, dest] = addMoveTargetProperties(cls);
    // The single point behind all checks; whatever should happen on each opening is connected to
    // its output.
    auto* opendoor = add<EventDistributorModul>(cls, u"opendoor");
    auto* lockchecker = add<EventIf>(cls, u"lockchecker");
    lockchecker->setCondition(locked);
    auto* alreadychecker = add<EventIf>(cls, u"alreadychecker");
    auto* trytouse = add<EventIf>(cls, u"trytouse");
    trytouse->setCondition(useActivates);
    auto* trytotouch = add<EventIf>(cls, u"trytotouch");
    trytotouch->setCondition(touchActivates);
    RemoteEventReceiver* receiver = addReceiver(cls);

    movement->moveFlag = touchActivates;
    movement->setMoveSources(source, dest, force, speed);
    connect<Event_SolidMovementModul_moveToDest>(opendoor->getEventSource(), movement);
    connect<Event_TriggerEmitter_emitTrigger>(opendoor->getEventSource(), sound);
    // Taken from the else output because the condition is "locked": an unlocked door goes on to
    // opendoor, a locked one gets neither movement nor sound.
    connect<Event_EventDistributorModul_activate>(lockchecker->getElseSource(), opendoor);
    // Only a door that rests closed opens.
    alreadychecker->setCondition(movement->getSourceState());
    connect<Event_EventIf_activate>(alreadychecker->getThenSource(), lockchecker);
    connect<Event_EventIf_activate>(trytouse->getThenSource(), alreadychecker);
    connect<Event_EventIf_activate>(trytotouch->getThenSource(), alreadychecker);
    connect<Event_EventIf_activate>(rules->getUseEventSource(), trytouse);
    connect<Event_EventIf_activate>(rules->getTouchEventSource(), trytotouch);
    // Joins the chain after the use and touch checks, so a remote open works with both properties
    // off, yet still has to pass the closed and lock checks.
    connect<Event_EventIf_activate>(remoteEvent(receiver, u"open"), alreadychecker);
    wireLockEvents(receiver, locked);
    // The delay starts on arrival, so the travel time is not part of stayOpenTime. The movement's
    // own arrive event drives the return; no outside event is needed to close the door.
    connectDelayed<Event_SolidMovementModul_moveToSource>(movement->getArriveDestEvent(), movement,
                                                          asFloat(cls, stayOpen));
    return cls;
}

// Builds a fixed body that can be hurt. The debris is wired last, because addBreakableDebris takes
// the model and the game rules from the class and needs both in place.
GameEntity* Server::createBreakAbleClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"BreakAble"), groupSolidEntity);
    auto* model = new StaticModel(cls);
    model->setUseVisible(true);
    cls->setModel(model);
    cls->setMovement(new FixedMovementModul(cls));
    auto* rules = new FirstPersonGameRules(cls);
    rules->setHurtAble(true);
    // A factor of 0 cancels the damage of types 10 to 14; this loop leaves the factors of other
    // types as the rules set them.
    for (int type = kHarmlessFirst; type <= kHarmlessLast; ++type)
        rules->setDamageFactor(type, 0.0f);
    cls->setGameRules(rules);
    add<PrecacheModul>(cls, u"precacheBreakable")->addModel(CQelString(kBreakableModels, false));
    auto* material = property<EnumProperty>(cls, u"material_type", u"material", kDefaultMaterial);
    // The value is the table index, for example 3 for metal, and typeselector uses the same number
    // as its case.
    for (int value = 0; value < static_cast<int>(std::size(kMaterials)); ++value)
        material->addEnum(CQelString(kMaterials[value].name, false), value);
    addBreakableDebris(cls, material);
    return cls;
}

// Wires what follows the breakable's death: the model is hidden, and the generator puts out
// positions at which the creator makes pieces. The model text comes from two nested choices:
// typeselector picks the list of the material, and that list picks one of its six pieces by
// randommodel6.
void Server::addBreakableDebris(GameEntity* cls, IValue<int>* material)
{
    auto* pick = add<RandomInt>(cls, u"randommodel6");
    pick->min = 0;
    // The upper bound is exclusive, so the draw is 0 to 5 and matches the six cases of each list.
    pick->max = kPiecesPerMaterial;
    auto* typeSelector = add<CaseValue<CQelString>>(cls, u"typeselector");
    typeSelector->setSelector(material);
    // A material outside the list selects case 0 (glass), as no material
    // does.
    for (const Material& m : kMaterials) {
        // One list per material, all reading the same random source; just the list chosen by
        // typeselector supplies the text.
        auto* pieces = add<CaseValue<CQelString>>(cls, m.selector);
        pieces->setSelector(pick);
        // Pieces count from 1 but cases from 0: with wood, a draw of 2 selects the third case,
        // "models/breakables.qel3d$WOOD3".
        for (int i = 1; i <= kPiecesPerMaterial; ++i)
            pieces->addCase(fixed<CQelString>(cls, CQelString(kBreakableModels, false) + u"$" +
                                                       CQelString(m.pieces, false) +
                                                       static_cast<char16_t>(u'0' + i)));
        // Added in table order, which keeps the case number equal to the material's value.
        typeSelector->addCase(pieces);
    }
    auto* creator = add<EntityCreatorModul>(cls, u"creator");
    // Both members are set by createBreakAbleEntityClass, so that has to run before the breakable
    // class is built. Otherwise the creator is given no class here, while the rest is still wired.
    if (m_breakAbleEntityClass) {
        creator->setEntityClass(m_breakAbleEntityClass);
        creator->setValueModul(m_breakAbleModelType);
    }
    auto* generator = add<PositionGenerator>(cls, u"generator");
    generator->setTextInput(typeSelector);
    PositionGenerator::Output* positions = generator->getOutput();
    EventCreator* create = connect<Event_EntityCreatorModul_createInstance>(positions, creator);
    // Parameter i of the generator's output becomes parameter i of createInstance, so the two
    // parameter orders have to agree.
    for (int i = 0; i < 3; ++i)
        create->setParamSource(i, positions->getParamSource(i));
    // Only these rules offer the die event; without them nothing is connected that would start the
    // generator.
    auto* rules = dynamic_cast<FirstPersonGameRules*>(cls->getGameRules());
    if (!rules)
        return;
    // The parameter is bound to a constant false, so death hides the model.
    connect<Event_StaticModel_setVisible>(rules->getDieEventSource(), cls->getModel())
        ->setParamSource(0, fixed<bool>(cls, false));
    connect<Event_PositionGenerator_generate>(rules->getDieEventSource(), generator);
}

// Builds the class of a debris piece: a rigid body whose model text is a property of the entity,
// so one class serves all materials. It leaves the class and that property on the server for
// addBreakableDebris.
GameEntity* Server::createBreakAbleEntityClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"BreakAbleEntity"), groupGarbage);
    auto* model = new ItemModel(cls);
    model->setModel(CQelString(kDebrisModel, false));
    TMeshDescription mesh;
    mesh.m_meshmode = 3;
    mesh.m_meshflags = -1;
    mesh.m_maxdistance = -1.0f;
    model->setMeshDescription(mesh);
    cls->setModel(model);
    // The piece's model text; the breakable's creator writes it.
    auto* modelType = add<EntityInstanceStringProperty>(cls, u"modeltype");
    // The same model as set above, so a piece whose text was not written still has one.
    modelType->setDefault(CQelString(kDebrisModel, false));
    model->setModelInput(modelType);
    cls->setMovement(new RigidBodyMovement(cls));
    addLooseItem(cls, 4, u"BreakAble");
    // Set as a pair: addBreakableDebris tests only the class and then uses the property as well.
    m_breakAbleEntityClass = cls;
    m_breakAbleModelType = modelType;
    return cls;
}

// Builds a body that players move by pushing. Unlike the breakable it is given no hurtable rules
// or debris here, but it shares the loose item setup, with a gravity level of 2 instead of the
// debris's 4.
GameEntity* Server::createPushAbleClass()
{
    GameEntity* cls = newMapClass(this, CQelString(u"PushAble"), groupSolidEntity);
    cls->setModel(new StaticModel(cls));
    cls->setMovement(new PushableMovement(cls));
    addReceiver(cls);
    addLooseItem(cls, 2, u"PushAble");
    return cls;
}

} // namespace QelGame
