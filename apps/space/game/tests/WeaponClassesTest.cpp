// The tool and weapon class builders driven through the test user: the
// basic voxel tool (pen state, help, label), the pistol with its magazine,
// reloads and command timer, projectiles, the clip, the backpack and the
// health pack; and what each builder refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <limits>
#include <string>
#include <vector>

#include "content/ContentDescriptions.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/RefPtr.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "inventory/InventoryEntityController.h"
#include "item/HelpModul.h"
#include "item/ItemModul.h"
#include "logic/EventCaseModul.h"
#include "math/Rotation.h"
#include "movement/LineMovementModul.h"
#include "property/PublicProperties.h"
#include "support/ItemClassWorld.h"
#include "support/RecordingNet.h"
#include "support/Victims.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelToolPenState.h"

using namespace QelGame;

namespace {

// Comparisons and failure messages go through UTF-8, because gtest prints std::string readably.
std::string text(const CQelString& s) { return toUtf8(s); }

// The network player of the test user; it outlives the server.
struct UserNetPlayer {
    qel_refptr<entitytest::RecordingNetPlayer> netPlayer{new entitytest::RecordingNetPlayer()};
};

// Bases are built in the order listed and destroyed in reverse, so UserNetPlayer has to stand
// before ItemClassWorld. Swapped, the net player would go while the world could still point to it.
struct WeaponClassesTest : ::testing::Test, UserNetPlayer, gametest::ItemClassWorld {
    // Yields null both when the class has no module of that name and when the module has another
    // type than M, since dynamic_cast passes null through. Callers assert on the result before
    // they use it.
    template <class M>
    static M* modul(EntityClass* cls, const char16_t* name)
    {
        return dynamic_cast<M*>(cls->getEntityModulByName(CQelString(name, false)));
    }
    // Finds the label by the HUD item name PISTOLEAMMO, which the voxel tools carry as well as the
    // pistol, so one helper serves both. The result is null without a HUD manager, without such an
    // item, with an empty item, or when its first module is no weapon label.
    static HUDWeaponLabel* labelOf(GameEntity* cls)
    {
        HUDManager* hud = cls->getHUDManager();
        for (int i = 0; hud && i < hud->getModulCount(); ++i)
            if (auto* item = dynamic_cast<HUDItem*>(hud->getModul(i)); item && text(item->getName()) == "PISTOLEAMMO")
                return item->getModulCount() ? dynamic_cast<HUDWeaponLabel*>(item->getModul(0)) : nullptr;
        return nullptr;
    }
    // The primary fire key pressed once, then released.
    void fire()
    {
        useItem->command(user(), 0);
        useItem->upcommand(user(), 0);
    }
    // Command 0 fires, 2 reloads the pistol, 3 steps the pen state down, and 1 and 4 both step it
    // up.
    void press(int command)
    {
        useItem->command(user(), command);
        useItem->upcommand(user(), command);
    }
    int carried(EntityClass* cls) { return bag->getItemCount(user(), cls, false); }
    // Game time in ticks of a sixteenth of a second (exact in binary), so
    // that a command interval of 0.3 s ends between two ticks.
    void wait(double seconds) { run(seconds, 0.0625); }
    // The classes of the firearm chain, kept by the server as the content
    // keeps them.
    GameEntity* ammo()
    {
        // Built on the first call only. Later calls have to return the stored class, because a
        // second createAmmo9mmClass finds the name taken and returns null.
        if (!items()->getAmmoClass())
            items()->setAmmoClass(items()->createAmmo9mmClass());
        return static_cast<GameEntity*>(items()->getAmmoClass());
    }
    GameEntity* pistol()
    {
        // The ammunition class has to be on the server first: createPistolClass returns null
        // without it.
        ammo();
        if (!items()->getPistolClass())
            items()->setPistolClass(items()->createPistolClass());
        return static_cast<GameEntity*>(items()->getPistolClass());
    }
    GameEntity* clip()
    {
        // Like the pistol, the clip builder refuses to work while the server has no ammunition
        // class.
        ammo();
        if (!items()->getClipClass())
            items()->setClipClass(items()->createAmmoClipClass());
        return static_cast<GameEntity*>(items()->getClipClass());
    }
    GameEntity* voxelTool(const char16_t* name, int kind)
    {
        // The local reference is dropped on return, so the description lives only as long as the
        // build. The item name "Digger" and the strength 2.5 are what the tests read back from the
        // label and the voxel module.
        qel_refptr<CVoxelToolDescription> d(new CVoxelToolDescription());
        d->setName(name);
        d->setItemName(u"Digger");
        d->setOstrelTool(kind);
        d->setStrength(2.5f);
        return items()->createVoxelToolClass(d.get());
    }
    // Each recorded message becomes one line "value kind text", so a whole sequence compares in
    // one expectation. A message without text ends in a space, as in "-1 3 ".
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& m : netPlayer->messages)
            out.push_back(std::to_string(m.value) + " " + std::to_string(m.kind) + " " + text(m.text));
        return out;
    }
    // An entity at the position that takes damage.
    EntityInstance* victimAt(const CVector3& position)
    {
        // The victim starts with 100 health. The listener is attached before compile, and
        // victimRules and victimHurts are kept in the fixture so that the test can read health and
        // hurt events afterwards.
        GameEntity* cls = makeGameClass(u"Target");
        victimRules = gametest::makeVictimClass(cls, 100);
        victimHurts.watch(victimRules->getHurtEventSource(), victimRules, "hurt");
        cls->compile();
        EntityInstance* victim = spawn(cls);
        victim->ei_setPosition(position);
        return victim;
    }

    // Null until victimAt has run, and then the rules of the latest victim.
    FirstPersonGameRules* victimRules = nullptr;
    gametest::FiringLog victimHurts;
    // A server without content defines no effects: the effect senders'
    // reports of that are caught here.
    testsupport::MessageBoxCapture effectReports;
};

// ---- the basic voxel tool

TEST_F(WeaponClassesTest, AVoxelToolShowsTheHelpOfItsKindWhenTakenIntoTheHand)
{
    struct Case {
        int kind;
        int helpId;
        Server::HelpText page;
    };
    // The last row takes a kind that is no valid tool: -7 ends at the general tool page with id 8,
    // just as kind 2 does.
    const Case cases[] = {
        {4, 7, Server::helpStoneTool},     {2, 8, Server::helpTool},          {0, 6, Server::helpEarthTool},
        {1, 3, Server::helpUniversalTool}, {3, 5, Server::helpPlantTool},     {10, 4, Server::helpUniversalToolSecond},
        {-7, 8, Server::helpTool},
    };
    // Help goes to the user's net player, so the recorder has to be attached before the first tool
    // is taken into the hand.
    user()->setPlayer(netPlayer.get());
    // The expected texts below come from the same getHelpText. If the pages had not loaded, empty
    // would be compared with empty and the loop would prove nothing.
    ASSERT_FALSE(items()->getHelpText(Server::helpStoneTool).isEmpty()) << "the game folder's pages";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The running index gives each case a class name of its own, Tool0 to Tool6. The temporary
        // string behind c_str() lives until the call has returned.
        GameEntity* cls = voxelTool(fromUtf8("Tool" + std::to_string(index++)).c_str(), c.kind);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(items()->getUserEntityClassCount(), 0) << "its caller lists it";
        auto* voxel = modul<VoxelModul>(cls, u"voxelmodul");
        ASSERT_NE(voxel, nullptr);
        EXPECT_EQ(voxel->getToolKindSource()->getValue(nullptr), c.kind);
        EXPECT_FLOAT_EQ(voxel->getStrengthSource()->getValue(nullptr), 2.5f);
        // The helper sets only the strength, 2.5. The dig strength of 50 and the ray length of 4
        // are expected alike for each kind.
        EXPECT_FLOAT_EQ(voxel->getDigStrengthSource()->getValue(nullptr), 50.0f);
        EXPECT_FLOAT_EQ(voxel->getRayLengthSource()->getValue(nullptr), 4.0f);
        EXPECT_EQ(cls->getItemModul()->getInventoryMode(), 3);

        // Cleared for each case, so the list compared below holds this tool's messages alone.
        netPlayer->messages.clear();
        EntityInstance* tool = giveToUser(cls);
        takeIntoHand(tool);
        ASSERT_EQ(tool->getEntityState(), esUsed);
        // Two messages in this order: the help page under its id with kind 2, then one with value
        // -1, kind 3 and no text.
        EXPECT_EQ(messages(), (std::vector<std::string>{std::to_string(c.helpId) + " 2 " +
                                                            text(items()->getHelpText(c.page)),
                                                        "-1 3 "}));
        EXPECT_EQ(ammoSlot->getSlotItem(user())->getName(), CQelString(u"PISTOLEAMMO"));
        EXPECT_EQ(crossSlot->getSlotItem(user())->getName(), CQelString(u"DIRTCROSS"));
        // Frees the hand and its HUD slots for the next case.
        putAway(tool);
    }
    // A tool page is its own page followed by the general one.
    const CQelString& stone = items()->getHelpText(Server::helpStoneTool);
    const CQelString& general = items()->getHelpText(Server::helpTool);
    // The ending shows that the general page is appended. The length check after it rules out that
    // the stone tool page is nothing but the general one.
    EXPECT_TRUE(text(stone).ends_with(text(general)));
    EXPECT_GT(stone.length(), general.length());
}

TEST_F(WeaponClassesTest, PenStateCommandsStepOncePerPressWrappingBetweenZeroAndEight)
{
    GameEntity* cls = voxelTool(u"Item_Digger", 0);
    // The holder's public property 2.
    auto* penProperty = new PublicWriteAbleIntProperty(player);
    // The property gets its name and id before it is registered with the player class, and it is
    // registered before the tool is taken into the hand.
    penProperty->setName(u"ozepenmode");
    penProperty->setPropertyID(2);
    player->registerModul(penProperty);
    EntityInstance* tool = giveToUser(cls);
    takeIntoHand(tool);
    auto* pen = modul<ReadForeignPropertyInt_VoxelTool>(cls, u"penstate");
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->getMinValue(), 0);
    // The maximum is exclusive: the state runs from 0 to 8, and a step up from 8 gives 0.
    EXPECT_EQ(pen->getMaxValue(), 9);
    EXPECT_EQ(pen->getValue(tool), 0);

    // Keeps the first press clear of any delay started by taking the tool into the hand.
    wait(0.5);
    press(3);
    EXPECT_EQ(pen->getValue(tool), 8) << "down from 0 wraps to 8";
    // A press inside the interval is dropped, not queued. Were it kept, the state would already be
    // 0 after the wait, and the next press would give 1 instead of 0.
    press(4);
    EXPECT_EQ(pen->getValue(tool), 8) << "within 0.3 s of the last command";
    wait(0.3);
    press(4);
    EXPECT_EQ(pen->getValue(tool), 0) << "up from 8 wraps to 0";
    wait(0.3);
    press(1);
    EXPECT_EQ(pen->getValue(tool), 1);
    // Held down, a once-per-press command does not repeat.
    wait(0.3);
    // One second spans more than three intervals of 0.3 s, so a repeating command would go well
    // past 2.
    useItem->command(user(), 1);
    wait(1.0);
    useItem->upcommand(user(), 1);
    EXPECT_EQ(pen->getValue(tool), 2);

    // The label: the tool's own class in the user's inventory, the pen state.
    HUDWeaponLabel* label = labelOf(cls);
    ASSERT_NE(label, nullptr);
    // Two more of the same class go into the bag. The label's count adds the one in the hand: 2 +
    // 1 = 3.
    giveToUser(cls);
    giveToUser(cls);
    EXPECT_EQ(label->getSecondaryValue(tool), 3) << "two in the bag and the one in the hand";
    // The size index follows the pen state, which the held command left at 2.
    EXPECT_EQ(label->getSizeIndex(tool), 2);
    EXPECT_EQ(text(label->getTextValue(tool)), "Digger");
}

TEST_F(WeaponClassesTest, AVoxelToolHitPlaysFireOnTheUsersModel)
{
    GameEntity* cls = voxelTool(u"Item_Digger", 4);
    EntityInstance* tool = giveToUser(cls);
    takeIntoHand(tool);
    auto* voxel = modul<VoxelModul>(cls, u"voxelmodul");
    // Taking the tool into the hand may have played animations already, so the record starts anew
    // here.
    model->played.clear();
    // The hit event is sent by hand, so only the link from the event to the animation is checked,
    // without a ray or voxels.
    voxel->getHitEventSource()->sendEventsTo(tool, user());
    ASSERT_EQ(model->played.size(), 1u);
    EXPECT_EQ(model->played[0].first, user());
    EXPECT_EQ(text(model->played[0].second), "FIRE1");
}

// ---- the pistol

TEST_F(WeaponClassesTest, ANewPistolHoldsSixteenAndShowsThemWithTheReserve)
{
    // Has to exist before pistol() builds the classes, or a missing icon logged during the build
    // would not be counted.
    testsupport::LogCapture log;
    GameEntity* cls = pistol();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(log.countContaining("Icon not found"), 0) << "\"Pistole\" and \"9mmammo\" are in the atlas";
    EXPECT_EQ(cls->getItemModul()->getBitmapFileName(), CQelString(u"hud/ozeitems1.png"));
    EntityInstance* gun = giveToUser(cls);
    bag->addItems(user(), ammo(), 20);
    auto* iec = modul<InventoryEntityController>(cls, u"iec");
    EXPECT_EQ(iec->getValue(gun), 16);
    HUDWeaponLabel* label = labelOf(cls);
    ASSERT_NE(label, nullptr);
    // The primary value is the magazine of this one pistol, the secondary value the loose rounds
    // in the user's bag.
    EXPECT_EQ(label->getPrimaryValue(gun), 16);
    EXPECT_EQ(label->getSecondaryValue(gun), 20);
    EXPECT_FALSE(cls->getItemModul()->getGroupAble());
    EXPECT_TRUE(ammo()->getItemModul()->getGroupAble());
    // Cartridges are only counted in inventories: they can't be used by hand, and they have
    // neither a model nor a movement.
    EXPECT_FALSE(ammo()->getItemModul()->getUseAble());
    EXPECT_EQ(ammo()->getModel(), nullptr);
    EXPECT_EQ(ammo()->getMovement(), nullptr);
    // Cartridges stack, pistols do not.
    giveToUser(cls);
    EXPECT_EQ(carried(cls), 2);
    EXPECT_EQ(carried(ammo()), 20);
}

TEST_F(WeaponClassesTest, SixteenShotsEmptyThePistolAndTheSeventeenthReloadsAQuarterSecondLater)
{
    GameEntity* cls = pistol();
    EntityInstance* gun = giveToUser(cls);
    bag->addItems(user(), ammo(), 40);
    takeIntoHand(gun);
    auto* iec = modul<InventoryEntityController>(cls, u"iec");
    EXPECT_EQ(model->view, (std::vector<std::string>{"skelet models/weapons/PistoleNeuSkelet.qel3d",
                                                     "model 0 models/weapons/PistoleNeuHigh.qel3d"}));
    // Drops what taking the pistol into the hand has played, so that the count below equals the
    // shots.
    model->played.clear();
    wait(0.5);
    // Each shot is followed by its full 0.3 s interval, so none of the sixteen is refused.
    for (int shot = 0; shot < 16; ++shot) {
        fire();
        wait(0.3);
    }
    EXPECT_EQ(iec->getValue(gun), 0);
    EXPECT_EQ(model->played.size(), 16u);
    // Shots draw on the magazine alone. The reserve stays at 40 until a reload.
    EXPECT_EQ(carried(ammo()), 40);

    // With no round left, the fire command starts a reload instead of a shot.
    fire();
    EXPECT_EQ(model->played.size(), 16u) << "nothing fired";
    EXPECT_EQ(iec->getValue(gun), 0);
    // The two waits add up to the 0.25 s of the reload: still empty after the first, full after
    // the second.
    wait(0.15);
    EXPECT_EQ(iec->getValue(gun), 0) << "the reload waits 0.25 s";
    wait(0.1);
    EXPECT_EQ(iec->getValue(gun), 16);
    // Sixteen rounds have moved into the magazine: 40 - 16 = 24.
    EXPECT_EQ(carried(ammo()), 24);
}

TEST_F(WeaponClassesTest, ThePistolsCommandsShareOneTimer)
{
    GameEntity* cls = pistol();
    EntityInstance* gun = giveToUser(cls);
    takeIntoHand(gun);
    bag->addItems(user(), ammo(), 100);
    auto* iec = modul<InventoryEntityController>(cls, u"iec");
    // Held, the fire key shoots every 0.3 s.
    wait(0.5);
    // The first shot comes with the press itself, 16 to 15. With the key still down, the next
    // follows once 0.3 s are over, so 15 holds at 0.2 s and turns to 14 after the next wait.
    useItem->command(user(), 0);
    EXPECT_EQ(iec->getValue(gun), 15);
    wait(0.2);
    EXPECT_EQ(iec->getValue(gun), 15);
    wait(0.1);
    EXPECT_EQ(iec->getValue(gun), 14);
    // Released here, or the held key would go on shooting through the waits below.
    useItem->upcommand(user(), 0);

    // A reload right after a shot waits for the shot's 0.3 s.
    wait(0.3);
    fire();
    EXPECT_EQ(iec->getValue(gun), 13);
    press(2);
    // Half a second is longer than the 0.25 s a reload takes. A magazine still at 13 therefore
    // shows that the command was refused and not merely late.
    wait(0.5);
    EXPECT_EQ(iec->getValue(gun), 13) << "refused";
    press(2);
    wait(0.3);
    // The magazine lacked 16 - 13 = 3 rounds, so the reserve falls from 100 to 97.
    EXPECT_EQ(iec->getValue(gun), 16);
    EXPECT_EQ(carried(ammo()), 97);
    // A shot right after a reload command waits 0.5 s.
    wait(0.6);
    // The magazine is full and nothing can move, yet the reload command still blocks the shared
    // timer for 0.5 s. The shots at once and after 0.4 s are refused, and the one after another
    // 0.1 s goes off.
    press(2);
    fire();
    wait(0.4);
    fire();
    EXPECT_EQ(iec->getValue(gun), 16);
    wait(0.1);
    fire();
    EXPECT_EQ(iec->getValue(gun), 15);
}

TEST_F(WeaponClassesTest, AReloadMovesWhatTheMagazineLacksOrWhatTheUserCarries)
{
    struct Case {
        int inMagazine;
        int carried;
        int magazineAfter;
        int carriedAfter;
    };
    // The reload moves the smaller of 16 minus the magazine and the rounds carried. With 10 and
    // 100 it moves 6, leaving 16 and 94; with 0 and 3 it moves 3, leaving 3 and 0. An empty bag or
    // a full magazine moves nothing.
    const Case cases[] = {{10, 100, 16, 94}, {0, 3, 3, 0}, {0, 0, 0, 0}, {16, 5, 16, 5}};
    GameEntity* cls = pistol();
    // The controller belongs to the class and takes the instance as an argument, so one lookup
    // serves the new pistol of each case.
    auto* iec = modul<InventoryEntityController>(cls, u"iec");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inMagazine) + " of " + std::to_string(c.carried));
        // Removes the rounds left over from the case before, so that c.carried is the exact
        // reserve.
        bag->deleteItems(user(), ammo(), carried(ammo()));
        EntityInstance* gun = giveToUser(cls);
        // A new pistol comes with 16 rounds. Taking out 16 - inMagazine leaves the wanted number,
        // for example 6 out for 10 left.
        cls->getInventory()->deleteItems(gun, ammo(), 16 - c.inMagazine);
        bag->addItems(user(), ammo(), c.carried);
        takeIntoHand(gun);
        model->played.clear();
        wait(0.5);
        press(2);
        // Covers both the 0.25 s of the reload and the 0.5 s its command blocks the timer, so that
        // the shot below is not refused.
        wait(0.6);
        EXPECT_EQ(iec->getValue(gun), c.magazineAfter);
        EXPECT_EQ(carried(ammo()), c.carriedAfter);
        if (c.inMagazine == 0) {
            fire();
            wait(0.6);
            // With 3 rounds loaded the shot leaves 2. With nothing carried the magazine stays at
            // 0.
            EXPECT_EQ(iec->getValue(gun), c.carried ? c.magazineAfter - 1 : 0);
            if (!c.carried) {
                // The record was cleared before the reload command, so neither the reload nor the
                // shot may have played an animation.
                EXPECT_TRUE(model->played.empty()) << "an empty pistol without rounds does nothing";
            }
        }
        putAway(gun);
        // The view is emptied a fifth of a second after putting away. The wait lets that pass
        // before the next pistol is taken.
        wait(0.5);
    }
}

TEST_F(WeaponClassesTest, PuttingThePistolAwayEmptiesTheSlotsAndTheViewAfterAFifthOfASecond)
{
    GameEntity* cls = pistol();
    EntityInstance* gun = giveToUser(cls);
    takeIntoHand(gun);
    EXPECT_EQ(ammoSlot->getSlotEntity(user()), gun);
    EXPECT_EQ(text(crossSlot->getSlotItem(user())->getName()), "PISTOLECROSS");
    // Both records are emptied so that they show only what putting away causes.
    model->view.clear();
    model->played.clear();
    putAway(gun);
    // The slots empty and UNLOAD plays within the call itself, without any game time passing. Only
    // the view waits.
    EXPECT_EQ(ammoSlot->getSlotEntity(user()), nullptr);
    EXPECT_EQ(crossSlot->getSlotEntity(user()), nullptr);
    ASSERT_EQ(model->played.size(), 1u);
    EXPECT_EQ(text(model->played[0].second), "UNLOAD");
    EXPECT_TRUE(model->view.empty());
    // A single step to 0.1 s is still inside the 0.2 s delay. The two steps after it reach 0.3 s,
    // past its end.
    run(0.1, 0.1);
    EXPECT_TRUE(model->view.empty());
    run(0.2, 0.1);
    EXPECT_EQ(model->view, std::vector<std::string>{"none"});
}

// ---- projectiles

TEST_F(WeaponClassesTest, AProjectileHurtsWhatItHitsOnceAndLeavesTheWorld)
{
    // The last numbers are damage 12, speed 8, move mode 0 and rotate mode 1.
    GameEntity* bolt = items()->createSimpleBullet(u"Flying", u"Bolt", u"", u"Quarrel", 4,
                                                   u"models/items/ozeitems.qel3d$QUARREL", 1, 4, 12, 8, 0, 1, nullptr);
    ASSERT_NE(bolt, nullptr);
    EntityInstance* victim = victimAt(CVector3(0, 0, 4));
    entitytest::RecordingNetSystem& net = *NetHolder::net;
    auto netOf = [](Entity* e) { return static_cast<entitytest::RecordingNetEntity*>(e->getEntity()); };
    // Stands in for the collision query with a wall at z = 4 that ignores x and y. A ray from z =
    // 3.2 going up with length 0.8 has distance 0.8 and hits; a shorter one, or one pointing down,
    // leaves the result untouched.
    net.hitRay = [&](const CVector3& origin, const CVector3& direction, float length, NetRayResult& result) {
        const float distance = 4.0f - origin.z;
        if (direction.z > 0 && distance >= 0 && distance <= length) {
            result.distance = distance;
            result.entity = netOf(victim);
            result.position = CVector3(0, 0, 4);
            result.normal = CVector3(0, 0, -1);
        }
    };
    // The ray reports a net entity. Its user data leads back to the instance that takes the
    // damage.
    netOf(victim)->setUserData(victim);
    bolt->compile();
    auto* flight = static_cast<LineMovementModul*>(bolt->getMovement());
    // The references keep the bolt and its net entity readable after the bolt has left the world,
    // since state and rotation are checked at the end.
    qel_refptr<EntityInstance> shot(spawn(bolt));
    qel_refptr<entitytest::RecordingNetEntity> shotNet(netOf(shot.get()));
    flight->setVelocity(shot.get(), CVector3(0, 0, 8));
    double flown = 0;
    // The bound of 2 s ends the loop even if the bolt never hits.
    while (shot->getEntityState() == esWorld && flown < 2) {
        server->think(0.1);
        flown += 0.1;
    }
    // 4 units at speed 8 take 0.5 s. The tolerance of 0.11 allows one step of 0.1 s either way.
    EXPECT_NEAR(flown, 0.5, 0.11);
    EXPECT_EQ(shot->getEntityState(), esNone);
    // One firing means the bolt does not hurt again on a later step. Its 12 damage takes the
    // victim from 100 to 88.
    ASSERT_EQ(victimHurts.firings.size(), 1u);
    EXPECT_EQ(victimHurts.firings[0].numbers, (std::vector<double>{12, 0}));
    EXPECT_FLOAT_EQ(victimRules->getHealth(victim), 88);
    // Rotate mode 1 turns the bolt along its flight, here straight up the z axis.
    EXPECT_EQ(shotNet->rotation.angles, directionToEulerAngles(CVector3(0, 0, 1)));
}

TEST_F(WeaponClassesTest, AProjectileThatHitsNothingLeavesAfterItsLifetime)
{
    GameEntity* bolt = items()->createSimpleBullet(u"Flying", u"Bolt", u"", u"Quarrel", 4, u"", 1, 4, 12, 8, 0, 0,
                                                   nullptr);
    bolt->compile();
    qel_refptr<EntityInstance> shot(spawn(bolt));
    // Stops half a second short of the lifetime, and the second run ends half a second past it, so
    // the limit is enclosed from both sides.
    run(Server::kProjectileLifetime - 0.5, 0.5);
    EXPECT_EQ(shot->getEntityState(), esWorld) << "it still flies";
    run(1.0, 0.5);
    EXPECT_EQ(shot->getEntityState(), esNone);
}

// ---- inventory entities and the health pack

TEST_F(WeaponClassesTest, APickedUpClipHandsOverItsRoundsAndLeavesNoClip)
{
    GameEntity* cls = clip();
    ASSERT_NE(cls, nullptr);
    // Building the clip also makes it the group class of the ammunition.
    EXPECT_EQ(ammo()->getItemModul()->getGroupClass(), cls);
    qel_refptr<EntityInstance> full(spawnItem(cls));
    EXPECT_EQ(cls->getInventory()->getItemCount(full.get(), ammo(), false), 16);
    bag->addItems(user(), ammo(), 4);
    // The 16 rounds join the 4 already carried, giving 20. The clip is only a container and does
    // not enter the bag itself.
    EXPECT_TRUE(useItem->tryPickUpItem(user(), full.get()));
    EXPECT_EQ(carried(ammo()), 20);
    EXPECT_EQ(carried(cls), 0);
    EXPECT_EQ(full->getEntityState(), esNone) << "emptied, it leaves the game";
    EXPECT_EQ(full->getInventoryParent(), nullptr);
}

TEST_F(WeaponClassesTest, AClipThatDoesNotFitWhollyLiesInTheWorldWithTheRest)
{
    GameEntity* cls = clip();
    // With a limit of 25 and 20 rounds carried only 5 fit, so 16 - 5 = 11 stay in the clip.
    bag->registerEntityClassLimit(ammo(), 25);
    bag->addItems(user(), ammo(), 20);
    // A position away from the origin shows that the clip is laid down where the user stands.
    user()->ei_setPosition(CVector3(3, 1, 2));
    qel_refptr<EntityInstance> full(spawnItem(cls));
    // A partial pick-up counts as success too.
    EXPECT_TRUE(useItem->tryPickUpItem(user(), full.get()));
    EXPECT_EQ(carried(ammo()), 25);
    EXPECT_EQ(carried(cls), 0);
    EXPECT_EQ(full->getEntityState(), esWorld);
    EXPECT_EQ(full->getInventoryParent(), nullptr);
    EXPECT_EQ(full->ei_getPosition(), CVector3(3, 1, 2));
    EXPECT_EQ(cls->getInventory()->getItemCount(full.get(), ammo(), false), 11);
}

TEST_F(WeaponClassesTest, ABackpackHandsOverAllItHoldsAndAClassBoundOneOnlyItsClass)
{
    GameEntity* stones = items()->createSimpleInventoryItem(u"Item_Stone", u"Stone", u"", u"", 1, u"", 1, 1, 0,
                                                            nullptr);
    // The null class means no restriction: the backpack hands over whatever it holds. The pouch
    // below is bound to the ammunition class.
    GameEntity* backpack =
        items()->createInventoryEntity(u"Item_BackPack", u"models/items/ozeitems.qel3d$BACKPACKFINISHED",
                                       u"Backpack", u"", nullptr, 0, nullptr);
    GameEntity* pouch = items()->createInventoryEntity(u"Item_Pouch", u"", u"Pouch", u"", ammo(), 0, nullptr);
    ASSERT_NE(backpack, nullptr);
    ASSERT_NE(pouch, nullptr);
    for (GameEntity* cls : {backpack, pouch}) {
        SCOPED_TRACE(text(cls->getEntityName()));
        // Both packs run through the same checks, so the bag loses the first one's rounds and
        // stones before the second is picked up.
        bag->deleteItems(user(), ammo(), carried(ammo()));
        bag->deleteItems(user(), stones, carried(stones));
        qel_refptr<EntityInstance> pack(spawnItem(cls));
        EXPECT_FALSE(cls->getInventory()->holdsItems(pack.get())) << "it starts empty";
        cls->getInventory()->addItems(pack.get(), ammo(), 7);
        cls->getInventory()->addItems(pack.get(), stones, 2);
        EXPECT_TRUE(useItem->tryPickUpItem(user(), pack.get()));
        EXPECT_EQ(carried(ammo()), 7);
        EXPECT_EQ(carried(cls), 0);
        if (cls == backpack) {
            EXPECT_EQ(carried(stones), 2);
            EXPECT_EQ(pack->getEntityState(), esNone);
        } else {
            // The pouch can hold stones but does not pass them on. Not being empty, it stays in
            // the world with both.
            EXPECT_EQ(carried(stones), 0);
            EXPECT_EQ(pack->getEntityState(), esWorld) << "the stones stay in it";
            EXPECT_EQ(cls->getInventory()->getItemCount(pack.get(), stones, false), 2);
        }
    }
}

TEST_F(WeaponClassesTest, AHealthPackHealsTenAndIsUsedUp)
{
    // The health pack builder needs the clip class on the server and returns null without it.
    items()->setClipClass(clip());
    GameEntity* cls = items()->createHealthPackClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->getItemModul()->getGroupClass(), clip());
    EntityInstance* pack = giveToUser(cls);
    useItem->tryUseItem(user(), pack);
    // Healing goes through the hurt event with negative damage, so the -10 below raises the health
    // by ten to 60.
    EXPECT_FLOAT_EQ(health(), 60);
    ASSERT_EQ(hurts.firings.size(), 1u);
    EXPECT_EQ(hurts.firings[0].numbers, (std::vector<double>{-10, 0}));
    EXPECT_EQ(carried(cls), 0);
}

TEST_F(WeaponClassesTest, EveryModelTheBuildersPrecacheIsOnTheContentManifest)
{
    std::set<std::string> listed;
    std::ifstream in(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/content/models.txt");
    ASSERT_TRUE(in) << "the manifest";
    // "model:" or "skelet:", the name, a tab and who asks for it.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') {
            // Cuts at the tab first and then after the colon, so "model:models/x.qel3d", a tab and
            // a note give "models/x.qel3d". A line without a tab or colon keeps its full text,
            // because npos + 1 wraps to 0.
            const std::string entry = line.substr(0, line.find('\t'));
            listed.insert(entry.substr(entry.find(':') + 1));
        }
    // Both classes are stored before the array below is filled, since its builders run at once and
    // the health pack refuses without a clip class.
    items()->setClipClass(clip());
    items()->setArrowClass(items()->createSimpleInventoryItem(u"Item_Arrow", u"", u"", u"", 4, u"", 0, 0, 0, nullptr));
    const CVector3 none(0, 0, 0);
    GameEntity* built[] = {
        pistol(),
        clip(),
        items()->createHealthPackClass(),
        voxelTool(u"Item_Digger", 4),
        items()->createSimpleBullet(u"CrossBowFlyingBolt", u"Bolt", u"", u"Quarrel", 4,
                                    u"models/items/ozeitems.qel3d$QUARREL", 1, 4, 12, 8, 0, 1, nullptr),
        items()->createInventoryEntity(u"Item_BackPack", u"models/items/ozeitems.qel3d$BACKPACKFINISHED",
                                       u"Backpack", u"", nullptr, 0, nullptr),
        items()->createSimpleHandTool(u"Item_Sword", u"Sword", u"", u"Sword", 4,
                                      u"models/items/handtoolsworld.qel3d$SWORD", u"models/items/handtools.qel3d$SWORD",
                                      none, none, CVector3(1, 1, 1), u"!SWORD", 1, 1, 5, 1, 0.1f, 2, none, 0, nullptr),
        items()->createSimpleHandTool(u"Item_Latern", u"Latern", u"", u"Latern", 4,
                                      u"models/items/laternhangin.qel3d$LATERN", u"models/items/latern.qel3d$LATERN",
                                      none, none, CVector3(1, 1, 1), u"", 1, 1, 5, 1, 0.1f, 2, none, 4, nullptr),
        items()->createSimpleHandTool(u"Item_Bow", u"Bow", u"", u"", 4, u"models/items/handtoolsworld.qel3d$BOW",
                                      u"PISTOLESPECIAL", none, none, CVector3(1, 1, 1), u"", 1, 1, 5, 1, 0.1f, 20,
                                      none, 5, nullptr),
    };
    entitytest::RecordingNetSystem& net = *NetHolder::net;
    // Forgets what was precached while the world was set up, so only the classes built here are
    // checked.
    net.precached.clear();
    for (GameEntity* cls : built) {
        ASSERT_NE(cls, nullptr);
        cls->compile();
        cls->precache();
    }
    int models = 0;
    for (const CQelString& name : net.precached) {
        std::string file = text(name);
        // Reduces a recorded name to its file: what stands before the colon goes, and so does the
        // part name from the dollar sign on. "models/items/ozeitems.qel3d$QUARREL" becomes
        // "models/items/ozeitems.qel3d". Names outside models/ are skipped.
        file = file.substr(file.find(':') + 1);
        file = file.substr(0, file.find('$'));
        if (file.empty() || file.rfind("models/", 0) != 0)
            continue;
        ++models;
        EXPECT_TRUE(listed.count(file)) << file << " is not on the manifest";
    }
    // Without a lower bound the test would also pass if nothing had been precached.
    EXPECT_GE(models, 10);
}

TEST_F(WeaponClassesTest, BuildersRefuseWhatTheyCannotBuild)
{
    // Set up before the table, because the builders already run while the table is being filled.
    testsupport::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        GameEntity* made;
        const char* line;
    };
    // The first three rows rely on a server that still has no ammunition or clip class, so ammo()
    // may be called only after the table. Each bad value has a class name of its own, so its log
    // line can be counted exactly once.
    const Case missing[] = {
        {"a pistol without ammunition", items()->createPistolClass(),
         "createPistolClass: the server has no ammunition class; nothing built"},
        {"a clip without ammunition", items()->createAmmoClipClass(),
         "createAmmoClipClass: the server has no ammunition class with an item module; nothing built"},
        {"a health pack without clip", items()->createHealthPackClass(),
         "createHealthPackClass: the server has no clip class; nothing built"},
        {"no description", items()->createVoxelToolClass(nullptr), "createVoxelToolClass: no description"},
        {"a NaN damage", items()->createSimpleBullet(u"B1", u"", u"", u"", 0, u"", 1, 1, nan, 8, 0, 0, nullptr),
         "createSimpleBullet: B1 has a weight, cost, damage or speed that is no finite number"},
        {"a negative speed", items()->createSimpleBullet(u"B2", u"", u"", u"", 0, u"", 1, 1, 2, -8, 0, 0, nullptr),
         "createSimpleBullet: B2 has a negative speed or damage"},
        {"a move mode 4", items()->createSimpleBullet(u"B3", u"", u"", u"", 0, u"", 1, 1, 2, 8, 4, 0, nullptr),
         "createSimpleBullet: B3 has a move mode outside 0 .. 3"},
        {"a rotate mode -1", items()->createSimpleBullet(u"B4", u"", u"", u"", 0, u"", 1, 1, 2, 8, 0, -1, nullptr),
         "createSimpleBullet: B4 has a rotate mode outside 0 .. 1"},
        {"no bullet name", items()->createSimpleBullet(u"", u"", u"", u"", 0, u"", 1, 1, 2, 8, 0, 0, nullptr),
         "createSimpleBullet: no class name"},
        {"a bullet model outside",
         items()->createSimpleBullet(u"B5", u"", u"", u"", 0, u"/etc/passwd", 1, 1, 2, 8, 0, 0, nullptr),
         "createSimpleBullet: B5 has a model outside the game folder"},
        {"a backpack model outside",
         items()->createInventoryEntity(u"P3", u"../x.qel3d", u"", u"", nullptr, 0, nullptr),
         "createInventoryEntity: P3 has a model outside the game folder"},
        {"a negative start count", items()->createInventoryEntity(u"P1", u"", u"", u"", nullptr, -1, nullptr),
         "createInventoryEntity: the start count -1 of P1 lies outside 0 .. 100000"},
        {"a start count without class", items()->createInventoryEntity(u"P2", u"", u"", u"", nullptr, 3, nullptr),
         "createInventoryEntity: P2 starts with items of no class"},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.made, nullptr);
        EXPECT_EQ(log.countContaining(c.line), 1);
    }
    qel_refptr<CVoxelToolDescription> d(new CVoxelToolDescription());
    d->setName(u"Odd");
    // Infinity is refused like NaN: the check asks for a finite number.
    d->setStrength(std::numeric_limits<float>::infinity());
    EXPECT_EQ(items()->createVoxelToolClass(d.get()), nullptr);
    EXPECT_EQ(log.countContaining("createVoxelToolClass: the strength of Odd is no finite number"), 1);
    CQelString helpText;
    int helpKind = 0;
    // These two are output arguments. Starting from null, they show whether a refused call has
    // written to them.
    InventoryEntityController* iec = nullptr;
    ReadForeignPropertyInt_VoxelTool* pen = nullptr;
    EXPECT_FALSE(items()->setupVoxelTool(nullptr, nullptr, nullptr, 1, 0, helpText, helpKind, iec, pen, nullptr));
    EXPECT_EQ(log.countContaining("setupVoxelTool: no class, item module or command; nothing built"), 1);
    GameEntity* bare = makeGameClass(u"Bare");
    auto* item = new ItemModul(bare);
    bare->setItemModul(item);
    // The class, item module and command are valid here, leaving the strength as the only reason
    // to refuse. The check comes before anything is built: no controller is returned and the class
    // gets no voxel module.
    EXPECT_FALSE(items()->setupVoxelTool(bare, item, item->addCommand(0, false, 0.3), std::nanf(""), 0, helpText,
                                         helpKind, iec, pen, nullptr));
    EXPECT_EQ(log.countContaining("setupVoxelTool: the strength of Bare is no finite number"), 1);
    EXPECT_EQ(iec, nullptr);
    EXPECT_EQ(bare->getEntityModulByName(u"voxelmodul"), nullptr);
    ammo();
    EXPECT_EQ(items()->createAmmo9mmClass(), nullptr) << "a name taken";
    // A refused build leaves no half-made class registered under its name.
    EXPECT_EQ(server->getEntityClassByName(u"B1"), nullptr);
    EXPECT_EQ(server->getEntityClassByName(u"P1"), nullptr);
}

} // namespace
