// The building patterns the game ships: what each builds between the
// markers, the sub-models of "patterns/ruins.xqel" against the generator's
// table (also as an independent script reads and writes them), and each
// class saved as a class file and built again from the game directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PatternModels.h"
#include "content/blocks/BlockCatalogue.h"
#include "core/RefPtr.h"
#include "gamedir/GameInstance.h"
#include "io/FileSystem.h"
#include "io/FolderMountScope.h"
#include "io/ObjectFile.h"
#include "math/Noise.h"
#include "pattern/PatternClasses.h"
#include "pattern/PatternCollection.h"
#include "pattern/PatternPaint.h"
#include "pattern/PatternRoot.h"
#include "pattern/VoxelCanvas.h"
#include "server/EntityFactory.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "support/ContentWorld.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlockDescription.h"
#include "support/VoxelMemoryWorld.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

namespace fs = std::filesystem;

// The script is taken from the source tree, so these tests need the checkout the program was built
// from.
const std::string kScript = std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/submodel_file.py";

// The block types of the test world's names.
constexpr uint32_t kAir = 0, kStoneWall = 2, kBrick = 3, kCobbleStone = 4, kGlass = 5, kPlanks = 6;

// Each test starts with the named block types, an empty sub-model cache and freshly created
// pattern classes. The usual course is to set a noise seed if the pattern has choices, call
// build(), and then read voxels with at() or cells(). The noise seed and the sub-model cache are
// reached through free and static functions rather than through this object, so TearDown() puts
// both back for the next test.
struct ShippedPatternsTest : gametest::VoxelMemoryWorld {
    void SetUp() override
    {
        // The base comes first, because the steps below use its controller and its game server.
        VoxelMemoryWorld::SetUp();
        const std::pair<uint32_t, const char16_t*> names[] = {{kAir, u"Air"},       {kStoneWall, u"StoneWall"},
                                                              {kBrick, u"Brick"},   {kCobbleStone, u"CobbleStone"},
                                                              {kGlass, u"Glass"},   {kPlanks, u"Planks"}};
        // Patterns name their blocks by text. These names let a painted "Brick" arrive in the
        // world as type 3, which the tests then compare with kBrick.
        for (const auto& [type, name] : names)
            controller->setBlockTypeName(int32_t(type), name);
        // The order of these three steps matters: the cache is emptied, the read counter noted,
        // and only then are the classes created. The difference to readsBefore is therefore the
        // number of file reads that creating the classes took.
        CPattern_Instanced::clearSubModelCache();
        readsBefore = CPattern_Instanced::getSubModelReads();
        gameServer()->createPatternClasses();
        // Some tests set seeds of their own; this is the value TearDown() restores.
        seed = getNoiseSeed();
    }
    void TearDown() override
    {
        setNoiseSeed(seed);
        CPattern_Instanced::clearSubModelCache();
        VoxelMemoryWorld::TearDown();
    }
    // Builds the class between markers around (0, 0, 0)-(16, 12, 16) of a
    // world filled with type 1, and answers the player's messages.
    std::vector<std::string> build(const char16_t* name)
    {
        // Refilling wipes what an earlier build left, so two builds in one test can be compared.
        // Type 1 is none of the named types, so a voxel that still has it was not painted.
        fill(CIntBox(0, 0, 0, 32, 32, 32), 1);
        // The markers are set once, after the first fill, and later calls use the same player. The
        // corners lie just outside the room in x and z: from -1 to 16 leaves the 16 voxels 0 to
        // 15, and y runs from 0 to 11.
        if (!commander)
            commander = markBox(CIVector3(-1, 0, -1), CIVector3(16, 12, 16));
        // Messages of earlier commands are dropped, so an empty answer means that this build had
        // nothing to report.
        commander->messages.clear();
        gameServer()->executePlayerCommand(commander, Server::cmdBuildPattern, name, CVector3(), 0);
        std::vector<std::string> texts;
        for (const auto& m : commander->messages)
            texts.push_back(toUtf8(m.text));
        return texts;
    }
    uint32_t at(int x, int y, int z) { return cell(x, y, z).getType(); }
    // The types of the box, in z, x, y order.
    std::vector<uint32_t> cells(const CIntBox& box)
    {
        // The fixed order makes two results of the same box comparable with a plain ==, position
        // by position. The upper corner is exclusive.
        std::vector<uint32_t> out;
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y)
                    out.push_back(at(x, y, z));
        return out;
    }
    EntityClass* shipped(const char16_t* name) { return gameServer()->getEntityFactory()->findEntityClass(name); }

    // As a member this is constructed before SetUp() runs, so the game directory is already
    // mounted when the pattern classes are created and look for their sub-model file.
    testsupport::FolderMountScope game{ORB_GAME_DIR};
    // Null until the first build() of a test, which marks the box through it.
    entitytest::RecordingNetPlayer* commander = nullptr;
    int32_t seed = 0;
    int readsBefore = 0;
};

// The room between the markers as a half-open box: 16 x 12 x 16 voxels, the upper corner not
// included.
const CIntBox kBox(0, 0, 0, 16, 12, 16);

CVector3 vec(const patterngen::Vec& v)
{
    return CVector3(v.x, v.y, v.z);
}

// The built patterns of a container against the table's elements: names,
// Positions, Sizes, block types, targets, mesh ranges and bytes, and the
// groups of the alternatives.
void expectModulesOfTable(CPattern_Base* container, const std::vector<patterngen::Element>& elements,
                          const std::string& where)
{
    using Kind = patterngen::Element::Kind;
    // The count is asserted before any child is fetched by index. A failed ASSERT leaves only this
    // call, so a recursive caller goes on with its next group.
    ASSERT_EQ(container->getChildren().getCount(), int(elements.size())) << where;
    for (size_t i = 0; i < elements.size(); ++i) {
        const patterngen::Element& e = elements[i];
        CPattern_Base* built = container->getChildren().get(int(i))->getTarget();
        const std::string here = where + "/" + std::to_string(i);
        ASSERT_NE(built, nullptr) << here;
        // A pattern is named by its kind and its index in its own list, so the numbering starts
        // again at 0 inside each group.
        EXPECT_EQ(toUtf8(built->getName()), patterngen::kindName(e.kind) + std::to_string(i)) << here;
        EXPECT_EQ(built->size, vec(e.boundMax) - vec(e.boundMin)) << here;
        // An element's lower corner becomes the Position and the extent becomes the Size: bounds
        // from 1 to 4 on an axis give Position 1 and Size 3. A set of alternatives stays at the
        // origin, while the elements in its groups carry their own corners.
        EXPECT_EQ(built->position, e.kind == Kind::alternatives ? CVector3() : vec(e.boundMin)) << here;
        switch (e.kind) {
        case Kind::box: {
            auto* box = dynamic_cast<CPattern_Box*>(built);
            ASSERT_NE(box, nullptr) << here;
            EXPECT_EQ(toUtf8(box->blockType), e.blockType) << here;
            break;
        }
        case Kind::mesh: {
            auto* mesh = dynamic_cast<CPattern_Mesh*>(built);
            ASSERT_NE(mesh, nullptr) << here;
            EXPECT_EQ(toUtf8(mesh->blockType), e.blockType) << here;
            // The upper range holds the number of columns in x and z. Its y is not compared here.
            EXPECT_EQ(mesh->rangeMax.x, e.columnsX) << here;
            EXPECT_EQ(mesh->rangeMax.z, e.columnsZ) << here;
            // The bytes are compared with a fresh encoding of the table's element, so a change to
            // the mesh encoding must reach both the generated file and the reader.
            EXPECT_EQ(mesh->getData(), patterngen::encodeMesh(e)) << here;
            break;
        }
        case Kind::reference: {
            auto* ref = dynamic_cast<CPattern_SubPattern*>(built);
            ASSERT_NE(ref, nullptr) << here;
            EXPECT_EQ(toUtf8(ref->patternNameToPick), e.target) << here;
            break;
        }
        case Kind::alternatives:
            // Each choice is one child group, and the group's children are the elements of that
            // choice.
            ASSERT_EQ(built->getChildren().getCount(), int(e.alternatives.size())) << here;
            for (size_t k = 0; k < e.alternatives.size(); ++k) {
                CPattern_Base* group = built->getChildren().get(int(k))->getTarget();
                ASSERT_NE(group, nullptr);
                // The group takes the index i of the alternatives element, not its own index k.
                // With two choices at element 3, both groups are called "Group3".
                EXPECT_EQ(toUtf8(group->getName()), "Group" + std::to_string(i));
                // The path grows with each level, so a failure at "name/3.1/0" is the first
                // element of the second choice of element 3.
                expectModulesOfTable(group, e.alternatives[k], here + "." + std::to_string(k));
            }
            break;
        }
    }
}

std::string number(float v)
{
    // %g writes at most six significant digits and no trailing zeros: 4.0f becomes "4" and 0.5f
    // becomes "0.5". The script's output is compared as text, so both sides must format numbers
    // alike.
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

std::string vector(const patterngen::Vec& v)
{
    return number(v.x) + "," + number(v.y) + "," + number(v.z);
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Two digits and the terminating zero. The leading zero is kept, so byte 10 becomes "0a" and
    // each byte takes exactly two characters.
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// The lines the script prints for the table's elements.
void tableLines(const std::vector<patterngen::Element>& elements, const std::string& path,
                std::vector<std::string>& out)
{
    using Kind = patterngen::Element::Kind;
    // An element's line comes before the lines of its alternatives, depth first. The test compares
    // whole lists, so the script has to print in this same order.
    for (size_t i = 0; i < elements.size(); ++i) {
        const patterngen::Element& e = elements[i];
        const std::string here = path + "/" + std::to_string(i);
        std::string line = here + " " + patterngen::kindName(e.kind) + " min=" + vector(e.boundMin) +
                           " max=" + vector(e.boundMax);
        // Fields that mean nothing for a kind are left out of the line: a block for boxes and
        // meshes, a target for references, columns and data for meshes.
        if (e.kind == Kind::box || e.kind == Kind::mesh)
            line += " block=" + e.blockType;
        if (e.kind == Kind::reference)
            line += " target=" + e.target;
        if (e.kind == Kind::mesh)
            line += " cols=" + std::to_string(e.columnsX) + "," + std::to_string(e.columnsZ) +
                    " data=" + hex(patterngen::encodeMesh(e));
        out.push_back(line);
        for (size_t k = 0; k < e.alternatives.size(); ++k)
            tableLines(e.alternatives[k], here + "." + std::to_string(k), out);
    }
}

// The table as the script's JSON input.
std::string elementsJson(const std::vector<patterngen::Element>& elements)
{
    using Kind = patterngen::Element::Kind;
    // The text is put together by hand and names go in unescaped, so block, target and model names
    // must contain neither quotes nor backslashes.
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < elements.size(); ++i) {
        const patterngen::Element& e = elements[i];
        auto triple = [](const patterngen::Vec& v) {
            return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]";
        };
        // Each object carries the full set of keys whatever its kind, so the script can read them
        // without asking which are there. Only a mesh is encoded; the other kinds get an empty
        // "data".
        out << (i ? ", " : "") << "{\"kind\": \"" << patterngen::kindName(e.kind) << "\", \"min\": "
            << triple(e.boundMin) << ", \"max\": " << triple(e.boundMax) << ", \"block\": \"" << e.blockType
            << "\", \"target\": \"" << e.target << "\", \"cols\": [" << e.columnsX << ", " << e.columnsZ
            << "], \"data\": \"" << (e.kind == Kind::mesh ? hex(patterngen::encodeMesh(e)) : "")
            << "\", \"alternatives\": [";
        // The nested call returns a complete array, so "alternatives" is an array of arrays: one
        // inner array for each choice.
        for (size_t k = 0; k < e.alternatives.size(); ++k)
            out << (k ? ", " : "") << elementsJson(e.alternatives[k]);
        out << "]}";
    }
    out << "]";
    return out.str();
}

testsupport::ProgramRun runScript(const std::vector<std::string>& arguments)
{
    // The arguments are passed as a list, one entry each. The interpreter is named by its full
    // path, so the tests need Python 3 there.
    std::vector<std::string> command{"/usr/bin/python3", kScript};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testsupport::runProcess(command, testsupport::RunOptions());
}

} // namespace

// ------------------------------------------------------------- the classes

TEST_F(ShippedPatternsTest, TheHutHasAFloorARoofBrickWallsAnEmptyInsideAndADoor)
{
    // Checked first, because build() passes on only the name.
    ASSERT_NE(shipped(u"Pattern_Hut"), nullptr);
    EXPECT_TRUE(build(u"Pattern_Hut").empty());
    // The door: 1 x 2 units (4 x 8 voxels) through the z-min wall above
    // the floor.
    auto door = [](int x, int y, int z) { return z == 0 && x >= 6 && x < 10 && y >= 1 && y < 9; };
    // All 3072 voxels of the room are checked. Floor and roof are decided before the walls, so the
    // edges at y 0 and y 11 are planks, and brick fills only y 1 to 10. The door cells fall
    // through both cases and stay air.
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 12; ++y) {
                uint32_t expected = kAir;
                if (y == 0 || y == 11)
                    expected = kPlanks;
                else if ((x == 0 || x == 15 || z == 0 || z == 15) && !door(x, y, z))
                    expected = kBrick;
                ASSERT_EQ(at(x, y, z), expected) << x << " " << y << " " << z;
            }
    // Nothing beyond the marked box changes (but for the target marker's
    // voxel).
    EXPECT_EQ(countType(CIntBox(0, 12, 0, 32, 32, 32), 1), 32 * 20 * 32 - 1);
}

TEST_F(ShippedPatternsTest, TheTowerHasAStairFlightInsideItsShell)
{
    EXPECT_TRUE(build(u"Pattern_Tower").empty());
    // One column in the middle of each side is followed over the whole height, including y 0 and y
    // 11, so no floor or roof of another type may cut through the shell there.
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(at(0, y, 7), kStoneWall) << y;
        EXPECT_EQ(at(15, y, 7), kStoneWall) << y;
        EXPECT_EQ(at(7, y, 0), kStoneWall) << y;
        EXPECT_EQ(at(7, y, 15), kStoneWall) << y;
    }
    // Steps of 2 voxels rising 1 voxel each from the x-min side, across the
    // inside.
    for (int z = 1; z < 15; ++z)
        for (int x = 1; x < 15; ++x) {
            // Integer division puts two columns on each step: x 1 and 2 give height 1, x 3 and 4
            // give 2, and x 13 and 14 give 7. The cells below the top are all planks, so the steps
            // are solid down to the ground, with air above them.
            const int top = (x - 1) / 2 + 1;
            for (int y = 0; y < 12; ++y)
                ASSERT_EQ(at(x, y, z), y < top ? kPlanks : kAir) << x << " " << y << " " << z;
        }
}

TEST_F(ShippedPatternsTest, TheCellarKeepsItsRoomForASeedAndVariesOverSeeds)
{
    // A voxel in the middle of the x-min wall, well above the floor, stands for the whole choice
    // of room.
    auto room = [this]() { return at(0, 5, 7); };
    std::set<uint32_t> rooms;
    for (int s = 1; s <= 8; ++s) {
        // The seeds are fixed, from 7919 to 63352, so each run of the test sees the same eight
        // cellars.
        setNoiseSeed(s * 7919);
        EXPECT_TRUE(build(u"Pattern_Cellar").empty());
        const uint32_t first = room();
        // The floor is noted apart from the walls, since it has its own set of permitted types.
        const uint32_t floor = at(7, 0, 7);
        EXPECT_TRUE(first == kBrick || first == kStoneWall || first == kCobbleStone) << first;
        EXPECT_TRUE(floor == kCobbleStone || floor == kPlanks) << floor;
        // The walls all round are the room's, the inside is empty.
        EXPECT_EQ(at(15, 5, 7), first);
        EXPECT_EQ(at(7, 5, 0), first);
        EXPECT_EQ(at(7, 5, 7), kAir);
        // The seed is not set again before this second build. It passes only if building leaves
        // the seed alone and the choice depends on nothing that the first build changed.
        build(u"Pattern_Cellar");
        EXPECT_EQ(room(), first) << s;
        EXPECT_EQ(at(7, 0, 7), floor) << s;
        rooms.insert(first);
    }
    // Eight seeds that all gave one wall type would mean that the seed has no effect. Two of the
    // three types are enough here.
    EXPECT_GE(rooms.size(), 2u);
}

TEST_F(ShippedPatternsTest, TheRuinBuildsTheModulesOfTheTable)
{
    EntityClass* ruin = shipped(u"Pattern_Ruin");
    ASSERT_NE(ruin, nullptr);
    for (const patterngen::SubModel& model : patterngen::subModels()) {
        // The ruin holds one instanced pattern for each sub-model, found by the sub-model's name.
        // Its children were made when the class was created, so they can be compared before
        // anything is built.
        auto* instanced = dynamic_cast<CPattern_Instanced*>(ruin->getEntityModulByName(fromUtf8(model.name)));
        ASSERT_NE(instanced, nullptr) << model.name;
        expectModulesOfTable(instanced, model.elements, model.name);
    }
    // One read of the file for both sub-models.
    EXPECT_EQ(CPattern_Instanced::getSubModelReads() - readsBefore, 1);
    EXPECT_TRUE(build(u"Pattern_Ruin").empty());
    // Either sub-model has a cobbled floor in its corner, and walls above.
    EXPECT_EQ(at(0, 0, 0), kCobbleStone);
    // Which sub-model is built depends on the seed, so only cells that are the same in both are
    // checked.
    EXPECT_EQ(at(0, 1, 0), kStoneWall);
}

TEST_F(ShippedPatternsTest, EveryClassReadBackFromItsClassFilePaintsTheSameVoxels)
{
    testsupport::TempFolder folder;
    fs::create_directories(folder.file("game/patterns"));
    for (const CQelString& name : shippedPatternNames()) {
        qel_refptr<GameEntityInstance> stored = storedShippedPattern(name);
        ASSERT_NE(stored, nullptr);
        // The new name lets the class read from the file be registered next to the shipped one, so
        // both can be built in the same world.
        stored->setName(u"Read_" + name);
        const std::string file = folder.file("game/patterns/Read_" + toUtf8(name) + ".xmlentity");
        ASSERT_EQ(saveObjectToXMLFile(fromUtf8(file), stored.get()), 0) << file;
    }
    // The description is given a plain pointer to this file system. Being declared first, it is
    // destroyed after the description.
    CFileSystem files;
    files.addArchive(fromUtf8(folder.file("game") + "/"), CQelString(u"filesystem"));
    qel_refptr<GameInstance> description(new GameInstance());
    // The file system and the folder have to be set before scan(), which looks for the class
    // files. load() then works on what the scan found.
    description->setFileSystem(&files);
    description->setSaveFolder(fromUtf8(folder.file("game")));
    description->scan();
    description->load();
    // Creating the shipped classes has filled the cache. Emptying it makes the classes from the
    // files read their sub-models anew.
    CPattern_Instanced::clearSubModelCache();
    EXPECT_EQ(description->registerEntityClasses(gameServer()), int(shippedPatternNames().size()));
    for (const CQelString& name : shippedPatternNames()) {
        // Both builds start from the same seed, as patterns with alternatives would otherwise be
        // free to choose differently.
        setNoiseSeed(5);
        build(name.c_str());
        // A copy is needed, because the next build() refills the world before it paints.
        const std::vector<uint32_t> made = cells(kBox);
        setNoiseSeed(5);
        EXPECT_TRUE(build((u"Read_" + name).c_str()).empty()) << toUtf8(name);
        EXPECT_EQ(cells(kBox), made) << toUtf8(name);
        // The box was painted at all.
        EXPECT_NE(countType(kBox, 1), 16 * 12 * 16) << toUtf8(name);
    }
}

// ------------------------------------------------ the independent script

TEST_F(ShippedPatternsTest, TheScriptReadsTheGeneratedFileAsTheTable)
{
    // The script is a second implementation of the file format. A mistake shared by the game's
    // writer and reader would go unnoticed in a test that used only those two.
    const testsupport::ProgramRun run = runScript({"read", std::string(ORB_GAME_DIR) + "/" + patterngen::kRuinsFile});
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    std::vector<std::string> expected;
    for (const patterngen::SubModel& model : patterngen::subModels())
        tableLines(model.elements, model.name, expected);
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    // Empty lines, such as one at the end of the output, are not part of the result. The order of
    // the others counts.
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    EXPECT_EQ(lines, expected);
}

TEST_F(ShippedPatternsTest, FilesTheScriptWritesBuildTheTablesModules)
{
    testsupport::TempFolder folder;
    fs::create_directories(folder.file("content/patterns"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the script opens it.
    std::ofstream(folder.file("table.json")) << [] {
        std::string json = "[";
        // The std::string in the middle is needed: two character pointers cannot be joined with +.
        for (size_t i = 0; i < patterngen::subModels().size(); ++i)
            json += (i ? ", " : "") + std::string("{\"name\": \"") + patterngen::subModels()[i].name +
                    "\", \"elements\": " + elementsJson(patterngen::subModels()[i].elements) + "}";
        return json + "]";
    }();
    // The instanced patterns look up their file through the global file system, so the folder is
    // mounted there and taken out again at the end of the test.
    CFileSystem::getInstance()->addArchive(fromUtf8(folder.file("content") + "/"), CQelString(u"filesystem"));
    GameEntity* cls = makeGameClass(u"Scripted");
    for (const char* kind : {"ordered", "shuffled", "short"}) {
        const std::string name = std::string("patterns/") + kind + ".xqel";
        const testsupport::ProgramRun run =
            runScript({"write", folder.file("content/" + name), folder.file("table.json"), kind});
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output;
        for (const patterngen::SubModel& model : patterngen::subModels()) {
            auto* instanced = new CPattern_Instanced(cls);
            cls->registerModul(instanced);
            // The file and the sub-model have to be set before reservedHookB(), which makes the
            // children from them.
            instanced->xmlFileName = fromUtf8(name);
            instanced->subModel = fromUtf8(model.name);
            instanced->reservedHookB(cls);
            // The conversion to std::string makes this a comparison of text rather than of
            // pointers. "ordered" and "shuffled" must give the very same modules, so the order of
            // the entries in the file must not matter.
            if (std::string(kind) != "short") {
                expectModulesOfTable(instanced, model.elements, std::string(kind) + ":" + model.name);
                continue;
            }
            // A short "meshdata" is kept as it is and painted as far as it
            // goes, inside the block.
            for (size_t i = 0; i < model.elements.size(); ++i) {
                if (model.elements[i].kind != patterngen::Element::Kind::mesh)
                    continue;
                // The child index equals the element index here too, because only the mesh bytes
                // are shortened and no element is dropped.
                auto* mesh = dynamic_cast<CPattern_Mesh*>(instanced->getChildren().get(int(i))->getTarget());
                ASSERT_NE(mesh, nullptr);
                const std::vector<uint8_t> full = patterngen::encodeMesh(model.elements[i]);
                // The expected half is rounded down: 5 bytes would leave the first 2.
                EXPECT_EQ(mesh->getData(), std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));
                // The painter is run directly on a single block instead of through the player's
                // command, so the one shortened mesh is seen by itself.
                qel_refptr<CVoxelCanvas_Ostrel::Voxels> block(new CVoxelCanvas_Ostrel::Voxels());
                block->m_array.setSize(16, 16, 16);
                qel_refptr<CVoxelCanvas_Ostrel> canvas(
                    new CVoxelCanvas_Ostrel(controller.get(), block.get(), CIVector3(0, 0, 0)));
                qel_refptr<CPattern_Painter> painter(new CPattern_Painter(canvas.get(), mesh, nullptr));
                painter->plan();
                // The box is in units of 4 voxels, so 0 to 4 covers all 16 voxels of the block on
                // each axis. plan() has to come before paint().
                painter->paint(CBox(0, 0, 0, 4, 4, 4));
                int painted = 0;
                for (int z = 0; z < 16; ++z)
                    for (int x = 0; x < 16; ++x)
                        for (int y = 0; y < 16; ++y)
                            painted += block->getData(CIVector3(x, y, z)).getType() == kStoneWall;
                // How much a shortened mesh paints is left open. Some stone wall has to appear,
                // which shows that the data is used and not thrown away.
                EXPECT_GT(painted, 0) << model.name;
            }
        }
    }
    CFileSystem::getInstance()->removeArchive(fromUtf8(folder.file("content") + "/"));
}

// ------------------------------------------------- names of the catalogue

namespace {

// This fixture registers blocks through the content, as the names are checked against the
// catalogue and nothing is built.
struct PatternBlockNamesTest : gametest::ContentWorld {};

// Every block name the shipped patterns paint: the stored classes' boxes and
// stairs, the sub-model table's elements.
std::set<std::string> patternBlockNames()
{
    std::set<std::string> names;
    for (const CQelString& cls : shippedPatternNames()) {
        qel_refptr<GameEntityInstance> stored = storedShippedPattern(cls);
        // Modules without a "BlockType" property are passed over: the cast of a null or other
        // property gives null. An empty value counts as "StoneWall".
        for (int i = 0; i < stored->getModulCount(); ++i)
            if (auto* p = dynamic_cast<EntityModulNormalProperty*>(stored->getModul(i)->findProperty(u"BlockType")))
                names.insert(p->getValue().isEmpty() ? std::string("StoneWall") : toUtf8(p->getValue()));
    }
    // A lambda cannot call itself by name, so it is held in a std::function and reaches itself
    // through the captured reference.
    std::function<void(const std::vector<patterngen::Element>&)> walk =
        [&](const std::vector<patterngen::Element>& elements) {
            for (const patterngen::Element& e : elements) {
                // Elements without a block of their own have an empty name here, which must not
                // enter the set.
                if (!e.blockType.empty())
                    names.insert(e.blockType);
                for (const auto& choice : e.alternatives)
                    walk(choice);
            }
        };
    for (const patterngen::SubModel& model : patterngen::subModels())
        walk(model.elements);
    return names;
}

} // namespace

TEST_F(PatternBlockNamesTest, EveryBlockTheShippedPatternsPaintIsACatalogueBlockOfItsName)
{
    const std::set<std::string> names = patternBlockNames();
    // The exact set is expected, so a pattern that begins to use another block has to be entered
    // here as well.
    EXPECT_EQ(names, (std::set<std::string>{"Air", "Brick", "CobbleStone", "Glass", "Planks", "StoneWall"}));
    for (const std::string& name : names) {
        const SBlockCatalogueEntry* entry = findBlockCatalogueEntry(fromUtf8(name));
        ASSERT_NE(entry, nullptr) << name << " is no block of the catalogue: it would paint the unknown type";
        qel_refptr<CVoxelBlockDescription> d(entry->build());
        // The catalogue row decides how its block is registered, so the test takes the same two
        // ways.
        const bool asClass = entry->registration == BlockRegistration::blockClass;
        EntityClass* cls = asClass ? content()->registerBlockClass(entry->blockType, entry->material, fromUtf8(name),
                                                                    0, d.get(), false, CQelString())
                                   : content()->registerBlock(entry->blockType, entry->material, fromUtf8(name), 0,
                                                              d.get(), false, CQelString());
        EXPECT_NE(cls, nullptr) << name;
        // A block class row leaves naming its type to the content
        // definition; the others are known by name once registered.
        if (!asClass) {
            EXPECT_EQ(controller->findBlockType(fromUtf8(name)), entry->blockType) << name;
        }
    }
    // "Air" is the empty type: the openings it paints clear their voxels.
    EXPECT_EQ(findBlockCatalogueEntry(u"Air")->blockType, 0);
}
