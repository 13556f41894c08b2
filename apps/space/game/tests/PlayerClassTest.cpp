// The player's class as the server builds it, on the game's server over a
// recording net system: the module list, the server state the build
// writes, a build that fails half way, and a player entity of it driven
// through its key module, its rules, its remote events and its menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/AudioPlayerReceiver.h"
#include "effect/EffectSenderModul.h"
#include "effect/LightModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDControls.h"
#include "hud/HUDEffectOverlay.h"
#include "hud/HUDForm.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryGrid.h"
#include "hud/HUDLabels.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManager.h"
#include "hud/HUDMaterialSelector.h"
#include "hud/HUDOneEffect.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryEntityController.h"
#include "item/HelpModul.h"
#include "key/KeyToEventModul.h"
#include "logic/EntityModifiers.h"
#include "logic/PermanentLineAktivatorModul.h"
#include "logic/TriggerActivator.h"
#include "marker/LandscapeMarker.h"
#include "model/SkeletModelModul.h"
#include "movement/WalkMovement.h"
#include "player/BobbingEngineAccess.h"
#include "player/PlayerClassBuilder.h"
#include "position/PositionModuls.h"
#include "property/BoolInstanceProperty.h"
#include "property/PublicProperties.h"
#include "remote/RemoteEventReceiver.h"
#include "rules/AbilityChecks.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "rules/PlayerCommandMenuControl.h"
#include "sense/SenseReceiverModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/FixedValue.h"
#include "support/InventoryWorld.h"
#include "movement/BaseMovementModul.h"
#include "item/ItemModul.h"
#include "support/RecordingHUDBridge.h"
#include "system/TempFolder.h"
#include "hud/HUDViewers.h"
#include "terminal/CommandTerminalModul.h"
#include "terminal/PropertyWindowModul.h"
#include "text/StringCreator.h"
#include "text/TextConvert.h"
#include "useitem/UseItemEvents.h"
#include "useitem/UseItemModul.h"
#include "logic/LogicEvents.h"
#include "action/ActionManager.h"

using namespace QelGame;

namespace {

// One row of the module list: its name, whether it is of the class, the
// slot it sits in (-1: registered by name).
struct ModulRow {
    // Compared with the module's name in full, the prefix default_ of the slot modules included.
    const char* name;
    // A test function instead of a type, because rows of different module classes share one list.
    std::function<bool(EntityModul*)> isOfClass;
    int slot;
};

template <class T>
std::function<bool(EntityModul*)> of()
{
    // The cast also accepts classes derived from T, and a null module gives false.
    return [](EntityModul* m) { return dynamic_cast<T*>(m) != nullptr; };
}

// The order is part of the expectation, since row i is compared with module i. The three parts
// have 36, 13 and 17 rows, 66 together; a module added to the build needs its row at the same
// place here.
std::vector<ModulRow> expectedModules()
{
    using G = GameEntity;
    std::vector<ModulRow> rows = {
        {"default_model", of<SkeletModelModul>(), G::slotModel},
        {"firstpersonviewmode", of<BoolInstanceProperty>(), -1},
        {"default_movement", of<PlayerMovement>(), G::slotMovement},
        {"bobbingvar", of<BobbingEngineAccess>(), -1},
        {"player_jumpstrength", of<AbilitiyToFloatModul>(), -1},
        {"player_beginfalldamage", of<AbilitiyToFloatModul>(), -1},
        {"player_deadfalldamage", of<AbilitiyToFloatModul>(), -1},
        {"sendermodul", of<EffectSenderModul>(), -1},
        {"default_keymodul", of<KeyToEventModul>(), G::slotKeyModul},
        {"useactivator", of<PermanentLineAktivatorModul>(), -1},
        {"usemodifier", of<UseModifier>(), -1},
        {"enemyactivator", of<EnemyActivator>(), -1},
        {"default_inventory", of<ComplexInventoryModul>(), G::slotInventory},
        {"pickupmodifier", of<PickUpModifier>(), -1},
        {"gravitymodifier", of<GravityModifier>(), -1},
        {"gravitytransform", of<TransformModul>(), -1},
        {"specialmovement", of<SpecialMovementModifier>(), -1},
        {"pushmodifier", of<PushModifier>(), -1},
        {"specialinventorymode", of<SpecialInventoryMode>(), -1},
        {"trademodifier", of<TradeModifier>(), -1},
        {"commandmodifier", of<CommandModifier>(), -1},
        {"propertymodifier", of<PropertyModifier>(), -1},
        {"useitemactionmanager", of<ActionManager>(), -1},
        {"default_useitemmodul", of<UseItemModul>(), G::slotUseItemModul},
        {"gameabilities", of<GameAbilities>(), -1},
        {"default_gamerules", of<FirstPersonGameRules>(), G::slotGameRules},
        {"bodylightmodul_active", of<BoolInstanceProperty>(), -1},
        {"bodylightmodul", of<LightModul>(), -1},
        {"bodyfrontlightmodul_active", of<BoolInstanceProperty>(), -1},
        {"bodyfrontlightmodul", of<LightModul>(), -1},
        {"default_remotereceiver", of<RemoteEventReceiver>(), G::slotRemoteReceiver},
        {"regenerationreader", of<AbilitiyToFloatModul>(), -1},
        {"playercommandmenucontrol", of<PlayerCommandMenuControl>(), -1},
        {"sensereceiver", of<SenseReceiverModul>(), -1},
        {"audioplayer", of<AudioPlayerReceiver>(), -1},
        {"helpcollecteditems", of<HelpModul>(), -1},
    };
    // The pens differ just in their names, so their thirteen rows are made in a loop. They sit
    // between the help module and the foreign command terminal.
    for (const char* pen : {"publicpropozepen", "publicpropconcrete", "publicpropfloor", "publicpropbrick",
                            "publicpropplanks", "publicpropglass", "publicpropmetalfloor", "publicpropgranite",
                            "publicpropbrickround", "publicpropbrickstone", "publicpropcobblestone", "publicpropclay",
                            "publicpropclaywall"})
        rows.push_back({pen, of<PublicWriteAbleIntProperty>(), -1});
    const std::vector<ModulRow> rest = {
        {"foreigncommand", of<ForeignCommandTerminalModul>(), -1},
        {"listrelay", of<ListRelayTerminalModul>(), -1},
        {"foreignproperty", of<ForeignPropertyWindowModul>(), -1},
        {"hudmytooltype_label", of<StringCreator>(), -1},
        {"hudothertooltype_label", of<StringCreator>(), -1},
        {"copy1toother_string", of<StringCreator>(), -1},
        {"copy8toother_string", of<StringCreator>(), -1},
        {"copy64toother_string", of<StringCreator>(), -1},
        {"copy1tome_string", of<StringCreator>(), -1},
        {"copy8tome_string", of<StringCreator>(), -1},
        {"copy64tome_string", of<StringCreator>(), -1},
        {"playertargetmarker", of<LandscapeMarker>(), -1},
        {"checkformaterialexpert", of<CheckAbilitiyModul>(), -1},
        {"tooltype_label", of<StringCreator>(), -1},
        {"helpinventoryopen", of<HelpModul>(), -1},
        {"default_hudmanager", of<HUDManager>(), G::slotHUDManager},
        {"inventoryentitycontroller", of<InventoryEntityController>(), -1},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// A player class built on a server without content, registered as the
// server registers its built-in classes, and one player of it in the
// world; items of any weight can be made for it.
struct PlayerClassTest : ::testing::Test, gametest::InventoryWorld {
    // The class has to be built and registered before the player is inserted, because the server
    // makes the player from it. The player's instance is then looked up through its net player.
    PlayerClassTest()
    {
        cls = gameServer()->createPlayerClass();
        gameServer()->addBuiltInClass(cls);
        netPlayer = new entitytest::RecordingNetPlayer();
        // The list holds a reference to the recording player, so the bare pointer that the tests
        // use stays valid.
        players.emplace_back(netPlayer);
        gameServer()->insertPlayer(netPlayer, false);
        player = gameServer()->getPlayerByNet(netPlayer);
    }
    ~PlayerClassTest() override
    {
        // The world lets go of the player before the fixture's server goes.
        if (player)
            gameServer()->disconnectPlayer(netPlayer);
    }

    template <class T>
    T* modul(const char* name)
    {
        // Null for a name that is not there and also for a module of another class, so a null
        // result does not tell the two apart.
        return dynamic_cast<T*>(cls->getEntityModulByName(fromUtf8(name)));
    }
    template <class T>
    T* hud(const char* name)
    {
        return dynamic_cast<T*>(cls->getHUDManager()->getItem(fromUtf8(name)));
    }
    KeyToEventModul* keys() { return cls->getKeyModul(); }
    PlayerMovement* movement() { return dynamic_cast<PlayerMovement*>(cls->getMovement()); }
    FirstPersonGameRules* rules() { return dynamic_cast<FirstPersonGameRules*>(cls->getGameRules()); }
    PlayerCommandMenuControl* menus() { return modul<PlayerCommandMenuControl>("playercommandmenucontrol"); }
    // The mask is the full set of keys held down, not a change: a key missing from it counts as
    // released, and 0 releases them all.
    void press(uint64_t mask) { gameServer()->sendPlayerKeys(netPlayer, mask); }
    CVector3 look() { return movement()->getLookMovement(player); }
    // The HUD item of the name anywhere in the tree, depth first.
    BaseHUD* find(BaseHUD* root, const std::string& name)
    {
        // The root itself can match. Children that are not HUD items are passed over, and the
        // first match wins, so a name used twice finds just the earlier item.
        if (toUtf8(root->getName()) == name)
            return root;
        for (int i = 0; i < root->getModulCount(); ++i)
            if (auto* child = dynamic_cast<BaseHUD*>(root->getModul(i)))
                if (BaseHUD* found = find(child, name))
                    return found;
        return nullptr;
    }
    template <class T>
    T* item(const char* name)
    {
        // Null when the name is missing or the item has another class.
        return dynamic_cast<T*>(find(cls->getHUDManager(), name));
    }

    GameEntity* cls = nullptr;
    entitytest::RecordingNetPlayer* netPlayer = nullptr;
    EntityInstance* player = nullptr;
    std::vector<qel_refptr<entitytest::RecordingNetPlayer>> players;
};

std::string vec(const CVector3& v)
{
    // Six decimals, so smaller rounding differences do not show. A negative zero would print with
    // its sign and differ from 0.
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

TEST_F(PlayerClassTest, TheModuleListFollowsTheBuildOrderWithItsSlots)
{
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(toUtf8(cls->getEntityName()), "Player");
    EXPECT_EQ(cls->getClassDescription(), gameServer()->getClassGroup(Server::groupPlayer));
    // The class is described by the player group and still counts as a monster, so checks that ask
    // for monsters include players.
    EXPECT_TRUE(cls->isOfClass(gameServer()->getClassGroup(Server::groupMonster)));
    const std::vector<ModulRow> rows = expectedModules();
    // Both counts are asserted before the loop, which indexes the two lists with the same i.
    ASSERT_EQ(rows.size(), 66u);
    ASSERT_EQ(cls->getEntityModulCount(), 66);
    for (int i = 0; i < 66; ++i) {
        SCOPED_TRACE(rows[static_cast<size_t>(i)].name);
        EntityModul* m = cls->getEntityModulByIndex(i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(toUtf8(m->getName()), rows[static_cast<size_t>(i)].name);
        EXPECT_TRUE(rows[static_cast<size_t>(i)].isOfClass(m));
        // A row with a slot has to be found twice: at its place in the list and as the very same
        // object in the slot. Modules registered by name have -1 and skip this.
        if (rows[static_cast<size_t>(i)].slot >= 0) {
            EXPECT_EQ(cls->getSlot(rows[static_cast<size_t>(i)].slot), m);
        }
    }
    // A slot module's name is default_ followed by the slot's name, so both ways of looking it up
    // lead to one object.
    EXPECT_EQ(cls->getEntityModulByName(CQelString(u"default_") + GameEntity::slotName(GameEntity::slotModel)),
              cls->getModel());
    auto* model = dynamic_cast<SkeletModelModul*>(cls->getModel());
    EXPECT_EQ(toUtf8(model->getSkelet()), "models/personen/NewFigure2Skelet.qel3d");
    EXPECT_EQ(toUtf8(model->getSkin()), "models/personen/BodySkelet4SkinLow3.qel3d");
}

TEST_F(PlayerClassTest, TheServerGetsTheSlotIndicesAndThePenValuesOfTheBlocks)
{
    EXPECT_EQ(gameServer()->getPrimarySlotIndex(), 0);
    EXPECT_EQ(gameServer()->getShapeSlotIndex(), 1);
    // Block type first, then the pen value filed for it. The twelve values run from 3 to 14
    // without a gap, though the blocks are in no such order.
    const std::vector<std::pair<int, int>> pens = {{18, 3},  {50, 4},  {17, 5},  {46, 6},  {210, 14},
                                                   {49, 7},  {207, 8}, {47, 9},  {48, 10}, {16, 11},
                                                   {15, 12}, {20, 13}};
    for (const auto& [block, value] : pens)
        EXPECT_EQ(gameServer()->findIntLink(block), value) << block;
    // Value 2 belongs to the ozepen property, and no block leads to it. The whole range of block
    // types is searched, since a stray link could sit at any of them.
    for (int block = 0; block < Server::kBlockTypeCount; ++block)
        EXPECT_NE(gameServer()->findIntLink(block), 2) << block;
    // The "ozepen" module is there all the same, with its own default.
    auto* oze = modul<PublicWriteAbleIntProperty>("publicpropozepen");
    EXPECT_EQ(oze->getPropertyID(), 2);
    EXPECT_EQ(oze->getDefault(), 2);
    // An ordinary pen starts at 0, while ozepen starts at its own ID, 2.
    EXPECT_EQ(modul<PublicWriteAbleIntProperty>("publicpropglass")->getDefault(), 0);
}

TEST_F(PlayerClassTest, ABuildThatFailsLeavesTheServerAsItWas)
{
    // A second server: the fixture's has a player class already.
    Server fresh(net.get(), nullptr);
    // A link that is there before the build, on a block the build would give 14. It shows both
    // that a failed build keeps old links and that a finished one does not overwrite them.
    fresh.addIntLink(210, 99);
    const int classes = fresh.getEntityClassCount();
    // The first of the 19 steps, the last one and two between: the later the failure, the more
    // there is to take back. All four run on the same server, so leftovers of one would show in
    // the next.
    for (int failing : {1, 9, 17, 19}) {
        SCOPED_TRACE(failing);
        // The callback throws at the chosen step. The exception has to come out of the build
        // unchanged, with the server's state already restored.
        EXPECT_THROW(buildPlayerClass(&fresh,
                                      [failing](int step) {
                                          if (step == failing)
                                              throw std::runtime_error("no memory");
                                      }),
                     std::runtime_error);
        // -1 is what a server without a player class answers, for the slots and for a block
        // without a link.
        EXPECT_EQ(fresh.getPrimarySlotIndex(), -1);
        EXPECT_EQ(fresh.getShapeSlotIndex(), -1);
        EXPECT_EQ(fresh.findIntLink(18), -1);
        EXPECT_EQ(fresh.findIntLink(210), 99);
        // Nothing of it stays listed, its name included.
        EXPECT_EQ(fresh.getEntityClassCount(), classes);
        EXPECT_EQ(fresh.getEntityClassByName(CQelString(u"Player")), nullptr);
    }
    // Built after all: a value filed before stays, the others join.
    std::vector<int> steps;
    // The fifth build on this server succeeds, so the four failed ones left nothing that stands in
    // its way. The refptr takes the class over.
    qel_refptr<GameEntity> built(buildPlayerClass(&fresh, [&](int step) { steps.push_back(step); }));
    EXPECT_EQ(steps.size(), 19u);
    // Sorted means that no step is reported before an earlier one; equal numbers would pass too,
    // so this checks the order and not that each step is distinct.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    // Still 99 and not 14: the build fills in a link only where the server has none.
    EXPECT_EQ(fresh.findIntLink(210), 99);
    EXPECT_EQ(fresh.findIntLink(18), 3);
    EXPECT_EQ(fresh.getShapeSlotIndex(), 1);
}

TEST_F(PlayerClassTest, TheServerWithItsClassesInsertsPlayersOfTheClass)
{
    // This server builds its classes by itself, so the checks below cover the usual way in and not
    // the fixture's hand-made registration.
    Server full(net.get(), nullptr, Server::Content::classes);
    EntityClass* registered = full.getEntityFactory()->findEntityClass(CQelString(u"Player"));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->getEntityModulCount(), 66);
    EXPECT_EQ(full.getShapeSlotIndex(), 1);
    // The footsteps' effect exists with the classes.
    auto* sender = dynamic_cast<EffectSenderModul*>(registered->getEntityModulByName(CQelString(u"sendermodul")));
    EXPECT_EQ(toUtf8(sender->getEffectName()), "monsterstep");
}

TEST_F(PlayerClassTest, ANewPlayerStartsWithTheCharacterValues)
{
    GameAbilities* set = modul<GameAbilities>("gameabilities");
    // Reads through the ability set for one player: the abilities belong to the class, the values
    // to the player.
    auto value = [&](const char* name) { return set->getAbilityAsInt(player, fromUtf8(name)); };
    EXPECT_EQ(toUtf8(set->getAbilityAsString(player, CQelString(u"gameabilities_name"))), "Tovak");
    EXPECT_EQ(value("gameabilities_health"), 100);
    // The reader test below uses this 10 as a value that lies beyond the reader's list.
    EXPECT_EQ(value("gameabilities_strength"), 10);
    EXPECT_EQ(value("gameabilities_agility"), 10);
    EXPECT_EQ(value("gameabilities_learningpoints"), 0);
}

TEST_F(PlayerClassTest, TheAbilityReadersFollowTheirAbilities)
{
    GameAbilities* set = modul<GameAbilities>("gameabilities");
    auto* aikido = dynamic_cast<LevelGameAbility*>(set->getAbilityByName(CQelString(u"gameabilities_Aikido")));
    auto* regeneration =
        dynamic_cast<LevelGameAbility*>(set->getAbilityByName(CQelString(u"gameabilities_regeneration")));
    ASSERT_NE(aikido, nullptr);
    ASSERT_NE(regeneration, nullptr);
    struct Row {
        int level;
        float jump, begin, dead;
    };
    for (const Row& r : {Row{0, 1.75f, 15, 45}, Row{1, 2.0f, 20, 55}, Row{3, 2.5f, 45, 100}}) {
        // The readers take the ability's present value at each question, so a new level counts at
        // once. Level 1, for example, raises the jump from 1.75 to 2 and the start of fall damage
        // from 15 to 20.
        aikido->setValue(player, r.level);
        EXPECT_FLOAT_EQ(movement()->getJumpHeightValue(player), r.jump) << r.level;
        EXPECT_FLOAT_EQ(movement()->getBeginFallDamageValue(player), r.begin) << r.level;
        EXPECT_FLOAT_EQ(movement()->getDeadFallDamageValue(player), r.dead) << r.level;
    }
    // A reader answers 0 for a value beyond its list (a grade stays within
    // its grades, so the reader is pointed at the strength, 10, here).
    auto* jump = modul<AbilitiyToFloatModul>("player_jumpstrength");
    jump->setAbilityName(CQelString(u"gameabilities_strength"));
    EXPECT_EQ(jump->getValue(player), 0.0f);
    // The ability name belongs to the class's module and not to the player, so it is pointed back
    // after the check.
    jump->setAbilityName(CQelString(u"gameabilities_Aikido"));
    regeneration->setValue(player, 0);
    EXPECT_FLOAT_EQ(rules()->getRegenerationStrengthValue(player), 0.2f);
    regeneration->setValue(player, 4);
    EXPECT_FLOAT_EQ(rules()->getRegenerationStrengthValue(player), 1.0f);
}

TEST_F(PlayerClassTest, TheGroupPagesListTheirShownAbilities)
{
    GameAbilities* set = modul<GameAbilities>("gameabilities");
    std::vector<GameAbilityGroup*> groups;
    for (int i = 0; i < set->getModulCount(); ++i)
        if (auto* g = dynamic_cast<GameAbilityGroup*>(set->getModul(i)))
            groups.push_back(g);
    // The three groups keep the order in which they were added. The assert also guards the indices
    // 1 and 2 used below.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(toUtf8(groups[1]->getPublicName()), "General");
    const std::string general = toUtf8(groups[1]->getAbilitiesAsString(player, 0));
    EXPECT_NE(general.find("Faster Learning"), std::string::npos);
    EXPECT_NE(general.find("Aikido"), std::string::npos);
    EXPECT_EQ(toUtf8(groups[2]->getPublicName()), "Building");
    const std::string building = toUtf8(groups[2]->getAbilitiesAsString(player, 0));
    // Precision is left off the page while Technology is on it, so a page is not simply a list of
    // the abilities in its group.
    EXPECT_EQ(building.find("Precision"), std::string::npos);
    EXPECT_NE(building.find("Technology"), std::string::npos);
    auto* technology =
        dynamic_cast<LevelGameAbility*>(set->getAbilityByName(CQelString(u"gameabilities_Building_Technology")));
    ASSERT_EQ(technology->getStateNamesCount(), 4);
    // State names count from 0, so this is the third of the four.
    EXPECT_EQ(toUtf8(technology->getStateNames(2)->getPublicName()), "21th Century");
}

TEST_F(PlayerClassTest, MovementKeysAddTheirVectorAndTakeItBack)
{
    press(NetKey::FORWARD);
    EXPECT_EQ(vec(look()), vec(CVector3(0, 0, 4)));
    // Releasing adds the opposite vector: (0, 0, 4) plus (0, 0, -4) is 0 again. A release that got
    // lost would leave the player walking.
    press(0);
    EXPECT_EQ(vec(look()), vec(CVector3(0, 0, 0)));
    press(NetKey::FORWARD | NetKey::STRAFERIGHT);
    EXPECT_EQ(vec(look()), vec(CVector3(4, 0, 4)));
    // Two keys are still held and add nothing new. Backward and left add (0, 0, -4) and (-4, 0, 0)
    // to (4, 0, 4), which gives 0.
    press(NetKey::FORWARD | NetKey::STRAFERIGHT | NetKey::BACKWARD | NetKey::STRAFELEFT);
    EXPECT_EQ(vec(look()), vec(CVector3(0, 0, 0)));
    // Three keys go up at once and backward stays down. Taking back (0, 0, 4), (4, 0, 0) and (-4,
    // 0, 0) from 0 leaves (0, 0, -4).
    press(NetKey::BACKWARD);
    EXPECT_EQ(vec(look()), vec(CVector3(0, 0, -4)));
    press(0);
    EXPECT_EQ(vec(look()), vec(CVector3(0, 0, 0)));
    // Each distinct vector is one constant module shared by the keys.
    const EventSource::OneEvent& forward = keys()->getKeyReaction(NetKey::FORWARD)->getReleaseSource()->getEvent(0);
    // Releasing forward and pressing backward both add (0, 0, -4), so these two events are the
    // pair to compare.
    const EventSource::OneEvent& backward = keys()->getKeyReaction(NetKey::BACKWARD)->getPressSource()->getEvent(0);
    EXPECT_EQ(forward.targetModul, movement());
    EXPECT_EQ(backward.targetModul, movement());
}

TEST_F(PlayerClassTest, AHeldJumpGoesThroughOnceInAFifthOfASecond)
{
    auto* body = dynamic_cast<entitytest::RecordingNetEntity*>(player->getEntity());
    ASSERT_NE(body, nullptr);
    // A jump needs contact with the ground. The recording body keeps this value, so the player
    // stays able to jump through the whole loop.
    body->ground.inGroundContact = true;
    press(NetKey::JUMP);
    // Thinks every 1/16 s for a second: the jump's own pause (0.18 s)
    // would let six through, the binding lets four.
    for (int i = 0; i < 16; ++i) {
        // A fifth of a second is reached after four thinks (0.25 s), so jumps fall on i 0, 4, 8
        // and 12. With 0.18 s three thinks (0.1875 s) would do: i 0, 3, 6, 9, 12 and 15.
        gameServer()->setGameTime(1.0 + i * 0.0625);
        keys()->think(player, 0.0625);
    }
    EXPECT_EQ(body->impulses.size(), 4u);
}

TEST_F(PlayerClassTest, OverTheWeightLimitTheWalkingKeysGoUp)
{
    GameEntity* anvils = makeItemClass(u"Anvil", 3000.0f);
    // Pressed before the weight is added, so that there is a movement of 4 which the block has to
    // take back.
    press(NetKey::FORWARD);
    cls->getInventory()->addItems(player, anvils, 1, false);
    // The anvil weighs 3000 against a limit of 2000. Without this check the zeros below could have
    // another cause.
    ASSERT_TRUE(dynamic_cast<ComplexInventoryModul*>(cls->getInventory())->isOverweight(player));
    // Still held, but blocked: it counts as released.
    press(NetKey::FORWARD | NetKey::LEFT);
    // The blocked forward key runs its release and takes its vector back. Merely ignoring it would
    // leave the player moving at 4.
    EXPECT_EQ(vec(look()), vec(CVector3(0, 0, 0)));
    press(NetKey::FORWARD | NetKey::JUMP);
    EXPECT_EQ(vec(look()), vec(CVector3(0, 0, 0)));
    // Blocked keys are not remembered as held either, although forward and jump are both in the
    // mask.
    EXPECT_EQ(keys()->getCurrentKeys(player), 0u);
}

TEST_F(PlayerClassTest, TheWeightLabelsWriteTheirNumbersAsAPlayerReadsThem)
{
    // Three times 2.1 is a little under 6.3 in float, so the expected text holds just when the
    // label rounds the number.
    cls->getInventory()->addItems(player, makeItemClass(u"Brick", 2.1f), 3, false);
    for (const char* name : {"timelabel", "hudmyweightlabel"}) {
        const std::string text = toUtf8(item<HUDLabel>(name)->getText()->getValue(player));
        const std::string end = " Weight: 6.3/2000";
        // Checked first, because the subtraction below is unsigned and would wrap for a shorter
        // text.
        ASSERT_GE(text.size(), end.size()) << name << ": " << text;
        // Just the end is compared: what stands before the weight differs between the two labels.
        EXPECT_EQ(text.substr(text.size() - end.size()), end) << name;
    }
}

TEST_F(PlayerClassTest, TheQuickSlotKeysUseTheItemClassOfTheirSlot)
{
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        // The joined string is a temporary that lives to the end of the statement, and item()
        // copies the name for its search within that time.
        auto* grid = item<HUDInventoryGrid>(("MainCrafting" + std::to_string(n)).c_str());
        ASSERT_NE(grid, nullptr);
        KeyReaction* reaction = keys()->getKeyReaction(NetKey::slot(n));
        ASSERT_NE(reaction, nullptr);
        const EventSource::OneEvent& use = reaction->getPressSource()->getEvent(0);
        EXPECT_EQ(use.targetModul, cls->getUseItemModul());
        // The slot is filled after the key was bound, and the event made next carries the new
        // name. The binding thus reads the slot when the key is used, not when the class is built.
        grid->setElement(player, 0, 0, fromUtf8("Item_" + std::to_string(n)));
        qel_refptr<Event> event(use.creator->createEvent(player));
        auto* typed = dynamic_cast<Event_UseItemModul_useByEntityClassString*>(event.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(toUtf8(typed->name), "Item_" + std::to_string(n));
    }
    // Index 0 is the key 1 and index 9 the key 0, the order of the keys on the keyboard and of the
    // slot captions.
    EXPECT_EQ(NetKey::slot(0), NetKey::SLOT1);
    EXPECT_EQ(NetKey::slot(9), NetKey::SLOT0);
}

TEST_F(PlayerClassTest, TabOpensTheInventoryFormAndASecondTabClosesIt)
{
    auto* form = dynamic_cast<HUDForm*>(find(cls->getHUDManager(), "inventoryform"));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->getVisibleValue(player));
    EXPECT_TRUE(form->getShowsPointer());
    press(NetKey::TAB);
    EXPECT_TRUE(form->getVisibleValue(player));
    EXPECT_TRUE(menus()->isInventoryOpen(player));
    // Tab has to go up first: a key that stays in the mask is no new press and would not close the
    // form.
    press(0);
    press(NetKey::TAB);
    EXPECT_FALSE(form->getVisibleValue(player));
    press(0);
    press(NetKey::TAB);
    // Tab is still held, so Escape is the one new key here and closes the menu.
    press(NetKey::TAB | NetKey::ESCAPE);
    EXPECT_FALSE(menus()->isInventoryOpen(player));
}

TEST_F(PlayerClassTest, TheRemoteEventsSwitchOneBodyLightEach)
{
    auto* receiver = cls->getRemoteReceiver();
    auto* body = modul<BoolInstanceProperty>("bodylightmodul_active");
    auto* front = modul<BoolInstanceProperty>("bodyfrontlightmodul_active");
    EXPECT_FALSE(body->getValue(player));
    EXPECT_FALSE(front->getValue(player));
    // Lights made before this point are not part of the test, so the checks count from here.
    const size_t before = net->lights.size();
    receiver->triggerEventSimple(player, CQelString(u"enableBodyFrontLight"));
    EXPECT_TRUE(front->getValue(player));
    EXPECT_FALSE(body->getValue(player));
    // Switching the front light on makes exactly one light; the body light stays off and adds
    // none.
    ASSERT_EQ(net->lights.size(), before + 1);
    const std::vector<std::string>& frontCalls = net->lights.back()->calls;
    EXPECT_NE(std::find(frontCalls.begin(), frontCalls.end(), "maxdistance 16"), frontCalls.end());
    EXPECT_NE(std::find(frontCalls.begin(), frontCalls.end(), "spotcutoff 45"), frontCalls.end());

    receiver->triggerEventSimple(player, CQelString(u"enableBodyLight"));
    ASSERT_EQ(net->lights.size(), before + 2);
    // Kept as a pointer to see later that it is this light that goes. The net's list holds the
    // light itself.
    entitytest::RecordingNetLight* bodyLight = net->lights.back().get();
    receiver->triggerEventSimple(player, CQelString(u"disableBodyLight"));
    EXPECT_FALSE(body->getValue(player));
    EXPECT_TRUE(front->getValue(player));
    EXPECT_EQ(bodyLight->destroys, 1);
    // The light at this index is the front one, which was made first. Switching the body light off
    // must not touch it.
    EXPECT_EQ(net->lights[before]->destroys, 0);
}

TEST_F(PlayerClassTest, TheUseActivatorOffersTheUseInItsOrder)
{
    auto* activator = modul<PermanentLineAktivatorModul>("useactivator");
    // The activator stops at the first modifier that accepts, so the order below decides what a
    // key does with an object that several would take.
    EXPECT_TRUE(activator->getStopAtFirst());
    // A changed order changes the game: a crate that can be picked up and pushed is picked up by
    // the first use key because pickupmodifier stands before pushmodifier.
    const std::vector<std::pair<const char*, const char*>> order = {
        {"pickupmodifier", "PickUp"},     {"gravitymodifier", "Drag"},      {"pushmodifier", "Push"},
        {"specialmovement", "Use"},       {"specialinventorymode", "Use"},  {"trademodifier", "Open"},
        {"commandmodifier", "Use"},       {"propertymodifier", "Edit"},     {"usemodifier", "Use"},
    };
    ASSERT_EQ(activator->getTargetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        // The target is an activator interface, so it is cast back to the module before the two
        // addresses are compared.
        EXPECT_EQ(dynamic_cast<EntityModul*>(activator->getTarget(i)),
                  cls->getEntityModulByName(fromUtf8(order[static_cast<size_t>(i)].first)));
        EXPECT_EQ(toUtf8(activator->getLabel(i)), order[static_cast<size_t>(i)].second);
    }
    // The three use keys: the first, second and third accepting modifier.
    for (const auto& [key, index] : {std::pair{NetKey::USEITEM1, 1}, std::pair{NetKey::USEITEM2, 2}}) {
        const EventSource::OneEvent& use = keys()->getKeyReaction(key)->getPressSource()->getEvent(0);
        EXPECT_EQ(use.targetModul, activator);
        qel_refptr<Event> event(use.creator->createEvent(player));
        // The index counts accepting modifiers from 0, so 1 stands for the second one.
        EXPECT_EQ(dynamic_cast<Event_AktuatorModul_activateIndex*>(event.get())->index, index);
    }
}

TEST_F(PlayerClassTest, HitsAndDeathStartTheirScreenEffects)
{
    auto* overlay = item<HUDEffectOverlay>("effectoverlay");
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->getEffectCount(), 4);
    HUDEffect* above = overlay->findEffect(CQelString(u"HURT_ABOVE_25"));
    HUDEffect* die = overlay->findEffect(CQelString(u"DIE_NORMAL"));
    HUDEffect* below = overlay->findEffect(CQelString(u"HURT_BELOW_25"));
    ASSERT_EQ(below->getOneEffectCount(), 3);
    // The light shake serves a hit and a death.
    EXPECT_EQ(above->getOneEffect(1), die->getOneEffect(2));
    auto* red = dynamic_cast<HUDColorEffect*>(below->getOneEffect(0));
    EXPECT_FLOAT_EQ(red->getColor(player).w, 0.8f);
    EXPECT_EQ(toUtf8(dynamic_cast<HUDTextureEffect*>(below->getOneEffect(1))->getTextureName()), "hud/bloodscreen.png");
    EXPECT_FLOAT_EQ(dynamic_cast<HUDShakeEffect*>(below->getOneEffect(2))->getAmplitude(player), 0.2f);
    // Black over 3 s, held; the die effect full within 0.5 s.
    HUDOneEffect* black = die->getOneEffect(1);
    // Halfway through the 3 seconds the intensity is 1.5 / 3 = 0.5. The next check asks half an
    // hour later, when it must still be full.
    EXPECT_NEAR(black->getIntensity(player, 1.5f), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(black->getIntensity(player, 3.0f + 1800.0f), 1.0f);
    EXPECT_FLOAT_EQ(die->getOneEffect(0)->getIntensity(player, 0.5f), 1.0f);

    // The bridge has to be in place before the first hit, since it records the overlay's messages
    // from here on.
    gametest::RecordingHUDBridge bridge(overlay);
    // From the starting health of 100 this leaves 20, under the mark of 25.
    rules()->hurtNoSource(player, 80.0f, FirstPersonGameRules::damageGeneric);
    // Set back up so that the next hit of 1 leaves 60, over the mark, and starts the other effect.
    // The 500 after it exceeds what is left and kills.
    rules()->setHealth(player, 61.0f);
    rules()->hurtNoSource(player, 1.0f, FirstPersonGameRules::damageGeneric);
    rules()->hurtNoSource(player, 500.0f, FirstPersonGameRules::damageGeneric);
    std::vector<std::string> started;
    // The overlay sends other messages as well; just the ones that start an effect are collected.
    for (const gametest::HUDMessage& m : bridge.messages)
        if (m.type == HUDEffectOverlay::messageActivate)
            started.push_back(toUtf8(CQelString(m.text.c_str())));
    // At least three, as the fatal hit may start more than one effect. The order is checked by the
    // first two and the last.
    ASSERT_GE(started.size(), 3u);
    EXPECT_EQ(started[0], "HURT_BELOW_25");
    EXPECT_EQ(started[1], "HURT_ABOVE_25");
    EXPECT_EQ(started.back(), "DIE_NORMAL");
}

TEST_F(PlayerClassTest, TheQuickSlotsStandInARowWithTheirLabels)
{
    auto* panel = item<BaseHUD>("inventorygridpanel");
    ASSERT_NE(panel, nullptr);
    // Ten slots of 52 each make the 520.
    EXPECT_EQ(panel->getWidth(), 520.0f);
    EXPECT_EQ(panel->getHeight(), 52.0f);
    for (int n = 0; n < 10; ++n) {
        auto* grid = item<HUDInventoryGrid>(("MainCrafting" + std::to_string(n)).c_str());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getHUDParent(), panel);
        // Each slot takes 52 with 2 in front of it, so slot 3 starts at 3 * 52 + 2 = 158.
        EXPECT_EQ(grid->getLeft(), n * 52.0f + 2);
        EXPECT_EQ(grid->getTop(), 2.0f);
        // The captions run 1 to 9 and then 0: n 0 gives 1, and n 9 gives 10 % 10 = 0. They match
        // the keys that NetKey::slot() returns.
        EXPECT_EQ(toUtf8(grid->getCaption(player)), std::to_string((n + 1) % 10));
        EXPECT_EQ(grid->getGuiOption(), 1);
    }
    EXPECT_EQ(toUtf8(item<HUDInventoryGrid>("MainCrafting1")->getDefaultElement()), "Item_ShovelOld");
    EXPECT_TRUE(item<HUDInventoryGrid>("MainCrafting3")->getDefaultElement().isEmpty());
    // The labels that name their painters: the centre label and the black
    // ones.
    EXPECT_EQ(item<HUDLabel>("crossview")->getPainter(), 4);
    for (const char* name : {"hudmyweightlabel", "hudotherweightlabel", "timelabel"})
        EXPECT_EQ(item<HUDLabel>(name)->getPainter(), 6) << name;
    // Compared by address: the label has to read the activator's own status text, so that it
    // follows what the player looks at.
    EXPECT_EQ(item<HUDLabel>("crossview")->getText(),
              static_cast<IValue<CQelString>*>(modul<PermanentLineAktivatorModul>("useactivator")->getStatusStringSource()));
}

TEST_F(PlayerClassTest, TheCommandFormSitsLowAndAChoiceClosesEveryMenu)
{
    auto* form = item<HUDForm>("commandform");
    ASSERT_NE(form, nullptr);
    // On a screen of 960 by 720 the form's middle lies at half the width, 480, and three quarters
    // of the height, 540. With a height of 156 its top is at 462.
    const std::optional<HUDFormRect> rect = form->getPlacementRect(960, 720);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->width, 700.0f);
    EXPECT_EQ(rect->height, 156.0f);
    EXPECT_FLOAT_EQ(rect->x + rect->width / 2, 480.0f);
    EXPECT_FLOAT_EQ(rect->y + rect->height / 2, 540.0f);
    menus()->openCommand(player);
    EXPECT_TRUE(form->getVisibleValue(player));
    auto* list = item<HUDListBox>("commandlist");
    // Firing the list's event source stands for the player choosing an entry.
    list->getEventSource()->fire(player, 0);
    EXPECT_FALSE(form->getVisibleValue(player));
    // 0 stands for no open window, so the choice closed the command form without opening another.
    EXPECT_EQ(menus()->getOpenedWindow(player), 0);
}

TEST_F(PlayerClassTest, OpeningTheTradeClosesTheInventoryAndResetsItsTool)
{
    auto* main = item<HUDInventory>("maininventory");
    // The tool is set first; otherwise the empty tool at the end would prove nothing.
    main->setCraftingTool(player, CQelString(u"Saw"));
    menus()->openInventory(player);
    // Opening the trade while the inventory is open also closes the inventory, and that empties
    // the crafting tool.
    menus()->openTrade(player);
    EXPECT_TRUE(menus()->isTradeOpen(player));
    EXPECT_TRUE(main->getCraftingTool(player).isEmpty());
}

TEST_F(PlayerClassTest, TheInventoryButtonsAndTheMaterialSelectorShowAsSet)
{
    EXPECT_FALSE(item<HUDButton>("ThrowAwayButton")->getVisibleValue(player));
    EXPECT_TRUE(item<HUDButton>("EraseButton")->getVisibleValue(player));
    auto* selector = item<HUDMaterialSelector>("materialselector");
    EXPECT_FALSE(selector->getVisibleValue(player));
    GameAbilities* set = modul<GameAbilities>("gameabilities");
    auto* master = dynamic_cast<BoolGameAbility*>(
        set->getAbilityByName(CQelString(u"gameabilities_Building_MasterOfMaterials")));
    // The selector follows the ability by itself: with nothing rebuilt in between, setting the
    // value for this player is enough to show it.
    master->setValue(player, true);
    EXPECT_TRUE(selector->getVisibleValue(player));

    auto* copy8 = item<HUDButton>("copy8toother");
    auto* mine = item<HUDInventory>("myinventory");
    EXPECT_EQ(toUtf8(copy8->getCaption(player)), "=> " + toUtf8(mine->getSelectedNumber8(player)));
    // The button's enabled state is the inventory's own source, compared by address. The next line
    // checks that the value it gives agrees with the inventory's answer.
    EXPECT_EQ(copy8->getEnabled(), static_cast<IValue<bool>*>(mine->getSelectedSource8()));
    EXPECT_EQ(copy8->getEnabledValue(player), mine->isSelectedAvailable(player));
    // The other inventory is linked to the player's, so that the two sides of a trade know each
    // other.
    EXPECT_EQ(item<HUDInventory>("otherinventory")->getOtherHUDInventory(), mine);
}

TEST_F(PlayerClassTest, TheManualPageOfTheInventoryFormIsInTheGameFolder)
{
    auto* manual = item<HUDHtmlViewer>("helpviewer");
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(toUtf8(manual->getPageSource()->getValue(player)), "manual/basics");
    // The manual is read from the game folder given at build time, so the test needs the real
    // files there and fails if the index cannot be read.
    const std::string index = testsupport::readFile(std::string(ORB_GAME_DIR) + "/manual/basics/index.html");
    ASSERT_FALSE(index.empty());
    // Every page it lists is there too, under the title the viewer's page
    // list gives it (the page's heading).
    const std::string folder = std::string(ORB_GAME_DIR) + "/manual/basics/";
    int listed = 0;
    for (size_t at = index.find("<li>"); at != std::string::npos; at = index.find("<li>", at + 1)) {
        // The title starts four characters on, after the tag, and runs to the closing tag: its
        // length is the position of that tag less the start.
        const size_t start = at + 4;
        const std::string title = index.substr(start, index.find("</li>", start) - start);
        bool found = false;
        // An entry may match any of the four pages, so the order of the index is not checked.
        for (const char* page : {"moving.html", "using.html", "inventory.html", "health.html"})
            found = found || testsupport::readFile(folder + page).find("<h2>" + title + "</h2>") != std::string::npos;
        EXPECT_TRUE(found) << title;
        ++listed;
    }
    // Without the count, an index with no entries would pass, because the loop would check
    // nothing.
    EXPECT_EQ(listed, 4);
}

TEST_F(PlayerClassTest, WhatBothPickUpAndPushTakeIsPickedUpFirstAndPushedSecond)
{
    // A crate that may be picked up and pushed (and so is not dragged).
    auto* crates = new GameEntity(server.get(), CQelString(u"Crate"));
    // The fixture's list keeps the class referenced for the rest of the test.
    classes.emplace_back(crates);
    crates->setMovement(new RigidBodyMovement(crates));
    auto* item = new ItemModul(crates);
    gametest::FixedValue<bool> yes{true};
    // Allowing both pick-up and push makes two modifiers accept the same crate, which is the case
    // the index has to tell apart.
    item->setAllowPickUp(&yes);
    item->setDoPush(&yes);
    crates->setItemModul(item);
    // Compiled last, after the movement and the item module are in place.
    crates->compile();
    auto* activator = modul<PermanentLineAktivatorModul>("useactivator");

    // The second use key skips the first modifier that takes it.
    entitytest::TestEntity* pushed = makePlacedEntity(crates, player->getPosition() + CVector3(1, 0, 0));
    // Index 1 passes over the pick-up, the first that accepts. The drag does not take a crate that
    // can be pushed, so the push is the second.
    activator->activateTargets(player, pushed, nullptr, 1);
    // One impulse and nothing in the inventory: the skipped pick-up must not have run as well.
    EXPECT_EQ(netOf(pushed)->impulsesAtPos.size(), 1u);
    EXPECT_EQ(cls->getInventory()->getItemCount(player, crates, false), 0);

    // A second crate, because the first was already pushed and its body has recorded an impulse.
    EntityInstance* picked = spawnInstance(crates, player->getPosition() + CVector3(1, 0, 0));
    activator->activateTargets(player, picked, nullptr, 0);
    EXPECT_EQ(cls->getInventory()->getItemCount(player, crates, false), 1);
}

TEST_F(PlayerClassTest, TheHUDReadsTheSourcesOfItsModules)
{
    auto* main = item<HUDInventory>("maininventory");
    auto* landscape = item<HUDLandscape>("landscape");
    auto* health = item<HUDHealthLabel>("healthlabel");
    auto* goal = modul<LandscapeMarker>("playertargetmarker");
    // The table below calls methods on these four, so they are checked before it is built.
    ASSERT_TRUE(main && landscape && health && goal);
    struct Binding {
        const char* what;
        // Plain addresses, so that bindings of different value types fit in one table. The casts
        // in the rows matter: a module that offers several sources has each at its own address,
        // and without the cast to the right interface the same object could compare unequal.
        const void* bound;
        const void* source;
    };
    const Binding bindings[] = {
        {"tool label", item<HUDLabel>("tooltype")->getText(),
         static_cast<IValue<CQelString>*>(main->getCraftingToolLabel())},
        {"item page", item<HUDHtmlViewer>("htmlviewer2")->getText(),
         static_cast<IValue<CQelString>*>(main->getItemHtmlInfoSource())},
        {"craft", item<HUDButton>("CraftSingle")->getEnabled(),
         static_cast<IValue<bool>*>(main->getAutomaticCraftingSource())},
        {"craft all", item<HUDButton>("CraftAllAvailable")->getEnabled(),
         static_cast<IValue<bool>*>(main->getAutomaticCraftingSource())},
        {"health", health->getHealthSource(), static_cast<IValue<float>*>(rules()->getHealthProcentSource())},
        {"air", health->getAirSource(), static_cast<IValue<float>*>(rules()->getRestAirProcentSource())},
        {"goal position", goal->getPositionSource(), static_cast<IValue<CVector3>*>(&landscape->markerPositionSource)},
        {"goal active", goal->getActiveSource(), static_cast<IValue<bool>*>(&landscape->markerActiveSource)},
        {"character page", item<HUDHtmlViewer>("htmlviewer")->getText(),
         static_cast<IValue<CQelString>*>(modul<GameAbilities>("gameabilities"))},
        {"inventory form", item<HUDForm>("inventoryform")->getVisible(), menus()->getInventoryMenuSource()},
        {"trade form", item<HUDForm>("tradeform")->getVisible(), menus()->getTradeMenuSource()},
        {"command form", item<HUDForm>("commandform")->getVisible(), menus()->getCommandMenuSource()},
        {"property form", item<HUDForm>("propertyform")->getVisible(), menus()->getPropertyMenuSource()},
    };
    for (const Binding& b : bindings)
        EXPECT_EQ(b.bound, b.source) << b.what;
    // The link runs both ways: the landscape knows the marker it steers, and the marker reads its
    // position and active state from the landscape's sources.
    EXPECT_EQ(landscape->getMarker(), goal);
    EXPECT_EQ(toUtf8(goal->getMarkerClassName()), "playertargetmarker");
}

} // namespace
