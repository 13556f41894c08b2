/*
 * Checks how an item gets its icons and texts, and how visibility checks read a player's
 * abilities. A script writes small icon layouts into a temporary folder once for the suite, and
 * each test mounts that folder and loads two layouts into the server's icon atlas. An icon name is
 * then looked up in the atlas, which gives the item a picture file and a rectangle for its primary
 * or secondary pair. Descriptions and item records build on the same lookup and add texts, cost
 * and weight. Log captures tell a lookup that failed from one that was not attempted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/ClassRegistry.h"
#include "io/FileSystem.h"
#include "item/EntityDescription.h"
#include "item/ItemInfo.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "resource/XMLBitmap.h"
#include "rules/FirstPersonGameRules.h"
#include "server/ServerCore.h"
#include "support/InventoryWorld.h"
#include "support/TableAbilities.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Two icon layouts written by Python's own XML library: "Shared" lies in
// both, "Bow" has no bounds, four icons of "more" have bounds no picture
// can have; a third layout comes with a mod's item record.
const char* const kWriteIconLayouts = R"PY(
import sys
import xml.etree.ElementTree as ET

def layout(path, icons):
    root = ET.Element("svg")
    group = ET.SubElement(ET.SubElement(root, "layer"), "group")
    for name, bounds in icons:
        e = ET.SubElement(group, "bitmapobject")
        e.set("OstrelMaterial_Material", name)
        for key, value in bounds.items():
            e.set("bounds_" + key, value)
    ET.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)

folder = sys.argv[1]
layout(folder + "/hud/items.xml", [
    ("Apple", dict(minx="0", miny="0", maxx="32", maxy="32")),
    ("Sword", dict(minx="32", miny="0", maxx="64", maxy="32")),
    ("Shared", dict(minx="1", miny="2", maxx="3", maxy="4")),
])
layout(folder + "/hud/more.xml", [
    ("Shared", dict(minx="10", miny="10", maxx="20", maxy="20")),
    ("Bow", {}),
    ("Inverted", dict(minx="40", miny="0", maxx="20", maxy="32")),
    ("Negative", dict(minx="0", miny="-5", maxx="32", maxy="32")),
    ("Overflowing", dict(minx="0", miny="0", maxx="1e39", maxy="32")),
    ("NoNumberEither", dict(minx="0", miny="0", maxx="32", maxy="nan")),
])
layout(folder + "/mods/lamp.xml", [("Lamp", dict(minx="5", miny="6", maxx="7", maxy="8"))])
)PY";

// The folder is shared by the whole suite, while the mount and the loaded layouts belong to one
// test. The item pointer is taken from the sword class, so that class must be declared before it.
struct ItemTextsTest : ::testing::Test, gametest::InventoryWorld {
    static void SetUpTestSuite()
    {
        folder = new testsupport::TempFolder();
        // The script only opens files for writing, so the folders it writes into must exist
        // beforehand.
        std::filesystem::create_directories(folder->file("hud"));
        std::filesystem::create_directories(folder->file("mods"));
        // With "-c" the arguments after the script text start at sys.argv[1], which is where the
        // script reads the folder. A missing python3 or a script error ends the setup here.
        ASSERT_EQ(testsupport::runTool({"python3", "-c", kWriteIconLayouts, folder->path()}), 0);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    ItemTextsTest()
    {
        // The mount name is kept because the destructor needs the same string to remove the
        // archive again.
        mount = fromUtf8(folder->path() + "/");
        CFileSystem::getInstance()->addArchive(mount, u"filesystem");
        // The loading order matters: "Shared" is in both layouts, and the one loaded first answers
        // for it.
        atlas()->getBitmap(u"hud/items.png", u"hud/items.xml");
        atlas()->getBitmap(u"hud/more.png", u"hud/more.xml");
    }
    // The file system is reached through a global instance that outlives the fixture, so each test
    // has to take its own mount away.
    ~ItemTextsTest() override { CFileSystem::getInstance()->removeArchive(mount); }
    CXMLBitmapController* atlas() { return server->getIconAtlas(); }
    // Lists the bounds as minimum x, minimum y, maximum x, maximum y, so that a whole rectangle
    // can be compared at once.
    static std::vector<float> rect(const CRect& r) { return {r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y}; }

    static testsupport::TempFolder* folder;
    CQelString mount;
    GameEntity* swords = makeItemClass(u"Sword", 2.0f);
    ItemModul* item = swords->getItemModul();
};

testsupport::TempFolder* ItemTextsTest::folder = nullptr;

TEST_F(ItemTextsTest, AnAtlasIconSetsTheFileAndBoundsOfItsPair)
{
    // The server's own atlas picture (no layout in this folder) comes first.
    ASSERT_EQ(atlas()->getCount(), 3);
    // The field secondary chooses which of the item's two icon pairs is set. The bounds are in the
    // order that rect() gives.
    struct Row {
        const char16_t* name;
        bool secondary;
        const char* file;
        std::vector<float> bounds;
    };
    const Row rows[] = {
        {u"Apple", false, "hud/items.png", {0, 0, 32, 32}},
        {u"Sword", true, "hud/items.png", {32, 0, 64, 32}},
        {u"Shared", false, "hud/items.png", {1, 2, 3, 4}}, // the first loaded holds it
        {u"Bow", true, "hud/more.png", {0, 0, 64, 64}},    // the bounds' defaults
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(toUtf8(CQelString(row.name)));
        // Each row starts with a new module, because the untouched pair is compared with its
        // initial state: no file and a rectangle from 0 0 to 1 1.
        qel_refptr<ItemModul> fresh(new ItemModul(swords));
        testsupport::LogCapture log;
        fresh->setIconFromAtlas(row.name, row.secondary);
        // A successful lookup is silent, also for "Bow", whose missing bounds are filled from
        // defaults and not reported.
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(toUtf8(row.secondary ? fresh->getBitmapFileNameSecondary() : fresh->getBitmapFileName()), row.file);
        EXPECT_EQ(rect(row.secondary ? fresh->getBitmapRectSecondary() : fresh->getBitmapRect()), row.bounds);
        // The other pair is untouched.
        EXPECT_TRUE((row.secondary ? fresh->getBitmapFileName() : fresh->getBitmapFileNameSecondary()).isEmpty());
        EXPECT_EQ(rect(row.secondary ? fresh->getBitmapRect() : fresh->getBitmapRectSecondary()),
                  (std::vector<float>{0, 0, 1, 1}));
    }
}

TEST_F(ItemTextsTest, AnIconTheAtlasDoesNotHoldChangesNothingAndOnlyANamedOneIsLogged)
{
    // Recognisable old values, so that a failed lookup can be seen to have left both the file and
    // the rectangle alone.
    item->setBitmapFileName(u"old.png");
    item->setBitmapRect(CRect(1, 1, 2, 2));
    testsupport::LogCapture log;
    // An empty name means that no icon is wanted, so it is no error and leaves the log empty.
    item->setIconFromAtlas(u"", false);
    EXPECT_TRUE(log.lines.empty());
    item->setIconFromAtlas(u"Missing", false);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Icon not found: Missing"}));
    EXPECT_EQ(toUtf8(item->getBitmapFileName()), "old.png");
    EXPECT_EQ(rect(item->getBitmapRect()), (std::vector<float>{1, 1, 2, 2}));
    // Bounds that are no rectangle of a picture are refused the same way;
    // a bound the layout reader already replaced by its default may pass,
    // but only as a rectangle a picture can have.
    struct Bad {
        const char* name;
        bool refused;
    };
    // "Inverted" runs from x 40 back to 20 and "Negative" starts at y -5, so both must be refused.
    // 1e39 is beyond the range of a float and "nan" is no number. For these two either outcome is
    // accepted, as long as the checks below hold.
    for (const Bad& bad : {Bad{"Inverted", true}, Bad{"Negative", true}, Bad{"Overflowing", false},
                           Bad{"NoNumberEither", false}}) {
        SCOPED_TRACE(bad.name);
        item->setBitmapFileName(u"old.png");
        item->setBitmapRect(CRect(1, 1, 2, 2));
        log.clear();
        item->setIconFromAtlas(fromUtf8(bad.name), false);
        // An accepted icon would have replaced the file by that of its layout, so the old name
        // still being there means refusal.
        const bool kept = toUtf8(item->getBitmapFileName()) == "old.png";
        // Ties the log to the outcome: exactly one line when the icon was refused, none when it
        // was taken.
        EXPECT_EQ(log.countContaining("Icon not found: " + std::string(bad.name)), kept ? 1 : 0);
        if (bad.refused) {
            EXPECT_TRUE(kept);
        }
        // Runs for every case, refused or not. The rectangle is either the old one or a new one
        // that is finite, not negative and not inverted.
        const std::vector<float> r = rect(item->getBitmapRect());
        for (float bound : r)
            EXPECT_TRUE(std::isfinite(bound) && bound >= 0) << bound;
        EXPECT_TRUE(r[2] >= r[0] && r[3] >= r[1]);
    }
    item->setBitmapFileName(u"old.png");
    item->setBitmapRect(CRect(1, 1, 2, 2));
    // A module of no class has no atlas.
    qel_refptr<ItemModul> prototype(new ItemModul(nullptr));
    // "Apple" is in the loaded layouts, yet a module without a class cannot reach them. The name
    // is therefore logged as not found and the file stays empty.
    prototype->setIconFromAtlas(u"Apple", false);
    EXPECT_TRUE(prototype->getBitmapFileName().isEmpty());
    EXPECT_EQ(log.countContaining("Icon not found: Apple"), 1);
}

TEST_F(ItemTextsTest, ADescriptionGivesTheTextsAndBothIcons)
{
    qel_refptr<CBaseEntityDescription> description(new CBaseEntityDescription());
    description->setItemName(u"Long sword");
    description->setItemDescription(u"<b>sharp</b>");
    description->setHelpString(u"Hit with it.");
    description->setPrimaryIcon(u"Sword");
    description->setSecondaryIcon(u"Bow");
    description->setIconMode(ItemModul::icTool);
    description->setCost(12.5f);
    description->setWeight(3.0f);
    description->setListPosition(9); // not the module's to take
    testsupport::LogCapture log;
    // The description takes precedence over the name: the rectangle checked below is that of
    // "Sword", 32 0 64 32, not the one of "Apple".
    item->setupIcons(u"Apple", description.get()); // the name is not used
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(toUtf8(item->getItemName()), "Long sword");
    EXPECT_EQ(toUtf8(item->getItemDescription()), "<b>sharp</b>");
    EXPECT_EQ(toUtf8(item->getHelpString()), "Hit with it.");
    EXPECT_EQ(toUtf8(item->getItem_Icon_Primary()), "Sword");
    EXPECT_EQ(toUtf8(item->getItem_Icon_Secondary()), "Bow");
    EXPECT_EQ(item->getItem_Icon_Mode(), ItemModul::icTool);
    EXPECT_FLOAT_EQ(item->getCost(), 12.5f);
    EXPECT_FLOAT_EQ(item->getWeight(), 3.0f);
    // The description said 9, and the module keeps its own 0.
    EXPECT_EQ(item->getListPosition(), 0);
    EXPECT_EQ(toUtf8(item->getBitmapFileName()), "hud/items.png");
    EXPECT_EQ(rect(item->getBitmapRect()), (std::vector<float>{32, 0, 64, 32}));
    // The two icons may come from different layouts, so each pair carries its own file name.
    EXPECT_EQ(toUtf8(item->getBitmapFileNameSecondary()), "hud/more.png");
    EXPECT_EQ(rect(item->getBitmapRectSecondary()), (std::vector<float>{0, 0, 64, 64}));

    // Without a description only the named primary icon; a description's
    // icon the atlas lacks is logged.
    qel_refptr<ItemModul> plain(new ItemModul(swords));
    plain->setupIcons(u"Apple", nullptr);
    EXPECT_EQ(rect(plain->getBitmapRect()), (std::vector<float>{0, 0, 32, 32}));
    // The path without a description sets the icon and leaves the texts at their initial values.
    EXPECT_EQ(toUtf8(plain->getItemName()), "UNKNOWN");
    description->setSecondaryIcon(u"Shield");
    plain->setupIcons(u"", description.get());
    // The whole log can be compared because everything before this call was silent. The primary
    // icon "Sword" was found, so "Shield" is the only line.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Icon not found: Shield"}));
    // A null description is accepted and changes nothing; the name set by the previous call
    // remains.
    plain->applyDescription(nullptr);
    EXPECT_EQ(toUtf8(plain->getItemName()), "Long sword");
}

TEST_F(ItemTextsTest, AModsItemRecordLoadsItsIconLayoutIntoTheAtlas)
{
    TOstrelItemInfo info;
    info.PublicName = u"Lamp";
    info.Description = u"bright";
    info.Help = u"Place it.";
    info.IconMode = ItemModul::icNormal64;
    // The record names the picture, its layout and the icon within that layout. The layout has to
    // be loaded before the icon can be looked up, and applyItemInfo() does both.
    info.Icon1File = u"mods/lamp.png";
    info.Icon1FileXML = u"mods/lamp.xml";
    info.Icon1XMLName = u"Lamp";
    info.Icon2File = u"mods/none.png"; // no layout: nothing is loaded for it
    info.Icon2XMLName = u"Apple";
    info.Cost = 4;
    info.Weight = 0.5f;
    info.ListPosition = 7;
    item->applyItemInfo(info);
    // Three entries from the fixture plus the lamp's. The test must stop here on failure, since
    // the next line reads entry 3.
    ASSERT_EQ(atlas()->getCount(), 4);
    EXPECT_EQ(toUtf8(atlas()->getItem(3)->getName()), "mods/lamp.png");
    EXPECT_EQ(toUtf8(item->getBitmapFileName()), "mods/lamp.png");
    EXPECT_EQ(rect(item->getBitmapRect()), (std::vector<float>{5, 6, 7, 8}));
    // The secondary icon was found in the atlas, so its file is the atlas's.
    EXPECT_EQ(toUtf8(item->getBitmapFileNameSecondary()), "hud/items.png");
    // "Apple" comes from a layout loaded long before the record was applied, so a record can refer
    // to icons it does not bring along.
    EXPECT_EQ(rect(item->getBitmapRectSecondary()), (std::vector<float>{0, 0, 32, 32}));
    EXPECT_EQ(toUtf8(item->getItemName()), "Lamp");
    EXPECT_EQ(toUtf8(item->getItemDescription()), "bright");
    EXPECT_EQ(toUtf8(item->getHelpString()), "Place it.");
    EXPECT_EQ(item->getItem_Icon_Mode(), ItemModul::icNormal64);
    EXPECT_FLOAT_EQ(item->getCost(), 4.0f);
    EXPECT_FLOAT_EQ(item->getWeight(), 0.5f);
    // As with a description, the list position of the record, 7, is not taken over.
    EXPECT_EQ(item->getListPosition(), 0);

    // An icon the atlas lacks keeps the record's file.
    info.Icon2XMLName = u"Nothing";
    testsupport::LogCapture log;
    // Applies the same record a second time with one name changed. The lamp's layout is already in
    // the atlas and is not added again, so the count stays at 4.
    item->applyItemInfo(info);
    // The record's file serves as a fallback: it is kept when the lookup fails and replaced by the
    // atlas's file when it succeeds.
    EXPECT_EQ(toUtf8(item->getBitmapFileNameSecondary()), "mods/none.png");
    EXPECT_TRUE(log.contains("Icon not found: Nothing"));
    EXPECT_EQ(atlas()->getCount(), 4);
}

TEST_F(ItemTextsTest, TheTechnologyLevelIsTheFirstBuildingTechnologyChecksMinimum)
{
    EXPECT_EQ(item->getBuildingTechnologyLevel(), 0);
    item->addItemVisibility(new ItemNoTrade());
    // A check on another ability is passed over even though it has a minimum, so the level is
    // still 0 after it.
    item->addItemVisibility(new ItemAbilitiesCheck(u"gameabilities_Aikido", 5));
    EXPECT_EQ(item->getBuildingTechnologyLevel(), 0);
    item->addItemVisibility(new ItemAbilitiesCheck(u"gameabilities_Building_Technology", 2));
    item->addItemVisibility(new ItemAbilitiesCheck(u"gameabilities_Building_Technology", 3));
    // The first matching check decides, not the highest: with minimums 2 and 3 in this order the
    // answer is 2.
    EXPECT_EQ(item->getBuildingTechnologyLevel(), 2);
}

TEST_F(ItemTextsTest, AnAbilitiesCheckComparesThePlayersAbilityWithItsMinimum)
{
    // The callback sets the game rules on the class while it is being built and returns its
    // inventory module. The abilities hang on those rules, which is how a check gets from the
    // player entity to a value.
    GameEntity* players = makeCarrierClass(u"Player", [](EntityClass* cls) {
        auto* rules = new FirstPersonGameRules(cls);
        rules->setAbilities(new gametest::TableAbilities()); // "strength" 7
        static_cast<GameEntity*>(cls)->setGameRules(rules);
        return new InventoryModul(cls);
    });
    ItemEnvironment view;
    view.PlayerEntity = spawn(players);
    struct Row {
        const char16_t* ability;
        int minimum;
        bool visible;
    };
    // The minimum itself is enough: 7 against 7 passes, 7 against 8 does not. An ability that the
    // table lacks counts as 0, so it passes a minimum of 0 and fails 1.
    const Row rows[] = {{u"strength", 7, true}, {u"strength", 8, false}, {u"other", 0, true}, {u"other", 1, false}};
    for (const Row& row : rows) {
        qel_refptr<ItemAbilitiesCheck> check(new ItemAbilitiesCheck(row.ability, row.minimum));
        EXPECT_EQ(check->isVisible(nullptr, item, view), row.visible) << toUtf8(CQelString(row.ability)) << row.minimum;
    }
    // Without a player the value is 0.
    ItemEnvironment nobody;
    // A default environment has no player, and the same comparison then runs with 0, so a minimum
    // of 0 still shows the item.
    EXPECT_TRUE(ItemAbilitiesCheck(u"strength", 0).isVisible(nullptr, item, nobody));
    EXPECT_FALSE(ItemAbilitiesCheck(u"strength", 1).isVisible(nullptr, item, nobody));

    // Stored by code and read back with its two properties.
    qel_refptr<ItemAbilitiesCheck> made(
        dynamic_cast<ItemAbilitiesCheck*>(CRTTIManager::getInstance()->createObject(SCode(8466456), nullptr)));
    // The cast gives null both when the code is not registered and when it creates another type,
    // so this one check covers both.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(toUtf8(made->getClassName()), "ItemAbilitiesCheck");
    // An object made by code starts without an ability name and with a minimum of 0.
    EXPECT_TRUE(made->getAbilityName().isEmpty());
    EXPECT_EQ(made->getMinValue(), 0);
}

} // namespace
