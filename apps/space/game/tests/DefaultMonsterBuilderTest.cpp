/*
 * Checks the entity class that is built from a monster description, here a frog: its modules, its
 * state machine, its sounds and its loot. A test first changes the description and then asks for
 * the class, a module or a placed monster, and the first such request builds the class. Settings
 * must therefore come before that request, and a test that needs a second description uses a
 * second world. Behaviour is observed through the state names, the calls recorded by the model and
 * the sound files heard by a listener.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIBody.h"
#include "ai/AIController.h"
#include "ai/AIStates.h"
#include "ai/AnimationGenerator.h"
#include "ai/StateMachine.h"
#include "ai/WalkInfo.h"
#include "audio/AudioClass.h"
#include "audio/AudioEmitter.h"
#include "core/LogCapture.h"
#include "core/ReportCapture.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "inventory/InventoryEntityController.h"
#include "inventory/InventoryModul.h"
#include "model/SkeletModelModul.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "movement/WalkMovement.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "support/DefaultMonsterWorld.h"
#include "support/SenseFixture.h"
#include "support/SoundFileListener.h"
#include "text/TextConvert.h"

using namespace QelGame;
using C = CDefaultMonster_Controller;

namespace {

std::vector<std::string> utf8(const std::vector<CQelString>& texts)
{
    std::vector<std::string> out;
    for (const CQelString& t : texts)
        out.push_back(toUtf8(t));
    return out;
}

// A listener at the origin keeps the sound files of the audio triggers it
// senses; it goes before the classes.
struct DefaultMonsterBuilderTest : ::testing::Test, gametest::DefaultMonsterWorld {
    // The class's module names that begin with the prefix, in module order.
    std::vector<std::string> modulesNamed(const std::string& prefix)
    {
        // Keeps module order, so the numbered sound modules also show the order in which they were
        // bound. A missing module counts as one with an empty name.
        std::vector<std::string> names;
        for (int i = 0; i < monsterClass()->getEntityModulCount(); ++i) {
            EntityModul* m = monsterClass()->getEntityModulByIndex(i);
            const std::string name = m ? toUtf8(m->getName()) : std::string();
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }
    // Returns a copy of the calls so far, so a later call can be compared with an earlier one. An
    // entity of another type than the recording one gives an empty list.
    std::vector<std::string> modelCalls(EntityInstance* monster)
    {
        auto* figure = dynamic_cast<entitytest::RecordingNetEntity*>(monster->getEntity());
        return figure ? figure->modelLog.calls : std::vector<std::string>{};
    }

    // The world is a base class and is complete before this member is made, so its server already
    // exists here.
    gametest::SoundFileListener listener{server.get()};
    // This refers into the listener and must stay declared after it, since members are initialised
    // in the order of their declaration.
    std::vector<std::string>& heard = listener.heard;
};

// The order is the order of the state indices. "parallelthreatenstate" has index 3, the one entry
// that a monster without Threaten lacks.
const std::vector<std::string> kStatesWithThreaten = {
    "statecontroller_idle", "idlestate",  "diestate",     "parallelthreatenstate", "start_sleep_state",
    "sleep_state",          "stop_sleep_state", "fleefromlastposition", "fleefrompos", "randomwalk",
    "lookatplayer",         "lookatpos",  "walktoposlastposition", "walktopos", "parallelattackstate"};

TEST_F(DefaultMonsterBuilderTest, ADefaultDescriptionBuildsTheModulesAndStatesInOrder)
{
    EXPECT_EQ(toUtf8(monsterClass()->getEntityName()), "Frog");
    // The top-level modules in build order (the slots named after them).
    const std::vector<std::string> order = {"default_model",  "default_movement", "default_ai",
                                            "globalaivars",   "generator",        "walkinfo",
                                            "default_gamerules", "default_defaultaisensor", "sensereceiver",
                                            "enemyreceiver",  "mainstatemachine", "useactivator",
                                            "sendermodul"};
    // The complete list is compared and not searched for names, so an additional module fails the
    // test just as a missing one does.
    std::vector<std::string> names;
    for (int i = 0; i < monsterClass()->getEntityModulCount(); ++i)
        names.push_back(toUtf8(monsterClass()->getEntityModulByIndex(i)->getName()));
    EXPECT_EQ(names, order) << "no sounds, no inventory: nothing else";
    EXPECT_EQ(stateNames(modul<ParallelStateModul>(u"mainstatemachine")),
              (std::vector<std::string>{"statecontroller", "statemachine"}));
    EXPECT_EQ(stateNames(machine()), kStatesWithThreaten);
    // Controller, monster and state machine must refer to one another consistently: the
    // controller's idle state is the machine's start state, and that state leads back to the same
    // controller.
    EXPECT_EQ(controller()->getMonster(), frog.get());
    EXPECT_EQ(controller()->getIdle(), machine()->getStartState());
    EXPECT_EQ(toUtf8(machine()->getDieState()->getName()), "diestate");
    EXPECT_EQ(dynamic_cast<CDefaultMonster_Idle*>(machine()->getStartState())->getController(), controller());

    // Without Threaten the states after it move up one index and 2008 leads
    // to walktopos.
    gametest::DefaultMonsterWorld calm;
    // The first world's class is already built and no longer follows its description, so the
    // setting is tried on a world of its own.
    calm.frog->setThreaten(false);
    std::vector<std::string> without = kStatesWithThreaten;
    without.erase(without.begin() + 3);
    EXPECT_EQ(stateNames(calm.machine()), without);
    EntityInstance* monster = calm.placeMonster();
    // With Threaten this transition leads to "parallelthreatenstate". Without that state it has to
    // lead straight to walking, and must not point at whatever moved up into index 3.
    calm.machine()->notify(monster, C::stGoForEnemy);
    EXPECT_EQ(calm.stateOf(monster), "walktopos");
}

TEST_F(DefaultMonsterBuilderTest, EveryTransitionLeadsToItsState)
{
    struct Row {
        const char* from;
        int id;
        const char* to;
    };
    // Some rows end where they begin. A 2000 does not interrupt falling asleep, waking up or
    // dying, while in "sleep_state" it leads to waking up and not directly to idle. For such rows
    // the test shows that the monster stays in the state, not whether the state is entered again.
    const Row rows[] = {
        {"statecontroller_idle", 2002, "idlestate"},
        {"statecontroller_idle", 2004, "start_sleep_state"},
        {"statecontroller_idle", 2005, "randomwalk"},
        {"statecontroller_idle", 2006, "lookatpos"},
        {"statecontroller_idle", 2007, "lookatplayer"},
        {"statecontroller_idle", 2008, "parallelthreatenstate"},
        {"statecontroller_idle", 2009, "walktopos"},
        {"statecontroller_idle", 2010, "fleefrompos"},
        {"statecontroller_idle", 2011, "diestate"},
        {"statecontroller_idle", 2003, "statecontroller_idle"},
        {"idlestate", 2000, "statecontroller_idle"},
        {"diestate", 2000, "diestate"},
        {"parallelthreatenstate", 1005, "statecontroller_idle"},
        {"parallelthreatenstate", 2000, "statecontroller_idle"},
        {"parallelthreatenstate", 2012, "walktopos"},
        {"parallelthreatenstate", 1008, "walktopos"},
        {"start_sleep_state", 2000, "start_sleep_state"},
        {"sleep_state", 2000, "stop_sleep_state"},
        {"stop_sleep_state", 2000, "stop_sleep_state"},
        {"fleefromlastposition", 2000, "statecontroller_idle"},
        {"fleefrompos", 1005, "fleefromlastposition"},
        {"fleefrompos", 2000, "statecontroller_idle"},
        {"randomwalk", 2000, "statecontroller_idle"},
        {"randomwalk", 1005, "randomwalk"},
        {"lookatplayer", 1005, "statecontroller_idle"},
        {"lookatplayer", 2000, "statecontroller_idle"},
        {"lookatpos", 1005, "statecontroller_idle"},
        {"lookatpos", 2000, "statecontroller_idle"},
        {"walktoposlastposition", 1004, "walktopos"},
        {"walktoposlastposition", 1006, "statecontroller_idle"},
        {"walktoposlastposition", 2000, "statecontroller_idle"},
        {"walktopos", 1005, "walktoposlastposition"},
        {"walktopos", 1006, "parallelattackstate"},
        {"walktopos", 2000, "statecontroller_idle"},
        {"parallelattackstate", 1007, "walktopos"},
        {"parallelattackstate", 1005, "statecontroller_idle"},
        {"parallelattackstate", 1009, "statecontroller_idle"},
        {"parallelattackstate", 2000, "statecontroller_idle"},
        {"walktopos", 1003, "diestate"},
    };
    EntityInstance* monster = placeMonster();
    StateMachineModul* sm = machine();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " " + std::to_string(row.id));
        // The state is set directly instead of being reached through transitions, so the rows do
        // not depend on one another or on their order, and one monster serves them all.
        sm->setCurrentChild(monster, sm->getIndexOfModul(find(fromUtf8(row.from))));
        // If the starting state were not the one named, the row's result would mean nothing, so
        // the test stops here.
        ASSERT_EQ(stateOf(monster), row.from);
        // The new state is read straight after this call, without a tick, so the transition has to
        // happen inside it.
        sm->notify(monster, row.id);
        EXPECT_EQ(stateOf(monster), row.to);
    }
}

TEST_F(DefaultMonsterBuilderTest, WaitStatesEndIntoTheirNextStateAndPlayTheSleep)
{
    // The transitions into and out of sleep last 0.5 seconds, while the sleep animation is given
    // no length. This is what the ticks below are measured against.
    frog->setStartSleepAnimation(CDefaultMonster_AnimationData(CQelString(u"sit"), 0.5f));
    frog->setSleepAnimation(CDefaultMonster_AnimationData(CQelString(u"snore")));
    frog->setStopSleepAnimation(CDefaultMonster_AnimationData(CQelString(u"rise"), 0.5f));
    EntityInstance* monster = placeMonster();
    // A decision of the controller could change the state by itself, and the waiting times below
    // could then not be told apart from it.
    controller()->setNextThink(monster, 1000.0f); // no decisions meanwhile
    StateMachineModul* sm = machine();
    sm->setCurrentChild(monster, sm->getIndexOfModul(find(u"start_sleep_state")));
    // Two steps of 0.2 make 0.4 seconds, still short of 0.5. The next two make 0.8, so the wait
    // has ended and the monster sleeps.
    tick(0.2, 2);
    EXPECT_EQ(stateOf(monster), "start_sleep_state");
    tick(0.2, 2);
    EXPECT_EQ(stateOf(monster), "sleep_state");
    // The sleep state asks the generator for the sleep animation: the walk
    // info's Sleep hook plays it.
    tick(0.2);
    const std::vector<std::string> calls = modelCalls(monster);
    // The calls are searched for and not compared as a whole, because the model may record others
    // around them.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "play 0 sit 1 0 1"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "play 0 snore 1 0 1"), calls.end());
    tick(1.0, 3);
    EXPECT_EQ(stateOf(monster), "sleep_state") << "it sleeps until woken";

    // Waking goes through its own wait state: four steps of 0.2 pass the 0.5 seconds of "rise",
    // and the monster arrives at idle.
    sm->notify(monster, C::stBackToIdle);
    EXPECT_EQ(stateOf(monster), "stop_sleep_state");
    tick(0.2, 4);
    EXPECT_EQ(stateOf(monster), "statecontroller_idle");
    const std::vector<std::string> after = modelCalls(monster);
    EXPECT_NE(std::find(after.begin(), after.end(), "play 0 rise 1 0 1"), after.end());
}

TEST_F(DefaultMonsterBuilderTest, AnimationsBindToTheirEventsWithOrWithoutTheirSounds)
{
    // The three animations cover the cases: idle has an animation without a sound, attack has
    // both, and hurt has sounds without an animation. Idle therefore gets no emitter, and attack
    // and hurt get one each.
    frog->setIdleAnimation(CDefaultMonster_AnimationData(CQelString(u"idle")));
    frog->setAttackAnimation(
        CDefaultMonster_AnimationData(CQelString(u"bite"), CQelString(u"sound\\bite.wav"), 0.5f, 2.0f));
    // The file list may be separated by semicolons or line breaks. The blank entry between the two
    // line breaks is dropped, which leaves three files.
    frog->setHurtAnimation(
        CDefaultMonster_AnimationData(CQelString(), CQelString(u"a.wav;b.wav\n\nc.wav"), 1.5f));
    frog->setGeneralSound_Strength(4.0f);
    frog->setGeneralSound_RollOffFactor(0.3f);
    // In binding order: attack before hurt.
    EXPECT_EQ(modulesNamed("animationsounds_hit"), (std::vector<std::string>{"animationsounds_hit0",
                                                                            "animationsounds_hit1"}));
    auto* bite = modul<AudioStaticEmitter>(u"animationsounds_hit0");
    auto* hurtSound = modul<AudioStaticEmitter>(u"animationsounds_hit1");
    ASSERT_NE(bite, nullptr);
    ASSERT_NE(hurtSound, nullptr);
    // The backslash of the description has become a slash.
    EXPECT_EQ(utf8(bite->getSoundFiles()), std::vector<std::string>{"sound/bite.wav"});
    EXPECT_EQ(utf8(hurtSound->getSoundFiles()), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(bite->getPositionMode(), 2);
    EXPECT_FLOAT_EQ(bite->getRolloffValue(nullptr), 0.3f);
    // The general strength is multiplied by the animation's own factor: 4 * 2 = 8. The hurt sound
    // names no factor and stays at 4. The lifetimes are the durations given with the animations.
    EXPECT_FLOAT_EQ(bite->getStrength(nullptr), 8.0f);
    EXPECT_FLOAT_EQ(bite->getLifetime(nullptr), 0.5f);
    EXPECT_FLOAT_EQ(hurtSound->getStrength(nullptr), 4.0f);
    EXPECT_FLOAT_EQ(hurtSound->getLifetime(nullptr), 1.5f);

    EntityInstance* monster = placeMonster();
    auto* walk = modul<WalkInfo>(u"walkinfo");
    // Placing the monster may already have made calls to the model, so their number is noted and
    // just the later ones are compared.
    const size_t calls = modelCalls(monster).size();
    fireForEntity(walk->getIdleBegin(), monster);
    fireForEntity(walk->getAttack(), monster);
    EXPECT_TRUE(heard.empty()) << "an animation carries its sound itself";
    const std::vector<std::string> all = modelCalls(monster);
    // The attack's animation name carries the class index of its emitter, so the sound travels
    // with the animation. That is why the listener has heard nothing although the attack event
    // fired.
    const std::vector<std::string> played(all.begin() + static_cast<long>(calls), all.end());
    EXPECT_EQ(played, (std::vector<std::string>{"play 0 idle 1 0 1", "play 0 bite$0:" +
                                                                         std::to_string(bite->getClassModulIndex()) +
                                                                         "X1000 1 0 1"}));
    // One event emits one of the three files. Which one is not fixed, so any of them is accepted,
    // and the number of model calls stays at the two from before because hurt has no animation to
    // play.
    fireForEntity(walk->getHurt(), monster);
    ASSERT_EQ(heard.size(), 1u) << "a sound without animation is emitted by the event";
    EXPECT_TRUE(heard[0] == "a.wav" || heard[0] == "b.wav" || heard[0] == "c.wav") << heard[0];
    EXPECT_EQ(modelCalls(monster).size(), calls + 2);
}

TEST_F(DefaultMonsterBuilderTest, TheSleepTransitionsBindTheirSoundsTwice)
{
    // Neither transition has an animation name, so its sound cannot travel with an animation and
    // needs emitters of its own.
    frog->setStartSleepAnimation(CDefaultMonster_AnimationData(CQelString(), CQelString(u"yawn.wav"), 1.0f));
    frog->setStopSleepAnimation(CDefaultMonster_AnimationData(CQelString(), CQelString(u"grunt.wav"), 1.0f));
    // The wait ends first, then the walk info's hooks.
    EXPECT_EQ(modulesNamed("animationsounds_hit"),
              (std::vector<std::string>{"animationsounds_hit0", "animationsounds_hit1", "animationsounds_hit2",
                                        "animationsounds_hit3"}));
    const char16_t* files[] = {u"animationsounds_hit0", u"animationsounds_hit1", u"animationsounds_hit2",
                               u"animationsounds_hit3"};
    // Two sounds give four emitters: 0 and 1 belong to the ends of the waits, 2 and 3 repeat the
    // pair for the hooks.
    const char* expected[] = {"yawn.wav", "grunt.wav", "yawn.wav", "grunt.wav"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(utf8(modul<AudioStaticEmitter>(files[i])->getSoundFiles()),
                  std::vector<std::string>{expected[i]});
}

TEST_F(DefaultMonsterBuilderTest, TheModulesTakeTheDescriptionsSettings)
{
    // The values differ from one another wherever they could be mixed up, so a setting that landed
    // in the wrong module would be noticed. They all have to be made before the first call of
    // monsterClass() below.
    frog->setVisibleName(u"Pond Frog");
    frog->setHealth(80.0f);
    frog->setModel_Skin(u"models\\frog\\skin.qsk");
    frog->setModel_Skelet(u"models/frog/frog.skel");
    frog->setModel_MeshValue(48.0f);
    frog->setModel_InternPosition(CVector3(0, -0.5f, 0));
    frog->setModel_InternScal(CVector3(2, 2, 2));
    frog->setBoundingBox(CBox(-1, 0, -1, 1, 2, 1));
    frog->setMovement_JumpHeight(1.25f);
    frog->setCanJump(false);
    frog->setJumpDelay(0.75f);
    frog->setMaxSpeed(3.5f);
    frog->setMaxAngularMaxAcceleration(512.0f);
    frog->setShortRangeAttackDistance(2.5f);
    frog->setShortRangeAttackEffect(u"frog_attack");
    frog->setShortRangeAttackDamage(12.0f);
    frog->setShortRangeAttackInterval(0.8f);

    EXPECT_EQ(toUtf8(monsterClass()->getVisibleName()), "Pond Frog");
    auto* model = dynamic_cast<SkeletModelModul*>(monsterClass()->getModel());
    ASSERT_NE(model, nullptr);
    // The skin was given with backslashes and the skeleton with slashes; both come out with
    // slashes.
    EXPECT_EQ(toUtf8(model->getSkin()), "models/frog/skin.qsk");
    EXPECT_EQ(toUtf8(model->getSkelet()), "models/frog/frog.skel");
    EXPECT_EQ(model->getMeshDescription(), (TMeshDescription{2, -1, 48.0f}));
    EXPECT_EQ(model->getInternPosition(), CVector3(0, -0.5f, 0));
    EXPECT_EQ(model->getInternScal(), CVector3(2, 2, 2));
    EXPECT_EQ(model->getBounds().m_max, CVector3(1, 2, 1));
    auto* movement = dynamic_cast<PlayerMovement*>(monsterClass()->getMovement());
    ASSERT_NE(movement, nullptr);
    // The description has one jump height, and it is used on land and in water alike.
    EXPECT_FLOAT_EQ(movement->getJumpHeightValue(nullptr), 1.25f);
    EXPECT_FLOAT_EQ(movement->getJumpHeightWaterValue(nullptr), 1.25f);
    EXPECT_NE(monsterClass()->getAI(), nullptr);
    // The one health value sets the maximum and the starting health, so a new monster begins with
    // full health.
    EXPECT_FLOAT_EQ(rules()->getMaxHealth(), 80.0f);
    EXPECT_FLOAT_EQ(rules()->getStartHealth(), 80.0f);
    EXPECT_TRUE(rules()->getHurtAble());

    auto* walk = modul<WalkInfo>(u"walkinfo");
    EXPECT_EQ(modul<AnimationGenerator>(u"generator")->getWalkInfo(), walk);
    QelAI::SteeringSettings limits;
    // The motion limits are read through the walk info, the same module the animation generator
    // uses. The test never sets the stop radius of 0.25; the speed and the angular acceleration
    // come from the description.
    walk->fillMotionLimits(nullptr, limits);
    EXPECT_FLOAT_EQ(limits.StopRadius, 0.25f);
    EXPECT_FLOAT_EQ(limits.Speed, 3.5f);
    EXPECT_FLOAT_EQ(limits.AngularMaxAcceleration, 512.0f);
    EXPECT_FALSE(walk->getCanJump(nullptr));
    EXPECT_FLOAT_EQ(walk->getJumpDelay(nullptr), 0.75f);

    auto* ray = modul<LineSenderModul>(u"useactivator");
    auto* sender = modul<EffectSenderModul>(u"sendermodul");
    ASSERT_NE(ray, nullptr);
    // The attack is spread over several modules. The ray reaches as far as the attack distance,
    // aims at the enemy found by the enemy receiver and passes its hit to the sender, which holds
    // the effect's name and the damage as its first parameter.
    EXPECT_EQ(ray->getSenderModul(), sender);
    EXPECT_FLOAT_EQ(ray->getRadiusValue(nullptr), 30.0f);
    EXPECT_EQ(ray->getRayCountValue(nullptr), 1);
    EXPECT_FLOAT_EQ(ray->getRayLengthSource()->getValue(nullptr), 2.5f);
    EXPECT_EQ(ray->getEntityTarget(), modul<EnemyReceiver>(u"enemyreceiver")->getEnemySource());
    EXPECT_EQ(toUtf8(sender->getEffectName()), "frog_attack");
    EXPECT_FLOAT_EQ(sender->getParam1(nullptr), 12.0f);
    // "attackstate" is not among the top-level modules, so modul() also finds modules nested
    // inside others. The state repeats at the attack interval, and its hit event has one event
    // attached.
    auto* strike = modul<ActionState>(u"attackstate");
    EXPECT_FLOAT_EQ(strike->getPeriod(nullptr), 0.8f);
    EXPECT_TRUE(strike->getRepeat(nullptr));
    EXPECT_EQ(strike->getHitEvent()->getEventCount(), 1);

    // Later changes reach the controller's decisions, not the built modules.
    frog->setMaxSpeed(9.0f);
    // The built module keeps the speed it was given when the class was made, so 3.5 is read
    // although the description now says 9.
    walk->fillMotionLimits(nullptr, limits);
    EXPECT_FLOAT_EQ(limits.Speed, 3.5f);
}

TEST_F(DefaultMonsterBuilderTest, ContentNamesThatLeaveTheGameFolderAreLeftOut)
{
    // The three refusals have different causes or places: a skin path that climbs out with "..", a
    // skeleton path that is absolute, and one bad entry in a list of sounds.
    frog->setModel_Skin(u"..\\..\\secret.qsk");
    frog->setModel_Skelet(u"/etc/frog.skel");
    frog->setHurtAnimation(CDefaultMonster_AnimationData(CQelString(), CQelString(u"ok.wav;../bad.wav"), 1.0f));
    testsupport::LogCapture log;
    // The result is not used. The call builds the class while the capture is listening, since the
    // refusals are logged during the build.
    monsterClass();
    EXPECT_EQ(log.countStartingWith("Refused"), 3);
    auto* model = dynamic_cast<SkeletModelModul*>(monsterClass()->getModel());
    EXPECT_TRUE(model->getSkin().isEmpty());
    EXPECT_TRUE(model->getSkelet().isEmpty());
    // Just the refused entry is dropped from the list; the emitter is still made and keeps the
    // other file.
    EXPECT_EQ(utf8(modul<AudioStaticEmitter>(u"animationsounds_hit0")->getSoundFiles()),
              std::vector<std::string>{"ok.wav"});
}

TEST_F(DefaultMonsterBuilderTest, AMonsterWithoutAnAttackEffectSpawnsWithoutAReport)
{
    // The description's default names no attack effect: the sender sends
    // nothing and neither the log nor a box calls that a missing effect.
    testsupport::ReportCapture reports;
    // Placing the monster comes after the capture is set up, so reports from building the class
    // and from spawning are both included.
    EntityInstance* monster = placeMonster();
    ASSERT_NE(monster, nullptr);
    EXPECT_TRUE(modul<EffectSenderModul>(u"sendermodul")->getEffectName().isEmpty());
    EXPECT_EQ(reports.log.countContaining("was not found"), 0);
    EXPECT_TRUE(reports.boxes.texts.empty());
}

TEST_F(DefaultMonsterBuilderTest, ANullDescriptionIsRefused)
{
    testsupport::LogCapture log;
    // A null description gives no class and one message in the log.
    EXPECT_EQ(gameServer()->createDefaultMonster(nullptr), nullptr);
    EXPECT_EQ(log.countContaining("no monster description"), 1);
}

TEST_F(DefaultMonsterBuilderTest, TheLootInventoryIsBuiltOnlyWhenAskedFor)
{
    // Contents alone do not bring an inventory. Unless the description also asks for one, they are
    // ignored and neither the inventory nor its filler is built.
    frog->addInventoryContent(new CDefaultMonster_Content(CQelString(u"FrogLeg"), 2, 1));
    frog->addInventoryContent(new CDefaultMonster_Content(CQelString(u"Slime"), 1, 0));
    EXPECT_EQ(monsterClass()->getInventory(), nullptr);
    EXPECT_EQ(modul<InventoryEntityController>(u"iec"), nullptr);

    // The first world has built its class without an inventory, and that can no longer change, so
    // the other case needs a world of its own.
    gametest::DefaultMonsterWorld loot;
    loot.frog->setInventory(true);
    loot.frog->addInventoryContent(new CDefaultMonster_Content(CQelString(u"FrogLeg"), 2, 1));
    loot.frog->addInventoryContent(new CDefaultMonster_Content(CQelString(u"Slime"), 1, 0));
    InventoryModul* inventory = loot.monsterClass()->getInventory();
    auto* fill = loot.modul<InventoryEntityController>(u"iec");
    ASSERT_NE(inventory, nullptr);
    ASSERT_NE(fill, nullptr);
    // The filler must point at the very inventory the class reports, or the loot would end up
    // where nobody looks for it.
    EXPECT_EQ(fill->inventory, inventory);
    EXPECT_EQ(fill->getFillMode(), InventoryEntityController::fillOnDeath);
    ASSERT_EQ(fill->getFillerCount(), 2);
    auto* first = dynamic_cast<InventorySimpleItemFiller*>(fill->getFiller(0));
    ASSERT_NE(first, nullptr);
    // The fillers keep the order in which the contents were added, and the two numbers of a
    // content entry arrive as the count and the random count.
    EXPECT_EQ(toUtf8(first->getItemClassName()), "FrogLeg");
    EXPECT_EQ(first->getCount(), 2);
    EXPECT_EQ(first->getRandomCount(), 1);
    // Others may take the loot once the monster is dead.
    EntityInstance* monster = loot.placeMonster();
    // The access depends on the state of the monster and not on the class: it is refused while the
    // monster lives and granted as soon as its health is set to 0.
    EXPECT_FALSE(inventory->getForeignAccessValue(monster));
    loot.rules()->setHealth(monster, 0.0f);
    EXPECT_TRUE(inventory->getForeignAccessValue(monster));
}

} // namespace
