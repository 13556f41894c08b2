// The hand tool and weapon builder: the tool types and their modules, the
// first-person view of taking a tool into the hand and putting it away, the
// attack gate, ammunition of bows and crossbows, and what it refuses.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "action/SwordController.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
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
#include "rules/FirstPersonDamageCalculator.h"
#include "server/EntityFactory.h"
#include "support/ItemClassWorld.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelModul.h"

using namespace QelGame;

namespace {

std::string text(const CQelString& s) { return toUtf8(s); }

// The arguments the tests vary.
struct HandToolArgs {
    // The defaults make a tool the builder accepts for types that need no ammunition, so a test
    // states only what it changes. The strings are borrowed pointers and must outlive the call to
    // tool().
    const char16_t* name = u"Item_Tool";
    const char16_t* firstPerson = u"models/items/handtools.qel3d$SWORD";
    const char16_t* attack = u"ATTACK";
    // Three differs from the single ray of unlisted types, so a test can see whether this number
    // was used.
    int rayCount = 3;
    float radius = 0.1f;
    float length = 2.0f;
    float damage = 5.0f;
    CVector3 scale{1, 1, 1};
};

// Builds tools through the server's item builder and lets the world's user carry, hold and use
// them. GoogleTest makes a new fixture for each test, so ammunition classes and the list of user
// classes start afresh each time.
struct HandToolBuilderTest : ::testing::Test, gametest::ItemClassWorld {
    using Args = HandToolArgs;
    GameEntity* tool(int type) { return tool(type, Args()); }
    GameEntity* tool(int type, const Args& a)
    {
        // Only the arguments taken from Args and the type vary; the title "A tool" and the hang-in
        // vectors are the same for each tool, and tests compare against that title.
        return items()->createSimpleHandTool(a.name, u"A tool", u"", u"", 4, u"models/items/handtoolsworld.qel3d$X",
                                             a.firstPerson, CVector3(0.1f, 0.2f, 0.3f), CVector3(0, 90, 0), a.scale,
                                             a.attack, 1.0f, 10.0f, a.damage, a.rayCount, a.radius, a.length,
                                             CVector3(0, 0, 0), type, nullptr);
    }
    template <class M>
    static M* modul(EntityClass* cls, const char16_t* name)
    {
        // Null means either that no module has this name or that it has another type, so a null
        // check covers both.
        return dynamic_cast<M*>(cls->getEntityModulByName(CQelString(name, false)));
    }
    // 0.0625 is exact in binary, so half a second is eight whole steps without rounding.
    void wait(double seconds) { run(seconds, 0.0625); }
    void fire()
    {
        // One shot is a press followed by its release, both for command 0, the command whose
        // source the gate test counts.
        useItem->command(user(), 0);
        useItem->upcommand(user(), 0);
    }
    // What the user's first-person view went through while the tool was
    // taken into the hand and put away again, 0.5 s later each.
    std::vector<std::string> viewOfUse(GameEntity* cls)
    {
        // The recorders are cleared after the item is given, so only taking it into the hand and
        // putting it away are seen.
        EntityInstance* e = giveToUser(cls);
        model->view.clear();
        model->played.clear();
        takeIntoHand(e);
        wait(0.5);
        putAway(e);
        wait(0.5);
        // The result is not in order of time: all animations come first, then all changes of the
        // view. That is why "play UNLOAD" stands before the line that sets the skeleton.
        std::vector<std::string> out;
        for (const auto& [entity, animation] : model->played)
            out.push_back("play " + text(animation));
        out.insert(out.end(), model->view.begin(), model->view.end());
        return out;
    }
    int carried(EntityClass* cls) { return bag->getItemCount(user(), cls, false); }

    testsupport::MessageBoxCapture effectReports; // no effects without content
};

TEST_F(HandToolBuilderTest, AStoneHandToolIsAVoxelToolOfKindFourWithTheStoneHelp)
{
    GameEntity* pickaxe = tool(14);
    ASSERT_NE(pickaxe, nullptr);
    // A voxel tool has neither the rays nor the effect sender of the other tools; its voxel module
    // does the work.
    EXPECT_EQ(modul<LineSenderModul>(pickaxe, u"useactivator2"), nullptr);
    EXPECT_EQ(modul<EffectSenderModul>(pickaxe, u"sendermodul2"), nullptr);
    auto* voxel = modul<VoxelModul>(pickaxe, u"voxelmodul");
    ASSERT_NE(voxel, nullptr);
    EXPECT_EQ(voxel->getToolKindSource()->getValue(nullptr), 4);
    auto* damage = modul<FirstPersonDamageCalculator>(pickaxe, u"damagecalc");
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->getDamageType(), 9);
    // This is the damage argument, 5 by default, used as the tool's strength.
    EXPECT_FLOAT_EQ(voxel->getStrengthSource()->getValue(nullptr), 5.0f);
    // The two share one source object, so digging follows whatever the damage calculator works
    // out.
    EXPECT_EQ(voxel->getDigStrengthSource(), damage->getFinalDamageSource());
    auto* help = modul<HelpModul>(pickaxe, u"helpplaceobject");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getHelpNumberSource()->getValue(nullptr), 7);
    EXPECT_EQ(help->getTextSource()->getValue(nullptr), items()->getHelpText(Server::helpStoneTool));

    // The other voxel types; 9 itself is a universal tool as 10 is.
    const std::pair<int, int> kinds[] = {{10, 3}, {11, 6}, {12, 8}, {13, 5}, {15, 4}, {9, 3}};
    int index = 0;
    for (const auto& [type, helpId] : kinds) {
        SCOPED_TRACE(type);
        Args a;
        // Each tool in the loop gets a class name of its own. The string has to stay in this scope
        // because Args keeps only a pointer into it.
        const CQelString name = fromUtf8("Item_Voxel" + std::to_string(index++));
        a.name = name.c_str();
        GameEntity* cls = tool(type, a);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(modul<HelpModul>(cls, u"helpplaceobject")->getHelpNumberSource()->getValue(nullptr), helpId);
        // Voxel tools share damage type 9 whatever their own type is, while the other tools use
        // their type number.
        EXPECT_EQ(modul<FirstPersonDamageCalculator>(cls, u"damagecalc")->getDamageType(), 9);
    }
}

TEST_F(HandToolBuilderTest, ToolTypesChooseTheirEffectRaysAndGate)
{
    // Types 5, 6 and 7 are refused while their ammunition class is missing, so all three are set
    // before the loop.
    items()->setArrowClass(items()->createSimpleInventoryItem(u"Item_Arrow", u"Arrow", u"", u"", 4, u"", 0.1f, 1,
                                                              0, nullptr));
    items()->setBoltClass(items()->createSimpleInventoryItem(u"Item_Bolt", u"Bolt", u"", u"", 4, u"", 0.1f, 1, 0,
                                                             nullptr));
    items()->setAmmoClass(items()->createAmmo9mmClass());
    // "attacks" says whether command 0 leads anywhere, "counted" whether the shot depends on
    // ammunition in the inventory.
    struct Case {
        int type;
        const char* effect;
        bool attacks;
        bool counted;
    };
    // The lights 2 to 4 have an effect but no attack. 16 and -3 are not among the types 0 to 8:
    // they get the bullet effect of type 7 but fire without counting ammunition.
    const Case cases[] = {
        {0, "sword_attack", true, false},  {1, "stick_attack", true, false},   {2, "torch_attack", false, false},
        {3, "lamp_attack", false, false},  {4, "latern_attack", false, false}, {5, "bow_shot", true, true},
        {6, "crossbow_shot", true, true},  {7, "bullet9mm", true, true},       {8, "lighter_attack", true, false},
        {16, "bullet9mm", true, false},    {-3, "bullet9mm", true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Args a;
        const CQelString name = fromUtf8("Item_Type" + std::to_string(index++));
        a.name = name.c_str();
        GameEntity* cls = tool(c.type, a);
        ASSERT_NE(cls, nullptr);
        auto* sender = modul<EffectSenderModul>(cls, u"sendermodul2");
        auto* ray = modul<LineSenderModul>(cls, u"useactivator2");
        ASSERT_NE(sender, nullptr);
        ASSERT_NE(ray, nullptr);
        EXPECT_EQ(text(sender->getEffectName()), c.effect);
        // Every typed tool casts its rays, the bow too; other types keep one.
        EXPECT_EQ(ray->getRayCountValue(nullptr), c.type >= 0 && c.type <= 8 ? 3 : 1);
        EXPECT_FLOAT_EQ(ray->getRayLengthSource()->getValue(nullptr), 2.0f);
        auto* gate = modul<EventIf>(cls, u"ammochecker");
        // The gate is built even for lights. What keeps them from attacking is that no event of
        // command 0 leads to it, as the next check shows.
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(cls->getItemModul()->getCommandSource(0)->getEventCount(), c.attacks ? 1 : 0);
        // A gate without a condition belongs to a tool that needs no ammunition. The condition and
        // the inventory controller come together or not at all.
        EXPECT_EQ(gate->getCondition() != nullptr, c.counted);
        EXPECT_EQ(modul<InventoryEntityController>(cls, u"iec") != nullptr, c.counted);
        EXPECT_EQ(cls->getItemModul()->getGroupAble(), c.type != 7) << "a magazine is the pistol's own";
        // The type number is passed on unchanged as the damage type, even -3.
        EXPECT_EQ(modul<FirstPersonDamageCalculator>(cls, u"damagecalc")->getDamageType(), c.type);
    }
}

TEST_F(HandToolBuilderTest, AnArrowGoesOnlyWithAShotThatCasts)
{
    GameEntity* arrows = items()->createSimpleInventoryItem(u"Item_Arrow", u"Arrow", u"", u"", 4, u"", 0.1f, 1, 0,
                                                            nullptr);
    items()->setArrowClass(arrows);
    GameEntity* bow = tool(5);
    Args none;
    none.name = u"Item_DeadBow";
    // A ray count of zero is accepted, unlike a negative one, and gives a bow that can be fired
    // but casts nothing.
    none.rayCount = 0;
    GameEntity* deadBow = tool(5, none);
    ASSERT_NE(bow, nullptr);
    ASSERT_NE(deadBow, nullptr);
    EntityInstance* shooter = giveToUser(bow);
    takeIntoHand(shooter);
    wait(0.5);
    // The wait lets the animation of taking the bow into the hand pass, and clearing removes it,
    // so the list then holds only what a shot plays.
    model->played.clear();
    fire();
    EXPECT_TRUE(model->played.empty()) << "no arrow, no shot";
    bag->addItems(user(), arrows, 2);
    wait(0.5);
    fire();
    // Two arrows were added and one shot took one. The shot fired with an empty bag left no debt.
    EXPECT_EQ(carried(arrows), 1);
    ASSERT_EQ(model->played.size(), 1u);
    EXPECT_EQ(text(model->played[0].second), "ATTACK");
    // The first bow leaves the hand before the second is taken, so the next shot can only come
    // from the one without rays.
    putAway(shooter);
    wait(0.5);

    EntityInstance* dead = giveToUser(deadBow);
    takeIntoHand(dead);
    wait(0.5);
    // An arrow is still in the bag, so the lack of rays is the only reason that none is taken.
    fire();
    EXPECT_EQ(carried(arrows), 1) << "a shot without rays takes no arrow";
}

TEST_F(HandToolBuilderTest, ASwordSwingsThroughItsControllerAndLightsNeverAttack)
{
    Args sword;
    sword.name = u"Item_Sword";
    // This attack name makes the builder add a SwordController, and the swing is then played as
    // "SWORDSWING" instead of under the name given here.
    sword.attack = u"!SWORD";
    GameEntity* cls = tool(0, sword);
    auto* controller = modul<SwordController>(cls, u"controller");
    ASSERT_NE(controller, nullptr);
    const std::vector<std::string> view = viewOfUse(cls);
    ASSERT_FALSE(view.empty());
    // viewOfUse lists animations first, so the front entry is the first one played on taking the
    // sword.
    EXPECT_EQ(view.front(), "play LOAD") << "through the controller";
    auto* gate = modul<EventIf>(cls, u"ammochecker");
    // The then-source drives the controller, plays nothing itself, and
    // then casts.
    ASSERT_EQ(gate->getThenSource()->getEventCount(), 2);
    EXPECT_EQ(gate->getThenSource()->getEvent(0).targetModul, controller);

    EntityInstance* e = giveToUser(cls);
    takeIntoHand(e);
    wait(0.5);
    model->played.clear();
    fire();
    // Exactly one animation shows that the controller's swing is not doubled by one from the gate.
    ASSERT_EQ(model->played.size(), 1u);
    EXPECT_EQ(text(model->played[0].second), "SWORDSWING");

    Args lantern;
    lantern.name = u"Item_Latern";
    lantern.firstPerson = u"models/items/latern.qel3d$LATERN";
    // Type 4 has its own load and unload animations and also sets the speed of its idle one.
    // Everything else, from the hand to the hang-in and its reset, is as for a stick.
    EXPECT_EQ(viewOfUse(tool(4, lantern)),
              (std::vector<std::string>{"play LOADLATERN", "play UNLOADLATERN", "skelet models/weapons/hand6skelet.qel3d",
                                        "model 0 models/weapons/hand6.qel3d",
                                        "hangin Gruppe models/items/latern.qel3d$LATERN", "speed LATERNIDLE 0.200000",
                                        "reset hangin Gruppe", "none"}));
}

TEST_F(HandToolBuilderTest, TheHandAndItsHangInComeAndGoWithTheTool)
{
    // The hang-in is reset before the view is set to none, so nothing stays in the hand for the
    // next tool.
    EXPECT_EQ(viewOfUse(tool(1)),
              (std::vector<std::string>{"play LOAD", "play UNLOAD", "skelet models/weapons/hand6skelet.qel3d",
                                        "model 0 models/weapons/hand6.qel3d",
                                        "hangin Gruppe models/items/handtools.qel3d$SWORD", "reset hangin Gruppe",
                                        "none"}));
    Args pistol;
    pistol.name = u"Item_Pistol";
    // This is a keyword, not a model path. It selects the pistol's own skeleton and model in place
    // of the hand, and since the weapon is part of that model there is no hang-in line and no
    // reset.
    pistol.firstPerson = u"PISTOLESPECIAL";
    items()->setAmmoClass(items()->createAmmo9mmClass());
    EXPECT_EQ(viewOfUse(tool(7, pistol)),
              (std::vector<std::string>{"play LOAD", "play UNLOAD", "skelet models/weapons/PistoleNeuSkelet.qel3d",
                                        "model 0 models/weapons/PistoleNeuHigh.qel3d", "none"}));
    Args bare;
    bare.name = u"Item_Bare";
    bare.firstPerson = u"";
    // Without a hang-in there is nothing to reset, so the hand simply appears and goes.
    EXPECT_EQ(viewOfUse(tool(8, bare)),
              (std::vector<std::string>{"play LOAD", "play UNLOAD", "skelet models/weapons/hand6skelet.qel3d",
                                        "model 0 models/weapons/hand6.qel3d", "none"}));
}

TEST_F(HandToolBuilderTest, EveryToolIsOnTheUserListBeforeItIsRegistered)
{
    GameEntity* cls = tool(1);
    // Creating the tool alone puts it on the list; nothing in this test registers or compiles it.
    ASSERT_EQ(items()->getUserEntityClassCount(), 1);
    EXPECT_EQ(items()->getUserEntityClass(0), cls);
    EXPECT_FALSE(cls->isCompiled());
    // The factory does not find the class by name yet, so code running at this stage has to use
    // the returned pointer or the user list.
    EXPECT_EQ(items()->getEntityFactory()->findEntityClass(u"Item_Tool"), nullptr);
    HUDManager* hud = cls->getHUDManager();
    ASSERT_NE(hud, nullptr);
    // The HUD parts are found by index: the ammunition item is module 0 with the label as its own
    // first child, and the cross is module 1. Inserting a part before them would shift these
    // places.
    auto* ammo = dynamic_cast<HUDItem*>(hud->getModul(0));
    ASSERT_NE(ammo, nullptr);
    EXPECT_EQ(text(ammo->getName()), "PISTOLEAMMO");
    auto* label = dynamic_cast<HUDWeaponLabel*>(ammo->getModul(0));
    ASSERT_NE(label, nullptr);
    // The label shows the title passed to the builder, not the class name, and needs no entity for
    // it.
    EXPECT_EQ(text(label->getTextValue(nullptr)), "A tool");
    EXPECT_FALSE(label->getShowSlotItem(nullptr));
    EXPECT_EQ(text(dynamic_cast<HUDItem*>(hud->getModul(1))->getName()), "PISTOLECROSS");
}

TEST_F(HandToolBuilderTest, BadArgumentsAreRefusedOrCut)
{
    testsupport::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int type;
        Args args;
        // Only a part of the logged line, searched for as a substring.
        const char* line;
    };
    Args negative;
    negative.rayCount = -1;
    Args notANumber;
    notANumber.length = nan;
    Args infiniteScale;
    // One bad component is enough to refuse the whole vector.
    infiniteScale.scale = CVector3(1, std::numeric_limits<float>::infinity(), 1);
    Args escaping;
    escaping.firstPerson = u"../../outside.qel3d";
    // The last three rows have good arguments and fail only because this test sets no ammunition
    // class. Each row uses the same class name, which works because a refused tool leaves nothing
    // behind.
    const Case cases[] = {
        {"a negative ray count", 0, negative, "createSimpleHandTool: Item_Tool has a negative ray count"},
        {"a NaN length", 0, notANumber, "has a number or vector that is no finite number"},
        {"an infinite scale", 0, infiniteScale, "has a number or vector that is no finite number"},
        {"a model outside", 0, escaping, "names a model outside the game folder"},
        {"a bow without arrows", 5, Args(), "needs the server's arrow class"},
        {"a crossbow without bolts", 6, Args(), "needs the server's bolt class"},
        {"a pistol without ammunition", 7, Args(), "needs the server's ammunition class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each row, so the count of one belongs to this refusal alone.
        log.clear();
        EXPECT_EQ(tool(c.type, c.args), nullptr);
        EXPECT_EQ(log.countContaining(c.line), 1);
    }
    // Refusal happens before anything is kept: the server knows no class of that name and the user
    // list is still empty.
    EXPECT_EQ(server->getEntityClassByName(u"Item_Tool"), nullptr);
    EXPECT_EQ(items()->getUserEntityClassCount(), 0);

    log.clear();
    Args many;
    // Too many rays are cut and not refused: 100000 becomes 256, the tool is built, and one line
    // in the log names both numbers.
    many.rayCount = 100000;
    GameEntity* cls = tool(0, many);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(modul<LineSenderModul>(cls, u"useactivator2")->getRayCountValue(nullptr), 256);
    EXPECT_EQ(log.countContaining("createSimpleHandTool: Item_Tool casts at most 256 rays, not 100000"), 1);
}

} // namespace
