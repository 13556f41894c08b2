// The item icons and the wiki export: icon files against the atlas cells
// ImageMagick cuts, the label fitting in a font of known metrics, and a test
// content (blocks of both kinds with a smelting chain, recipes with and
// without a station, placeable objects, a crafted entity) exported and read
// back with an independent wiki parser and image decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ItemAtlasLayout.h"
#include "canvas/RecordingCanvas.h"
#include "content/VoxelMeshDescription.h"
#include "core/LogCapture.h"
#include "entity/GameEntity.h"
#include "font/FixedTestFont.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "plant/PlantLifeCycle.h"
#include "server/EntityFactory.h"
#include "server/ServerWiki.h"
#include "software/BinBitmap.h"
#include "support/ContentWorld.h"
#include "support/ItemClassWorld.h"
#include "support/VoxelMeshWorld.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"
#include "voxeltool/VoxelBlock.h"

using namespace QelGame;

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/wiki_pages.py";

struct WikiWorld : gametest::ItemGameFolder, gametest::VoxelMeshWorld {
    // An item of the atlas icon, compiled and known to the factory.
    GameEntity* item(const char16_t* name, const char16_t* itemName, const char16_t* icon, float weight = 1)
    {
        GameEntity* cls = gameServer()->createSimpleInventoryItem(name, itemName, CQelString(itemName) + u" text",
                                                                  icon, 0, CQelString(), weight, 1, 0, nullptr);
        cls->compile();
        gameServer()->getEntityFactory()->addEntityClass(name, cls);
        return cls;
    }
    // An item that is the block of the type.
    GameEntity* block(const char16_t* name, int type, int kind, float weight, int heatLoss)
    {
        GameEntity* cls = item(name, name, u"Chest", weight);
        auto* voxel = new VoxelBlock(cls);
        voxel->setBlockType(type);
        voxel->setBlockKind(kind);
        cls->setVoxelBlock(voxel);
        gameServer()->setBlockEntityClass(type, cls);
        controller->getBlockInfo(type)->heatLoss = heatLoss;
        return cls;
    }
    // A recipe item of the grid (column-major cells) and station.
    GameEntity* recipe(const char16_t* name, const char16_t* itemName, int width, int height,
                       std::vector<TOstrelOneElement> cells, const TOstrelOneElement& result, const char16_t* tool)
    {
        GameEntity* cls = item(name, itemName, u"Book_Tutorial");
        auto* r = new COstrelRecipe(width, height);
        size_t i = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                r->setCell(x, y, cells[i++]);
        r->setResult(result);
        r->setTool(tool);
        cls->getItemModul()->setRecipe(r);
        return cls;
    }
    // A placeable object of the description's mode.
    GameEntity* object(const char16_t* name, const char16_t* itemName, CVoxelMeshDescription* description, int mode)
    {
        VoxelMeshModul* mesh = meshClass(name, {CIntBox(0, 0, 0, 1, 1, 1)});
        GameEntity* cls = meshOwner(mesh);
        description->setMode(mode);
        description->setItemName(itemName);
        description->setItemDescription(CQelString(itemName) + u" text");
        description->setPrimaryIcon(u"ConstructionSet");
        mesh->setDescription(description);
        gameServer()->createItemModul(cls, description);
        cls->compile();
        gameServer()->getEntityFactory()->addEntityClass(name, cls);
        return cls;
    }

    // The content of the export tests.
    void buildContent()
    {
        stone = block(u"Stone", 2, 1, 0.01f, 4);
        lime = block(u"Lime", 3, 0, 1, 3);
        block(u"Glow", 4, 1, 1, 32);
        block(u"Ash", 5, 1, 1, 0);
        block(u"Odd", 6, 2, 1, 4);
        controller->getBlockInfo(2)->smelts = true;
        controller->getBlockInfo(2)->smeltType = 3;
        controller->getBlockInfo(3)->burnable = true;
        item(u"Stick", u"Stick", u"Arrow");
        gameServer()->getEntityFactory()->addEntityClass(u"AStick", gameServer()->getEntityFactory()->findEntityClass(u"Stick"));
        recipe(u"Wall_Recipe", u"Wall Recipe", 2, 2,
               {TOstrelOneElement(u"Stone", 1), TOstrelOneElement(u"Stick", 2), TOstrelOneElement(u"Lime", 1),
                TOstrelOneElement(CQelString(), 1)},
               TOstrelOneElement(u"Lime", 4), u"");
        auto* light = new CVoxelMeshDescription_Light();
        light->setLight_MaxDistance(6);
        object(u"Lamp", u"Lamp", light, 1);
        recipe(u"Lamp_Recipe", u"Lamp Recipe", 1, 1, {TOstrelOneElement(u"Stick", 3)}, TOstrelOneElement(u"Lamp", 1),
               u"3DPRINTER");
        object(u"Voxel_Table", u"Table", new CVoxelMeshDescription(), 4);
        item(u"Statue", u"Statue", u"Bolt");
        recipe(u"Statue_Recipe", u"Statue Recipe", 1, 1, {TOstrelOneElement(u"Stone", 5)},
               TOstrelOneElement(u"Statue", 1), u"TABLE");
        // A class without item module writes nothing.
        GameEntity* ghost = makeGameClass(u"Ghost");
        ghost->compile();
        gameServer()->getEntityFactory()->addEntityClass(u"Ghost", ghost);
    }

    std::string read(const std::string& name)
    {
        std::ifstream in(folder.file("wiki/" + name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> scriptFacts()
    {
        const testsupport::ProgramRun run =
            testsupport::runProcess({"/usr/bin/python3", kScript, folder.file("wiki")}, testsupport::RunOptions());
        EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output;
        std::vector<std::string> lines;
        std::istringstream in(run.output);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The RGBA bytes of a PNG through ImageMagick, and its size.
    static std::string pixels(const std::string& png, std::string* size = nullptr, const std::string& crop = "")
    {
        std::vector<std::string> command{"/usr/bin/convert", png};
        if (!crop.empty())
            command.insert(command.end(), {"-crop", crop, "+repage"});
        command.push_back("rgba:-");
        const testsupport::ProgramRun run = testsupport::runProcess(command, testsupport::RunOptions());
        if (size) {
            const testsupport::ProgramRun id =
                testsupport::runProcess({"/usr/bin/identify", "-format", "%wx%h", png}, testsupport::RunOptions());
            *size = id.output;
        }
        return run.output;
    }

    testsupport::TempFolder folder;
    GameEntity* stone = nullptr;
    GameEntity* lime = nullptr;
};

struct ServerWikiTest : WikiWorld {
    testsupport::FixedTestFontInstall font;
};

// The text between the page line and the next one.
std::string pageOf(const std::string& info, const std::string& key)
{
    const std::string head = "$$$$Pagename: " + key + "\n";
    const size_t at = info.find(head);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + head.size();
    const size_t to = info.find("$$$$Pagename", from);
    return info.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

} // namespace

TEST_F(ServerWikiTest, IconsAreTheAtlasCellsOfTheirRectanglesAndEmptyRectanglesWriteNothing)
{
    GameEntity* arrow = item(u"Arrowhead", u"Arrowhead", u"Arrow");
    const std::string path = folder.file("icon_Arrowhead.png");
    qel_refptr<CBinBitmap> icon = gameServer()->renderItemIcon(arrow, fromUtf8(path));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getWidth(), 64);
    std::string size;
    const std::string written = pixels(path, &size);
    EXPECT_EQ(size, "64x64");
    // The cell of "Arrow" in the atlas, cut by ImageMagick.
    int index = 0;
    while (std::string(itematlas::kIcons[index].name) != "Arrow")
        ++index;
    const int x = (index % itematlas::kColumns) * itematlas::kIconSize, y = (index / itematlas::kColumns) * itematlas::kIconSize;
    const std::string cell = pixels(std::string(ORB_GAME_DIR) + "/" + itematlas::kImageName, nullptr,
                                    "64x64+" + std::to_string(x) + "+" + std::to_string(y));
    EXPECT_TRUE(written == cell) << "the icon differs from its atlas cell";
    if (written != cell) {
        std::ofstream("/tmp/wk/written.rgba", std::ios::binary) << written;
        std::ofstream("/tmp/wk/cell.rgba", std::ios::binary) << cell;
    }

    // No rectangle, no file; a class without item module neither.
    arrow->getItemModul()->setBitmapRect(CRect(0, 0, 0, 64));
    EXPECT_EQ(gameServer()->renderItemIcon(arrow, fromUtf8(folder.file("none.png"))), nullptr);
    arrow->getItemModul()->setBitmapRect(CRect(0, 0, 5000, 64));
    EXPECT_EQ(gameServer()->renderItemIcon(arrow, fromUtf8(folder.file("none.png"))), nullptr);
    GameEntity* bare = makeGameClass(u"Bare");
    EXPECT_EQ(gameServer()->renderItemIcon(bare, fromUtf8(folder.file("none.png"))), nullptr);
    EXPECT_FALSE(fs::exists(folder.file("none.png")));
    EXPECT_EQ(toUtf8(getItemIconWikiLink(bare)), "None");
    EXPECT_EQ(toUtf8(getItemIconWikiLink(arrow)),
              "[[Image:icon_Arrowhead.png|link=Arrowhead|alt=Arrowhead|Arrowhead]]");
}

TEST_F(ServerWikiTest, ModesTwoAndFourDrawTheSecondaryIconWhereTheInventoryDoesAndOtherModesStartTransparent)
{
    GameEntity* seed = item(u"Seedling", u"Seedling", u"PlayerTargetMarker");
    ItemModul* icon = seed->getItemModul();
    icon->setIconFromAtlas(u"EmitIcon", true);
    icon->setItem_Icon_Mode(ItemModul::icRecipe);
    const std::string twoPath = folder.file("two.png");
    ASSERT_NE(gameServer()->renderItemIcon(seed, fromUtf8(twoPath)), nullptr);
    const std::string two = pixels(twoPath);
    ASSERT_EQ(two.size(), 64u * 64u * 4u);
    auto at = [&two](int x, int y, int channel) { return int(uint8_t(two[size_t((y * 64 + x) * 4 + channel)])); };
    // The secondary disc's colour in the middle, the primary diamond's at
    // its rim (two flat signs of the atlas).
    const itematlas::Icon* emit = itematlas::findIcon("EmitIcon");
    const itematlas::Icon* chest = itematlas::findIcon("PlayerTargetMarker");
    ASSERT_TRUE(emit && chest);
    EXPECT_NEAR(at(32, 32, 0), emit->colour.r, 2);
    EXPECT_NEAR(at(32, 32, 1), emit->colour.g, 2);
    EXPECT_NEAR(at(6, 32, 0), itematlas::iconPixel(*chest, 6, 32).r, 2);
    EXPECT_NEAR(at(11, 32, 0), chest->colour.r, 2);
    EXPECT_NEAR(at(11, 32, 1), chest->colour.g, 2);

    // A tool (mode 4) shows its material in the lower middle, where the
    // inventory draws it: the top of the cell keeps the primary.
    icon->setItem_Icon_Mode(ItemModul::icTool);
    const std::string fourPath = folder.file("four.png");
    ASSERT_NE(gameServer()->renderItemIcon(seed, fromUtf8(fourPath)), nullptr);
    const std::string four = pixels(fourPath);
    ASSERT_EQ(four.size(), 64u * 64u * 4u);
    auto atFour = [&four](int x, int y, int channel) { return int(uint8_t(four[size_t((y * 64 + x) * 4 + channel)])); };
    EXPECT_NEAR(atFour(32, 40, 0), emit->colour.r, 2);
    EXPECT_NEAR(atFour(32, 40, 1), emit->colour.g, 2);
    EXPECT_NEAR(atFour(32, 14, 0), chest->colour.r, 2);
    EXPECT_NEAR(atFour(32, 14, 1), chest->colour.g, 2);

    icon->setItem_Icon_Mode(5);
    const std::string fivePath = folder.file("five.png");
    ASSERT_NE(gameServer()->renderItemIcon(seed, fromUtf8(fivePath)), nullptr);
    EXPECT_TRUE(pixels(fivePath) == std::string(64 * 64 * 4, '\0'));
}

TEST_F(ServerWikiTest, LabelsFitNinetyTwoPixels)
{
    testsupport::RecordingCanvas canvas;
    canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
    canvas.Font()->setSize(2); // one pixel a character
    const std::string whole(91, 'a');
    EXPECT_EQ(toUtf8(fitLabelToWidth(fromUtf8(whole), &canvas)), whole);
    // 92 pixels and more: 89 characters beside the three dots.
    EXPECT_EQ(toUtf8(fitLabelToWidth(fromUtf8(std::string(92, 'b')), &canvas)), std::string(89, 'b') + "...");
    EXPECT_EQ(toUtf8(fitLabelToWidth(fromUtf8(std::string(200, 'c')), &canvas)), std::string(89, 'c') + "...");
}

TEST_F(ServerWikiTest, TheExportWritesThePagesTablesAndPicturesAnIndependentParserReads)
{
    buildContent();
    ASSERT_TRUE(gameServer()->exportWiki(fromUtf8(folder.file("wiki")), CQelString(testsupport::kFixedTestFontName)));
    const std::string info = read("wikiinfo.txt");

    // The overview of items: its opening and closing lines only.
    EXPECT_EQ(read("wikioverviewitems.txt"), "{| class=\"wikitable\"\n|}\n");
    // Line feeds only.
    EXPECT_EQ(info.find('\r'), std::string::npos);

    // Heat spread 16 / divisor, 0 for 0; weights x 64; the default health.
    const std::string stonePage = pageOf(info, "Stone");
    EXPECT_NE(stonePage.find("|type=Voxel Block\n|health=100\n|renewable=No\n|weight=0.64\n|burnable=No\n"
                             "|heatspread=4\n|smelting=Lime\n}}\n"),
              std::string::npos)
        << stonePage;
    EXPECT_NE(pageOf(info, "Lime").find("|weight=64\n|burnable=Yes\n|heatspread=5\n}}"), std::string::npos);
    EXPECT_NE(pageOf(info, "Glow").find("|heatspread=0\n"), std::string::npos);
    EXPECT_NE(pageOf(info, "Ash").find("|heatspread=0\n"), std::string::npos);
    EXPECT_NE(pageOf(info, "Lime").find("This block can be created by [[smelting|smelting]] [[Stone|Stone]].\n\n"),
              std::string::npos);
    EXPECT_NE(stonePage.find("If heated this block will smelt to [[Lime|Lime]]\n\n"), std::string::npos);
    EXPECT_NE(stonePage.find("This block is used in the following recipes: \n{| class=\"wikitable\"\n|-\n"
                             "| [[Image:icon_Statue_Recipe.png|link=Statue Recipe|alt=Statue Recipe|Statue Recipe]] "
                             "|| [[Statue Recipe|Statue Recipe]] \n|-\n| [[Image:icon_Wall_Recipe.png"),
              std::string::npos)
        << stonePage;
    // A block kind other than 0 and 1, a class without item module, a
    // class under two keys.
    EXPECT_EQ(pageOf(info, "Odd"), "");
    EXPECT_NE(info.find("$$$$Pagename: Odd\n"), std::string::npos);
    EXPECT_EQ(info.find("Ghost"), std::string::npos);
    EXPECT_NE(info.find("$$$$Pagename: AStick\n"), std::string::npos);
    EXPECT_EQ(info.find("$$$$Pagename: Stick\n"), std::string::npos);

    // The recipe grid column by column, empty cells included.
    EXPECT_NE(pageOf(info, "Wall_Recipe")
                  .find("Result: 4 x [[Lime]]\n{| class=\"wikitable\"\n|-\n| [[Stone|Stone]]||1\n|-\n| "
                        "[[Stick|Stick]]||2\n|-\n| [[Lime|Lime]]||1\n|-\n| [[NOTFOUND|NOTFOUND]]||1\n|}\n\n"
                        "[[Image:recipe_Wall_Recipe.png|alt=Recipe|Wall Recipe]]\n[[Category:Recipes]]\n"),
              std::string::npos)
        << pageOf(info, "Wall_Recipe");
    // Placeable objects: the light's radius, the station's recipes (none
    // needed or its own), the recipe that makes it.
    const std::string lamp = pageOf(info, "Lamp");
    EXPECT_NE(lamp.find("This entity is a light source. It will emit light up to a radius of 6 meters.\n\n"),
              std::string::npos);
    EXPECT_NE(lamp.find("This entity can be created with the [[Lamp Recipe|Lamp Recipe]].\n[[Category:Entities]]"),
              std::string::npos);
    const std::string table = pageOf(info, "Voxel_Table");
    EXPECT_NE(table.find("You can craft the following recipes with it: "), std::string::npos);
    EXPECT_NE(table.find("[[Statue Recipe|Statue Recipe]] "), std::string::npos);
    EXPECT_NE(table.find("[[Wall Recipe|Wall Recipe]] "), std::string::npos);
    EXPECT_EQ(table.find("[[Lamp Recipe|Lamp Recipe]]"), std::string::npos);
    // The crafted entity: ten lines.
    EXPECT_EQ(pageOf(info, "Statue"), "{{Entity\n|name=Statue\n|internname=Statue\n|iconname=icon_Statue.png\n}}\n"
                                      "'''Statue''' is a placeable entity. \n==Description==\nStatue text\n"
                                      "This entity can be created with the [[Statue Recipe|Statue Recipe]].\n"
                                      "[[Category:Entities]]\n");

    // What the independent parser reads.
    const std::vector<std::string> facts = scriptFacts();
    EXPECT_TRUE(has(facts, "template Stone Block name=Stone iconname=icon_Stone.png internname=Stone type=Voxel Block "
                           "health=100 renewable=No weight=0.64 burnable=No heatspread=4 smelting=Lime"));
    EXPECT_TRUE(has(facts, "template Wall_Recipe Recipe name=Wall Recipe internname=Wall_Recipe "
                           "iconname=icon_Wall_Recipe.png result=Lime resultcount=4 technologylevel=0 tool="));
    EXPECT_TRUE(has(facts, "image Wall_Recipe recipe_Wall_Recipe.png"));
    EXPECT_TRUE(has(facts, "link Lime Stone|Stone"));
    EXPECT_TRUE(has(facts, "rows wikioverviewblocks.txt 3"));      // Stone, Glow, Ash
    EXPECT_TRUE(has(facts, "rows wikioverviewsolidblocks.txt 1")); // Lime
    EXPECT_TRUE(has(facts, "rows wikioverviewrecipes.txt 3"));
    EXPECT_TRUE(has(facts, "rows wikioverviewvoxelmesh.txt 2"));
    EXPECT_TRUE(has(facts, "rows wikioverviewentitites.txt 1"));
    EXPECT_TRUE(has(facts, "rows wikioverviewitems.txt 0"));
    EXPECT_TRUE(has(facts, "cells wikioverviewsolidblocks.txt 0 [[Image:icon_Lime.png|link=Lime|alt=Lime|Lime]];"
                           "[[Lime|Lime]];Lime text"));

    // Every picture decodes; a 2 x 2 recipe is 384 x 192; each item's icon
    // is written once, and equals a fresh render of it.
    std::string size;
    EXPECT_FALSE(pixels(folder.file("wiki/recipe_Wall_Recipe.png"), &size).empty());
    EXPECT_EQ(size, "384x192");
    for (const char* icon : {"icon_Stone.png", "icon_Stick.png", "icon_Lamp.png", "icon_Voxel_Table.png"}) {
        const std::string exported = folder.file(std::string("wiki/") + icon);
        ASSERT_TRUE(fs::exists(exported)) << icon;
        EXPECT_EQ(pixels(exported, &size).size(), 64u * 64u * 4u) << icon;
    }
    std::ifstream one(folder.file("wiki/icon_Stone.png"), std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(one)), std::istreambuf_iterator<char>());
    gameServer()->renderItemIcon(stone, fromUtf8(folder.file("again.png")));
    std::ifstream two(folder.file("again.png"), std::ios::binary);
    const std::string second((std::istreambuf_iterator<char>(two)), std::istreambuf_iterator<char>());
    EXPECT_EQ(first, second);
}

// A plant of phases made by hand (no look of its own).
struct HandPlant : PlantLifeCycle {
    explicit HandPlant(const char16_t* name) { setName(CQelString(name)); }
    CSmallPlantInfo* createPlantInfo(COstrelController*, PlantOneLifeCycle*) override { return nullptr; }
    PlantOneLifeCycle* phase(int kind, int type, std::vector<VoxelBlock_PickUp*> pickUps = {})
    {
        auto* p = new PlantOneLifeCycle();
        p->setKind(kind);
        p->setBlockType(type);
        for (VoxelBlock_PickUp* pickUp : pickUps)
            p->addPickUp(pickUp);
        addPhase(p);
        return p;
    }
};

TEST_F(ServerWikiTest, PlantPagesTellEachPhaseAndAPlantWithoutClassOnlyItsName)
{
    // The phases' blocks; kind 2 gives them no block pages of their own.
    for (const auto& [name, type] : std::vector<std::pair<const char16_t*, int>>{
             {u"BerrySeed", 20}, {u"Berry", 21}, {u"BerryRipe", 22}, {u"BerryDry", 24}, {u"PalmSeed", 25},
             {u"Palm", 26}})
        block(name, type, 2, 1, 4);
    qel_refptr<HandPlant> berry(new HandPlant(u"Berry"));
    PlantOneLifeCycle* seed = berry->phase(ppGrowthPeriod, 20);
    seed->setGrows(true);
    seed->setGrowsIntoType(21);
    berry->phase(ppMaturePlant, 21, {newPlantPickUp(20, 2, 4), newPlantPickUp(22, 1, 1)})->setDeleteOnPickUp(true);
    PlantOneLifeCycle* ripe = berry->phase(ppMatureWithSeeds, 22, {newPlantPickUp(22, 1, 1), newPlantPickUp(20, 3, 3)});
    ripe->setAfterPickUpType(21);
    ripe->setDeleteOnPickUp(true);
    berry->phase(ppMaturePlant, 24);
    // No block class and a target no phase has.
    PlantOneLifeCycle* sprout = berry->phase(ppGrowthPeriod, 23);
    sprout->setGrows(true);
    sprout->setGrowsIntoType(99);
    qel_refptr<HandPlant> palm(new HandPlant(u"Palm"));
    PlantOneLifeCycle* palmSeed = palm->phase(ppGrowthPeriod, 25);
    palmSeed->setGrows(true);
    palmSeed->setGrowsIntoType(26);
    palm->phase(ppCrown, 26);
    qel_refptr<HandPlant> nothing(new HandPlant(u"Nothing"));
    nothing->phase(ppMaturePlant, 21);
    for (HandPlant* plant : {berry.get(), nothing.get(), palm.get()})
        gameServer()->addPlantLifeCycle(plant);

    testsupport::LogCapture log;
    ASSERT_TRUE(gameServer()->exportWiki(fromUtf8(folder.file("wiki")), CQelString(testsupport::kFixedTestFontName)));
    EXPECT_TRUE(log.contains("BlockType not found: 23"));
    const std::string info = read("wikiinfo.txt");
    const std::string plants = info.substr(info.find("$$$$Pagename (plant): "));
    EXPECT_EQ(plants,
              "$$$$Pagename (plant): Berry\n{{Plant\n|name=Berry\n|internname=Berry\n|iconname=icon_Berry.png\n}}\n"
              "'''Berry''' is a plant. \n==Lifecycles==\n"
              "'''Growth period'''([[BerrySeed|BerrySeed]]): \n"
              "In this phase the plant will grow. When finished the plant will switch to the 'Mature plant' phase. "
              "\n\n"
              "'''Mature plant'''([[Berry|Berry]]): \n"
              "This phase will drop 2-4 [[BerrySeed|BerrySeed]] entities. This phase will drop a "
              "[[BerryRipe|BerryRipe]] entity. When you collect this phase you will not get the plant block type "
              "([[Berry|Berry]]). \n\n"
              "'''Mature plant with seeds'''([[BerryRipe|BerryRipe]]): \n"
              "If you collect the plant in this phase it will not be removed. Instead it will switch to phase "
              "'Mature plant'. This phase will drop 3 [[BerrySeed|BerrySeed]] entities. \n\n"
              // Nothing to say: the heading and an empty line.
              "'''Mature plant'''([[BerryDry|BerryDry]])\n\n"
              "'''Growth period'''([[NOTFOUND|NOTFOUND]]): \n"
              "In this phase the plant will grow. When finished the plant will switch to the 'NOTFOUND' phase. \n\n"
              "[[Category:Plants]]\n"
              "$$$$Pagename (plant): Nothing\n"
              // Growing into the crown ends the text after the colon; the
              // crown writes nothing.
              "$$$$Pagename (plant): Palm\n{{Plant\n|name=Palm\n|internname=Palm\n|iconname=icon_Palm.png\n}}\n"
              "'''Palm''' is a plant. \n==Lifecycles==\n"
              "'''Growth period'''([[PalmSeed|PalmSeed]]): \n"
              "[[Category:Plants]]\n");

    const std::vector<std::string> facts = scriptFacts();
    EXPECT_TRUE(has(facts, "template Berry Plant name=Berry internname=Berry iconname=icon_Berry.png"));
    EXPECT_TRUE(has(facts, "link Berry BerryRipe|BerryRipe"));
    EXPECT_TRUE(has(facts, "page Nothing"));
    EXPECT_TRUE(has(facts, "rows wikioverviewplantsblocks.txt 2"));
    EXPECT_TRUE(has(facts, "cells wikioverviewplantsblocks.txt 1 [[Image:icon_Palm.png|link=Palm|alt=Palm|Palm]];"
                           "[[Palm|Palm]];Palm text"));
}

TEST_F(ServerWikiTest, NamesFromEntityNamesStayInTheFolderAndAnUnwritableFolderFails)
{
    GameEntity* odd = item(u"../up", u"Up", u"Chest");
    EXPECT_EQ(toUtf8(getItemIconFileName(odd)), "icon_.._up.png");
    testsupport::LogCapture log;
    std::ofstream(folder.file("blocked")) << "a file where the folder should be";
    EXPECT_FALSE(gameServer()->exportWiki(fromUtf8(folder.file("blocked")), CQelString(testsupport::kFixedTestFontName)));
    EXPECT_FALSE(fs::exists(folder.file("icon_.._up.png")));
    EXPECT_FALSE(fs::exists(folder.file("../icon_.._up.png")));
}

// The server's own content on a voxel world controller, exported as a whole.
struct BuiltInWikiTest : gametest::ContentWorld {
    testsupport::TempFolder folder;
};

TEST_F(BuiltInWikiTest, TheBuiltInContentExportsIntoItsFolder)
{
    content()->loadVoxelContent();
    ASSERT_TRUE(content()->exportWiki(fromUtf8(folder.file("wiki"))));
    for (const char* name : {"wikiinfo.txt", "wikioverviewblocks.txt", "wikioverviewsolidblocks.txt",
                             "wikioverviewplantsblocks.txt", "wikioverviewitems.txt", "wikioverviewrecipes.txt",
                             "wikioverviewvoxelmesh.txt", "wikioverviewentitites.txt"})
        EXPECT_TRUE(fs::exists(folder.file(std::string("wiki/") + name))) << name;
    // Nothing lands beside the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    // The block classes stand on the user list only, not with the factory;
    // they have their pages and rows all the same.
    std::ifstream in(folder.file("wiki/wikiinfo.txt"));
    const std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(info.find("$$$$Pagename: Brick\n{{Block\n"), std::string::npos);
    EXPECT_GT(fs::file_size(folder.file("wiki/wikioverviewsolidblocks.txt")), 100u);
}
