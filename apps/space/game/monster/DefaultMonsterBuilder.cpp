// Server::createDefaultMonster: a monster class from a CDefaultMonster
// description. The order of creation fixes the class-module indices, the
// child order of each container and so the state indices of "statemachine":
// the model, the movement, the AI controller, "globalaivars", "generator",
// "walkinfo", the game rules, the AI sensor, the sense receiver with its
// enemy receiver, "mainstatemachine" with "statecontroller" and
// "statemachine" and its states, "useactivator" and "sendermodul", the
// animation bindings, the loot inventory.
#include <initializer_list>
#include <string>
#include <utility>

#include "ai/AIController.h"
#include "ai/AIStates.h"
#include "ai/AnimationGenerator.h"
#include "ai/DefaultAISensor.h"
#include "ai/EnemyReceiver.h"
#include "ai/GlobalAIVars.h"
#include "ai/StateMachine.h"
#include "ai/WalkInfo.h"
#include "audio/AudioEmitter.h"
#include "core/Log.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryEntityController.h"
#include "logic/LogicEvents.h"
#include "math/Numeric.h"
#include "mapclass/MapWiring.h"
#include "model/ModelModulEvents.h"
#include "model/SkeletModelModul.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "monster/MonsterWiring.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "sense/SenseReceiverModul.h"
#include "sense/TriggerEmitterEvents.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace QelGame {

using namespace mapwiring;
using namespace monsterwiring;

namespace {

// Whether the entity's game rules report it dead: the loot may be taken
// then.
class RulesDeadValue : public EntityModul, public IValue<bool> {
public:
    // Built with the monster class as owner and handed to the loot inventory as its foreign-access
    // value.
    explicit RulesDeadValue(EntityClass* owner) : EntityModul(owner) {}
    // Answers false whenever a link is missing: a null entity, a class that is no GameEntity, a
    // class without game rules, or an entity that is no EntityInterface. In those cases the value
    // never reports a dead monster.
    bool getValue(Entity* entity) override
    {
        auto* cls = entity ? dynamic_cast<GameEntity*>(entity->getGameEntity()) : nullptr;
        GameRulesModul* rules = cls ? cls->getGameRules() : nullptr;
        auto* target = dynamic_cast<EntityInterface*>(entity);
        return rules && target && rules->isDead(target);
    }
};

// The parts of a monster class the states are wired to.
struct MonsterParts {
    GameEntity* cls;
    CDefaultMonster* monster;
    GlobalAIVars* vars;
    AnimationGenerator* generator;
    WalkInfo* walkInfo;
    // Stays null until the builder has created the sense receiver. walkState reads it when
    // towardsEnemy is true, so such a state can only be made after that point.
    EnemyReceiver* enemy;
    StateMachineModul* machine;
    // Running number for the sound emitter names. It rises only for animations that have a sound,
    // so the names stay distinct within one class.
    int emitterCount = 0;
};

// Creates a state owned by the class but registered under the given parent. The parent decides
// where the state can be reached: a child of a parallel state is no child of "statemachine", so it
// cannot be a transition target there.
template <class S>
S* addState(BaseStateMachine* parent, EntityClass* cls, const char16_t* name)
{
    auto* state = new S(cls);
    state->setName(CQelString(name, false));
    parent->registerModul(state);
    return state;
}

// With towardsEnemy the state follows the enemy receiver's position and radius sources. Without it
// no target is set here and the caller must supply one, as randomwalk and lookatpos do with the
// controller's target position.
WalkToPositionState* walkState(const MonsterParts& p, BaseStateMachine* parent, const char16_t* name, int mode,
                               bool towardsEnemy)
{
    auto* state = addState<WalkToPositionState>(parent, p.cls, name);
    state->setAIVars(p.vars);
    state->setWalkInfo(p.walkInfo);
    state->setMode(mode);
    if (towardsEnemy) {
        state->setTargetPosition(p.enemy->getEnemyPositionSource());
        state->setTargetRadius(p.enemy->getEnemyRadiusSource());
    }
    return state;
}

// Sets neither a done state nor a done notify; what follows the wait is the caller's choice. The
// duration is wrapped as a fixed value, so later changes to the description do not reach it.
WaitState* waitState(const MonsterParts& p, BaseStateMachine* parent, const char16_t* name, float duration,
                     int animation)
{
    auto* state = addState<WaitState>(parent, p.cls, name);
    state->setAIVars(p.vars);
    state->setAnimationGenerator(p.generator);
    state->setAnimation(animation);
    state->setDuration(fixed(p.cls, duration));
    return state;
}

// Binds one animation to an event source: a sound emitter when it has a
// sound, the model's item animation when it names one (the emitter's sound
// riding on the animation command), else the emitter emits directly.
void bindAnimation(MonsterParts& p, EventSource* source, const CDefaultMonster_AnimationData& data)
{
    AudioStaticEmitter* emitter = nullptr;
    // An empty sound leaves the emitter null, and both branches below test for that. With neither
    // sound nor animation nothing is bound to the source.
    if (!data.m_Sound.isEmpty()) {
        emitter = named(p.cls, new AudioStaticEmitter(p.cls),
                        CQelString(u"animationsounds_hit") + fromUtf8(std::to_string(p.emitterCount++)));
        addSoundLines(emitter, data.m_Sound);
        // The strength is the animation's own value times the general one: with the defaults 1.0 *
        // 10.0 gives 10, and an animation strength of 0.5 gives 5.
        setEmitterParameters(p.cls, emitter,
                             {p.monster->GeneralSound_RollOffFactor, 2, data.m_Duration,
                              data.m_SoundStrength * p.monster->GeneralSound_Strength});
        emitter->setUserValue(reinterpret_cast<void*>(1));
    }
    if (!data.m_Animation.isEmpty()) {
        // The emitter must already exist here, because its class-module index becomes part of the
        // command. An animation "walk" with an emitter at index 12 gives "walk$0:12X1000"; without
        // a sound the text stays "walk".
        CQelString text = data.m_Animation;
        if (emitter)
            text = text + u"$0:" + fromUtf8(std::to_string(emitter->getClassModulIndex())) + u"X1000";
        auto* creator = new Event_ModelModul_playItemAnimationCreator();
        source->addEventToTarget(EventSource::tkModel, creator, 0, 0);
        creator->setParamSource(0, fixed(p.cls, text));
    } else if (emitter) {
        connect<Event_TriggerEmitter_emitTrigger>(source, emitter);
    }
}

// Turns each target into its index within the machine, so every target must already be registered
// there. That is why all transitions are added after the last state has been created.
void addTransitions(StateMachineModul* machine, BaseStateMachine* state,
                    std::initializer_list<std::pair<int, BaseStateMachine*>> transitions)
{
    for (const auto& [id, target] : transitions)
        state->addTransition(id, machine->getIndexOfModul(target));
}

} // namespace

// Builds the class from the bottom up: model, movement and walk settings first, then rules and
// senses, then the states that use them, and last the attack, animation and loot wiring. A null
// description gives a log line and null, so callers must check the result.
GameEntity* Server::createDefaultMonster(CDefaultMonster* monster)
{
    if (!monster) {
        qelLogLine("createDefaultMonster: no monster description, no class built");
        return nullptr;
    }
    const CDefaultMonster& m = *monster;
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupFrosch));
    cls->setEntityName(m.Name);
    cls->setVisibleName(m.VisibleName);

    auto* model = new SkeletModelModul(cls);
    // Skeleton and skin both pass through contentName, which is where names that lead out of the
    // game folder are refused. A name set on the model directly would skip that check.
    model->setSkelet(contentName(m.Model_Skelet, "skeleton"));
    model->setSkin(contentName(m.Model_Skin, "skin"), TMeshDescription{bmMonster, -1, -1.0f});
    model->setInternPosition(m.Model_InternPosition);
    model->setInternRotation(m.Model_InternRotation);
    model->setInternScal(m.Model_InternScal);
    // Read back and changed in one member only, so that the other values given with the skin are
    // kept.
    TMeshDescription mesh = model->getMeshDescription();
    mesh.m_maxdistance = m.Model_MeshValue;
    model->setMeshDescription(mesh);
    model->setBounds(m.BoundingBox);
    cls->setModel(model);

    auto* movement = new PlayerMovement(cls);
    // The description has a single jump height; it serves on land and in water alike.
    movement->setJumpHeight(fixed(cls, m.Movement_JumpHeight));
    movement->setJumpHeightWater(fixed(cls, m.Movement_JumpHeight));
    cls->setMovement(movement);

    cls->setAI(new AIController(cls));

    // Braced initialisers are evaluated from left to right, which guarantees that "globalaivars",
    // "generator" and "walkinfo" are created in this order. The two nulls are the enemy receiver
    // and the state machine, filled in further down.
    MonsterParts p{cls, monster, add<GlobalAIVars>(cls, u"globalaivars"), add<AnimationGenerator>(cls, u"generator"),
                   add<WalkInfo>(cls, u"walkinfo"), nullptr, nullptr};
    WalkInfo* walk = p.walkInfo;
    walk->setStopRadius(fixed(cls, m.Arrive_StopRadius));
    walk->setSlowDownRadius(fixed(cls, m.Arrive_SlowDownRadius));
    walk->setTimeToTarget(fixed(cls, m.Arrive_TimeToTarget));
    walk->setRotate_StopRange(fixed(cls, m.Arrive_Rotate_StopRange));
    walk->setRotate_SlowDownRange(fixed(cls, m.Arrive_Rotate_SlowDownRange));
    walk->setRotate_TimeToTarget(fixed(cls, m.Arrive_Rotate_TimeToTarget));
    walk->setJumpImpulse(fixed(cls, m.MaxJumpImpulse));
    walk->setSpeed(fixed(cls, m.MaxSpeed));
    walk->setAngularSpeed(fixed(cls, m.MaxAngularSpeed));
    walk->setAcceleration(fixed(cls, m.MaxAcceleration));
    walk->setAngularMaxAcceleration(fixed(cls, m.MaxAngularMaxAcceleration));
    walk->setCanJump(fixed(cls, m.CanJump));
    walk->setJumpDelay(fixed(cls, m.JumpDelay));
    p.generator->setWalkInfo(walk);

    auto* rules = new FirstPersonGameRules(cls);
    rules->setHurtAble(true);
    // Maximum and starting health are the same setting, so a monster starts at full health.
    rules->setMaxHealth(m.Health);
    rules->setStartHealth(m.Health);
    // The rules count experience in whole points.
    rules->setExperiencePoints(saturatedToInt(m.ExperiencePoints));
    rules->setMaterialType(FirstPersonGameRules::materialMonster);
    cls->setGameRules(rules);
    // Only the three modes that go for an enemy on their own are barred from safe zones. Peaceful,
    // timid and shy monsters keep the default of the rules.
    if (m.Hostile == CDefaultMonster::hostileByNight || m.Hostile == CDefaultMonster::hostileByDay ||
        m.Hostile == CDefaultMonster::hostileAlways)
        rules->setAllowInSafeZone(false);

    auto* sensor = new DefaultAISensor(cls);
    cls->setDefaultAISensor(sensor);

    // Human triggers are registered to the enemy receiver. Its enemy, position and radius sources
    // feed the walk states, the strike and the attack ray, so it has to exist before any of them.
    auto* senses = add<SenseReceiverModul>(cls, u"sensereceiver");
    p.enemy = add<EnemyReceiver>(cls, u"enemyreceiver");
    senses->registerUnit(getHumanTriggerClass(), p.enemy);

    // The controller and the state machine are siblings under one parallel state: the controller
    // decides, the machine carries the decision out.
    auto* main = add<ParallelStateModul>(cls, u"mainstatemachine");
    auto* controller = addState<CDefaultMonster_Controller>(main, cls, u"statecontroller");
    controller->setSensor(sensor);
    controller->setMonster(monster);
    controller->setEnemyReceiver(p.enemy);
    p.machine = addState<StateMachineModul>(main, cls, u"statemachine");
    StateMachineModul* sm = p.machine;

    // The hub is the state the activities return to and from which the next one is chosen. It and
    // the controller need each other, hence the two setters below.
    auto* hub = addState<CDefaultMonster_Idle>(sm, cls, u"statecontroller_idle");
    hub->setController(controller);
    controller->setIdle(hub);
    auto* idle = addState<IdleStateMachine>(sm, cls, u"idlestate");
    idle->setAIVars(p.vars);
    auto* die = addState<IdleStateMachine>(sm, cls, u"diestate");
    die->setAIVars(p.vars);

    // Remains null when threatening is switched off; the transitions below test for it. Each state
    // created later then has an index one lower, so indices must be asked for and not written as
    // numbers.
    ParallelStateModul* threaten = nullptr;
    if (m.Threaten) {
        threaten = addState<ParallelStateModul>(sm, cls, u"parallelthreatenstate");
        walkState(p, threaten, u"threatenstatelook", WalkToPositionState::mFace, true);
        // Waits three times the animation's duration, 3.0 for the default of 1.0 and 4.5 for 1.5,
        // while its sibling keeps facing the enemy. The done notify then leads on to walktopos.
        WaitState* show = waitState(p, threaten, u"threaten", 3.0f * m.ThreatenAnimation.m_Duration,
                                    CDefaultMonster_Controller::threatenAnimation);
        show->setDoneNotify(CDefaultMonster_Controller::stThreatenDone);
    }

    // Sleeping is a chain: start_sleep_state passes to sleep_state when its wait is done,
    // stBackToIdle leads from there to stop_sleep_state, and that one returns to the hub when
    // done.
    WaitState* startSleep = waitState(p, sm, u"start_sleep_state", m.StartSleepAnimation.m_Duration,
                                      CDefaultMonster_Controller::sleepTransitionAnimation);
    bindAnimation(p, startSleep->getDoneEvent(), m.StartSleepAnimation);
    WaitState* sleep = waitState(p, sm, u"sleep_state", -1.0f, CDefaultMonster_Controller::sleepAnimation);
    // Set only now because the index of sleep_state does not exist before that state is
    // registered.
    startSleep->setDoneState(sm->getIndexOfModul(sleep));
    WaitState* stopSleep = waitState(p, sm, u"stop_sleep_state", m.StopSleepAnimation.m_Duration,
                                     CDefaultMonster_Controller::sleepTransitionAnimation);
    stopSleep->setDoneState(sm->getIndexOfModul(hub));
    bindAnimation(p, stopSleep->getDoneEvent(), m.StopSleepAnimation);

    const int hubIndex = sm->getIndexOfModul(hub);
    // Takes over from fleefrompos when the enemy is lost. Both return to the hub through their far
    // state.
    WalkToPositionState* fleeLast = walkState(p, sm, u"fleefromlastposition", WalkToPositionState::mFlee, true);
    fleeLast->setFarState(hubIndex);
    WalkToPositionState* flee = walkState(p, sm, u"fleefrompos", WalkToPositionState::mFlee, true);
    flee->setFarState(hubIndex);
    WalkToPositionState* randomWalk =
        walkState(p, sm, u"randomwalk", WalkToPositionState::mArriveKinematic, false);
    randomWalk->setFlat(fixed(cls, true));
    randomWalk->setTargetPosition(controller->getTargetPositionSource());
    randomWalk->setArrivedState(hubIndex);
    WalkToPositionState* lookAtPlayer = walkState(p, sm, u"lookatplayer", WalkToPositionState::mFace, true);
    WalkToPositionState* lookAtPos = walkState(p, sm, u"lookatpos", WalkToPositionState::mFace, false);
    lookAtPos->setTargetPosition(controller->getTargetPositionSource());
    // This state and walktopos send the same arrived notify, but their transitions differ: here it
    // ends at the hub, as no enemy was found again, while in walktopos it starts the attack.
    WalkToPositionState* walkLast =
        walkState(p, sm, u"walktoposlastposition", WalkToPositionState::mArriveKinematic, true);
    walkLast->setArrivedNotify(CDefaultMonster_Controller::arrivedNotify);
    WalkToPositionState* walkTo = walkState(p, sm, u"walktopos", WalkToPositionState::mArriveKinematic, true);
    walkTo->setArrivedNotify(CDefaultMonster_Controller::arrivedNotify);

    // Two children run side by side: one keeps the monster close to and facing the enemy, the
    // other strikes. The strike takes its range from the first, so attackstatelook must be created
    // before it.
    auto* attack = addState<ParallelStateModul>(sm, cls, u"parallelattackstate");
    WalkToPositionState* attackLook =
        walkState(p, attack, u"attackstatelook", WalkToPositionState::mArriveAndFace, true);
    attackLook->setJumpWhenStuck(false);
    auto* strike = addState<ActionState>(attack, cls, u"attackstate");
    strike->setAIVars(p.vars);
    strike->setPeriod(fixed(cls, m.ShortRangeAttackInterval));
    strike->setImmediate(fixed(cls, true));
    strike->setRepeat(fixed(cls, true));
    strike->setTargetPosition(p.enemy->getEnemyPositionSource());
    strike->setRange(attackLook->getArrivedDistanceSource());
    strike->setOutOfRangeNotify(CDefaultMonster_Controller::outOfRangeNotify);
    strike->setAnimation(CDefaultMonster_Controller::attackAnimation);
    strike->setAnimationGenerator(p.generator);

    using C = CDefaultMonster_Controller;
    // stGoForEnemy passes through the threat when there is one, while stAttack goes straight to
    // walktopos. The cast is needed because the two state types share only a base class and the
    // conditional needs one common type.
    addTransitions(sm, hub,
                   {{C::stIdle, idle},
                    {C::stSleep, startSleep},
                    {C::stRandomWalk, randomWalk},
                    {C::stRandomLook, lookAtPos},
                    {C::stLookAtPlayer, lookAtPlayer},
                    {C::stGoForEnemy, threaten ? static_cast<BaseStateMachine*>(threaten) : walkTo},
                    {C::stAttack, walkTo},
                    {C::stFlee, flee},
                    {C::stDie, die}});
    addTransitions(sm, idle, {{C::stBackToIdle, hub}});
    // Being hurt cuts the threat short and sends the monster after its enemy at once.
    if (threaten)
        addTransitions(sm, threaten,
                       {{C::enemyLostNotify, hub}, {C::stBackToIdle, hub}, {C::stThreatenDone, walkTo},
                        {C::hurtNotify, walkTo}});
    addTransitions(sm, sleep, {{C::stBackToIdle, stopSleep}});
    addTransitions(sm, fleeLast, {{C::stBackToIdle, hub}});
    addTransitions(sm, flee, {{C::enemyLostNotify, fleeLast}, {C::stBackToIdle, hub}});
    addTransitions(sm, randomWalk, {{C::stBackToIdle, hub}});
    addTransitions(sm, lookAtPlayer, {{C::enemyLostNotify, hub}, {C::stBackToIdle, hub}});
    addTransitions(sm, lookAtPos, {{C::enemyLostNotify, hub}, {C::stBackToIdle, hub}});
    addTransitions(sm, walkLast,
                   {{C::enemyFoundNotify, walkTo}, {C::arrivedNotify, hub}, {C::stBackToIdle, hub}});
    // Losing the enemy on the way leads to its last position first; losing it during the attack
    // below leads straight to the hub.
    addTransitions(sm, walkTo, {{C::enemyLostNotify, walkLast}, {C::arrivedNotify, attack}, {C::stBackToIdle, hub}});
    addTransitions(sm, attack,
                   {{C::outOfRangeNotify, walkTo}, {C::enemyLostNotify, hub}, {C::otherSensorNotify, hub},
                    {C::stBackToIdle, hub}});

    // The damage path: the strike's hit event activates the ray, which is aimed at the current
    // enemy and as long as the short-range attack distance, and the ray uses the sender that holds
    // the effect name and damage.
    auto* ray = add<LineSenderModul>(cls, u"useactivator");
    auto* sender = add<EffectSenderModul>(cls, u"sendermodul");
    ray->setRaySpaceMode(1);
    ray->setSecondaryMode(1);
    ray->setUseActivatorFlag(true);
    ray->setRadius(fixed(cls, 30.0f));
    ray->setRayCount(fixed(cls, 1));
    ray->setRayLengthSource(fixed(cls, m.ShortRangeAttackDistance));
    ray->setEntityTarget(p.enemy->getEnemySource());
    ray->setSenderModul(sender);
    sender->setEffectName(m.ShortRangeAttackEffect);
    sender->setParam1(fixed(cls, m.ShortRangeAttackDamage));
    connect<Event_AktuatorModul_activate>(strike->getHitEvent(), ray);

    // Death can be reached in two ways: as the machine's die state and through the hub's stDie
    // transition. The die state itself is given no transition out.
    sm->setStartState(hub);
    sm->setDieState(die);
    sensor->addReceiver(sm);
    sensor->addReceiver(controller);

    // The entries point into the description and are used only within this function. Their order
    // fixes the order in which emitters are created, and so their module indices. The two sleep
    // transitions were also bound above to their done events, and each binding has its own
    // emitter.
    const std::pair<EventSource*, const CDefaultMonster_AnimationData*> bindings[] = {
        {walk->getIdleBegin(), &m.IdleAnimation},
        {walk->getMoveForwardBegin(), &m.MoveForwardAnimation},
        {walk->getMoveBackwardBegin(), &m.MoveBackwardAnimation},
        {walk->getAttack(), &m.AttackAnimation},
        {walk->getDie(), &m.DieAnimation},
        {walk->getHurt(), &m.HurtAnimation},
        {walk->getJumpBegin(), &m.JumpAnimation},
        {walk->getSleep(), &m.SleepAnimation},
        {walk->getStartSleep(), &m.StartSleepAnimation},
        {walk->getStopSleep(), &m.StopSleepAnimation},
        {walk->getThreaten(), &m.ThreatenAnimation},
        {walk->getTurnLeftBegin(), &m.TurnLeftAnimation},
        {walk->getTurnRightBegin(), &m.TurnRightAnimation},
    };
    for (const auto& [source, data] : bindings)
        bindAnimation(p, source, *data);

    // The loot is filled in on death, and others gain access only once the rules report the
    // monster dead, so both conditions belong together.
    if (m.Inventory) {
        auto* inventory = new ComplexInventoryModul(cls);
        inventory->setForeignAccess(new RulesDeadValue(cls));
        cls->setInventory(inventory);
        auto* fill = add<InventoryEntityController>(cls, u"iec");
        fill->inventory = inventory;
        fill->setFillMode(InventoryEntityController::fillOnDeath);
        for (int i = 0; i < monster->getInventoryContentCount(); ++i) {
            const CDefaultMonster_Content* content = monster->getInventoryContent(i);
            // Empty places in the list are skipped and the remaining entries still count.
            if (!content)
                continue;
            qel_refptr<InventorySimpleItemFiller> filler(new InventorySimpleItemFiller());
            filler->setItemClassName(content->getEntityClass());
            // An amount of 2 with a variance of 3 yields between 2 and 5 items. The values are
            // read now, so loot entries changed later do not alter a class already built.
            filler->setCount(content->getInitialAmount());
            filler->setRandomCount(content->getInitialAmountVariance());
            fill->addFiller(filler.get());
        }
    }
    return cls;
}

} // namespace QelGame
