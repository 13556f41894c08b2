// The server's built-in monsters: sixteen classes made from monster
// descriptions by Server::createDefaultMonster, the list that builds,
// keeps, compiles, precaches and registers them in row order, and the
// default frog, an older and simpler tree built without description and
// without decision controller.
//
// Each row of kMonsters is one monster: its names, behaviour, model,
// animation set, attack and loot. Settings a row leaves at kKeep keep the
// description's defaults.
#include <cmath>
#include <limits>
#include <string>

#include "ai/AIController.h"
#include "ai/AIStates.h"
#include "ai/AnimationGenerator.h"
#include "ai/DefaultAISensor.h"
#include "ai/EnemyReceiver.h"
#include "ai/GlobalAIVars.h"
#include "ai/StateMachine.h"
#include "ai/WalkInfo.h"
#include "core/Log.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "entity/GameEntity.h"
#include "logic/LogicEvents.h"
#include "mapclass/MapWiring.h"
#include "model/ModelModulEvents.h"
#include "model/SkeletModelModul.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "sense/SenseReceiverModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "text/Translation.h"

namespace QelGame {

using namespace mapwiring;

namespace monsterclasses {

// Marks a setting as not given. NaN equals nothing, itself included, so it has to be tested with
// given() and not with ==. In return every ordinary number, 0 included, stays usable as a real
// setting.
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();
bool given(float value) { return !std::isnan(value); }

// The animation sets of the monsters.
enum class Animations { frog, wolf, plain, newt, bigSpider, smallSpider, robot };

// The rows are filled by position, so a field added or moved here has to be added or moved in
// every row too. Neighbouring fields of the same type, such as health and experience, would swap
// without a compile error.
struct MonsterRow {
    const char16_t* name;
    const char16_t* visibleName; // translated
    const char16_t* editorName;
    // Handed unchanged to setHostile; the decision controller switches on it when an enemy is
    // found or the monster is hit.
    int hostile;
    float health;
    float experience; // kKeep: the default
    float maxSpeed;   // kKeep: the default
    // An int and not a bool, because a third value is needed for "leave the default": -1 makes no
    // call, 0 calls setEat(false) and 1 calls setEat(true).
    int eat;          // -1: the default; else false or true
    int lookAtPlayer; // -1: the default; else false or true
    const char16_t* skin;     // under "models/enemies/frog/"
    const char16_t* skeleton; // the same
    CVector3 position;
    float rotationY;
    // Applied to the model alone. The position and the box are not derived from it, so a new scale
    // means working out both by hand.
    float scale;
    // In final size, with the scale already included. The newt at scale 2 has a half width of 1.75
    // and a bottom of -0.5; the rock newt at 2.3 has 1.75 * 1.15 = 2.0125 and -0.5 * 1.15 =
    // -0.575.
    CBox box;
    float meshValue; // kKeep: the default
    Animations animations;
    const char16_t* effect;
    float damage; // kKeep: the default
    // Any value other than -1 switches the inventory on, so 0 would still add an entry. The
    // variance is not read when there is no loot.
    int lootAmount; // -1: no loot
    int lootVariance;
};

constexpr int kNoLoot = -1;

// A box symmetric about the origin, or with its own y range.
constexpr CBox around(float x, float y, float z) { return CBox(-x, -y, -z, x, y, z); }
// The number of arguments picks the overload. The newt's around(1.75, -0.5, 1.0, 1.75) runs from
// -0.5 to 1.0 in y and from -1.75 to 1.75 in x and z.
constexpr CBox around(float x, float yMin, float yMax, float z) { return CBox(-x, yMin, -z, x, yMax, z); }

// The index of a row is the monster's slot, so the order has to agree with the slot constants of
// Server and with the builder list in createMonsterClasses. Too many rows fail to compile, but too
// few leave zeroed rows with null names at the end. As an example of reading a row, the rat keeps
// the default experience, moves at 3, eats, does not look at the player, bites for 3 and carries
// one raw meat with a variance of 1.
const MonsterRow kMonsters[Server::kMonsterClassCount] = {
    {u"Monster_Frog", u"Frog", u"Frog", 0, 70, kKeep, kKeep, -1, -1, u"FroschHS_Single.qel3d",
     u"FroschSkelet.qel3d", CVector3(0, -0.28f, 0), 180, 1, around(0.54f, 0.54f, 0.54f), 64, Animations::frog,
     u"frog_attack", kKeep, 1, 1},
    {u"Monster_RedFrog", u"Red Frog", u"RedFrog", 5, 200, kKeep, 4, -1, -1, u"FroschHS_SingleRed.qel3d",
     u"FroschSkelet.qel3d", CVector3(0, -0.28f, 0), 180, 1, around(0.54f, 0.54f, 0.54f), 64, Animations::frog,
     u"frogstrong_attack", kKeep, 1, 3},
    {u"Monster_BlueFrog", u"Blue Frog", u"BlueFrog", 3, 160, kKeep, 3, -1, -1, u"FroschHS_SingleBlue.qel3d",
     u"FroschSkelet.qel3d", CVector3(0, -0.28f, 0), 180, 1, around(0.54f, 0.54f, 0.54f), 64, Animations::frog,
     u"frog_attack", kKeep, 1, 2},
    {u"Monster_Wolf", u"Wolf", u"Wolf", 3, 50, 90, kKeep, 0, 0, u"Wolf3.qel3d", u"WolfSkelet.qel3d",
     CVector3(0, 0.32f, 0), 90, 1, around(0.7f, 0.7f, 0.7f), kKeep, Animations::wolf, u"frog_attack", kKeep, kNoLoot,
     0},
    {u"Monster_Wombat", u"Wombat", u"Wombat", 3, 80, kKeep, 4, 0, 0, u"WombatSkin.qel3d", u"WombatSkelet.qel3d",
     CVector3(0, 0.0781f, 0), 180, 1, around(0.7f, 0.325f, 0.7f), kKeep, Animations::plain, u"frog_attack", kKeep, 2,
     2},
    {u"Monster_Rat", u"Rat", u"Rat", 5, 30, kKeep, 3, 1, 0, u"RatteSkel2.qel3d", u"rskel2.qel3d",
     CVector3(0, 0, -0.15f), 90, 1, around(0.35f, 0.2f, 0.35f), kKeep, Animations::plain, u"frog_attack", 3, 1, 1},
    {u"Monster_Newt", u"Newt", u"Newt", 5, 180, 120, 3.8f, 1, 0, u"Lurch1.qel3d", u"LurchSkelet.qel3d",
     CVector3(0, -0.5f, 0), 180, 2, around(1.75f, -0.5f, 1.0f, 1.75f), kKeep, Animations::newt,
     u"generalbite_attack", 20, 2, 3},
    {u"Monster_RedNewt", u"Fire Newt", u"RedNewt", 5, 230, 300, 6, 1, 0, u"Lurch2.qel3d", u"LurchSkelet.qel3d",
     CVector3(0, -0.5f, 0), 180, 2, around(1.75f, -0.5f, 1.0f, 1.75f), kKeep, Animations::newt,
     u"generalbite_attack", 30, 2, 3},
    {u"Monster_SnowNewt", u"Snow Newt", u"SnowNewt", 5, 180, 220, kKeep, 1, 0, u"Lurch5.qel3d",
     u"LurchSkelet.qel3d", CVector3(0, -0.375f, 0), 180, 1.5f, around(1.3125f, -0.375f, 0.75f, 1.3125f), kKeep,
     Animations::newt, u"generalbite_attack", 45, 2, 3},
    {u"Monster_StrongerNewt", u"Rock Newt", u"StrongerNewt", 5, 190, 260, 3, 1, 0, u"Lurch4.qel3d",
     u"LurchSkelet.qel3d", CVector3(0, -0.575f, 0), 180, 2.3f, around(2.0125f, -0.575f, 1.15f, 2.0125f), kKeep,
     Animations::newt, u"generalbite_attack", 30, 2, 4},
    {u"Monster_SmallSpider", u"Small Spider", u"SmallSpider", 5, 50, 80, 3, 0, 0, u"Spinne5.qel3d",
     u"SpinneSkelet3.qel3d", CVector3(0, -0.5f, 0), 90, 0.5f, around(0.5f, 0.25f, 0.5f), 64,
     Animations::smallSpider, u"generalbite_attack", 5, kNoLoot, 0},
    // The visible names of this row and the last end in a blank.
    {u"Monster_SmallSpider2", u"Small Runner Spider ", u"SmallSpider2", 5, 120, 120, 3, 0, 0, u"Spinne4.qel3d",
     u"SpinneSkelet3.qel3d", CVector3(0, -0.6f, 0), 90, 0.6f, around(0.6f, 0.3f, 0.6f), 64,
     Animations::smallSpider, u"generalbite_attack", 7, kNoLoot, 0},
    {u"Monster_Spider", u"Spider", u"Spider", 5, 250, 120, 4, 0, 0, u"Spinne4.qel3d", u"SpinneSkelet3.qel3d",
     CVector3(0, -0.75f, 0), 90, 0.75f, around(0.75f, 0.375f, 0.75f), kKeep, Animations::bigSpider,
     u"generalbite_attack", 30, kNoLoot, 0},
    {u"Monster_SnowSpider", u"Snow Spider", u"SnowSpider", 5, 400, 240, 4, 0, 0, u"Spinne7.qel3d",
     u"SpinneSkelet3.qel3d", CVector3(0, -1, 0), 90, 1, around(1, 0.5f, 1), kKeep, Animations::bigSpider,
     u"generalbite_attack", 35, kNoLoot, 0},
    {u"Monster_StoneSpider", u"Stone Spider", u"StoneSpider", 5, 400, 300, 5, 0, 0, u"Spinne6.qel3d",
     u"SpinneSkelet3.qel3d", CVector3(0, -0.5f, 0), 90, 0.5f, around(0.5f, 0.25f, 0.5f), kKeep,
     Animations::smallSpider, u"generalbite_attack", 15, kNoLoot, 0},
    {u"Monster_Guard_Roboter", u"Guard Robot Spider ", u"GuardRoboter", 5, 300, 400, kKeep, 0, 0,
     u"roboterskin.qel3d", u"roboterskelet.qel3d", CVector3(0, -0.21f, 0), 0, 0.3f, around(0.6f, 0.69f, 0.6f), kKeep,
     Animations::robot, u"frog_attack", kKeep, kNoLoot, 0},
};

// Serves every row and the default frog, so the files of wolves, spiders and the robot are looked
// up here as well.
const char16_t* const kModelFolder = u"models/enemies/frog/";

CQelString modelFile(const char16_t* name)
{
    return CQelString(kModelFolder, false) + CQelString(name, false);
}

using Record = CDefaultMonster_AnimationData;

// Sets the records common to all sets first and then those that differ. Whatever is not set keeps
// the description's default, which for a hurt record means every set but the robot's. A new
// enumerator without a case here would compile and leave the attack and threaten records at their
// defaults.
void setAnimations(CDefaultMonster& m, Animations set)
{
    // Only the frogs differ in the common records: 4 against 2 for idling and 1.5 against 1 for
    // dying.
    const bool frog = set == Animations::frog;
    m.setIdleAnimation(Record(u"IDLE", frog ? 4.0f : 2.0f));
    m.setMoveForwardAnimation(Record(u"WALK", 1.0f));
    m.setMoveBackwardAnimation(Record(u"WALK", 1.0f));
    m.setDieAnimation(Record(u"DIE", frog ? 1.5f : 1.0f));
    switch (set) {
    case Animations::frog:
        m.setAttackAnimation(Record(u"ATTACK", 0.5f));
        m.setThreatenAnimation(Record(u"THREATEN", 1.0f));
        break;
    case Animations::wolf:
        // The wolf keeps the default threaten record: it threatens without
        // an animation.
        m.setAttackAnimation(Record(u"ATTACK", 1.0f));
        break;
    case Animations::plain:
        m.setAttackAnimation(Record(u"ATTACK", 1.0f));
        m.setThreatenAnimation(Record(u"THREATEN", 1.0f));
        break;
    case Animations::newt:
        m.setAttackAnimation(Record(u"ATTACK", u"sound/monster/echseattack1.wav", 1.0f, 1.0f));
        m.setThreatenAnimation(Record(u"THREATEN", u"sound/monster/echse1.wav", 1.0f, 1.0f));
        break;
    case Animations::bigSpider:
        m.setAttackAnimation(Record(u"ATTACK", CQelString(), 1.0f, 1.0f));
        m.setThreatenAnimation(Record(u"THREATEN", u"sound/monster/bigspider1.wav", 1.0f, 1.0f));
        break;
    case Animations::smallSpider:
        m.setAttackAnimation(Record(u"ATTACK", CQelString(), 1.0f, 1.0f));
        // Two sound files in one string, separated by a line break.
        m.setThreatenAnimation(
            Record(u"THREATEN", u"sound/monster/smallspider1.wav\nsound/monster/smallspider2.wav", 1.0f, 1.0f));
        break;
    case Animations::robot:
        m.setAttackAnimation(Record(u"ATTACK", 1.0f));
        m.setThreatenAnimation(Record(u"THREATEN", 1.0f));
        m.setHurtAnimation(Record(u"HURT", 1.0f));
        break;
    }
}

} // namespace monsterclasses

using namespace monsterclasses;

// Turns a row into a fresh description. The result is a bare pointer that the caller has to take
// into a counted reference, as createBuiltInMonster does. A slot outside the table is logged and
// gives null.
CDefaultMonster* Server::describeBuiltInMonster(int slot)
{
    // Has to come before the row is taken, since a reference past the end of the table would be
    // undefined behaviour.
    if (slot < 0 || slot >= kMonsterClassCount) {
        qelLogLine("describeBuiltInMonster: no built-in monster " + std::to_string(slot) + "; none described");
        return nullptr;
    }
    const MonsterRow& row = kMonsters[slot];
    auto* m = new CDefaultMonster();
    m->setName(CQelString(row.name, false));
    m->setVisibleName(translated(row.visibleName));
    m->setHostile(row.hostile);
    m->setHealth(row.health);
    // The optional settings are skipped rather than passed on, so that the NaN never reaches the
    // description. The wolf sets 90 here, while the frog makes no call.
    if (given(row.experience))
        m->setExperiencePoints(row.experience);
    if (given(row.maxSpeed))
        m->setMaxSpeed(row.maxSpeed);
    if (row.eat >= 0)
        m->setEat(row.eat != 0);
    if (row.lookAtPlayer >= 0)
        m->setLookAtPlayer(row.lookAtPlayer != 0);
    // The same for every row: with this mode the controller's decision never chooses sleep,
    // whatever the hour.
    m->setSleep(CDefaultMonster::sleepNever);
    m->setModel_Skin(modelFile(row.skin));
    m->setModel_Skelet(modelFile(row.skeleton));
    m->setModel_InternPosition(row.position);
    m->setModel_InternRotation(CVector3(0, row.rotationY, 0));
    m->setModel_InternScal(CVector3(row.scale, row.scale, row.scale));
    m->setBoundingBox(row.box);
    if (given(row.meshValue))
        m->setModel_MeshValue(row.meshValue);
    setAnimations(*m, row.animations);
    m->setShortRangeAttackEffect(CQelString(row.effect, false));
    if (given(row.damage))
        m->setShortRangeAttackDamage(row.damage);
    if (row.lootAmount != kNoLoot) {
        m->setInventory(true);
        // The local reference keeps the entry alive during the call and lets go of its own share
        // at the end of the block.
        qel_refptr<CDefaultMonster_Content> loot(
            new CDefaultMonster_Content(CQelString(u"Item_RawMeat"), row.lootAmount, row.lootVariance));
        m->addInventoryContent(loot.get());
    }
    return m;
}

// Answers an empty name for a slot outside the table, without the log line that
// describeBuiltInMonster writes.
CQelString Server::getBuiltInMonsterEditorName(int slot)
{
    return slot >= 0 && slot < kMonsterClassCount ? CQelString(kMonsters[slot].editorName, false) : CQelString();
}

// The description is held only while the class is being built; afterwards it lives on through the
// references taken meanwhile, such as the one the decision controller holds. An unknown slot
// yields null, which createMonsterClasses passes over.
GameEntity* Server::createBuiltInMonster(int slot)
{
    qel_refptr<CDefaultMonster> description(describeBuiltInMonster(slot));
    return description ? createDefaultMonster(description.get()) : nullptr;
}

// These builders tie a name to a slot constant, and the row at that slot decides what is built.
// Moving a row without its constant would make a builder return another monster.
GameEntity* Server::createFrogMonster() { return createBuiltInMonster(monsterFrog); }
GameEntity* Server::createRedFrogMonster() { return createBuiltInMonster(monsterRedFrog); }
GameEntity* Server::createBlueFrogMonster() { return createBuiltInMonster(monsterBlueFrog); }
GameEntity* Server::createWolfMonster() { return createBuiltInMonster(monsterWolf); }
GameEntity* Server::createWombatMonster() { return createBuiltInMonster(monsterWombat); }
GameEntity* Server::createRatMonster() { return createBuiltInMonster(monsterRat); }
GameEntity* Server::createNewtMonster() { return createBuiltInMonster(monsterNewt); }
GameEntity* Server::createRedNewtMonster() { return createBuiltInMonster(monsterRedNewt); }
GameEntity* Server::createSnowNewtMonster() { return createBuiltInMonster(monsterSnowNewt); }
GameEntity* Server::createStrongerNewtMonster() { return createBuiltInMonster(monsterStrongerNewt); }
GameEntity* Server::createSmallSpiderMonster() { return createBuiltInMonster(monsterSmallSpider); }
GameEntity* Server::createSmallSpider2Monster() { return createBuiltInMonster(monsterSmallSpider2); }
GameEntity* Server::createSpiderMonster() { return createBuiltInMonster(monsterSpider); }
GameEntity* Server::createSnowSpiderMonster() { return createBuiltInMonster(monsterSnowSpider); }
GameEntity* Server::createStoneSpiderMonster() { return createBuiltInMonster(monsterStoneSpider); }
GameEntity* Server::createGuardRoboterMonster() { return createBuiltInMonster(monsterGuardRoboter); }

// Fills the slots in row order and can run again: each slot is emptied before its class is
// rebuilt.
void Server::createMonsterClasses()
{
    using Builder = GameEntity* (*)(Server&);
    // Has to follow the order of kMonsters. The class comes from this list but its editor name
    // from the row of the same index, so two swapped entries would register each monster under the
    // other's editor name. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers.
    static constexpr Builder builders[kMonsterClassCount] = {
        [](Server& s) { return s.createFrogMonster(); },
        [](Server& s) { return s.createRedFrogMonster(); },
        [](Server& s) { return s.createBlueFrogMonster(); },
        [](Server& s) { return s.createWolfMonster(); },
        [](Server& s) { return s.createWombatMonster(); },
        [](Server& s) { return s.createRatMonster(); },
        [](Server& s) { return s.createNewtMonster(); },
        [](Server& s) { return s.createRedNewtMonster(); },
        [](Server& s) { return s.createSnowNewtMonster(); },
        [](Server& s) { return s.createStrongerNewtMonster(); },
        [](Server& s) { return s.createSmallSpiderMonster(); },
        [](Server& s) { return s.createSmallSpider2Monster(); },
        [](Server& s) { return s.createSpiderMonster(); },
        [](Server& s) { return s.createSnowSpiderMonster(); },
        [](Server& s) { return s.createStoneSpiderMonster(); },
        [](Server& s) { return s.createGuardRoboterMonster(); },
    };
    for (int slot = 0; slot < kMonsterClassCount; ++slot) {
        // A class already in the slot goes first.
        m_monsterClasses[slot] = nullptr;
        // A builder that returns null leaves its slot empty and the loop goes on with the next
        // monster.
        GameEntity* cls = builders[slot](*this);
        if (!cls)
            continue;
        // The slot takes its reference before anything else uses the new class, and the class is
        // registered only after it has been compiled and precached.
        m_monsterClasses[slot] = cls;
        cls->compile();
        cls->precache();
        m_entityFactory->addEntityClass(cls->getEntityName(), getBuiltInMonsterEditorName(slot), cls);
    }
}

// The caller gets a plain pointer and no reference of its own. Null stands both for a slot outside
// the table and for one that is still empty.
GameEntity* Server::getMonsterClass(int slot) const
{
    return slot >= 0 && slot < kMonsterClassCount ? m_monsterClasses[slot].get() : nullptr;
}

// ---- the default frog

namespace monsterclasses {

// The walk info's event plays the animation on the activating entity's
// model.
void playOnModel(EntityClass* cls, EventSource* source, const char16_t* animation)
{
    // Parameter 0 of the event is the animation's name, supplied as a constant that belongs to the
    // class.
    auto* creator = new Event_ModelModul_playItemAnimationCreator();
    source->addEventToTarget(EventSource::tkModel, creator, 0, 0);
    creator->setParamSource(0, fixed(cls, CQelString(animation, false)));
}

// Creates a state, names it and registers it with its parent. A transition refers to its target by
// the index within the parent, so both states have to pass through here before they can be linked.
template <class S>
S* frogState(BaseStateMachine* parent, EntityClass* cls, const char16_t* name)
{
    auto* state = new S(cls);
    state->setName(CQelString(name, false));
    parent->registerModul(state);
    return state;
}

} // namespace monsterclasses

// Wires the frog by hand: the sensor notifies the state machine directly, and the states' own
// transitions do what the decision controller does for the described monsters. The class is
// returned neither compiled nor precached, so that is left to the caller, and it takes no slot in
// m_monsterClasses.
GameEntity* Server::createDefaultFrogClass()
{
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupFrosch));
    cls->setEntityName(CQelString(u"Frosch"));
    cls->setVisibleName(translated(u"The default frog"));

    auto* model = new SkeletModelModul(cls);
    model->setSkelet(modelFile(u"FroschSkelet.qel3d"));
    model->setSkin(modelFile(u"FroschHS_Single.qel3d"), TMeshDescription{bmMonster, -1, -1.0f});
    model->setBounds(CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    cls->setModel(model);
    cls->setMovement(new PlayerMovement(cls));
    cls->setAI(new AIController(cls));
    auto* rules = new FirstPersonGameRules(cls);
    rules->setHurtAble(true);
    cls->setGameRules(rules);
    auto* sensor = new DefaultAISensor(cls);
    cls->setDefaultAISensor(sensor);

    auto* vars = add<GlobalAIVars>(cls, u"globalaivars");
    auto* walk = add<WalkInfo>(cls, u"walkinfo");
    auto* senses = add<SenseReceiverModul>(cls, u"sensereceiver");
    auto* enemy = add<EnemyReceiver>(cls, u"enemyreceiver");
    // Units of the human trigger class are what the enemy receiver gets to hear of, and its enemy
    // position then steers both the walk and the attack.
    senses->registerUnit(getHumanTriggerClass(), enemy);

    using C = CDefaultMonster_Controller;
    auto* sm = add<StateMachineModul>(cls, u"statemachine");
    auto* idle = frogState<IdleStateMachine>(sm, cls, u"idlestate");
    idle->setAIVars(vars);
    // The same type as the idle state; only its role as die state, set below, tells them apart.
    auto* die = frogState<IdleStateMachine>(sm, cls, u"diestate");
    die->setAIVars(vars);
    auto* walkTo = frogState<WalkToPositionState>(sm, cls, u"walktopos");
    walkTo->setAIVars(vars);
    walkTo->setWalkInfo(walk);
    walkTo->setMode(WalkToPositionState::mArriveKinematic);
    walkTo->setTargetPosition(enemy->getEnemyPositionSource());
    walkTo->setArrivedNotify(C::arrivedNotify);
    auto* attack = frogState<ActionState>(sm, cls, u"attackstate");
    attack->setAIVars(vars);
    attack->setTargetPosition(enemy->getEnemyPositionSource());
    attack->setRepeat(fixed(cls, true));
    attack->setImmediate(fixed(cls, true));
    // Equal to the length of the attack ray below. With a larger range alone, the frog would go on
    // attacking from where its ray no longer reaches.
    attack->setRange(fixed(cls, 1.5f));
    attack->setOutOfRangeNotify(C::outOfRangeNotify);
    attack->setAnimation(C::attackAnimation);

    // The links form a chase: 1004 leads from idle to walking, 1006 from walking to attacking, and
    // 1007 back to walking when the enemy gets away. Losing the enemy, 1005, returns to idle from
    // either. They come after the states because getIndexOfModul needs registered modules.
    idle->addTransition(C::enemyFoundNotify, sm->getIndexOfModul(walkTo));
    walkTo->addTransition(C::enemyLostNotify, sm->getIndexOfModul(idle));
    walkTo->addTransition(C::arrivedNotify, sm->getIndexOfModul(attack));
    attack->addTransition(C::outOfRangeNotify, sm->getIndexOfModul(walkTo));
    attack->addTransition(C::enemyLostNotify, sm->getIndexOfModul(idle));
    sm->setStartState(idle);
    // No transition leads to the die state, so the machine knows it only through this call.
    sm->setDieState(die);
    // Without this link the notifications of the sensor would not reach the machine, and the frog
    // would stay idle.
    sensor->addReceiver(sm);

    auto* ray = add<LineSenderModul>(cls, u"useactivator");
    auto* sender = add<EffectSenderModul>(cls, u"sendermodul");
    ray->setRaySpaceMode(1);
    ray->setSecondaryMode(1);
    ray->setUseActivatorFlag(true);
    ray->setRadius(fixed(cls, 20.0f));
    ray->setRayCount(fixed(cls, 1));
    ray->setRayLengthSource(fixed(cls, 1.5f));
    ray->setSenderModul(sender);
    sender->setEffectName(CQelString(u"frog_attack"));
    // The attack state deals no damage by itself: its hit event activates the ray, whose sender
    // carries the effect "frog_attack".
    connect<Event_AktuatorModul_activate>(attack->getHitEvent(), ray);

    auto* generator = add<AnimationGenerator>(cls, u"generator");
    generator->setWalkInfo(walk);
    // The attack state asks this generator for animation 1, and the generator works with the walk
    // info whose events are bound below.
    attack->setAnimationGenerator(generator);

    // Each event of the walk info gets its animation by name. Walking backward has none of its own
    // and shares WALK, as in setAnimations.
    playOnModel(cls, walk->getIdleBegin(), u"IDLE");
    playOnModel(cls, walk->getMoveForwardBegin(), u"WALK");
    playOnModel(cls, walk->getMoveBackwardBegin(), u"WALK");
    playOnModel(cls, walk->getAttack(), u"ATTACK");
    playOnModel(cls, walk->getDie(), u"DIE");
    return cls;
}

} // namespace QelGame
