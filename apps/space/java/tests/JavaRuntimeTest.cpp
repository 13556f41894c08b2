// The Java runtime in this process: one VM started with the game's archive
// and the test mods (tests/mods, built with the game's archive), the engine's
// calls answered to Java, hooks of Java parts called from the engine, and
// the native table against the binding javac compiled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Access.h"
#include "canvas/RecordingCanvas.h"
#include "JavaBridge.h"
#include "viewer/ClassDescription.h"
#include "JavaEngine.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "content/blocks/OstrelBlockInfo.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/EntityInstance.h"
#include "action/ActionManager.h"
#include "inventory/ComplexInventoryModul.h"
#include "useitem/UseItemModul.h"
#include "entity/GameEntity.h"
#include "modul/EntityLocalModul.h"
#include "movement/BaseMovementModul.h"
#include "item/ItemsController.h"
#include "item/ItemModul.h"
#include "plant/PlantLifeCycle.h"
#include "property/EntityInstanceProperty.h"
#include "server/NetHandles.h"
#include "model/ItemModel.h"
#include "io/FileSystem.h"
#include "io/XmlDocument.h"
#include "server/EntityFactory.h"
#include "voxeltool/OstrelToolInfo.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "rules/FirstPersonGameRules.h"
#include "server/AdditionalVoxelMaterial.h"
#include "server/NetInterfaces.h"
#include "server/NetClient.h"
#include "server/Server.h"
#include "hud/HUDInventory.h"
#include "hud/HUDItem.h"
#include "hud/HUDLayout.h"
#include "hud/HUDSlot.h"
#include "support/HUDWorld.h"
#include "support/PlayerAbilities.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/generate/population/PlacementConditions.h"
#include "voxel/generate/population/Trees.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/BlockTables.h"
#include "support/PlantFixtures.h"
#include "voxel/world/OstrelController.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"


// The value generators' viewer classes (the animation library's start-up).
void initValueGeneratorDescriptions();

namespace {

using Orbendal::CJavaRuntime;
using Orbendal::CJavaRuntimeMod;

// Gives the whole file as one string. A file that can't be opened gives an empty string, since the
// failed stream has nothing to insert, so callers check the text or what they found in it before
// drawing conclusions; otherwise a wrong path would look like a binding without natives.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A plain TEST without the fixture, because the option is a pure function of the folder and the
// entries and needs no VM. The expected texts fix three things: the archive's place under the game
// folder, forward slashes, and UTF-8 for names outside ASCII.
TEST(JavaClassPath, ListsTheGameArchiveThenTheEntriesJoinedByColons)
{
    // One row: the game folder as UTF-8, the extra class path entries in order, and the complete
    // option text. The comparison is on the whole string, so a doubled slash or a trailing colon
    // shows up too.
    struct Case {
        const char* game;
        std::vector<CQelString> entries;
        std::string expected;
    };
    // The second row gives a folder with backslashes, C:\g\, and expects C:/g/java/orbendal.jar,
    // so separators are turned and the closing one is not doubled. The third has two entries: each
    // is preceded by a colon, and the letter U+00E4 of the second becomes the two UTF-8 bytes C3
    // A4.
    const Case cases[] = {
        {"/g/ombry/", {}, "-Djava.class.path=/g/ombry/java/orbendal.jar"},
        {"C:\\g\\", {}, "-Djava.class.path=C:/g/java/orbendal.jar"},
        {"/g/",
         {CQelString(u"/g/lib/x.jar"), CQelString(u"/g/lib/y\u00e4.jar")},
         "-Djava.class.path=/g/java/orbendal.jar:/g/lib/x.jar:/g/lib/y\xc3\xa4.jar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orbendal::javaClassPathOption(fromUtf8(c.game), c.entries), c.expected);
}

// The mods, in the order they are started, with the permissions their
// descriptions would grant.
struct TestMod {
    // The key the tests look a mod up by in interfaceOf, and the name the runtime puts into its
    // log lines, refusals and the messages shown to the player. It need not equal the class name:
    // "Dotted" logs its own lines as DottedMod.
    const char* name;
    // The Java class whose static init(int) the runtime calls. A class nested in another is named
    // with a dollar sign, as in testmods.RefuseMod$Entities, which lets one test source hold two
    // mods with different permissions.
    const char* initClass;
    // A bit mask of MOD_PERMISSION values. Rows that leave it out get 0, which means each gated
    // native refuses them; several tests depend on such a row as the counterpart of a mod that may
    // do the same thing.
    uint32_t permissions = 0;
};
// The three masks build on one another: entities alone, then with block types and world
// generation, then with low-level engine access. None of them holds the engine permission, which
// is why ContentMod, with the widest of the three, is still refused ItemModel_setMeshDescription
// in its test.
constexpr uint32_t kEntities = Orbendal::MOD_PERMISSION_ENTITIES;
constexpr uint32_t kContent = Orbendal::MOD_PERMISSION_ENTITIES |
                              Orbendal::MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES;
constexpr uint32_t kContentAll = kContent | Orbendal::MOD_PERMISSION_LOWLEVELENGINEACCESS;
// The order counts. NoInterface directly follows GoodMod, so an interface left over from the mod
// before would be credited to it and its fault would not appear. Pairs such as RefuseMod and
// RefuseEntities, or HudMod and HudEngine, run much the same calls under different masks, so a
// difference in their logs comes from the permissions.
const TestMod kMods[] = {
    {"GoodMod", "testmods.GoodMod"},
    {"NoInterface", "testmods.NoInterface"},
    {"NoInit", "testmods.NoInit"},
    {"Missing", "testmods.NotThere"},
    {"InitThrows", "testmods.InitThrows"},
    {"Dotted", "org.example.deep.DottedMod"},
    {"ThinkThrows", "testmods.ThinkThrows"},
    {"HeapMod", "testmods.HeapMod"},
    {"GameMod", "testmods.GameMod", kContent},
    {"KeepMod", "testmods.KeepMod", kContent},
    {"MonsterMod", "testmods.MonsterMod", kEntities},
    {"ToolMod", "testmods.ToolMod", kEntities},
    {"PlantMod", "testmods.PlantMod"},
    {"ContentMod", "testmods.ContentMod", kContentAll},
    {"DrawMod", "testmods.DrawMod", Orbendal::MOD_PERMISSION_GUI},
    {"RefuseMod", "testmods.RefuseMod"},
    {"RefuseEntities", "testmods.RefuseMod$Entities", kEntities},
    {"OwnMod", "testmods.OwnMod", kContent},
    {"HudMod", "testmods.HudMod", Orbendal::MOD_PERMISSION_GUI},
    {"HudEngine", "testmods.HudMod$EngineMod", Orbendal::MOD_PERMISSION_ENGINE | kEntities},
    {"NetMod", "testmods.NetMod", kContent | Orbendal::MOD_PERMISSION_ENGINE},
    {"DeleteMod", "testmods.DeleteMod", kEntities},
    {"ModelMod", "testmods.ModelMod", kContent},
    {"ModelBare", "testmods.ModelMod$Bare"},
    {"NodeMod", "testmods.NodeMod", kContent},
    {"ClientObjectMod", "testmods.ClientObjectMod", kEntities | Orbendal::MOD_PERMISSION_ENGINE},
    {"ClientObjectRefused", "testmods.ClientObjectMod$Refused"},
    {"CollectMod", "testmods.CollectMod"},
    {"DataMod", "testmods.DataMod"},
};

// The VM, the runtime singleton and the list of mods are shared by the whole suite, as a process
// can create only one Java VM. Tests therefore don't restart anything: they take a mod's
// interface, make parts of their own from it, and release them. State a mod keeps in Java static
// fields outlasts the test that set it.
class JavaRuntimeTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The game folder and the mods are handed over
    // before start(), which builds the class path, creates the VM and runs the init of each mod;
    // what those inits log is captured here and looked at by several tests later.
    static void SetUpTestSuite()
    {
        CJavaRuntime& runtime = CJavaRuntime::getInstance();
        // The closing slash belongs to the folder: the class path option appends java/orbendal.jar
        // directly to it. ORB_GAME_DIR comes without one, so it is added here, and the first test
        // of the fixture expects exactly one slash at that place.
        runtime.setGameFolder(fromUtf8(std::string(ORB_GAME_DIR) + "/"));
        for (const TestMod& m : kMods) {
            // The local reference ends with the loop body. From then on the runtime's own list
            // keeps the mod, and interfaceOf finds it there again through getMods. All rows share
            // one archive, so a failing mod fails through its class and not through its file.
            qel_refptr<CJavaRuntimeMod> mod = new CJavaRuntimeMod();
            mod->setName(fromUtf8(m.name));
            mod->setInitClass(fromUtf8(m.initClass));
            mod->setJarPath(fromUtf8(ORB_JAVA_TEST_MODS));
            mod->setPermissions(m.permissions);
            runtime.addMod(mod.get());
        }
        // Captures just the start-up. The lines are copied to the heap because the capture object
        // ends with this function, while the tests that examine the start run long after it.
        testsupport::LogCapture log;
        started = runtime.start();
        startLog = new std::vector<std::string>(log.lines);
    }

    // Looks for a piece of text in the lines of the start-up only; what a mod logs during a test
    // is in that test's own capture. It reads startLog, which is null until the suite is set up,
    // so it is for tests of this fixture.
    static bool logged(const std::string& text)
    {
        // A substring match, so a caller may leave out what varies, such as the rest of a path or
        // an exception's text. The reverse holds for the negative checks: they have to name a text
        // long enough to match nothing else.
        for (const std::string& line : *startLog)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    using ModFinder = Orbendal::CModInterface* (*)(const char*);
    // Answers null both for a name that is not in the list and for a mod that did not start. The
    // pointer is borrowed: the mod holds the reference and stays in the singleton's list, so it
    // stays valid from one test to the next. With two mods of one name the first added would be
    // found.
    static Orbendal::CModInterface* interfaceOf(const char* name)
    {
        for (const auto& mod : CJavaRuntime::getInstance().getMods())
            if (toUtf8(mod->getName()) == name)
                return mod->getInterface();
        return nullptr;
    }

    // The result of start(). The tests assert it first, because without a VM the interfaces are
    // null and the calls after it would go through null pointers instead of reporting a clear
    // failure.
    static inline bool started = false;
    // Filled once at the suite's set-up, also when the start failed, so a failing test can print
    // the lines that tell why.
    static inline std::vector<std::string>* startLog = nullptr;
};

TEST_F(JavaRuntimeTest, StartsWithTheGoodModsAndSkipsEachBrokenOneWithItsMessage)
{
    // The complete start-up log goes into the failure text: a VM that does not come up gives its
    // reason there and nowhere else in the test's output.
    ASSERT_TRUE(started) << ::testing::PrintToString(*startLog);
    // The mods' archives are not on the class path: each mod loads from its own.
    EXPECT_TRUE(logged("-Djava.class.path=" + std::string(ORB_GAME_DIR) + "/java/orbendal.jar"));
    // The same text with a colon after it. The colon is what joins class path entries, so its
    // absence shows that nothing follows the game's archive and that no mod's archive got onto the
    // shared path.
    EXPECT_FALSE(logged(std::string("-Djava.class.path=") + ORB_GAME_DIR + "/java/orbendal.jar:"));
    EXPECT_TRUE(logged(std::string("Mod 'GoodMod' loads from ") + ORB_JAVA_TEST_MODS));
    // The 100 is the argument the runtime passes to a mod's static init(int). The line is written
    // by the Java code itself, so it proves that the init ran and not merely that the class was
    // found.
    EXPECT_TRUE(logged("GoodMod init 100"));
    EXPECT_TRUE(logged("DottedMod init 100"));
    EXPECT_TRUE(logged("No ModInterface: NoInterface")) << "also after a mod that registered one";
    EXPECT_TRUE(logged("Could not init the mod: NoInit"));
    EXPECT_TRUE(logged("Could not init the mod: Missing"));
    EXPECT_TRUE(logged("Could not init the mod: InitThrows"));
    // Both texts must be absent. A broken mod between two good ones, as here, must not stop the
    // start or make the runtime blame a neighbour.
    EXPECT_FALSE(logged("Could not init the mod: GoodMod") || logged("Could not init the mod: Dotted"));

    // Collects the registered interfaces by address. Three mods giving a set of size 3 means three
    // different objects; had one registration overwritten another, two names would answer the same
    // pointer and the set would be smaller.
    std::set<Orbendal::CModInterface*> interfaces;
    for (const char* name : {"GoodMod", "Dotted", "ThinkThrows"}) {
        Orbendal::CModInterface* registered = interfaceOf(name);
        ASSERT_NE(registered, nullptr) << name;
        EXPECT_GE(registered->getRefCount(), 1) << name << ": the mod's reference (the proxy handed its own over)";
        interfaces.insert(registered);
    }
    EXPECT_EQ(interfaces.size(), 3u) << "each mod keeps its own interface";
    for (const char* name : {"NoInterface", "NoInit", "Missing", "InitThrows"})
        EXPECT_EQ(interfaceOf(name), nullptr) << name;
    // Each keeps why, in the player's words.
    const std::map<std::string, std::string> faults = {
        {"NoInterface", "The mod 'NoInterface' did not start: its init registered no mod interface."},
        {"NoInit", "The mod 'NoInit' did not start: its init class 'testmods.NoInit' has no static init(int)."},
        {"Missing", "The mod 'Missing' did not start: its init class 'testmods.NotThere' is not in its archive or "
                    "could not be loaded."},
        {"InitThrows", "The mod 'InitThrows' did not start: its init threw java.lang."},
        {"GoodMod", ""}};
    // Compares only as many characters of the fault as the expected text has, so a row may end
    // early. The InitThrows row does so: it stops after "its init threw java.lang." and leaves
    // open which exception followed. Mods that have no row are passed over.
    for (const auto& mod : CJavaRuntime::getInstance().getMods()) {
        const auto expected = faults.find(toUtf8(mod->getName()));
        if (expected != faults.end()) {
            EXPECT_EQ(toUtf8(mod->getFault()).substr(0, expected->second.size()), expected->second);
        }
    }
}

// Two mods added to the running VM: one whose archive is not there and
// whose init class lies in the test mods' archive (which the VM has loaded
// for other mods), one whose archive is the guide's example. Each mod sees
// its own archive only: the first is refused and named, the second's init
// runs; a mod naming a class of another mod's archive does not start.
TEST_F(JavaRuntimeTest, EachModLoadsFromItsOwnArchiveAndOneWithoutIsRefusedAndNamed)
{
    // This test adds to the runtime that is already running. The three mods stay in the
    // singleton's list afterwards, so names used here must not collide with those of the table,
    // which later tests look up.
    ASSERT_TRUE(started);
    testsupport::TempFolder folder;
    // A path in a fresh folder under a subfolder that nobody creates, so the archive is certain to
    // be absent while the rest of the path is valid.
    const std::string gone = folder.file("gone/gone.jar");
    // One mod to add. An empty fault stands for a mod that is expected to start; the loop below
    // derives from it whether an interface must be there.
    struct Added {
        const char* name;
        std::string jar;
        const char* initClass;
        std::string fault;
    };
    // The rows separate two causes. Gone has a class that exists in another mod's archive but no
    // archive itself; Borrower has an archive that is there but lacks the class. If class loaders
    // were shared, both would start with the test mods' GoodMod.
    const Added added[] = {
        {"Gone", gone, "testmods.GoodMod", "The mod 'Gone' is not loaded: its archive '" + gone + "' is missing."},
        {"Example", ORB_JAVA_EXAMPLE_MOD, "m5content.M5Content", ""},
        {"Borrower", ORB_JAVA_EXAMPLE_MOD, "testmods.GoodMod",
         "The mod 'Borrower' did not start: its init class 'testmods.GoodMod' is not in its archive"},
    };
    CJavaRuntime& runtime = CJavaRuntime::getInstance();
    // Keeps a reference to each added mod in the order of the rows, so the results can be read by
    // index after the start instead of by searching the runtime's growing list.
    std::vector<qel_refptr<CJavaRuntimeMod>> mods;
    for (const Added& a : added) {
        mods.emplace_back(new CJavaRuntimeMod());
        mods.back()->setName(fromUtf8(a.name));
        mods.back()->setJarPath(fromUtf8(a.jar));
        mods.back()->setInitClass(fromUtf8(a.initClass));
        runtime.addMod(mods.back().get());
    }
    testsupport::LogCapture log;
    // A second start() on the running VM. It answers true although two of the three new mods fail:
    // the result speaks for the VM, and a mod's failure is kept in the mod as its fault.
    ASSERT_TRUE(runtime.start());
    for (size_t i = 0; i < mods.size(); ++i) {
        EXPECT_EQ(toUtf8(mods[i]->getFault()).substr(0, added[i].fault.size()), added[i].fault) << added[i].name;
        // A mod has an interface exactly when no fault is expected, so a mod that both failed and
        // registered something would be caught, and so would one that failed without a fault.
        EXPECT_EQ(mods[i]->getInterface() != nullptr, added[i].fault.empty()) << added[i].name;
    }
    EXPECT_TRUE(log.contains("Could not init the mod: Gone"));
    // GoodMod's init line is looked for in the log of this second start. It would appear if Gone
    // had found its class elsewhere, and also if the runtime ran the inits of mods that had
    // already started once more.
    EXPECT_FALSE(log.contains("GoodMod init 100")) << "the missing archive's init class came from another archive";
    EXPECT_EQ(log.countContaining("M5Content init 100"), 1);
    EXPECT_TRUE(log.contains(std::string("Mod 'Example' loads from ") + ORB_JAVA_EXAMPLE_MOD));
}


TEST_F(JavaRuntimeTest, TheEngineCallsAnswerJava)
{
    // The calls looked at here were made by GoodMod during its init, so the test makes no call of
    // its own and reads the start-up log.
    ASSERT_TRUE(started);
    EXPECT_TRUE(logged("GoodMod versions [Quorvanta's Orbendal Beta 1.2.5] [QelEngine Build 1066]"));
    EXPECT_TRUE(logged("GoodMod empty name [] not null"));
    // The text passes from Java to a CQelString and back. It holds characters of two, three and
    // four UTF-8 bytes; the last one lies beyond U+FFFF and needs two UTF-16 units, which a
    // conversion working unit by unit would spoil. The literal is split before the e because e is
    // a hexadecimal digit and would be taken into the escape before it.
    EXPECT_TRUE(logged("GoodMod round trip true Gr\xc3\xbc\xc3\x9f" "e \xce\xbb \xe2\x82\xac \xf0\x9f\x98\x80"));
    // A null Java string is refused where a CQelString is needed, with an exception naming the
    // type. The empty string of the line above is a different case and arrives as an empty text.
    EXPECT_TRUE(logged("GoodMod null text: null CQelString"));
}

TEST_F(JavaRuntimeTest, TheVMRunsWithinItsBoundsAndCountsWhatItHolds)
{
    ASSERT_TRUE(started);
    // What the VM itself says it was given: the serial collector's two
    // generations and the bounded heap (a VM left to itself takes a quarter
    // of the machine's memory and the concurrent collector).
    const std::string heapMod = "HeapMod collectors Copy,MarkSweepCompact max heap ";
    // Finds the line that starts with the expected text; rfind with position 0 can match only at
    // the beginning. The collectors' names are part of that text, so a VM running another
    // collector fails here with the whole start-up log printed.
    const auto line = std::find_if(startLog->begin(), startLog->end(),
                                   [&](const std::string& l) { return l.rfind(heapMod, 0) == 0; });
    ASSERT_NE(line, startLog->end()) << ::testing::PrintToString(*startLog);
    // The number follows the fixed text directly, so reading starts at that offset. It is the VM's
    // own figure in bytes, as the mod printed it, and is later compared with the runtime's figure.
    const int64_t maxHeap = std::atoll(line->c_str() + heapMod.size());
    constexpr int64_t kMiB = int64_t(1) << 20;
    // The VM may report somewhat less than its bound, as part of the heap can be left out of the
    // figure. 16 MiB of room are granted below and none above: with a bound of, say, 256 MiB,
    // values over 240 and up to 256 MiB pass.
    EXPECT_GT(maxHeap, (Orbendal::kJavaHeapMiB - 16) * kMiB) << *line;
    EXPECT_LE(maxHeap, Orbendal::kJavaHeapMiB * kMiB) << *line;

    // The memory report's row: the committed heap and the class space and
    // compiled code beside it (the binding's thousands of classes).
    CJavaRuntime& runtime = CJavaRuntime::getInstance();
    // One reading of the VM's figures, used for the comparisons that follow. The committed heap
    // can't exceed the maximum, and the maximum must be the number the mod read from inside the
    // VM, so both views are of the same heap.
    const Orbendal::SJavaVMFigures figures = runtime.vmFigures();
    EXPECT_GE(figures.heapCommitted, 1 * kMiB);
    EXPECT_LE(figures.heapCommitted, figures.heapMax);
    EXPECT_EQ(figures.heapMax, maxHeap);
    EXPECT_GT(figures.nonHeapCommitted, 4 * kMiB);
    // What the runtime reports as held is committed heap plus committed non-heap memory, not the
    // heap's maximum: memory that is merely reserved does not count. The equality needs both
    // readings to fall together with no Java code running between them.
    EXPECT_EQ(runtime.heldBytes(), figures.heapCommitted + figures.nonHeapCommitted);
    // The memory report reads the runtime the program installs.
    Orbendal::installJavaRuntime();
    ASSERT_EQ(Orbendal::getModRuntime(), &runtime);
    EXPECT_GE(Orbendal::getModRuntime()->heldBytes(), figures.heapCommitted + figures.nonHeapCommitted);
}

// Checks the order of the options, since the VM takes the last of a repeated option. With a
// player's -Xmx512m behind the built-in -Xmx bound, 512 MiB applies; placed before it, the
// player's setting would be without effect.
TEST(JavaVMOptions, ThePlayersOwnComeAfterTheBoundsSoTheyWin)
{
    struct Case {
        const char* extra;
        std::vector<std::string> added;
    };
    // A null text and an empty one both add nothing. The last row has spaces at both ends and a
    // tab between the options: splitting happens at either kind of blank, and no empty option
    // comes out of the leading or trailing ones.
    const Case cases[] = {{nullptr, {}},
                          {"", {}},
                          {"-Xmx512m", {"-Xmx512m"}},
                          {"  -Xmx1g\t-Dmod.level=3  ", {"-Xmx1g", "-Dmod.level=3"}}};
    for (const Case& c : cases) {
        const std::vector<std::string> options = Orbendal::javaVMOptions("-Djava.class.path=a.jar", c.extra);
        // The size is asserted first because the checks below count back from the end by the
        // number of added options, which would leave the vector if it were shorter than that.
        ASSERT_GE(options.size(), c.added.size() + 2);
        EXPECT_EQ(options[0], "-Djava.class.path=a.jar");
        EXPECT_NE(std::find(options.begin(), options.end(), "-Xrs"), options.end());
        const auto bound = std::find(options.begin(), options.end(), "-Xmx" + std::to_string(Orbendal::kJavaHeapMiB) + "m");
        ASSERT_NE(bound, options.end());
        // The built-in bound must lie before the block of added options. With ten options of which
        // two were added, its index has to be below 8.
        EXPECT_LT(bound - options.begin(), std::ptrdiff_t(options.size() - c.added.size()));
        // The last entries must be exactly the added ones in their given order. Without additions
        // both sides are empty, and the check then says nothing about what stands at the end.
        EXPECT_EQ(std::vector<std::string>(options.end() - std::ptrdiff_t(c.added.size()), options.end()), c.added)
            << (c.extra ? c.extra : "(none)");
    }
}

TEST_F(JavaRuntimeTest, HooksOverriddenInJavaAreCalledAndTheOthersRunTheEngineBodies)
{
    // Follows calls from the engine into Java. The parts come from GoodMod, whose overrides write
    // a log line; hooks it leaves alone must run the C++ base body and therefore write none.
    ASSERT_TRUE(started);
    Orbendal::CModInterface* modInterface = interfaceOf("GoodMod");
    ASSERT_NE(modInterface, nullptr);
    // The interface is itself a part written in Java, so these calls already go through it: they
    // run the mod's createServer and createClient and hand back the C++ side of the objects made
    // there. createGUI, which the mod does not override, answers null from the engine's body.
    qel_refptr<Orbendal::CModServer> server = modInterface->createServer(nullptr, nullptr);
    qel_refptr<Orbendal::CModClient> client = modInterface->createClient(nullptr, nullptr);
    ASSERT_TRUE(server && client);
    EXPECT_EQ(modInterface->createGUI(nullptr, nullptr), nullptr) << "not overridden: the engine's body";

    testsupport::LogCapture log;
    server->think(0.5, nullptr);
    // The mod does not override afterDestroy, and the same goes for the client's think further
    // down. Neither leaves a line, which the comparison with the complete list below confirms.
    server->afterDestroy(nullptr);
    // Three UTF-16 units checked by their numbers: 97 for a, 8364 (0x20AC) for the euro sign and
    // 65535 for the highest unit. The last would arrive as -1 if the unit were passed on as a
    // signed 16-bit value.
    client->keyPress(u'a', nullptr);
    client->keyPress(u'\u20ac', nullptr);
    client->keyPress(u'\xffff', nullptr);
    client->think(1.0, nullptr);
    // The context argument was null and reaches Java as null, printed as "none". Since the whole
    // list is compared, an extra call, a lost one or a changed order fails as well.
    const std::vector<std::string> expected = {"GoodMod think 0.5 context none", "GoodMod keyPress 97",
                                               "GoodMod keyPress 8364", "GoodMod keyPress 65535"};
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(toUtf8(server->getClassName()), "CModServer");
}

TEST_F(JavaRuntimeTest, ReleasingAPartFromJavaLeavesItAliveWhileTheEngineHoldsIt)
{
    // Follows one part through its two owners, the engine's pointer and the Java proxy, when the
    // mod gives up its share by hand.
    ASSERT_TRUE(started);
    qel_refptr<Orbendal::CModServer> server = interfaceOf("GoodMod")->createServer(nullptr, nullptr);
    ASSERT_TRUE(server);
    // One reference is held by this test's pointer and one by the proxy. GoodMod keeps its part in
    // Java, unlike CollectMod, whose proxy hands its reference over and leaves a count of 1.
    EXPECT_EQ(server->getRefCount(), 2);
    testsupport::LogCapture log;
    // In this hook the mod releases its part while the engine is still calling through it. The
    // release is queued rather than carried out, and only processDeferredReleases brings the count
    // from 2 to 1.
    server->beforeDestroy(nullptr);
    processDeferredReleases();
    EXPECT_EQ(server->getRefCount(), 1);
    // The part still reaches its Java override after the proxy's reference is gone, so the way
    // from the C++ object to the Java object must not depend on the proxy owning a reference.
    server->think(0.25, nullptr);
    EXPECT_TRUE(log.contains("GoodMod released its part"));
    EXPECT_TRUE(log.contains("GoodMod think 0.25"));
}

TEST_F(JavaRuntimeTest, NativesCalledFromAnotherJavaThreadAreRefused)
{
    // The init hook makes the mod start a Java thread that calls a native. The native refuses with
    // an exception naming itself and the reason; the engine's objects are counted and used without
    // locks from one thread, so such a call must not get through to them.
    ASSERT_TRUE(started);
    qel_refptr<Orbendal::CModServer> server = interfaceOf("GoodMod")->createServer(nullptr, nullptr);
    testsupport::LogCapture log;
    server->init(nullptr);
    EXPECT_TRUE(log.contains("GoodMod other thread refused: new_CModControl called off the game's main thread"))
        << ::testing::PrintToString(log.lines);
}

TEST_F(JavaRuntimeTest, AHookThatThrowsEveryFrameIsLoggedAndToldOnceAndTheGameGoesOn)
{
    // Two mods are run side by side in the same frames, one that throws in each of its thinks and
    // one that works, so that the effect of a failure on the neighbour can be seen.
    ASSERT_TRUE(started);
    qel_refptr<Orbendal::CModServer> failing = interfaceOf("ThinkThrows")->createServer(nullptr, nullptr);
    qel_refptr<Orbendal::CModServer> good = interfaceOf("GoodMod")->createServer(nullptr, nullptr);
    ASSERT_TRUE(failing && good);
    // Takes the place of real message boxes, which would stop the test and wait for a click, and
    // counts them.
    testsupport::MessageBoxCapture shown;
    testsupport::LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
        // The frame number is also the time passed to Java, so the exception's text differs from
        // frame to frame: "at 0.0", then 1.0, then 2.0. Telling the player once therefore has to
        // go by mod and hook; going by the text would give three boxes.
        failing->think(frame, nullptr);
        good->think(frame, nullptr);
    }
    // The player is told once for the hook, with the mod's name.
    ASSERT_EQ(shown.boxes, 1) << ::testing::PrintToString(shown.texts);
    // The box holds the text of the first failure. The mod is named by its registered name, and
    // the hook by the engine's class and method, which is also how the log line names them.
    EXPECT_TRUE(shown.contains("The mod 'ThinkThrows' failed in CModServer.think: java.lang.RuntimeException: "
                               "ThinkThrows at 0.0. The game goes on"))
        << shown.texts[0];
    // The log has it once too, with the mod's file and line.
    EXPECT_EQ(log.countContaining("Java mod 'ThinkThrows': CModServer.think threw java.lang.RuntimeException: "
                                  "ThinkThrows at 0.0 at testmods.ThinkThrows$Server.think(ThinkThrows.java:19)"),
              1)
        << ::testing::PrintToString(log.lines);
    // Counts the failure whatever its text, beside the check above that looks for the text of
    // frame 0. Together they say that the single line is the first frame's and that later frames
    // added none.
    EXPECT_EQ(log.countContaining("CModServer.think threw"), 1) << ::testing::PrintToString(log.lines);
    // The hook's own line appears three times: a part that threw is not switched off and goes on
    // being called. Only the reports are held back.
    EXPECT_EQ(log.countContaining("ThinkThrows call "), 3) << "the hook is called on";
    EXPECT_EQ(log.countContaining("GoodMod think"), 3);
}

TEST_F(JavaRuntimeTest, AModThatRunsOutOfHeapIsToldOnScreenOnceAndTheVMGoesOn)
{
    // Runs a mod that fills the Java heap in its think. An exhausted heap is an Error in Java and
    // not an Exception, so the guard around the hooks has to catch it too, and the VM must have
    // memory again for the next mod.
    ASSERT_TRUE(started);
    qel_refptr<Orbendal::CModServer> hog = interfaceOf("HeapMod")->createServer(nullptr, nullptr);
    qel_refptr<Orbendal::CModServer> good = interfaceOf("GoodMod")->createServer(nullptr, nullptr);
    ASSERT_TRUE(hog && good);
    testsupport::MessageBoxCapture shown;
    testsupport::LogCapture log;
    // Two frames are enough: the first runs out of memory and is reported, the second fails again
    // and must stay silent, while the well-behaved mod has to do its work in both.
    for (int frame = 0; frame < 2; ++frame) {
        hog->think(frame, nullptr);
        good->think(frame, nullptr);
    }
    EXPECT_EQ(log.countContaining("Java mod 'HeapMod': CModServer.think threw java.lang.OutOfMemoryError"), 1)
        << ::testing::PrintToString(log.lines);
    EXPECT_EQ(log.countContaining("GoodMod think"), 2);
    ASSERT_EQ(shown.boxes, 1) << "once, not every frame";
    // This failure has a text of its own instead of the general one for a hook that threw. It
    // tells the player the environment variable that raises the bound, with a value ready to copy.
    EXPECT_TRUE(shown.contains("The mod HeapMod ran out of Java memory")) << shown.texts[0];
    EXPECT_TRUE(shown.contains("ORB_JAVA_OPTIONS=-Xmx512m")) << shown.texts[0];
}

// The server access a session hands a mod: the game's server and world.
class TestServerAccess : public Orbendal::CServerAccess {
public:
    // Stores plain pointers and takes no references, so it must not be asked for the server or the
    // net system after the world that owns them is gone. Both may be null when a test needs just
    // an object to hand over.
    TestServerAccess(QelGame::Server* server, QelGame::NetSystem* net) : m_server(server), m_net(net) {}
    QelGame::NetSystem* getNetSystem() override { return m_net; }
    QelGame::Server* getServer() override { return m_server; }

private:
    // Borrowed from the test's world. A Java proxy can keep this access alive beyond the test;
    // that keeps the access object, not what these two pointers lead to.
    QelGame::Server* m_server;
    QelGame::NetSystem* m_net;
};

// A mod's server part on a test world's server: the world's material ids
// loaded, the part made over an access of its own and added to the
// server's mods (a null part when the mod makes none).
struct ModServerPart {
    // Kept beside the part so that the access lives at least as long, whether or not the mod
    // stores it. Members are destroyed in reverse order, so the part goes first.
    qel_refptr<TestServerAccess> access;
    qel_refptr<Orbendal::CModServer> part;
};
ModServerPart addServerPart(gametest::ServerWorld& world, Orbendal::CModInterface* mod)
{
    // Comes before the mod's part is made and before terrain materials are created, because the
    // material names a mod looks up in its hooks have to be known by then.
    world.server->loadMaterialIDs(CQelString());
    ModServerPart made;
    made.access = new TestServerAccess(world.server.get(), world.net.get());
    // A null interface is passed through as a null part. The caller's ASSERT_TRUE(part) then
    // reports a mod that did not start, where calling through the pointer would end the whole test
    // program.
    made.part = mod ? mod->createServer(made.access.get(), nullptr) : nullptr;
    if (made.part)
        world.server->addModServer(made.part.get());
    return made;
}

// The guide's way of writing a mod: no static field holds its interface
// or its parts, and a part keeps the access it was handed in a field. Full
// collections between hooks leave all of it working, and once the engine
// lets go of a part, its Java object goes and the access is released.
TEST_F(JavaRuntimeTest, APartThatOnlyTheEngineHoldsLivesThroughFullCollections)
{
    // Shows that the engine's reference to a part is enough to keep its Java object, and with it
    // the access the object stores, and that it stops being so once the engine lets go.
    ASSERT_TRUE(started);
    Orbendal::CModInterface* modInterface = interfaceOf("CollectMod");
    ASSERT_NE(modInterface, nullptr) << "collected after its init";
    // Server and net system are null here: the hooks print the step, the access's detached state
    // and the camera time, and nothing in them asks for the world.
    qel_refptr<TestServerAccess> serverAccess(new TestServerAccess(nullptr, nullptr));
    qel_refptr<Orbendal::CClientAccess> clientAccess(new Orbendal::CClientAccess());
    qel_refptr<Orbendal::CModServer> server = modInterface->createServer(serverAccess.get(), nullptr);
    qel_refptr<Orbendal::CModClient> client = modInterface->createClient(clientAccess.get(), nullptr);
    ASSERT_TRUE(server && client);
    testsupport::LogCapture log;
    // Several rounds are needed. The collection at the end of the first hook would take a Java
    // object that is held weakly, and it would be the second round's call that finds it gone.
    for (int step = 1; step <= 3; ++step) {
        // Each hook collects at its end; the releases its finalisers queued
        // are carried out between the hooks, as the game's loop does.
        server->think(step, nullptr);
        client->draw(step, nullptr);
        processDeferredReleases();
    }
    // Server and client lines alternate as the calls do. "detached false" and the time are read
    // through the access kept in a field, so the field's proxy survived the collections along with
    // the part.
    const std::vector<std::string> expected = {
        "CollectMod server 1.0 detached false", "CollectMod client 1.0 time 0.0",
        "CollectMod server 2.0 detached false", "CollectMod client 2.0 time 0.0",
        "CollectMod server 3.0 detached false", "CollectMod client 3.0 time 0.0"};
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(server->getRefCount(), 1) << "the engine's alone: the proxy handed its reference over";

    // The engine lets go: the parts and their Java objects go, and the
    // access objects get the references the parts' proxies held back.
    server = nullptr;
    client = nullptr;
    processDeferredReleases();
    // From here on the test calls Java directly through JNI instead of through a part, since
    // asking for a collection must not depend on any mod's object still being there.
    JNIEnv* env = CJavaRuntime::getInstance().getEnvironment();
    jclass system = env->FindClass("java/lang/System");
    ASSERT_NE(system, nullptr);
    // An unreachable object is first found by a collection, then its finaliser runs and queues the
    // release, and then the queue has to be worked off. One pass usually does it; up to three are
    // allowed, and the limit turns a lasting reference into a failed check below instead of an
    // endless loop.
    for (int i = 0; i < 3 && (serverAccess->getRefCount() > 1 || clientAccess->getRefCount() > 1); ++i) {
        env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "gc", "()V"));
        env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "runFinalization", "()V"));
        processDeferredReleases();
    }
    // Local references made by native code outside a Java call are not freed by returning to Java,
    // as nothing returns. This one is therefore given back by hand.
    env->DeleteLocalRef(system);
    // A count of 1 is the test's own pointer, so the proxies in the collected parts have returned
    // theirs.
    EXPECT_EQ(serverAccess->getRefCount(), 1);
    EXPECT_EQ(clientAccess->getRefCount(), 1);
}

// A float as Java writes it (shortest form, at least one decimal).
std::string javaText(float value)
{
    // Ample for the shortest text that reads back as the same float, which is what to_chars writes
    // when no format or precision is asked for.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    std::string result(text, end);
    // Java prints a whole number with a decimal: 45 comes out as "45" here and becomes "45.0". The
    // result matches Java for values both languages write without an exponent, as the healths and
    // positions of these tests are.
    if (result.find('.') == std::string::npos)
        result += ".0";
    return result;
}

// Joins the three numbers with bare commas, the form in which the test mods print a vector, so a
// position read in C++ can be compared with a mod's line.
std::string javaText(const CVector3& v) { return javaText(v.x) + "," + javaText(v.y) + "," + javaText(v.z); }

// Follows one mod through the insertion of a player: it hears of the player in its hooks, reads
// and changes the world through the binding, and provokes many refusals. The test then compares
// its log and the engine's own state with what it claims.
TEST_F(JavaRuntimeTest, AModReachesTheServerItsPlayersAndTheirRules)
{
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    // The abilities can be built only with the class in hand, which exists inside the callback
    // below. The optional lets the object be made there and still be used at the end of the test.
    std::optional<gametest::PlayerAbilities> abilities;
    QelGame::EntityLocalModulAnchor* anchor = nullptr;
    // The callback adds the modules while the class is being put together. This can't be done
    // later from outside in the same way: a compiled class no longer takes modules, as other tests
    // show from the Java side.
    world.registerClass(u"Player", u"", nullptr, nullptr, [&](QelGame::GameEntity* cls) {
        abilities.emplace(cls);
        anchor = new QelGame::EntityLocalModulAnchor(cls);
        anchor->setName(CQelString(u"gamemod_anchor"));
        anchor->setupCreator(new QelGame::EntityLocalModul_Creator());
        cls->registerModul(anchor);
    });
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("GameMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    // The part must be among the server's mods before insertPlayer, because the hooks that
    // insertion triggers are what most of the expected lines come from.
    world.server->addModServer(part.get());

    entitytest::RecordingNetPlayer* net = world.netPlayer();
    testsupport::LogCapture log;
    world.server->insertPlayer(net, false);
    QelGame::EntityInstance* player = world.server->getPlayerByNet(net);
    ASSERT_NE(player, nullptr);
    // Read after the mod is done with the player. Its line printed the health before and after its
    // first hit; measured from this final value those were 45 and 20 higher, so that hit took 25
    // and a further 20 were lost after the line was written.
    const float health = abilities->rules->getHealth(player);
    EXPECT_LT(health, 100.0f) << "the mod hurt the player through its rules";
    // The name the mod wrote, with a letter outside ASCII, read back from the engine's ability.
    // The earlier line of the log still shows the name the player joined with, as the change came
    // after it.
    EXPECT_EQ(toUtf8(player->getAbilityAsString(u"gameabilities_name")), "Ana \xc3\xa4");
    EXPECT_EQ(abilities->strength->getValue(player), 15);
    // Whether the player's class matches its description depends on how the class was registered,
    // so the answer is worked out here in C++ and the mod must give the same one.
    QelGame::GameClassDescription* description = player->getGameEntityClass()->getClassDescription();
    const bool named = description && description->matchesName(player->getGameEntityClass()->getEntityName());
    // The module's part of this one player. Having a net entity and a net system or not is asked
    // of it below and built into the expected line, since both depend on the test world.
    QelGame::EntityLocalModul* local = anchor->getInstance(player);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->getEntity(), player);
    // The mod's lines in the order its hooks wrote them. Most of the refusals come in pairs of a
    // wrong call and the exception it must raise: null texts and vectors, indexes out of range,
    // modules of another class, and calls off the main thread. Constants and releases are allowed
    // from other threads and appear as such.
    const std::vector<std::string> expected = {
        "GameMod world check 1052 = 1052",
        "GameMod players 1 name Tovak at " + javaText(player->ei_getPosition()),
        "GameMod same player true",
        "GameMod health " + javaText(health + 45) + " -> " + javaText(health + 20) +
            " dead false rules FirstPersonGameRules",
        "GameMod abilities Ana \xc3\xa4 strength 15 of 10 not a level true",
        "GameMod class named " + std::string(named ? "true" : "false") + " empty false other false",
        "GameMod local parts gamemod_anchor creator EntityLocalModul_Creator global EntityGlobalModul local "
        "EntityLocalModul of Ana \xc3\xa4 anchor gamemod_anchor shared EntityGlobalModul net " +
            std::string(local->getNetEntity() ? "true" : "false") + " " +
            std::string(local->getNetSystem() ? "true" : "false") + " rules no anchor true none true",
        "GameMod params 7 2.5 true Tor \xc3\xa4 ForeignStringParam ForeignIntParam write false null "
        "java.lang.NullPointerException: null CQelString kept Tor \xc3\xa4",
        "GameMod box height 2.0 then 5.0 corner 5.0",
        "GameMod array 2 1.0,2.0,3.0",
        "GameMod index java.lang.IndexOutOfBoundsException: array index out of range",
        "GameMod size java.lang.IllegalArgumentException: negative array size",
        "GameMod null vector java.lang.NullPointerException: CVector3 const & reference is null",
        "GameMod null text java.lang.NullPointerException: null CQelString",
        "GameMod of class 1 java.lang.IndexOutOfBoundsException: vector index out of range",
        "GameMod player class modules true first true past java.lang.IndexOutOfBoundsException: module index out "
        "of range own true serialize true compiled true compiling false game true net true",
        "GameMod through the class " + javaText(player->ei_getPosition()) + " then " +
            javaText(player->ei_getPosition() + CVector3(0, 1, 0)) +
            " slot 0 model outside '' true null entity java.lang.IllegalArgumentException: null entity or one of "
            "another class",
        "GameMod player code kept true loaded false created true delete false sub 0",
        "GameMod instances of class 1 the player Ana \xc3\xa4 java.lang.IndexOutOfBoundsException: vector index out of "
        "range",
        "GameMod other thread java.lang.IllegalStateException: Server_getPlayersCount called off the game's main "
        "thread",
        "GameMod field elsewhere java.lang.IllegalStateException: CVector3_x_get called off the game's main thread",
        "GameMod upcast elsewhere java.lang.IllegalStateException: Entity_SWIGUpcast called off the game's main "
        "thread",
        "GameMod constant elsewhere allowed",
        "GameMod release elsewhere allowed",
        "GameMod creator 2 amount type 1 0 outside '' 0 none true",
        "GameMod event 176 recursive false hurt 10.0 then 10.0",
        "GameMod event null target java.lang.NullPointerException: null target",
        "GameMod event module without target java.lang.IllegalArgumentException: null target or a module of another "
        "class",
        "GameMod event delayed without sender java.lang.NullPointerException: a delayed event needs its sender and "
        "its target",
        "GameMod event null entity java.lang.NullPointerException: null entity",
    };
    // The capture also receives lines of the engine itself. Taking those with the mod's name and a
    // space in front leaves exactly the mod's, in order.
    std::vector<std::string> reported;
    for (const std::string& line : log.lines)
        if (line.rfind("GameMod ", 0) == 0)
            reported.push_back(line);
    EXPECT_EQ(reported, expected);
    // The release of the counted object made in Java waits for this thread.
    processDeferredReleases();

    // Saving the player hands the mod the player's node.
    CXMLDocument document;
    // Prepares the document for the mod's saving hook: a text that is no number under a name the
    // mod reads as an int, to provoke the conversion error, and a counter at 2 that the mod raises
    // to 3.
    document.getRoot()->setPropString(u"gamemod_text", u"abc");
    document.getRoot()->setPropInt(u"gamemod_saves", 2);
    testsupport::LogCapture saving;
    // Calls the mod's hook with the node the player is saved to, so what the mod writes ends up
    // beside the engine's own data in the same node.
    world.server->savePlayer(*document.getRoot());
    EXPECT_EQ(document.getRoot()->getPropInt(u"gamemod_saves", 0), 3);
    // A child node the mod made under the player's node. It is found by name from C++, which shows
    // that the mod worked on the real document and not on a copy.
    CXNode* own = document.getRoot()->getNodeByName(u"gamemod");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(toUtf8(own->getPropString(u"name", u"")), "Ana \xc3\xa4");
    EXPECT_TRUE(saving.contains("GameMod bad number java.lang.RuntimeException: CXMLNode::getPropInt: the value 'abc' "
                                "can not be converted to a int value."))
        << ::testing::PrintToString(saving.lines);
    EXPECT_TRUE(saving.contains("GameMod child java.lang.IndexOutOfBoundsException: node index out of range"))
        << ::testing::PrintToString(saving.lines);
}

TEST_F(JavaRuntimeTest, AModAddsBlockTexturesAndABlockInItsMaterialHook)
{
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    // The two names are bound to the returned struct, which keeps the access and the part alive to
    // the end of the test.
    const auto [access, part] = addServerPart(world, interfaceOf("GameMod"));
    ASSERT_TRUE(part);
    testsupport::LogCapture log;
    // Runs the mod's material hook among the server's own work. The lines must come out in this
    // order, and the second attempt to create the same block answers -1 instead of a new type.
    world.server->createTerrainMaterials();
    const std::vector<std::string> expected = {
        "GameMod materials mod_tile 8 8 16 2 17 material/office/ground4.jpg CAdditionalVoxelMaterial",
        "GameMod null name java.lang.NullPointerException: null CQelString",
        "GameMod null mapping java.lang.NullPointerException: CIVector4 const & reference is null",
        "GameMod block 256 again -1",
    };
    std::vector<std::string> reported;
    for (const std::string& line : log.lines)
        if (line.rfind("GameMod ", 0) == 0)
            reported.push_back(line);
    EXPECT_EQ(reported, expected);
    // Behind the 53 built-in materials, filed in the world's caches.
    ASSERT_EQ(world.server->getAdditionalVoxelMaterialCount(), 56);
    EXPECT_EQ(toUtf8(world.server->getAdditionalVoxelMaterial(54)->getUniqueName()), "mod_wide");
    EXPECT_EQ(world.server->getAdditionalVoxelMaterial(54)->getGlobalRepeat(), 2);
    EXPECT_EQ(world.server->getMaterialID(u"mod_rough"), 1079);
    // Block type 256, the number the mod was told, leads back to the class it named, so the number
    // in its log and the server's table agree.
    QelGame::EntityClass* block = world.server->getBlockEntityClass(256);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(toUtf8(block->getEntityName()), "ModMarble");
    processDeferredReleases();
}

// The lines a mod wrote, without its prefix.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& mod)
{
    // The name has to be followed by a space, so a tag that merely begins like another one does
    // not match. That space is cut off with the name, which leaves the bare text the expected
    // lists use.
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(mod + " ", 0) == 0)
            found.push_back(line.substr(mod.size() + 1));
    return found;
}

// A client access over a recording canvas and a fixed camera; after the
// game ends (detach) it has no canvas, as the local game's access.
class TestClientAccess : public Orbendal::CClientAccess {
public:
    // The canvas belongs to the test and is borrowed. The fixed camera position gives the mod's
    // camera line a known value.
    explicit TestClientAccess(CQelCanvas* canvas) : m_canvas(canvas) {}
    CQelCanvas* getCanvas() override { return m_canvas; }
    CVector3 getCameraPosition() override { return CVector3(1.5f, 2.0f, -3.0f); }

protected:
    // Called when the access is detached, as at the end of a game. A mod may keep the access
    // longer than the canvas lives, so from here on it gets null.
    void onDetach() override { m_canvas = nullptr; }

private:
    CQelCanvas* m_canvas;
};

TEST_F(JavaRuntimeTest, AModClientPartDrawsInDrawAndIsRefusedOutsideIt)
{
    // Covers both sides of the drawing rule: what the mod draws inside draw reaches the canvas
    // with its exact values, and the same calls from think are refused. The recording canvas keeps
    // each operation as a record, so nothing needs to be rendered.
    ASSERT_TRUE(started);
    testsupport::RecordingCanvas canvas(640, 480);
    qel_refptr<TestClientAccess> access(new TestClientAccess(&canvas));
    qel_refptr<Orbendal::CModClient> part = interfaceOf("DrawMod")->createClient(access.get(), nullptr);
    ASSERT_TRUE(part);
    testsupport::LogCapture log;
    part->draw(0.016, nullptr);
    using testsupport::Record;
    // The journal is filtered by kind of operation. The rectangle runs from 10,20 to 110,70, so
    // the mod's size of 100 by 50 arrives as the far corner and not as a width and height.
    const std::vector<Record> fills = canvas.journal().all(Record::RectangleFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].destination.m_min, CVector2(10, 20));
    EXPECT_EQ(fills[0].destination.m_max, CVector2(110, 70));
    EXPECT_EQ(fills[0].info.color, CVector3(1, 0, 0));
    const std::vector<Record> texts = canvas.journal().all(Record::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Hello from Java");
    EXPECT_EQ(texts[0].fontSize, 14.0f);
    EXPECT_EQ(texts[0].colour, CVector4(0, 1, 0, 1));
    // At least two, since rectangle and line are each drawn with polygons and the number a line
    // takes is left to the canvas.
    EXPECT_GE(canvas.count(Record::Fill), 2) << "the rectangle's and the line's polygons";
    const std::vector<Record> draws = canvas.journal().all(Record::Draw);
    ASSERT_EQ(draws.size(), 1u) << "the loader's bitmap";
    EXPECT_NE(draws[0].bitmap, nullptr);
    EXPECT_EQ(draws[0].destination.m_min, CVector2(200, 100));
    // One record although the mod made further quad calls: those with too few corners or too many
    // texture points were refused in the binding, before anything was drawn.
    const std::vector<Record> quads = canvas.journal().all(Record::Quad);
    ASSERT_EQ(quads.size(), 1u) << "the refused quads draw nothing";
    EXPECT_EQ(quads[0].points, (std::vector<CVector2>{{300, 300}, {310, 300}, {300, 310}, {310, 310}}));
    EXPECT_EQ(canvas.count(Record::TexturedQuad), 0);
    const std::vector<Record> rotated = canvas.journal().all(Record::Rotate);
    ASSERT_EQ(rotated.size(), 1u) << "none without a bitmap";
    EXPECT_EQ(rotated[0].points, (std::vector<CVector2>{{400, 300}, {20, 0}, {0, 20}}));
    EXPECT_EQ(rotated[0].texture.m_value[7], CVector4(1, 1, 1, 0));

    // The size before think. A call refused in Java but carried out all the same would make the
    // journal longer, even if the exception was logged correctly.
    const size_t recorded = canvas.journal().size();
    part->think(0.016, nullptr);
    EXPECT_EQ(canvas.journal().size(), recorded) << "nothing drawn from think";
    // The fields get distinct values, among them a negative one, so two fields swapped in the
    // binding would show in the mod's line. The record lives on this stack and is valid for the
    // length of the hook.
    QelGame::NetMouseEvent event;
    event.x = 12;
    event.y = 34;
    event.fx = 0.5f;
    event.fy = -1.0f;
    event.button = 2;
    part->mouseDown(&event);
    // Runs onDetach and so takes the canvas from the access. The think after it finds no canvas
    // there, while the calls on a canvas are refused by the same drawing rule as before.
    access->detach();
    part->think(0.016, nullptr);
    const std::vector<std::string> expected = {
        "canvas 640x480",
        "bitmap true",
        "short quad java.lang.IllegalArgumentException: a quad takes four corners",
        "long texture java.lang.IllegalArgumentException: a quad takes four texture points",
        "corner 1.0,1.0,1.0 java.lang.IndexOutOfBoundsException: corner index out of range",
        "bitmap functions .png .error 3 32 java.lang.IllegalArgumentException: negative bitmap size "
        "java.lang.IllegalArgumentException: bitmap size out of range",
        "pen 2 1.0 120.0",
        "camera 1.5,2.0,-3.0",
        "fill in think java.lang.IllegalStateException: CQelCanvas_RectangleFill called outside the drawing hooks",
        "font in think java.lang.IllegalStateException: CQelCanvas_Font called outside the drawing hooks",
        "canvas in think handed out detached false",
        "line in think java.lang.IllegalStateException: CQelCanvas_Line called outside the drawing hooks",
        "mouse down 12,34 0.5,-1.0 button 2",
        "camera 1.5,2.0,-3.0",
        "fill in think java.lang.IllegalStateException: CQelCanvas_RectangleFill called outside the drawing hooks",
        "font in think java.lang.IllegalStateException: CQelCanvas_Font called outside the drawing hooks",
        "canvas in think null detached true",
    };
    EXPECT_EQ(linesOf(log.lines, "DrawMod"), expected);
    processDeferredReleases();
}

// The HUD tree of a class: read by every mod, changed only by the mod that
// holds permission_gui; model descriptions built by any mod and shown by the
// mod that holds permission_engine.
TEST_F(JavaRuntimeTest, AModReadsTheHUDTreeChangesItWithTheGUIPermissionAndBuildsModels)
{
    // Two mods do the same steps on one HUD, first the one that holds the GUI permission, then one
    // that does not. The state left by the first must be untouched by the second.
    ASSERT_TRUE(started);
    gametest::HUDWorld world;
    QelGame::HUDItem* ammo = world.widget<QelGame::HUDItem>(u"ammo");
    world.widget<QelGame::HUDSlot>(u"slot");
    // Sources for the elements: two of the HUD's class, one of another.
    auto* hidden = new QelGame::FixedModul<bool>(world.cls);
    hidden->setName(CQelString(u"hidden"));
    world.cls->registerModul(hidden);
    auto* caption = new QelGame::FixedModul<CQelString>(world.cls);
    caption->setName(CQelString(u"caption"));
    caption->setValue(CQelString(u"Ammo"));
    world.cls->registerModul(caption);
    // A second class supplies modules that are wrong for the HUD's elements. A source for an
    // element has to be a module of the element's own class, which the mod's line with "foreign"
    // checks.
    entitytest::SlotClass* other = world.f.makeSlotClass(u"Other");
    auto* foreign = new QelGame::FixedModul<bool>(other);
    foreign->setName(CQelString(u"foreign"));
    other->registerModul(foreign);
    // An inventory display of a class still being built.
    auto* otherBag = new QelGame::HUDInventory(other, nullptr);
    otherBag->setName(CQelString(u"otherbag"));
    other->registerModul(otherBag);
    auto* bag = new QelGame::HUDInventory(world.cls, nullptr);
    bag->setName(CQelString(u"bag"));
    world.cls->registerModul(bag);
    // Comes after all modules are registered, because placing the HUD closes its class to further
    // set-up. The mod's set-up line confirms that with "its HUD is fixed".
    world.place();
    // The fixture hands the server out as a more general type; user classes are listed on the
    // concrete one.
    auto* server = dynamic_cast<QelGame::Server*>(world.f.server.get());
    ASSERT_NE(server, nullptr);
    server->addUserEntityClasses(other);
    server->addUserEntityClasses(world.cls);
    // A net system of its own on the heap: Java may hold it past the test.
    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    qel_refptr<TestServerAccess> access(new TestServerAccess(server, net.get()));
    qel_refptr<Orbendal::CModServer> gui = interfaceOf("HudMod")->createServer(access.get(), nullptr);
    qel_refptr<Orbendal::CModServer> engine = interfaceOf("HudEngine")->createServer(access.get(), nullptr);
    ASSERT_TRUE(gui && engine);

    testsupport::LogCapture log;
    gui->think(1, nullptr);
    // The values the permitted mod set, read from the C++ elements: position and height, a border
    // layout info, a grid of three columns, and the modules serving as sources of visibility and
    // text.
    EXPECT_EQ(ammo->getLeft(), 10.0f);
    EXPECT_EQ(ammo->getHeight(), 40.0f);
    auto* info = dynamic_cast<QelGame::HUDBorderLayoutInfo*>(ammo->getLayoutInfo());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->position, 5);
    EXPECT_EQ(info->size[1], 40.0f);
    auto* grid = dynamic_cast<QelGame::HUDGridLayout*>(ammo->getLayout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns, 3);
    // Remembers the layout the first mod installed. The second mod also tries to replace it, and
    // the pointer must then still be the same.
    QelGame::HUDLayout* shownLayout = grid;
    EXPECT_EQ(ammo->getVisible(), hidden);
    EXPECT_EQ(ammo->getText(), caption);
    EXPECT_EQ(ammo->getEnabled(), nullptr);
    EXPECT_FALSE(bag->isInventoryValueEnabled());
    EXPECT_EQ(bag->getInventoryValueDefault(), 4);

    // Moves the element to values neither mod uses, so that a change by the refused mod could not
    // hide behind equal numbers. It also changes what that mod reads: the element is now 3 by 4.
    ammo->setPosition(1, 2, 3, 4);
    engine->think(1, nullptr);
    EXPECT_EQ(ammo->getLeft(), 1.0f) << "refused: nothing changed";
    EXPECT_EQ(ammo->getLayout(), shownLayout);

    // Lines both mods write alike, as reading the tree takes no permission and wrong indexes are
    // refused for everyone.
    const std::vector<std::string> common = {
        "hud hud slots 1 items 1 manager true missing true",
        "ammo ammo 32.0x32.0 slot slot not a slot true",
        "margin java.lang.IndexOutOfBoundsException: margin index out of range",
        "grid java.lang.IllegalArgumentException: a grid has at least one column",
        "border 7 java.lang.IndexOutOfBoundsException: layout index out of range",
    };
    const std::string model = "model models/crate.obj 2.0,2.0,2.0 child true cycle refused true reaches true swaps 1 "
                              "outside true null java.lang.NullPointerException: null list element";
    // The order of the appended pieces follows the order of the mod's steps. Its last line is the
    // refusal to show the model: HudMod may change the HUD, yet creating an entity needs the
    // entity permission.
    std::vector<std::string> expectedGui = common;
    for (const char* line : {"move allowed", "info allowed", "layout allowed", "now 10.0,20.0 info true layout true"})
        expectedGui.push_back(line);
    for (const char* line :
         {"lists slot ammo java.lang.IndexOutOfBoundsException: slot index out of range "
          "java.lang.IndexOutOfBoundsException: item index out of range",
          "visible allowed text allowed enabled allowed foreign java.lang.IllegalArgumentException: a HUD source is a "
          "module of the element's class",
          "sources true true true shown false caption 'Ammo'", "switch allowed allowed now false 4 value -1",
          "setup java.lang.IllegalStateException: EntityClass is compiled: its HUD is fixed / "
          "java.lang.IllegalArgumentException: a HUD inventory's inventory and partner are modules of the element's "
          "class / allowed partner true"})
        expectedGui.push_back(line);
    expectedGui.push_back(model);
    expectedGui.push_back("show java.lang.SecurityException: NetSystem_createEntity needs permission_entities");
    std::vector<std::string> expectedEngine = common;
    // The second mod reads the element after the test moved it, so its size line says 3.0x4.0
    // where the first mod saw 32.0x32.0. The other common lines are the same.
    expectedEngine[1] = "ammo ammo 3.0x4.0 slot slot not a slot true";
    for (const char* line : {"move java.lang.SecurityException: BaseHUD_setPosition needs permission_gui",
                             "info java.lang.SecurityException: BaseHUD_setLayoutInfo needs permission_gui",
                             "layout java.lang.SecurityException: HUDContainer_setLayout needs permission_gui",
                             "now 1.0,2.0 info true layout true"})
        expectedEngine.push_back(line);
    for (const char* line :
         {"lists slot ammo java.lang.IndexOutOfBoundsException: slot index out of range "
          "java.lang.IndexOutOfBoundsException: item index out of range",
          "visible java.lang.SecurityException: BaseHUD_setVisible needs permission_gui text "
          "java.lang.SecurityException: BaseHUD_setText needs permission_gui enabled java.lang.SecurityException: "
          "BaseHUD_setEnabled needs permission_gui foreign java.lang.SecurityException: BaseHUD_setEnabled needs "
          "permission_gui",
          "sources true true true shown false caption 'Ammo'",
          "switch java.lang.SecurityException: HUDInventory_setInventoryValueDefault needs permission_gui "
          "java.lang.SecurityException: HUDInventory_setInventoryValueEnabled needs permission_gui now false 4 value -1",
          "setup java.lang.SecurityException: HUDInventory_setInventoryModul needs permission_gui / "
          "java.lang.SecurityException: HUDInventory_setOtherHUDInventory needs permission_gui / "
          "java.lang.SecurityException: HUDInventory_setOtherHUDInventory needs permission_gui partner true"})
        expectedEngine.push_back(line);
    expectedEngine.push_back(model);
    expectedEngine.push_back("control none");
    expectedEngine.push_back("show allowed");
    EXPECT_EQ(linesOf(log.lines, "HudMod"), expectedGui);
    EXPECT_EQ(linesOf(log.lines, "HudEngine"), expectedEngine);
    // Beside the exception in Java, a refusal leaves a line in the engine's log with the mod, the
    // native and the permission that is lacking.
    EXPECT_EQ(log.countContaining("Java mod 'HudEngine': BaseHUD_setPosition refused: needs permission_gui"), 1);
    // The mod set the display as its own partner, which is allowed since the partner must be a
    // module of the same class. For the bag the call was refused and the partner stays null.
    EXPECT_EQ(otherBag->getOtherHUDInventory(), otherBag) << "the partner of its own class, set while it was built";
    EXPECT_EQ(bag->getOtherHUDInventory(), nullptr);
    processDeferredReleases();
}

// Registers the player class of a test world with an inventory named "bag"
// (and whatever more adds to the class, given the bag); answers the bag.
QelGame::ComplexInventoryModul* registerPlayerWithBag(
    gametest::ServerWorld& world,
    const std::function<void(QelGame::GameEntity*, QelGame::ComplexInventoryModul*)>& more = {})
{
    // Set inside the callback and handed out after it. The class takes the module over, so the
    // pointer answered is borrowed and valid as long as the world's class is.
    QelGame::ComplexInventoryModul* bag = nullptr;
    world.registerClass(u"Player", u"", nullptr, nullptr, [&](QelGame::GameEntity* cls) {
        bag = new QelGame::ComplexInventoryModul(cls);
        bag->setName(u"bag");
        // Registers the bag as the class's inventory and not merely as one of its modules, so the
        // engine's item calls for the player go to it.
        cls->setInventory(bag);
        // Runs last, when the bag is already named and attached, since the additions may need to
        // refer to it, as the use-item module in the dig test does.
        if (more)
            more(cls, bag);
    });
    return bag;
}

TEST_F(JavaRuntimeTest, AModBuildsABlockAToolAnItemAndAChestFromRecordsAndDescriptions)
{
    // Goes from building content through using it: the mod's classes are made in the material
    // hook, then the same part is driven through numbered steps that edit voxels and work on a
    // player's inventory.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    const auto [access, part] = addServerPart(world, interfaceOf("ContentMod"));
    ASSERT_TRUE(part);
    // Taken before the hook runs, so the check on the number of listed classes counts what the mod
    // added and does not depend on what the server lists by itself.
    const int userClasses = world.server->getUserEntityClassCount();
    testsupport::MessageBoxCapture effects; // a server without content has no effects
    testsupport::LogCapture log;
    // The mod builds its block, tool, item, chest and recipe in the hook this triggers. The log
    // therefore already holds all of its building lines when the comparison below is made.
    world.server->createTerrainMaterials();
    // The first lines are the defaults of freshly made records, which a mod relies on for the
    // fields it leaves alone. One line is a refusal: the mod has the entity, generation and
    // low-level permissions but not the engine one that a model's mesh needs.
    const std::vector<std::string> expected = {
        "defaults name '' cost 0.0 weight 0.0 list 0 icon mode 0 usable true",
        "defaults type 0 material -1 burns false single false liquid false delete false filled true snow true "
        "health 20.0",
        "defaults tools 0:0.0 0:0.0 0:0.0 0:0.0 0:0.0 0:0.0 0:0.0 0:0.0 0:0.0 0:0.0 0:0.0",
        "tool table kept 0.016 old one 0.0",
        "block 256 class ContentOre",
        "material content_ground friction 0.9 priority -1",
        "tool ContentPick compiled true precached true",
        "item ContentGem",
        "item module cost 7.0 weight 0.5 trade false checks 2 outside java.lang.IndexOutOfBoundsException: list "
        "index out of range",
        "mesh 0,-1,-1.0 item 3,-1,-1.0 set java.lang.SecurityException: ItemModel_setMeshDescription needs "
        "permission_engine",
        "chest orientations 4 type 1 outside true place CPlaceGroundCeil",
        "chest ContentChest",
        "recipe ContentChest_Recipe ingredients 2 list 100 usable false needs gem true",
        "keys 65536 2199023255552",
        "math dot 25.0 distance 5.0 halfway 2.5,4.0,3.0 sign -1.0,-1.0,0.0 equal true moved 2.0,2.0,2.0 outside "
        "java.lang.IndexOutOfBoundsException: matrix index out of range box -1000000 scaled 2.0,4.0,6.0 over "
        "2.0,1.0,0.5",
        // A value wider than its field is cut to the field (18 into 4 bits).
        "records box 3.0,2.0,1.0 meets true axis 0 scaled about 3.0,1.0,1.0 cell 33 5 7 grow 2 int box false",
    };
    EXPECT_EQ(linesOf(log.lines, "ContentMod"), expected);
    // The tool is on the user list the mod added it to, with the block,
    // the item and the chest the builders listed.
    EXPECT_NE(world.server->getEntityClassByName(u"ContentPick"), nullptr);
    // The count grows by exactly five, so no class was listed twice, as could happen if both the
    // builder and the mod added the same one.
    EXPECT_EQ(world.server->getUserEntityClassCount(), userClasses + 5)
        << "the block, the tool, the item, the chest and the recipe";
    QelGame::EntityClass* ore = world.server->getBlockEntityClass(256);
    ASSERT_NE(ore, nullptr);
    EXPECT_EQ(toUtf8(ore->getEntityName()), "ContentOre");
    EXPECT_NE(world.server->getEntityClassByName(u"ContentChest"), nullptr);
    // The crafting lookup finds the mod's recipe for a grid holding its
    // ingredients.
    auto* plan = dynamic_cast<QelGame::GameEntity*>(world.server->getEntityClassByName(u"ContentChest_Recipe"));
    ASSERT_NE(plan, nullptr);
    // The recipe belongs to the item module of its class; the pointer is compared below and not
    // released.
    COstrelRecipe* recipe = plan->getItemModul()->getRecipe();
    ASSERT_NE(recipe, nullptr);
    // Copies the recipe cell by cell into a grid of the same size, as a player laying out the
    // ingredients would. It is a separate object, so finding the recipe means that the contents
    // were compared.
    COstrelRecipe grid(recipe->getWidth(), recipe->getHeight());
    for (int y = 0; y < recipe->getHeight(); ++y)
        for (int x = 0; x < recipe->getWidth(); ++x)
            grid.setCell(x, y, recipe->getCell(x, y));
    // Start at -1 and are filled by the search with the place of the match. The test is interested
    // only in which recipe is found, so they are not looked at again.
    int anchorX = -1, anchorY = -1;
    EXPECT_EQ(world.server->getItemsController()->findRecipe(grid, anchorX, anchorY), recipe);

    // The mod places its block in the world's voxels and digs it again.
    world.net->voxelWorld = new Array3DYContainer<TOstrelData>();
    world.net->voxelWorld->m_array.setSize(8, 8, 8);
    // Empties the capture between the steps, so that each comparison sees the lines of one step
    // and not those of the steps before it.
    log.lines.clear();
    // The first argument is the frame's time, but the test mods use it as the number of the step
    // to run. Here 1 means writing and removing a voxel, 2 the inventory work, and a later test
    // runs 3.
    part->think(1, nullptr);
    const std::vector<std::string> edits = {
        "voxel 256 written true reads 256",
        "voxel 0 written true reads 0",
        "wrong box false",
    };
    EXPECT_EQ(linesOf(log.lines, "ContentMod"), edits);
    // The refusal of a container whose size differs from the target box is explained in the
    // engine's log, while the mod itself gets false.
    EXPECT_TRUE(log.contains("the edited voxels do not cover exactly the box")) << ::testing::PrintToString(log.lines);

    // A player with a bag: the mod puts its block items in and counts them.
    QelGame::ComplexInventoryModul* bag = registerPlayerWithBag(world);
    world.server->insertPlayer(world.netPlayer(), false);
    QelGame::EntityInstance* player = world.server->getPlayer(0);
    ASSERT_NE(player, nullptr);
    log.lines.clear();
    part->think(2, nullptr);
    // The numbers follow one stock of block items through the step: three added, one deleted
    // leaving 2, more added, taken out, stored, dropped and put back, until the bag is cleared. An
    // item the mod took out beforehand is outside the bag and survives the clearing.
    const std::vector<std::string> counted = {
        "inventory 3 list 3 outside java.lang.IndexOutOfBoundsException: list index out of range",
        "class lists 1 first 3 outside java.lang.IndexOutOfBoundsException: vector index out of range null "
        "java.lang.NullPointerException: null list",
        "item classes 1 first is the ore true lists 1 null java.lang.NullPointerException: null list",
        "another class's owner java.lang.IllegalArgumentException: the owner is no entity of the inventory "
        "module's class null java.lang.IllegalArgumentException: the owner is no entity of the inventory module's "
        "class data java.lang.IllegalArgumentException: the owner is no entity of the inventory module's class",
        "after delete 2",
        "stored true 2 under its weight true valid true",
        "taken true parent true left 3 back true 4",
        "positions 1 past the last java.lang.IndexOutOfBoundsException: inventory position out of range before the "
        "first java.lang.IndexOutOfBoundsException: inventory position out of range entry 4 none true",
        "for use 3 with those in use 4 use index 0 in use true",
        "dropped in the world true left 2 limit -1 fits true",
        "near the player 1 is the dropped true first of the class true no entity java.lang.NullPointerException: "
        "null entity outside the table true",
        "kept true left 1",
        "cleared 0",
        // The kept item is only its proxy's now, and still reads.
        "taken after clearing true state 2",
    };
    EXPECT_EQ(linesOf(log.lines, "ContentMod"), counted);
    // The engine's count agrees with the mod's "cleared 0", so the mod did not just empty its own
    // view of the list.
    EXPECT_EQ(bag->getItemCount(player, world.server->getBlockEntityClass(256), false), 0);
    processDeferredReleases();
}

// The game's own dig with the mod's voxel tool: a player whose bag holds
// the mod's pick takes it into the hand and fires at a voxel of the mod's
// block while the server ticks. Each use takes the dig's strength times the
// block's table entry for stone tools (the mod sets 0.016) from the block's
// health (20): the third use digs it, and the player then holds one item of
// the block. In its next think the mod reads that item back through the
// inventory's data and module and digs a second voxel itself.
TEST_F(JavaRuntimeTest, TheGamesDigWithAModsToolTakesTheUsesOfItsTableAndGivesTheModsBlock)
{
    // Unlike the test before it, the digging here is done by the engine's tool code. The mod
    // supplies the block, the pick and the numbers, and appears again only in the last step.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    const auto [access, part] = addServerPart(world, interfaceOf("ContentMod"));
    ASSERT_TRUE(part);
    testsupport::MessageBoxCapture effects; // a server without content has no effects
    testsupport::LogCapture log;
    world.server->createTerrainMaterials();
    QelGame::EntityClass* ore = world.server->getBlockEntityClass(256);
    ASSERT_NE(ore, nullptr);
    ASSERT_NE(world.server->getEntityFactory()->findEntityClass(u"ContentPick"), nullptr);

    world.net->voxelWorld = new Array3DYContainer<TOstrelData>();
    world.net->voxelWorld->m_array.setSize(8, 8, 8);
    // Two voxels of the block on top of each other. The rays hit the upper one; the lower one
    // shows that a dig takes a single voxel and is then left for the mod to dig by itself.
    for (const CIVector3& at : {CIVector3(2, 2, 2), CIVector3(2, 1, 2)})
        world.net->voxelWorld->getData(at).setType(256);

    // The player as the game builds one: a bag, its actions and a use-item
    // module with the primary and shape slots.
    QelGame::UseItemModul* useItem = nullptr;
    QelGame::ComplexInventoryModul* bag =
        registerPlayerWithBag(world, [&](QelGame::GameEntity* cls, QelGame::ComplexInventoryModul* inventory) {
            auto* actions = new QelGame::ActionManager(cls);
            actions->setName(u"useitemactionmanager");
            cls->registerModul(actions);
            useItem = new QelGame::UseItemModul(cls);
            // The order gives the slots their indexes: the primary slot is 0 and the shape slot 1.
            // The call to setItemSlotIndices(0, 1) below depends on it.
            useItem->addItemSlot(u"PRIMARYSLOT");
            useItem->addItemSlot(u"SHAPESLOT");
            useItem->setInventoryModul(inventory);
            useItem->setActionManager(actions);
            cls->setUseItemModul(useItem);
        });
    world.server->setItemSlotIndices(0, 1);
    world.server->insertPlayer(world.netPlayer(), false);
    QelGame::EntityInstance* player = world.server->getPlayer(0);
    ASSERT_NE(player, nullptr);
    // Enters the player into the server's thinking, so the ticks below advance its actions.
    // Without it the use action would not end and the commands would find the tool busy.
    player->addThink("JavaRuntimeTest");
    // The reference is held for the whole test because the pick changes hands several times: into
    // the bag, out of it for use, and into the hand.
    qel_refptr<QelGame::Entity> pick(world.server->getEntityFactory()->createEntity(u"ContentPick", CVector3()));
    ASSERT_TRUE(pick);
    ASSERT_TRUE(bag->addItemFromWorld(player, pick.get()));
    // The steps build on each other: an item has to be in the bag to be taken out for use, and out
    // of it to be equipped and then used. The state checked at the end, esUsed, is the one in
    // which it takes commands.
    bag->extractItemForUse(player, pick.get());
    useItem->doEquip(player, pick.get());
    useItem->doUse(player, pick.get());
    ASSERT_EQ(pick->getEntityState(), QelGame::esUsed);

    // Every ray of the tool hits the top face of (2, 2, 2) a metre away.
    world.net->hitRay = [](const CVector3&, const CVector3&, float, QelGame::NetRayResult& result) {
        result.distance = 1.0f;
        result.entity = nullptr;
        result.voxelPosition = CIVector3(2, 2, 2);
        result.voxelOrientation = 0;
        result.normal = CVector3(0, 1, 0);
        result.position = CVector3(0.625f, 0.75f, 0.625f);
    };
    // Reads the hit voxel's type afresh each time, as the world's data changes while the loops
    // run.
    auto top = [&] { return world.net->voxelWorld->getData(CIVector3(2, 2, 2)).getType(); };
    // Eight ticks of 0.0625 s make half a second.
    for (int tick = 0; tick < 8; ++tick) // the tool's use action ends first
        world.server->think(0.0625);
    int uses = 0;
    // Ends when the block is gone or after ten uses. The limit keeps a tool that does no damage
    // from running on for ever and lets the count below fail instead.
    while (top() == 256 && uses < 10) {
        // Press and release of the primary command. The ticks after them let the command finish
        // before the next press; a press that came too early would be counted as a use here
        // without having one's effect.
        useItem->command(player, 0);
        useItem->upcommand(player, 0);
        for (int tick = 0; tick < 8; ++tick) // half a second: past the command's 0.3 s
            world.server->think(0.0625);
        ++uses;
    }
    // One voxel of a 64-cell brush counts as a tenth: 50 / 0.1 = 500 a use,
    // 500 x 0.016 = 8 of the health 20.
    EXPECT_EQ(uses, 3);
    EXPECT_EQ(top(), 0u);
    EXPECT_EQ(world.net->voxelWorld->getData(CIVector3(2, 1, 2)).getType(), 256u) << "only the hit voxel";
    // The player gets one item of the mod's class for one dug voxel, in the same bag the pick came
    // from.
    EXPECT_EQ(bag->getItemCount(player, ore, false), 1);

    log.lines.clear();
    // Step 3: the mod reads the dug item through the inventory and removes the lower voxel. The
    // type read from the world afterwards is 0, as the mod's line says.
    part->think(3, nullptr);
    const std::vector<std::string> read = {
        "dug lists 1 ore list 1 module 1",
        "second voxel written true reads 0",
    };
    EXPECT_EQ(linesOf(log.lines, "ContentMod"), read);
    EXPECT_EQ(world.net->voxelWorld->getData(CIVector3(2, 1, 2)).getType(), 0u);
    processDeferredReleases();
}

// The client's objects as ClientObjectMod makes them, against the recording
// net system's objects; each destroyed one then refuses every call.
TEST_F(JavaRuntimeTest, AModMakesTheClientsObjectsAndEveryCallAfterDestroyThrows)
{
    // Covers a handle's whole life: made by the mod, used, destroyed by the mod, and let go to the
    // collector. At each stage the recorded objects, the number of live handles and the reference
    // counts are compared.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    world.registerClass(u"Player");
    world.server->insertPlayer(world.netPlayer(), false);
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("ClientObjectMod")->createServer(access.get(), nullptr);
    // A part of a mod without permissions, run right after the permitted one, so that there is an
    // object it may try to change.
    qel_refptr<Orbendal::CModServer> refused = interfaceOf("ClientObjectRefused")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part && refused);
    // Handles are counted for the whole process, so the later counts are taken relative to this
    // one and do not depend on the tests that ran before.
    const int handles = QelGame::liveNetHandles();
    testsupport::LogCapture log;
    // Step 1 makes all objects and leaves them alive. The refused mod then tries to make a light
    // of its own and to change the existing one.
    part->think(1, nullptr);
    refused->think(1, nullptr);
    const std::vector<std::string> made = {
        "joint axis java.lang.IndexOutOfBoundsException: joint axis out of range slider 0.0",
        "material defaults 1 0.5 1.0 ''",
        "data defaults life 0.5-1.0 size 0.0625 images 1 uv 1.0 gravity -9.81 quadratic true trail 5",
        "data index java.lang.IndexOutOfBoundsException: particle data index out of range / "
        "java.lang.IndexOutOfBoundsException: particle data index out of range",
        "instance parent false free controller 1",
        "box flags 2",
        "refused make java.lang.SecurityException: NetSystem_createLight needs permission_engine / change "
        "java.lang.SecurityException: NetLight_setFactor needs permission_engine",
    };
    EXPECT_EQ(linesOf(log.lines, "ClientObjectMod"), made);
    // Joint, light, effect, effect instance and box make five. The free particle controller is
    // used without adding a handle that stays.
    EXPECT_EQ(QelGame::liveNetHandles(), handles + 5) << "one handle a proxy";

    ASSERT_EQ(world.net->joints.size(), 1u);
    entitytest::RecordingNetJoint* joint = world.net->joints[0].get();
    // The complete list of calls the joint received. The mod's call with an axis out of range is
    // not among them: the index is checked in the binding before the engine is reached.
    const std::vector<std::string> jointCalls = {"type 7", "entity1", "lowstop 0 -5", "springrate 2.5"};
    EXPECT_EQ(joint->calls, jointCalls) << "the refused axis reached nothing";
    ASSERT_EQ(world.net->made.size(), 1u);
    EXPECT_EQ(joint->entity1, world.net->made[0].get());
    ASSERT_EQ(world.net->lights.size(), 1u);
    entitytest::RecordingNetLight* light = world.net->lights[0].get();
    EXPECT_EQ(light->position, CVector3(1, 2, 3));
    EXPECT_EQ(light->parent, world.net->made[0].get());
    const std::vector<std::string> lightCalls = {"diffuse 1 0.5 0.25 1", "spotcutoff 45", "parentfollow",
                                                 "appearance mmnmmommommnonmmonqnmmo"};
    // Compared as a whole, so a factor set by the mod without the permission would appear as an
    // additional entry.
    EXPECT_EQ(light->calls, lightCalls) << "the refused mod's change reached nothing";
    ASSERT_EQ(world.net->effects.size(), 1u);
    entitytest::RecordingNetEffect* effect = world.net->effects[0].get();
    EXPECT_EQ(effect->kind, "particle");
    EXPECT_EQ(toUtf8(effect->name), "sparks");
    EXPECT_EQ(toUtf8(effect->material.textureFile), "effects/spark.png");
    EXPECT_EQ(effect->material.blendingMode, 2);
    EXPECT_EQ(effect->textureRect, CVector4(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(effect->time, -1.0f);
    // Values of the particle data record the mod filled in Java. They are found again in the
    // effect and below in the free particles, so the record was read in full by both calls.
    EXPECT_EQ(effect->data.LifeTime[1], 2.5f);
    EXPECT_EQ(effect->data.Images[1], 4);
    EXPECT_EQ(effect->data.Size, CVector3(2, 2, 2));
    ASSERT_EQ(world.net->freeParticles.size(), 1u);
    EXPECT_EQ(world.net->freeParticles[0].data.LifeTime[1], 2.5f);
    ASSERT_EQ(world.net->instances.size(), 1u);
    entitytest::RecordingNetEffectInstance* instance = world.net->instances[0].get();
    EXPECT_EQ(instance->effect, effect);
    EXPECT_EQ(instance->position, CVector3(4, 5, 6));
    ASSERT_EQ(instance->parents.size(), 1u);
    EXPECT_EQ(instance->parents[0], world.net->made[0].get());
    // The box was made through the player and not through the net system, and is therefore
    // recorded with the player's markers.
    ASSERT_EQ(world.players[0]->markers.size(), 1u);
    entitytest::RecordingNetGraphicObject* box = world.players[0]->markers[0].get();
    EXPECT_EQ(box->box.m_max, CVector3(1, 2, 3));
    EXPECT_EQ(box->colour, CVector4(1, 0, 0, 1));
    EXPECT_EQ(box->gridSpacing, 0.5f);
    // Taken while the light is alive, as the basis for the count of 1 after its destruction.
    EXPECT_EQ(light->getRefCount(), 2) << "the net system's and the proxy's";

    log.lines.clear();
    // Step 2 destroys the objects and then uses them. The light is destroyed a second time and
    // also called from another thread; there the thread check answers first and the state of the
    // handle is not reached.
    part->think(2, nullptr);
    const std::vector<std::string> destroyed = {
        "light java.lang.IllegalStateException: NetLight was destroyed / again java.lang.IllegalStateException: "
        "NetLight was destroyed",
        "light from a thread java.lang.IllegalStateException: NetLight_setFactor called off the game's main thread",
        "joint java.lang.IllegalStateException: NetJoint was destroyed",
        "effect java.lang.IllegalStateException: NetEffect was destroyed / instance of it "
        "java.lang.IllegalStateException: NetEffect was destroyed",
        "instance java.lang.IllegalStateException: NetEffectInstance was destroyed",
        "box java.lang.IllegalStateException: NetGraphicObject was destroyed",
        "light deleted java.lang.NullPointerException: NetLight was deleted",
    };
    EXPECT_EQ(linesOf(log.lines, "ClientObjectMod"), destroyed);
    processDeferredReleases();
    // One destroy each, though the mod called the light's destroy twice: the second call was
    // refused by the handle. A second destroy on the real object would reach something the net
    // system has already given up.
    EXPECT_EQ(light->destroys, 1);
    EXPECT_EQ(joint->destroys, 1);
    EXPECT_EQ(effect->destroys, 1);
    EXPECT_EQ(instance->destroys, 1);
    EXPECT_EQ(box->destroys, 1);
    EXPECT_EQ(light->calls.size(), lightCalls.size()) << "nothing reached a destroyed light";
    EXPECT_EQ(toUtf8(effect->name), "sparks");
    EXPECT_EQ(world.net->instances.size(), 1u) << "no instance of a destroyed effect";
    // The handles are gone right after the releases were worked off, without waiting for a
    // collection of the proxies.
    EXPECT_EQ(QelGame::liveNetHandles(), handles);
    EXPECT_EQ(light->getRefCount(), 1) << "the destroyed light's proxy holds it no longer";
    EXPECT_EQ(joint->getRefCount(), 1);
    EXPECT_EQ(box->getRefCount(), 1);

    // A light the mod let go: the finaliser's release is queued for the
    // main thread.
    part->think(5, nullptr);
    processDeferredReleases();
    ASSERT_EQ(world.net->lights.size(), 2u);
    EXPECT_EQ(world.net->lights[1]->position, CVector3(7, 7, 7));
    // The light itself lives on, as dropping a proxy is not destroying the object. Only the
    // proxy's reference is gone, leaving the net system's.
    EXPECT_EQ(world.net->lights[1]->getRefCount(), 1) << "the collected proxy's reference was given back";
    EXPECT_EQ(QelGame::liveNetHandles(), handles);
    // The parts go while the world is still there, and the queue is worked off after them, so no
    // release is left over that would touch an object of a destroyed world.
    part = nullptr;
    refused = nullptr;
    processDeferredReleases();
}

// The world objects' records, the ability checks, the grades and the
// population's plants as NetMod uses them, against what the recording net
// system and the engine's objects then hold.
TEST_F(JavaRuntimeTest, AModCastsRaysMovesWorldObjectsChecksAbilitiesAndPlantsTrees)
{
    // A sequence of seven steps by one mod on one world. Each step's C++ results are checked
    // before the next, because later steps change or freeze the same objects.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    std::optional<gametest::PlayerAbilities> abilities;
    world.registerClass(u"Player", u"", nullptr, nullptr,
                        [&](QelGame::GameEntity* cls) { abilities.emplace(cls); });
    const int32_t cell[2] = {128, 128};
    // The voxel world is made by the test and lent to the net system as a plain pointer. The end
    // of the test has to take it back before this local goes.
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    world.net->voxels = voxels.get();
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("NetMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    // The player is inserted after the part was made, but the part is not among the server's mods,
    // so insertion calls none of its hooks and the log starts with step 1.
    world.server->insertPlayer(world.netPlayer(), false);
    QelGame::EntityInstance* player = world.server->getPlayer(0);
    ASSERT_NE(player, nullptr);
    // Every ray reports the same hit, an object 4 m away. That object is static because the result
    // carries a plain pointer, which has to stay valid after this function has returned.
    world.net->hitRay = [](const CVector3&, const CVector3&, float, QelGame::NetRayResult& result) {
        static qel_refptr<entitytest::RecordingNetEntity> object(new entitytest::RecordingNetEntity(CVector3()));
        result.distance = 4;
        result.entity = object.get();
        result.position = CVector3(0, 0, 4);
        result.normal = CVector3(0, 0, -1);
        result.voxelPosition = CIVector3(1, 2, 3);
    };
    world.net->voxelStatistics.loadedHeightSegments = 6;
    world.net->voxelStatistics.loadedBigSegments = 2;
    world.net->voxelStatistics.voxelBox = CIntBox(0, 0, 0, 64, 32, 16);
    testsupport::LogCapture log;
    // The player already has an entity in the net system, so the mod's two are found relative to
    // this count: its body first and the child hung onto it second.
    const size_t made = world.net->made.size();
    part->think(1, nullptr);
    ASSERT_EQ(world.net->rays.size(), 1u);
    // The control record set up in Java arrives with the ray. The mod's first line shows the
    // record's defaults instead, with a mask of -1.
    EXPECT_TRUE(world.net->rays[0].control.voxelMode);
    EXPECT_EQ(world.net->rays[0].control.objectMask, 5);
    EXPECT_EQ(world.net->rays[0].length, 10.0f);
    ASSERT_EQ(world.net->made.size(), made + 2);
    auto* body = world.net->made[made].get();
    auto* child = world.net->made[made + 1].get();
    EXPECT_EQ(body->data.velocity, CVector3(0, 0, 2));
    EXPECT_EQ(body->positionDataSets, 1);
    ASSERT_EQ(body->rotations.size(), 1u);
    EXPECT_TRUE(body->rotations[0].flag);
    ASSERT_EQ(body->selfMoveInfos.size(), 1u);
    EXPECT_EQ(body->selfMoveInfos[0].type, 1);
    EXPECT_EQ(body->selfMoveInfos[0].selfMove, CVector3(0, 0, 3));
    ASSERT_EQ(body->children.size(), 1u);
    // The child is attached with position but without rotation, while the record's defaults are
    // true for both. The test thereby sees that the changed flag got through.
    EXPECT_EQ(body->children[0].net, child);
    EXPECT_TRUE(body->children[0].type.applyPosition);
    EXPECT_FALSE(body->children[0].type.applyRotation);
    EXPECT_EQ(body->children[0].type.subPosition, CVector3(0, 1, 0));
    ASSERT_EQ(world.net->sounds.size(), 1u);
    EXPECT_EQ(toUtf8(world.net->sounds[0].file), "a.wav");
    EXPECT_EQ(world.net->sounds[0].net, body);
    EXPECT_EQ(world.net->sounds[0].description.pitch, 2.0f);
    EXPECT_EQ(world.net->sounds[0].description.maxdistance, 1000000.0f);

    part->think(2, nullptr);
    QelGame::LevelGameAbility* aikido = abilities->aikido;
    // The ability starts with four grades and the mod adds a fifth, so index 4 is the new one. It
    // is read from the ability itself, so the mod's later change of its points was made on the
    // object the ability holds.
    ASSERT_EQ(aikido->getStateNamesCount(), 5);
    EXPECT_EQ(toUtf8(aikido->getStateNames(4)->getPublicName()), "Black");
    EXPECT_EQ(aikido->getStateNames(4)->getLearningPoints(), 25) << "the grade the mod changed is the ability's";
    auto* rules = dynamic_cast<QelGame::FirstPersonGameRules*>(player->getGameEntityClass()->getGameRules());
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->getMaxShield(), 30.0f) << "the rules the mod changed are the player class's";

    part->think(3, nullptr);
    // Files the population's entities by name. Looking up a name that is not there makes a null
    // entry; the cast then answers null and the assertions below report it.
    std::map<std::string, COstrelEntity*> filed;
    for (int i = 0; i < voxels->getEntitiesCount(); ++i)
        filed[toUtf8(voxels->getEntities(i)->getName())] = voxels->getEntities(i);
    auto* tree = dynamic_cast<COstrelTreeEntity*>(filed["NetTree"]);
    auto* plant = dynamic_cast<COstrelSimplePlantEntity*>(filed["NetPlant"]);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(tree->getTreeRadius(), 7.0f);
    EXPECT_TRUE(tree->getFir());
    EXPECT_EQ(plant->getPlantType(), 44);
    // From here on the world generation may read the population from its workers. The mod's step 4
    // tries to change tree and plant all the same, and both must keep the values of step 3.
    voxels->freezePopulation();
    part->think(4, nullptr);
    EXPECT_EQ(tree->getTreeRadius(), 7.0f);
    EXPECT_EQ(plant->getPlantType(), 44);

    // The lines of steps 1 to 4 together. "before the ray 1.0E10" is the distance of an unused
    // result record, so a mod can tell a miss from a hit.
    const std::vector<std::string> expected = {
        "before the ray 1.0E10 object false mask -1",
        "ray 4.0 at 0.0,0.0,4.0 voxel 1,2,3 normal 0.0,0.0,-1.0 object true",
        "moved velocity 0.0,0.0,2.0 turned 90.0",
        "rotation true 0.0,90.0,0.0",
        "hang defaults true true",
        "frames to world 1.0,2.0,4.0 move type 14 collision 1 priority 100",
        "figures 6 2 voxels 64,32,16",
        "sound defaults 1.0 1000000.0 1.0",
        "strength at least 10 true 11 false nobody false",
        "speed 0.5 of 2",
        "grades 4 first White outside true null true",
        "grades 5 last Black 25",
        "rules shield 30.0 next level after 2 1500 points 5 aikido up to 4 buys a grade true for none false",
        "tree 7.0 fir true heights 4.0-8.0 models 0 trunk at least 8 true",
        "simple tree Simple Tree same true",
        "frozen tree java.lang.IllegalStateException: COstrelTreeEntity is in use by the world generation radius 7.0",
        "frozen plant java.lang.IllegalStateException: COstrelSimplePlantEntity is in use by the world generation "
        "type 44",
    };
    EXPECT_EQ(linesOf(log.lines, "NetMod"), expected);

    // Typed instance properties on an entity of the mod's class.
    log.lines.clear();
    // Step 5 works with properties that give each entity its own value. The mod registers them on
    // its class before compiling it and is refused for null, a second registration, a module of
    // another class and a class already compiled.
    part->think(5, nullptr);
    const std::vector<std::string> properties = {
        "again java.lang.IllegalArgumentException: the module is another class's or registered already",
        "null java.lang.NullPointerException: null module",
        "other's java.lang.IllegalArgumentException: the module is another class's or registered already",
        "compiled java.lang.IllegalStateException: EntityClass is compiled: its modules are fixed",
        "new count 0 owner true",
        "count 5 owner Tovak aim 1.0,2.0,3.0 not a text true",
        "other class java.lang.IllegalArgumentException: the entity is not of the property's class / "
        "java.lang.IllegalArgumentException: the entity is not of the property's class",
        "nobody 0",
    };
    EXPECT_EQ(linesOf(log.lines, "NetMod"), properties);
    QelGame::EntityClass* counter = world.server->getEntityFactory()->findEntityClass(u"NetModCounter");
    ASSERT_NE(counter, nullptr);
    auto* count = dynamic_cast<QelGame::EntityInstanceIntProperty*>(counter->getEntityModulByName(u"count"));
    ASSERT_NE(count, nullptr);
    // Searches the world for the entity the mod made. It can be recognised only by its class,
    // since the mod keeps its pointer in Java.
    QelGame::Entity* counted = nullptr;
    for (int i = 0; i < world.server->getWorldCount(); ++i)
        if (world.server->getWorldEntity(i)->getEntityClass() == counter)
            counted = world.server->getWorldEntity(i);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(count->getValue(counted), 5);
    // The mod also tried to write its property for the player, whose data block is laid out by
    // another class. Had the write gone through at the same offset, a value of the player such as
    // the strength of 10 could have changed.
    EXPECT_EQ(abilities->strength->getValue(player), 10) << "the refused write left the player's block alone";

    // An item model on the mod's class, and an entity of it shown and hidden.
    log.lines.clear();
    // Step 6 gives a class a model. As with modules and movements, the model must belong to the
    // class it is set on and the class must not be compiled yet.
    part->think(6, nullptr);
    const std::vector<std::string> models = {
        "other's model java.lang.IllegalArgumentException: the module is another class's",
        "compiled java.lang.IllegalStateException: EntityClass is compiled: its modules are fixed",
        "model models/items/lamp.qel3d box 2.0 skeleton true visible true",
        "hidden false",
        "swapped true",
        "player java.lang.IllegalArgumentException: the entity is not of the model's class / "
        "java.lang.IllegalArgumentException: the entity is not of the model's class",
        "skeleton models/monsters/toad.skel scale 2.0,2.0,2.0",
    };
    EXPECT_EQ(linesOf(log.lines, "NetMod"), models);
    QelGame::EntityClass* lamp = world.server->getEntityFactory()->findEntityClass(u"NetModLamp");
    ASSERT_NE(lamp, nullptr);
    // The cast to a game entity class is unchecked, as the mod built this one as such; the model
    // is then checked for its type, and a null model is caught by the assertion.
    auto* model = dynamic_cast<QelGame::ItemModel*>(static_cast<QelGame::GameEntity*>(lamp)->getModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(toUtf8(model->getModel()), "models/items/lamp.qel3d");

    // The net system's markers under a code of the mod's, the game day, and
    // the queries a world without water, loaded voxels or models answers.
    log.lines.clear();
    // Step 7 calls queries for which this world has nothing to offer. They must answer with a
    // plain value, such as a water level of 0, a false or no mesh, and leave the result record as
    // the mod had set it.
    part->think(7, nullptr);
    const std::vector<std::string> marked = {
        "marker true at 1.0,2.0,3.0 same code true new code false null false rect 64.0",
        "moved 4.0,5.0,6.0 byte java.lang.IndexOutOfBoundsException: code byte out of range",
        "removed true",
        "day 3 water 0 random false 7,7,7 mesh none",
    };
    EXPECT_EQ(linesOf(log.lines, "NetMod"), marked);
    EXPECT_EQ(world.net->currentDay, 3);
    part = nullptr;
    processDeferredReleases();
    // The server goes first, while the voxel world it works with exists. The lent pointer is then
    // cleared, because the local voxel world is destroyed before the test's world is.
    world.server.reset();
    world.net->voxels = nullptr;
}

// A call on a proxy the mod deleted is refused with an exception the mod
// catches, whatever the member (a field, a method, a gated or inherited
// one, a template instance's), and the game runs on; a mod's class takes
// only a movement of its own, before it is compiled.
TEST_F(JavaRuntimeTest, CallsOnDeletedProxiesThrowAndAClassTakesOnlyItsOwnMovement)
{
    // The mod deletes proxies by hand and goes on using them. Each wrapped pointer must be found
    // to be gone before the engine is called.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    world.registerClass(u"Player");
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("DeleteMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    testsupport::LogCapture log;
    part->think(1, nullptr);
    // Different natives reach the check in different ways, so a field, a method, a call past the
    // proxy class, a record's member, a template and an inherited method each have a line.
    // Deleting twice is allowed and does nothing; a call from another thread is answered by the
    // thread check first.
    const std::vector<std::string> deleted = {
        "field java.lang.NullPointerException: CVector3 was deleted",
        "method java.lang.NullPointerException: CVector3 was deleted",
        "other thread java.lang.IllegalStateException: CVector3_x_get called off the game's main thread",
        "again allowed",
        "straight java.lang.NullPointerException: CVector3 was deleted / release allowed",
        "member record java.lang.NullPointerException: CBox was deleted",
        "template java.lang.NullPointerException: Array_CVector3 was deleted",
        "gated java.lang.NullPointerException: GameEntity was deleted / inherited "
        "java.lang.NullPointerException: EntityClass was deleted",
        "made after Player",
    };
    EXPECT_EQ(linesOf(log.lines, "DeleteMod"), deleted);
    // The mod deleted its proxy of a class that the server has registered. The delete gives back
    // one reference, and the factory's keeps the class.
    EXPECT_NE(world.server->getEntityFactory()->findEntityClass(u"DeleteModClass"), nullptr)
        << "the proxy's delete let go of its reference only";

    log.lines.clear();
    // Step 2 tries movements in four ways; only the one made for the class itself is accepted, and
    // a further one after compiling is refused.
    part->think(2, nullptr);
    const std::vector<std::string> movement = {
        "null java.lang.NullPointerException: null module",
        "other's java.lang.IllegalArgumentException: the module is another class's",
        "own allowed",
        "compiled java.lang.IllegalStateException: EntityClass is compiled: its modules are fixed",
    };
    EXPECT_EQ(linesOf(log.lines, "DeleteMod"), movement);
    // The cast is unchecked: both classes were made by the mod as game entity classes, and null is
    // asserted right below.
    auto* walker = static_cast<QelGame::GameEntity*>(
        world.server->getEntityFactory()->findEntityClass(u"DeleteModWalker"));
    auto* other = world.server->getEntityFactory()->findEntityClass(u"DeleteModOther");
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(walker->getMovement(), nullptr);
    // The module and the class must point at each other; a movement set on one class but made for
    // another would think with the wrong class's data.
    EXPECT_EQ(walker->getMovement()->getEntityClass(), walker);
    // Looks through all modules of the class, since a refused movement could have joined the list
    // although getMovement answers the right one.
    int movements = 0;
    for (int i = 0; i < walker->getEntityModulCount(); ++i)
        movements += dynamic_cast<QelGame::BaseMovementModul*>(walker->getEntityModulByIndex(i)) != nullptr;
    EXPECT_EQ(movements, 1) << "the refused movements did not join the class";
    EXPECT_EQ(static_cast<QelGame::GameEntity*>(other)->getMovement(), nullptr);
    part = nullptr;
    processDeferredReleases();
}

// The game's server on a recording world with a voxel world, and KeepMod's
// server part added to it (its class is made then). The server goes before
// the voxel world.
struct KeepModGame {
    // Builds the game in the order its pieces depend on each other: voxel world, access, then the
    // mod's part. The part stays null when the mod did not start, which the tests assert, as a
    // constructor can't use gtest's fatal assertions.
    explicit KeepModGame(const char* modName = "KeepMod")
    {
        const int32_t cell[2] = {128, 128};
        voxels = new COstrelController(nullptr, nullptr, nullptr, cell);
        world.net->voxels = voxels.get();
        access = new TestServerAccess(world.server.get(), world.net.get());
        // Goes through the runtime's list itself instead of using the fixture's protected helper,
        // which this struct has no access to.
        for (const auto& mod : CJavaRuntime::getInstance().getMods())
            if (toUtf8(mod->getName()) == modName && mod->getInterface())
                part = mod->getInterface()->createServer(access.get(), nullptr);
        if (part)
            world.server->addModServer(part.get());
    }
    // The explicit reset is needed because members are destroyed in reverse order of declaration:
    // without it the voxel world would go before the world that contains the server.
    ~KeepModGame()
    {
        world.server.reset();
        world.net->voxels = nullptr;
    }
    // The mod's crates in the world.
    std::vector<QelGame::Entity*> crates() const
    {
        std::vector<QelGame::Entity*> found;
        // The entities are recognised by their class's name. The pointers are borrowed from the
        // world and are good until the world gives an entity up.
        for (int i = 0; i < world.server->getWorldCount(); ++i) {
            QelGame::Entity* entity = world.server->getWorldEntity(i);
            if (entity->getEntityClass() && entity->getEntityClass()->getEntityName() == u"ModCrate")
                found.push_back(entity);
        }
        return found;
    }

    // Declared first and so destroyed last; access, part and voxel world are released before it.
    gametest::ServerWorld world;
    qel_refptr<COstrelController> voxels;
    qel_refptr<TestServerAccess> access;
    qel_refptr<Orbendal::CModServer> part;
};

// A plant model a mod builds while the world's objects load: the world's
// generation draws it cell for cell as it draws the same model built here,
// and once the population is frozen every part of it refuses a change.
TEST_F(JavaRuntimeTest, AModsPlantModelIsDrawnByTheGenerationAndFrozenWithThePopulation)
{
    // The comparison with a model built in C++ covers the whole way of a mod's model: each value
    // set from Java has to arrive, or some cell of the drawn tree would differ.
    ASSERT_TRUE(started);
    testsupport::LogCapture log;
    KeepModGame game("ModelMod");
    ASSERT_TRUE(game.part);
    // The same mod class without permissions. It is made with the same access but is not added to
    // the server, so it acts only when the test calls its think.
    qel_refptr<Orbendal::CModServer> bare = interfaceOf("ModelBare")->createServer(game.access.get(), nullptr);
    ASSERT_TRUE(bare);
    // The world's objects are loaded and the mod's hook is called on the way; it files its tree
    // there, before the population is frozen.
    game.world.server->loadVoxelContent();
    COstrelTreeEntity* tree = nullptr;
    for (int i = 0; i < game.voxels->getEntitiesCount(); ++i)
        if (toUtf8(game.voxels->getEntities(i)->getName()) == "ModelTree")
            tree = dynamic_cast<COstrelTreeEntity*>(game.voxels->getEntities(i));
    // The tree is found by its name among the population's entities, which include the world's
    // own. A wrong type leaves the pointer null like a missing name does.
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getDistributionType(), game.world.server->getDistributionInfo().m_trees);
    ASSERT_EQ(tree->getPlantsInstanceCount(), 1);
    CALPlant* plant = tree->getPlantsInstance(0);
    auto* trunk = dynamic_cast<CALExtrusion*>(plant->getElement());
    ASSERT_NE(trunk, nullptr);
    EXPECT_EQ(trunk->getItemsCount(), 6);
    ASSERT_EQ(trunk->getItemsList().getCount(), 1);
    ASSERT_NE(trunk->getBranchMove(), nullptr);
    ASSERT_EQ(trunk->getBranchMove()->getItemsCount(), 2);

    // The same model, built here.
    qel_refptr<CALExtrusion> same(scenetest::straightExtrusion(6, u"LSystem: Linked Circle"));
    same->setBottomRadius(0.75f);
    same->setTopRadius(0.25f);
    // Starts a curve from 0 to 1, to which two knots are added, matching the two the mod's curve
    // has. The knot positions and tangents shape how far the trunk bends along its length.
    qel_refptr<CValueDefinition> curve(scenetest::ramp(0.0f, 1.0f, 2));
    for (const CVector2& at : {CVector2(0.0f, 0.0f), CVector2(1.0f, 0.5f)}) {
        qel_refptr<CAnimatedSpline> knot(new CAnimatedSpline());
        knot->setPosition(at);
        knot->setLastM(0.5f);
        knot->setNextM(0.5f);
        curve->addItems(knot.get());
    }
    same->setBranchMove(curve.get());
    qel_refptr<CALSingleElement> leaf(new CALSingleElement());
    leaf->setShapeName(CQelString(u"Base: Leafs"));
    same->addItems(leaf.get());
    qel_refptr<CALPlant> ours(new CALPlant());
    ours->setElement(same.get());
    ours->setMovement(CVector3(0.0f, 0.5f, 0.0f));
    // Gets the wood and leaf block types the cell counts below look for, 7 and 40, so the drawn
    // boxes can be compared by type as well as cell by cell.
    qel_refptr<COstrelTreeEntity> reference(new COstrelTreeEntity());
    reference->setWoodType(7);
    reference->setLeafType(40);
    reference->addPlantsInstance(ours.get());

    // The position has to fit the voxel: 4.125 m times 4 is 16.5, which lies in voxel 16, and 10 m
    // times 4 is 40.
    const SGeneratorWorld scale; // 4 voxels per metre
    SObjectGenerateInfo info;
    info.position = CVector3(4.125f, 10.0f, 4.125f);
    info.voxel = CIVector3(16, 40, 16);
    // Draws a tree into a new empty box with the same place and sizes each time. Whatever differs
    // between two results therefore comes from the tree's own model.
    const auto draw = [&](COstrelTreeEntity* drawn) {
        qel_refptr<CGenerateTreeElement> element(new CGenerateTreeElement(scale, info, 0, drawn, 10.0f, 6.0f, true));
        auto box = scenetest::voxelBox(CIVector3(0, 30, 0), CIVector3(32, 80, 32));
        element->apply(box.get(), nullptr);
        return box;
    };
    const auto cellsOf = [](const Array3DYContainer<TOstrelData>& box, uint32_t type) {
        int n = 0;
        for (size_t i = 0; i < box.m_array.getCellCount(); ++i)
            n += box.m_array.getData()[i].getType() == type;
        return n;
    };
    // Both boxes come from draw and have the same size, which the loop relies on when it reads the
    // second by the first one's index.
    const auto equal = [](const Array3DYContainer<TOstrelData>& a, const Array3DYContainer<TOstrelData>& b) {
        for (size_t i = 0; i < a.m_array.getCellCount(); ++i)
            if (!(a.m_array.getData()[i] == b.m_array.getData()[i]))
                return false;
        return a.m_array.getCellCount() == b.m_array.getCellCount();
    };
    const auto expected = draw(reference.get());
    const auto drawn = draw(tree);
    // The limits are low on purpose of being independent of the exact shape; they make sure that
    // the equality below does not hold just because both boxes are empty.
    EXPECT_GT(cellsOf(*drawn, 7), 10) << "the trunk's wood";
    EXPECT_GT(cellsOf(*drawn, 40), 0) << "the leaf piece";
    // Wood and leaves together are all the solid cells, so the drawing put no other block type
    // into the box.
    EXPECT_EQ(cellsOf(*drawn, 7) + cellsOf(*drawn, 40), scenetest::solidCells(*drawn));
    EXPECT_TRUE(equal(*drawn, *expected)) << "drawn as the same model built here";

    // The landscape creation freezes the population, and the tree its model.
    game.voxels->freezePopulation();
    // Freezing has to reach the smallest parts, as each can be changed through a proxy of its own:
    // the plant, its trunk and pieces, the curve, the curve's knots, and the translation with its
    // components.
    EXPECT_TRUE(plant->isFrozen() && trunk->isFrozen() && trunk->getItems(0)->isFrozen());
    EXPECT_TRUE(trunk->getBranchMove()->isFrozen() && trunk->getBranchMove()->getItems(1)->isFrozen());
    EXPECT_TRUE(trunk->getTranslation()->isFrozen() && trunk->getTranslation()->getY()->isFrozen());
    // The model built by this test is drawn by a tree that was not filed, so the freeze did not
    // come upon it. It goes along the population and does not hit all existing models.
    EXPECT_FALSE(ours->isFrozen()) << "a model no filed tree draws";
    game.part->think(1, nullptr);
    bare->think(1, nullptr);
    EXPECT_EQ(plant->getElement(), trunk);
    EXPECT_EQ(tree->getPlantsInstanceCount(), 1);
    // The tree is drawn once more after the mod's attempts. This finds changes that the single
    // getters above do not read.
    EXPECT_TRUE(equal(*draw(tree), *expected)) << "nothing changed";

    const std::vector<std::string> lines = {
        "knot inserted true outside false knots 2 at 1",
        "own ancestor true children 1 segments 6 outside true true",
        "escape 1001 element true",
        "added true null true models 1 outside true",
        "frozen true true true true true true",
        "segments java.lang.IllegalStateException: CALExtrusion is in use by the world generation 6",
        "knot java.lang.IllegalStateException: CAnimatedSpline is in use by the world generation 0.5",
        "knots java.lang.IllegalStateException: CValueDefinition is in use by the world generation 2",
        "shared java.lang.IllegalStateException: CValueDefinition is in use by the world generation",
        "element java.lang.IllegalStateException: CALPlant is in use by the world generation kept true",
        "load java.lang.IllegalStateException: CALPlant is in use by the world generation",
        "tree java.lang.IllegalStateException: COstrelTreeEntity is in use by the world generation / "
        "java.lang.IllegalStateException: COstrelTreeEntity is in use by the world generation models 1",
        "fresh 2.0 false",
    };
    EXPECT_EQ(linesOf(log.lines, "ModelMod"), lines);
    // The mod without permissions is refused at the permission and not at the frozen state, and
    // its curve keeps its start value of 4.0. The permission is asked even for an object the mod
    // made itself.
    EXPECT_EQ(linesOf(log.lines, "ModelBare"),
              std::vector<std::string>{"java.lang.SecurityException: CValueDefinition_setStart needs "
                                       "permission_generationsystem_voxeltypes_entities start 4.0"});
    // A model file is addressed by content name; a name that climbs out of the content folder is
    // refused and logged.
    EXPECT_TRUE(log.contains("The document '../outside.xml' is refused"));
    processDeferredReleases();
}

// A mod's block types with node types of their own: the voxel world's
// records hold the mod's small plant and leaf cards, which are frozen from
// then on (the meshing and update workers read them).
TEST_F(JavaRuntimeTest, AModsSmallPlantAndLeafCardsBecomeItsBlockTypesNodeTypesAndAreFrozen)
{
    ASSERT_TRUE(started);
    testsupport::LogCapture log;
    KeepModGame game("NodeMod");
    ASSERT_TRUE(game.part);
    // The mod's step 1 looks materials up by name for its block types, so the names must be loaded
    // first.
    game.world.server->loadMaterialIDs(CQelString());
    game.part->think(1, nullptr);
    // Finds a block type's number from its class by going through the voxel world's types. It
    // answers -1 both when there is no such class and when the class is not a block's; the null
    // test sits in the loop's condition.
    const auto typeOf = [&](const char16_t* name) {
        QelGame::EntityClass* cls = game.world.server->getEntityClassByName(name);
        for (int type = 0; cls && type < game.voxels->getBlockTypeCount(); ++type)
            if (game.world.server->getBlockEntityClass(type) == cls)
                return type;
        return -1;
    };
    const int shrub = typeOf(u"NodeShrub");
    const int leaves = typeOf(u"NodeLeaves");
    ASSERT_GE(shrub, 0);
    ASSERT_GE(leaves, 0);
    // Goes through the record the voxel world itself uses, so what is checked is what the meshing
    // reads and not the mod's description.
    auto* plant = dynamic_cast<CSmallPlantInfo*>(game.voxels->getBlockInfo(shrub)->nodeInfo.get());
    ASSERT_NE(plant, nullptr);
    // The node type must belong to this voxel world. The test after this one shows that one made
    // for another world is refused.
    EXPECT_EQ(plant->getOwner(), game.voxels.get());
    EXPECT_EQ(plant->getParamA(), 0.25f);
    EXPECT_EQ(plant->getMaxGrowLevel(), 12);
    EXPECT_EQ(plant->getGrowTemperature().zeroAbove, 25.0f);
    // Walks down the plant as the mod built it: one stem, and in it one leaf cloud of three
    // leaves. Each level is cast, because the children are stored under their common base.
    ASSERT_EQ(plant->getChildrenCount(), 1);
    auto* stem = dynamic_cast<CSmallPlantStem*>(plant->getChildren(0));
    ASSERT_NE(stem, nullptr);
    ASSERT_EQ(stem->getChildrenCount(), 1);
    auto* cloud = dynamic_cast<CSmallPlantLeafCloud*>(stem->getChildren(0));
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->getAmount(), 3);
    // Plant, stem and cloud are frozen as one. A stem left open could be changed while a worker
    // walks through the children.
    EXPECT_TRUE(plant->isFrozen() && stem->isFrozen() && cloud->isFrozen());
    EXPECT_TRUE(game.voxels->getBlockInfo(shrub)->isPlantNode) << "the record knows its plant";
    auto* cards = dynamic_cast<CLeaf2NodeInfo*>(game.voxels->getBlockInfo(leaves)->nodeInfo.get());
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->getType(), 4);
    EXPECT_EQ(cards->getCardCount(), 10.0f);
    EXPECT_TRUE(cards->isFrozen());

    // Step 2 attempts a change at each level and then makes a new plant, which can still be
    // changed: being frozen belongs to the object in use and not to its type.
    game.part->think(2, nullptr);
    EXPECT_EQ(plant->getParamA(), 0.25f);
    EXPECT_EQ(cloud->getAmount(), 3);
    EXPECT_EQ(cards->getType(), 4);
    const std::vector<std::string> expected = {
        "grow level 16 false 12 true period 0 false level 12 period 1",
        "cloud on stem true stem in cloud true outside true",
        "plant parts 1 insert 3 false temperature 20.0",
        "no node info true",
        "shrub " + std::to_string(shrub) + " frozen true true true",
        "leaves " + std::to_string(leaves) + " frozen true",
        "param java.lang.IllegalStateException: CSmallPlantInfo is in use by the voxel world 0.25",
        "level java.lang.IllegalStateException: CSmallPlantInfo is in use by the voxel world 12",
        "parts java.lang.IllegalStateException: CSmallPlantInfo is in use by the voxel world 1",
        "cloud java.lang.IllegalStateException: CSmallPlantLeafCloud is in use by the voxel world 3",
        "stem java.lang.IllegalStateException: CSmallPlantItem is in use by the voxel world 1",
        "cards java.lang.IllegalStateException: CLeaf2NodeInfo is in use by the voxel world 4",
        "record again true",
        "fresh 3.0 false",
    };
    EXPECT_EQ(linesOf(log.lines, "NodeMod"), expected);
    processDeferredReleases();
}

// A node type of another voxel world is refused by the block builder: its
// owner's tables are not the ones the block type is defined in.
TEST(JavaBlockNodeInfo, ANodeTypeOfAnotherVoxelWorldIsRefused)
{
    // Needs no Java: the rule is checked in the engine's builder, which the binding calls for a
    // mod's blocks too.
    gametest::ServerWorld world;
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    // A second voxel world beside the one lent to the net system. They are alike in all but
    // identity, so the refusal can only come from the node type's owner.
    qel_refptr<COstrelController> other(new COstrelController(nullptr, nullptr, nullptr, cell));
    world.net->voxels = voxels.get();
    world.server->loadMaterialIDs(CQelString());
    testsupport::LogCapture log;
    QelGame::TOstrelBlockInfo record;
    record.Name = CQelString(u"ForeignShrub");
    record.Material = 93;
    // The record takes the new node type over; the check further down reads it back from there.
    record.setNodeInfo(new CSmallPlantInfo(other.get()));
    // -1 is the answer for a block that was not made. Nothing may remain of the attempt: the node
    // type is still open to changes, and no class of that name is registered.
    EXPECT_EQ(world.server->ostrel_createBlock(record), -1);
    EXPECT_TRUE(log.contains("ostrel_createBlock: the node info of ForeignShrub belongs to another voxel world"));
    EXPECT_FALSE(record.getNodeInfo()->isFrozen());
    EXPECT_EQ(world.server->getEntityClassByName(u"ForeignShrub"), nullptr);
    // Same order as elsewhere: the server first, then the lent pointer, so that neither refers to
    // a voxel world that is gone.
    world.server.reset();
    world.net->voxels = nullptr;
}

TEST_F(JavaRuntimeTest, AModBuildsAMonsterClassFromADescriptionAndReadsTheBuiltInOnes)
{
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("MonsterMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    testsupport::LogCapture log;
    // The hook is called directly on a part that is not in the server's list, so the mod's lines
    // are the result of this one call.
    part->loadNormalEntities(nullptr);
    // The refusals cover a name already taken, by the mod's own class of the line before, an empty
    // name and a null description. They are exceptions in Java, so the mod's hook can go on after
    // each.
    const std::vector<std::string> expected = {
        "MonsterMod description ModToad hostile 5 bite BITE 0.5 loot 1 2 none true",
        "MonsterMod class ModToad known true health 90.0 emitter true loot true",
        "MonsterMod again java.lang.IllegalArgumentException: the entity class name ModToad is taken",
        "MonsterMod nameless java.lang.IllegalArgumentException: a monster class needs a name",
        "MonsterMod none java.lang.IllegalArgumentException: a monster class needs a description",
        "MonsterMod entity true",
        "MonsterMod built-in Monster_SmallSpider 50.0 outside true",
    };
    // Filters the mod's lines out of the engine's, this time leaving the name in front, as the
    // expected texts contain it.
    std::vector<std::string> reported;
    for (const std::string& line : log.lines)
        if (line.rfind("MonsterMod ", 0) == 0)
            reported.push_back(line);
    EXPECT_EQ(reported, expected);
    QelGame::EntityClass* toad = world.server->getEntityFactory()->findEntityClass(u"ModToad");
    ASSERT_NE(toad, nullptr);
    EXPECT_TRUE(toad->isCompiled());
    // The class must be found under its class name as well as its entity name, the two ways in
    // which the engine looks classes up.
    EXPECT_NE(world.server->getEntityFactory()->findEntityClassByClassName(u"ModToad"), nullptr);
    part = nullptr;
    processDeferredReleases();
}

// What the engine holds of a cycle's phases, as the mod prints them.
std::string phaseText(QelGame::PlantLifeCycle* cycle)
{
    // Writes name and phases in the mod's own format: kind, block type, material, whether it
    // grows, into what, the type after picking and whether picking deletes it. The order of the
    // fields has to be kept in step with the line PlantMod prints.
    std::string out = toUtf8(cycle->getName());
    for (int i = 0; i < cycle->getPhaseCount(); ++i) {
        QelGame::PlantOneLifeCycle* p = cycle->getPhase(i);
        out += " [" + std::to_string(p->getKind()) + " " + std::to_string(p->getBlockType()) + " " +
               std::to_string(p->getMaterial()) + " " + (p->getGrows() ? "true" : "false") + " " +
               std::to_string(p->getGrowsIntoType()) + " " + std::to_string(p->getAfterPickUpType()) + " " +
               (p->getDeleteOnPickUp() ? "true" : "false") + "]";
    }
    return out;
}

TEST_F(JavaRuntimeTest, AModReadsThePlantLifeCyclesAndTheirPhases)
{
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    // Fills the list that the mod's hook reads; without it there would be no cycles to report. The
    // count is asserted because the expected first line names it.
    world.server->createPlantLifeCycles();
    ASSERT_EQ(world.server->getPlantLifeCycleCount(), 37);
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("PlantMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    testsupport::LogCapture log;
    part->loadNormalEntities(nullptr);
    QelGame::PlantLifeCycle* corn = world.server->getPlantLifeCycle(1);
    // Bone corn: the grown plant, then its seed, which grows into it.
    ASSERT_EQ(corn->getPhaseCount(), 2);
    EXPECT_EQ(corn->getPhase(0)->getKind(), QelGame::ppMaturePlant);
    EXPECT_EQ(corn->getPhase(1)->getKind(), QelGame::ppGrowthPeriod);
    EXPECT_TRUE(corn->getPhase(1)->getGrows());
    // The seed's target is the block type of the other phase, so the two phases are linked through
    // block types and not through their position in the list.
    EXPECT_EQ(corn->getPhase(1)->getGrowsIntoType(), corn->getPhase(0)->getBlockType());
    // Two cycles are compared in full with the engine's objects by phaseText, so the expected text
    // follows the built-in tables when those change. The indexes past the ends answer null on both
    // sides.
    const std::vector<std::string> expected = {
        "cycles 37 first SimpleTree last SmallPalmTree outside true true",
        phaseText(corn) + " outside true",
        phaseText(world.server->getPlantLifeCycle(5)),
    };
    EXPECT_EQ(linesOf(log.lines, "PlantMod"), expected);
    part = nullptr;
    processDeferredReleases();
}

TEST_F(JavaRuntimeTest, AModBuildsToolsProjectilesAndBackpacksAndBadCallsAreRefused)
{
    // Runs the mod's many builder calls, most of them with something wrong. The outcome differs on
    // purpose: bad numbers give null and a line in the log, a null argument throws.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    world.registerClass(u"Player", u"", nullptr, nullptr);
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("ToolMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    // Added to the server before the player is inserted, since the mod does its building in the
    // hook for a new player.
    world.server->addModServer(part.get());
    testsupport::MessageBoxCapture effects; // a server without content has no effects
    testsupport::LogCapture log;
    world.server->insertPlayer(world.netPlayer(), false);
    // Numbers that are not finite or are negative and a name already in use are refused as a
    // whole, so no half-built class is left. An unknown tool type is accepted and builds a plain
    // tool.
    const std::vector<std::string> expected = {
        "sword Mod_Sword",
        "pickaxe Mod_Pickaxe",
        "bow without arrows null",
        "NaN length null",
        "infinite scale null",
        "negative rays null",
        "odd type Mod_Odd",
        "taken name null",
        "outside null",
        "null text java.lang.NullPointerException: null CQelString",
        "null vector java.lang.NullPointerException: CVector3 const & reference is null",
        "bolt Mod_Bolt",
        "NaN bolt null",
        "null bolt java.lang.NullPointerException: null CQelString",
        "backpack Mod_Pack",
        "pouch Mod_Pouch",
        "negative start null",
        "null model java.lang.NullPointerException: null CQelString",
    };
    EXPECT_EQ(linesOf(log.lines, "ToolMod"), expected);
    // Each refusal said why.
    EXPECT_TRUE(log.contains("createSimpleHandTool: Mod_Bow needs the server's arrow class"));
    EXPECT_TRUE(log.contains("createSimpleHandTool: Mod_Rays has a negative ray count; nothing built"));
    EXPECT_TRUE(log.contains("createSimpleBullet: Mod_NaNBolt has a weight, cost, damage or speed that is no finite "
                             "number; nothing built"));
    auto* sword = dynamic_cast<QelGame::GameEntity*>(world.server->getEntityClassByName(u"Mod_Sword"));
    ASSERT_NE(sword, nullptr);
    // Three classes are on the user's list. The projectile, the backpack and the pouch were built
    // as well, but their builders do not list them.
    EXPECT_EQ(world.server->getUserEntityClassCount(), 3) << "the sword, the pickaxe and the odd type";
    processDeferredReleases();
}

TEST_F(JavaRuntimeTest, WhatAModKeepsStaysValidAfterTheEngineDropsItAndIsReleasedOnTheMainThread)
{
    // Goes through ownership between engine and mod: an entity the world drops stays usable by the
    // mod, and a release from another thread takes effect only on this one.
    ASSERT_TRUE(started);
    // Made before the game, because KeepMod already writes lines while its part is being added and
    // these are the first of the expected list.
    testsupport::LogCapture log;
    KeepModGame game;
    ASSERT_TRUE(game.part);
    game.world.server->loadVoxelContent();
    // The mod's entry joins the world's own population.
    int rocks = 0;
    // The world's own population is in the same list, so the entry is counted by its name. Exactly
    // one is expected: a hook called twice would file two.
    for (int i = 0; i < game.voxels->getEntitiesCount(); ++i) {
        COstrelEntity* entity = game.voxels->getEntities(i);
        if (toUtf8(entity->getName()) != "ModRock")
            continue;
        ++rocks;
        EXPECT_EQ(entity->getDistributionType(), game.world.server->getDistributionInfo().m_stones)
            << "in the world's stone distribution";
        ASSERT_EQ(entity->getConditionsCount(), 1);
        EXPECT_NE(dynamic_cast<COzeHeightCondition*>(entity->getConditions(0)), nullptr);
    }
    ASSERT_EQ(rocks, 1);

    // Step 1 makes a crate and keeps it in the mod, once as a proxy and once in a list.
    game.part->think(1, nullptr);
    processDeferredReleases();
    const std::vector<QelGame::Entity*> crates = game.crates();
    ASSERT_EQ(crates.size(), 1u);
    QelGame::Entity* crate = crates[0];
    // The world lets go: only the mod's proxy and its list hold the crate.
    ASSERT_TRUE(game.world.server->holdsReferences());
    // The world's reference is handed out by this call and dropped at once, as the result is not
    // stored. The plain pointer stays usable only because the mod holds the crate.
    game.world.server->takeWorldEntity(crate);
    EXPECT_EQ(crate->getRefCount(), 2);
    game.part->think(2, nullptr);
    processDeferredReleases();
    // Still 2 after another step and after working off the queue, so reading the kept crate
    // neither gained nor lost a reference.
    EXPECT_EQ(crate->getRefCount(), 2);

    // Taken right before the step, so the check below counts what the step queued and not what a
    // collector left earlier.
    const int queued = pendingDeferredReleases();
    // Step 3 lets go of six objects on a Java thread. The count of the crate does not move until
    // this thread works the queue off. At least six are expected because finalisers of other
    // proxies may add to the queue meanwhile.
    game.part->think(3, nullptr);
    EXPECT_EQ(crate->getRefCount(), 2) << "released on the mod's thread, counted on this one";
    EXPECT_GE(pendingDeferredReleases() - queued, 6) << "the crate, the list, the tool table, the loot entry, the "
                                                        "cells and the inventory list";
    // After this the crate may be gone, so the pointer is not used again.
    processDeferredReleases();

    // The world's cells the mod copies into a box of its own.
    game.world.net->voxelWorld = new Array3DYContainer<TOstrelData>();
    game.world.net->voxelWorld->m_array.setSize(2, 1, 2);
    game.world.net->voxelWorld->setData(CIVector3(1, 0, 1), TOstrelData(9, 0, 0));
    game.part->think(4, nullptr);
    // The mod kept its rock, its condition and the distribution from the time of loading. Once
    // frozen, step 5 tries to add a new object and to change each of the kept ones.
    game.voxels->freezePopulation();
    const int populated = game.voxels->getEntitiesCount();
    game.part->think(5, nullptr);
    EXPECT_EQ(game.voxels->getEntitiesCount(), populated) << "the late object is refused";
    EXPECT_TRUE(log.contains("ostrel_addEntity: LateRock refused: the world population is frozen"));

    // All lines since the game was made, in order. An index is refused directly behind the last
    // entry too, with one exception: "insert" takes the position at the end but not one further.
    const std::vector<std::string> expected = {
        "class ModCrate known true",
        "again java.lang.IllegalArgumentException: the entity class name ModCrate is taken",
        "unnamed java.lang.IllegalArgumentException: an entity class needs a name",
        "made 4.0,5.0,6.0",
        "kept 4.0,5.0,6.0 listed 1",
        "still there false 4.0,5.0,6.0 listed 4.0,5.0,6.0",
        "tool 0.5 loot 2",
        "released elsewhere allowed",
        "item 3 of 1",
        "item -1 java.lang.IndexOutOfBoundsException: list index out of range",
        "item 1 java.lang.IndexOutOfBoundsException: list index out of range",
        "delete 1 java.lang.IndexOutOfBoundsException: list index out of range",
        "insert 2 java.lang.IndexOutOfBoundsException: list index out of range",
        "add null java.lang.NullPointerException: null inventory item",
        "insert null java.lang.NullPointerException: null inventory item",
        "items left 1 count 3",
        "cell 5 box 2",
        "cell 2,0,0 java.lang.IndexOutOfBoundsException: voxel outside the container",
        "cell -1,0,0 java.lang.IndexOutOfBoundsException: voxel outside the container",
        "cell 0,0,0 0",
        "world cell 9 kept 5",
        "empty box java.lang.IllegalArgumentException: voxel container box must hold 1 to 16777216 cells",
        "huge box java.lang.IllegalArgumentException: voxel container box must hold 1 to 16777216 cells",
        "late rock java.lang.IllegalStateException: ostrel_addEntity refused: the world population is in use by the "
        "world generation",
        "frozen rock java.lang.IllegalStateException: COstrelRock is in use by the world generation mode 0",
        "frozen height java.lang.IllegalStateException: COzeRangeCondition is in use by the world generation end 80.0",
        "frozen conditions java.lang.IllegalStateException: COstrelEntity is in use by the world generation 1",
        "frozen stones java.lang.IllegalStateException: CDistributionType is in use by the world generation 0",
    };
    EXPECT_EQ(linesOf(log.lines, "KeepMod"), expected);
}

// The second half of the next test, run only by it in a process of its own
// (disabled, so no other run takes it or counts it as skipped): reads the
// saved entities into a new game with KeepMod and reports the crates.
TEST_F(JavaRuntimeTest, DISABLED_ReadsTheSavedModCrates)
{
    // The file's path comes from the parent process through the environment. Without it the test
    // was started by hand, and the message says which test is meant to run it.
    const char* saved = std::getenv("ORB_JAVA_SAVED_GAME");
    ASSERT_TRUE(saved) << "run by AModItemSavedInOneProcessComesBackInTheNext";
    ASSERT_TRUE(started);
    testsupport::LogCapture log;
    // A new VM and a new server: nothing of the saved game is left in this process but the file,
    // so KeepMod has to make its class again before the entities are read.
    KeepModGame game;
    ASSERT_TRUE(game.part);
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    ASSERT_EQ(document->loadFromFile(fromUtf8(saved)), 0);
    // Reads the node the parent wrote under the same name; both names have to be changed together.
    game.world.server->loadEntities(*document->getRoot()->getNodeByName(u"serverdata"));
    // Prints to standard output, as the parent sees nothing else of this process. The text is
    // looked for there with the position the crate was made at.
    for (QelGame::Entity* crate : game.crates())
        std::printf("crate back at %s\n", javaText(crate->ei_getPosition()).c_str());
    EXPECT_FALSE(log.contains("readEntity: no entity class registered")) << ::testing::PrintToString(log.lines);
}

TEST_F(JavaRuntimeTest, AModItemSavedInOneProcessComesBackInTheNext)
{
    ASSERT_TRUE(started);
    testsupport::TempFolder folder;
    const std::string file = folder.file("save.xml");
    {
        // The block ends the first game before the other process starts, as happens when a player
        // saves, quits and starts again.
        KeepModGame game;
        ASSERT_TRUE(game.part);
        game.part->think(1, nullptr);
        qel_refptr<CXMLDocument> document(new CXMLDocument());
        game.world.server->saveEntities(*document->getRoot()->addNode(u"serverdata"));
        // 0 means success, and the file must be complete on disk, since the other process opens
        // it.
        ASSERT_EQ(document->saveToFile(fromUtf8(file)), 0);
    }
    processDeferredReleases();

    testsupport::RunOptions options;
    std::vector<std::string> environment;
    // The child gets a copy of this process's environment with one variable more. Handing over
    // that one alone would drop settings that the VM or the loader may need.
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.push_back("ORB_JAVA_SAVED_GAME=" + file);
    options.environment = environment;
    // Starting a VM takes its time, above all in instrumented builds, so the limit is generous; it
    // is there so that a child that hangs fails the test.
    options.timeoutSeconds = 120;
    // Starts this very test program again, found through the link /proc/self/exe. The filter picks
    // the one test, and the additional flag is needed because its name begins with DISABLED_.
    const testsupport::ProgramRun run = testsupport::runProcess(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
         "--gtest_filter=JavaRuntimeTest.DISABLED_ReadsTheSavedModCrates"},
        options);
    ASSERT_TRUE(run.exited) << run.output;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer ends any process that runs the VM with 66 for the VM's
    // own threads; the child's test result below is what counts.
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 66) << run.output;
#else
    EXPECT_EQ(run.exitStatus, 0) << run.output;
#endif
    // The output is checked as well as the exit status. A filter that matched nothing would also
    // end with 0, and the line about one passed test rules that out.
    EXPECT_NE(run.output.find("crate back at 4.0,5.0,6.0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

TEST_F(JavaRuntimeTest, NumbersKeepTheirFormAfterTheVMStarted)
{
    // A float and a negative whole number are written after the VM has started. A changed locale
    // would show here as a decimal comma or as grouped digits.
    ASSERT_TRUE(started);
    CQelString text;
    setFloat(text, 1.5f);
    EXPECT_EQ(toUtf8(text), "1.500000");
    EXPECT_EQ(toUtf8(fromInt(-1234567)), "-1234567");
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The length is compared first, because the subtraction would wrap round for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The kind of a native by its name: "<Class>_<member>" of the longest class
// name that prefixes it, else a constant "<NAME>_get" or a free function.
std::string nativeKind(const std::string& name, const std::set<std::string>& classes)
{
    // The tests go from the special names to the general ones. Upcasts, director calls and
    // explicit calls also start with a class name, so they have to be sorted out before the class
    // is looked for, or they would be counted as methods.
    if (name.rfind("new_", 0) == 0)
        return "constructor";
    if (name.rfind("delete_", 0) == 0)
        return "destructor";
    if (endsWith(name, "_SWIGUpcast"))
        return "upcast";
    if (name.find("SwigExplicit") != std::string::npos)
        return "explicit";
    if (endsWith(name, "_director_connect") || endsWith(name, "_change_ownership"))
        return "director";
    // Takes the longest matching class, as one class name can be the start of another: a member of
    // CDefaultMonster_Content also begins with CDefaultMonster_ and would otherwise be credited to
    // the shorter one.
    std::string owner;
    for (const std::string& cls : classes)
        if (name.rfind(cls + "_", 0) == 0 && cls.size() > owner.size())
            owner = cls;
    // Under a class, _get and _set at the end mark a field; a method such as getName has no
    // underscore there. Without a class, as in NETKEY_FOCUS_get, the ending marks a constant.
    if (!owner.empty())
        return endsWith(name, "_get") || endsWith(name, "_set") ? "field" : "method";
    return endsWith(name, "_get") ? "constant" : "free";
}

// The natives registered are the native declarations of the binding class,
// in their order, each under the JNI name of the header javac writes.
TEST(JavaNatives, TheRegisteredTableIsTheBindingsNativesUnderTheirJNINames)
{
    // Compares three descriptions of one interface as text: the Java source of the binding, the
    // header made from it and the table in this program. No VM is started.
    const std::string source = readText(ORB_JAVA_BINDING_SOURCE);
    const std::string header = readText(ORB_JAVA_BINDING_HEADER);
    ASSERT_FALSE(source.empty() || header.empty());
    std::vector<std::string> declared;
    // Matches a native declaration and captures its name, which stands directly before the opening
    // bracket. The class of characters before it covers return types with package names and
    // arrays.
    const std::regex native(R"((?:public|private) final static native [A-Za-z0-9_.\[\]]+ ([A-Za-z0-9_]+)\()");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), native); it != std::sregex_iterator(); ++it)
        declared.push_back((*it)[1]);
    std::set<std::string> headerNames;
    const std::regex jni(R"(JNICALL (Java_[A-Za-z0-9_]+))");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), jni); it != std::sregex_iterator(); ++it)
        headerNames.insert((*it)[1]);

    int count = 0;
    const Orbendal::JavaNative* natives = Orbendal::javaNatives(count);
    // Asserted before the loop, which reads both lists by the same index.
    ASSERT_EQ(count, static_cast<int>(declared.size()));
    std::set<std::string> registeredJni;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(natives[i].name, declared[i]);
        // JNI writes an underscore inside a name as _1, because the plain one separates class and
        // method. CModControl_getModName thus becomes CModControl_1getModName behind the class's
        // prefix.
        std::string mangled;
        for (char c : std::string(natives[i].name))
            mangled += c == '_' ? std::string("_1") : std::string(1, c);
        EXPECT_EQ(natives[i].jniName, "Java_com_quorvanta_orbendal_EngineJNI_" + mangled);
        EXPECT_NE(natives[i].function, nullptr);
        registeredJni.insert(natives[i].jniName);
    }
    // The sets are equal in both directions: a native of the header that is not registered would
    // fail when called, and one registered without a declaration would make the registration fail.
    EXPECT_EQ(registeredJni, headerNames);
    EXPECT_TRUE(headerNames.count("Java_com_quorvanta_orbendal_EngineJNI_CModControl_1getModName"));
    // The records' fields under the names mods use.
    for (const char* field : {"TOstrelBlockInfo_BurnAble_get", "TOstrelBlockInfo_GeneralMaterial_set",
                              "TOstrelBlockInfo_Health_get", "TOstrelBlockInfo_TotalFilled_get",
                              "TOstrelItemInfo_Cost_get", "TOstrelItemInfo_ListPosition_get",
                              "TOstrelItemInfo_UseAble_get", "TOstrelMaterialInfo_XMLName_get",
                              "TOstrelMaterialInfo_UniqueMaterialName_set", "TOstrelGlobalMaterialInfo_MaterialFlag_get",
                              "NETKEY_FOCUS_get", "NetMouseEvent_button_get"})
        EXPECT_NE(std::find(declared.begin(), declared.end(), field), declared.end()) << field;

    // The binding's size: its proxy classes, its natives by kind, and the
    // 47 upcalls of the five mod parts; no library loaded from Java.
    std::set<std::string> classes;
    // Takes the proxy classes from the file names beside the binding's source. The three module
    // files and the SWIGTYPE_ files, which stand for opaque pointers, are not proxies of engine
    // classes.
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(ORB_JAVA_BINDING_SOURCE).parent_path())) {
        const std::string name = file.path().stem().string();
        if (name != "Engine" && name != "EngineJNI" && name != "EngineConstants" && name.rfind("SWIGTYPE_", 0) != 0)
            classes.insert(name);
    }
    std::map<std::string, int> kinds;
    for (const std::string& name : declared)
        kinds[nativeKind(name, classes)] += 1;
    EXPECT_EQ(classes.size(), 289u);
    EXPECT_EQ(count, 3938);
    // The nine kinds add up to the 3938 natives counted above. A change that adds a method, say,
    // moves "method" and the total together and has to be entered in both places.
    const std::map<std::string, int> expectedKinds = {
        {"constant", 199}, {"constructor", 219}, {"destructor", 277}, {"director", 10}, {"explicit", 37},
        {"field", 523},    {"free", 83},         {"method", 2367},    {"upcast", 223},
    };
    EXPECT_EQ(kinds, expectedKinds);
    // The upcalls are the static methods through which the engine enters Java, named after the
    // part and the hook. Their order is the order in which the hooks are connected, so a few fixed
    // positions are checked beside the number.
    const std::regex upcall(R"(public static [A-Za-z0-9_.]+ SwigDirector_([A-Za-z]+)_([A-Za-z0-9]+)\()");
    std::vector<std::string> upcalls;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), upcall); it != std::sregex_iterator(); ++it)
        upcalls.push_back(std::string((*it)[1]) + "." + std::string((*it)[2]));
    ASSERT_EQ(upcalls.size(), 47u);
    EXPECT_EQ(upcalls.front(), "CModServer.getClassName");
    EXPECT_EQ(upcalls[7], "CModServer.think");
    EXPECT_EQ(upcalls[15 + 16], "CModClient.keyPress");
    EXPECT_EQ(upcalls.back(), "CModInterface.createEngine");
    // The natives are in this program and are registered with the VM when it starts. A loadLibrary
    // in the binding would look for a library file that does not exist.
    EXPECT_EQ(source.find("loadLibrary"), std::string::npos);
}

// The family of every proxy class (a table row of the binding's coverage in
// docs/decisions.md).
const std::map<std::string, std::vector<std::string>> kFamilies = {
    {"framework objects and containers",
     {"SCode", "CQelOB", "ReferenceADR", "ReferenceQelOB", "Array_int", "Array_uint", "Array_S3DPoint",
      "Array2D_float", "Array2D_CVector4", "Array_float", "Array_CVector2", "Array_CVector3",
      "Array_CVector4", "Array3DYContainer_OstrelData", "vector_Entity", "vector_EntityClass", "vector_EntityInstance",
      "vector_CInventoryDataItems",
      "CDefaultItem_int", "CDefaultItem_float", "CDefaultItem_bool", "CDefaultItem_TIME", "CDefaultItem_QEL_UINT64",
      "CDefaultItem_CQelString", "CDefaultItem_CVector", "CReferenceItemNull_ADR", "FixedModul_int", "FixedModul_float",
      "FixedModul_double", "FixedModul_bool", "FixedModul_QEL_UINT64", "FixedModul_CQelString",
      "FixedModul_CVector3", "FixedModul_CVector4", "IValue_int", "IValue_float", "IValue_double", "IValue_bool",
      "IValue_QEL_UINT64", "IValue_CQelString", "IValue_CVector3", "IValue_CVector4", "IValue_Entity",
      "CValueRect", "CValueDefinition", "CVectorDefinition", "CAnimatedSpline"}},
    {"math and geometry", {"CVector2", "CVector3", "CVector4", "CIVector2", "CIVector3", "CIVector4", "CMatrix", "CRect",
                           "CIntRect", "CBox", "CIntBox", "S3DPoint"}},
    {"documents and resources",
     {"CXNode", "CResourceReference", "CBitmapReference", "CXDocument", "CXMLDocument", "CXQelDocument", "CNode",
      "CNodeDescription", "CNodeItem"}},
    {"2D drawing", {"CQelCanvas", "CQelBitmap", "CQelBrush", "CQelPen", "CQelFont", "DrawInfo", "TPenInfo"}},
    {"mod hosting",
     {"CModInterface", "CModServer", "CModClient", "CModGUI", "CModEngine", "CModControl", "CPermission_Base",
      "CPermission_LowLevelEngineAccess", "CPermission_GenerationSystem_VoxelTypes_Entities",
      "CPermission_GenerationSystem_Generator", "CPermission_Entities", "CPermission_GUI", "CPermission_Engine",
      "CBaseAccess", "CServerAccess", "CClientAccess", "CGUIAccess", "CEngineAccess"}},
    {"server and network interface",
     {"Server", "NetSystem", "NetEntity", "NetPlayer", "NetMouseEvent", "NetRotationInfo", "NetPositionData",
      "NetChildType", "TSelfMoveInfo", "NetRayControl", "NetRayResult", "NetVoxelStatistics",
      "NetSoundDescription", "NetJoint", "NetLight", "NetEffect", "NetEffectInstance", "NetGraphicObject",
      "NetParticleMaterial", "NetParticleEffectData", "TPositionInfo", "NetElectronicState", "NetMesh",
      "NetPolygon", "NetMarkerInfo", "NetMarkerClassDescription", "NetModelGroupInfo", "NetDynamicMaterial",
      "NetSimpleGraphicObject"}},
    {"entities, classes, modules and events",
     {"BaseEntity", "Entity", "EntityInterface", "EntityInstance", "GameEntity", "EntityClass", "EntityModul",
      "EntityModulContainer", "ClassSystem", "EntityGlobalModul", "EntityLocalModul_Creator", "EntityLocalModulAnchor",
      "EntityLocalModul", "ClassDescription", "Event", "EventCreator", "BaseParam", "BaseDeliverParam",
      "ForeignIntParam", "ForeignFloatParam", "ForeignBoolParam",
      "ForeignStringParam", "CBaseEntityDescription", "EntityInstanceProperty", "EntityInstanceIntProperty",
      "EntityInstanceFloatProperty", "EntityInstanceDoubleProperty", "EntityInstanceBoolProperty",
      "EntityInstanceStringProperty", "EntityInstanceVector3Property", "EntityInstanceVector4Property",
      "EntityInstanceEntityOwnProperty", "EntityInstanceEntityNoOwnProperty"}},
    {"game modules, rules and items",
     {"GameRulesModul", "GameRulesEvent", "FirstPersonGameRules", "GameAbilities", "GameAbilityGroup",
      "BaseGameAbility", "BoolGameAbility", "IntGameAbility", "LevelGameAbility", "StringGameAbility",
      "InventoryModul", "ComplexInventoryModul", "CInventoryData", "CInventoryDataItem", "CInventoryDataItems",
      "BaseMovementModul", "NoneMovementModul", "CDefaultMonster", "CDefaultMonster_AnimationData",
      "CDefaultMonster_Content", "CAutomaticMonsterSpawn", "CAutomaticMonsterSpawnSystem", "CQelPHMaterial",
      "ItemModul", "ItemVisible", "ItemCheckInventoryTool", "ItemCheckInventoryMode", "ItemNoTrade",
      "ItemAbilitiesCheck", "LevelGameAbilityName", "CheckAbilitiyModul", "AbilitiyToFloatModul", "ModelModul",
      "ItemModel", "SkeletModelModul", "StaticModel", "ItemEnvironment"}},
    {"voxel data, block types and placeable objects",
     {"TOstrelData", "TOstrelOneElement", "TOstrelItemInfo", "TOstrelBlockInfo", "TOstrelRecipeInfo",
      "TOstrelMaterialInfo", "TOstrelGlobalMaterialInfo", "COstrelToolInfo", "SToolInfo", "COstrelRecipe",
      "CAdditionalVoxelMaterial", "CVoxelSolidInfo", "CVoxelToolDescription", "CVoxelMeshDescription",
      "CVoxelMeshDescription_MeshBox", "CVoxelMeshDescription_Orientation", "CVoxelMeshDescription_Door",
      "CVoxelMeshDescription_Sign", "CVoxelMeshDescription_ConstructionSet", "CVoxelMeshDescription_Detonator",
      "CVoxelMeshDescription_Ladder", "CVoxelMeshDescription_Boat", "CVoxelMeshDescription_Chest",
      "CVoxelMeshDescription_Light", "CPlaceSystem", "CPlaceWall", "CPlaceGroundCeil", "COstrelNodeInfo",
      "TMeshDescription", "TGroundInfo", "TWaterLevel"}},
    {"world generation and vegetation",
     {"SOstrelDistributionInfo", "CDistributionType", "CPoisonDiskDistribution", "COzeBaseCondition",
      "COzeProbabilityCondition", "COzeVegetationLevelPropability", "COzeRangeCondition", "COzeHeightCondition",
      "COzeAngleCondition", "COzeSunPositionCondition", "COzeVegetationLevelCondition", "COzeBaseHeightCondition",
      "COzeTemperaturCondition", "COzeWaterDepthCondition", "COzeLightCondition", "COzeNoWaterCondition",
      "COzeGreenCondition", "COzeSandCondition", "COzeWaterCondition", "COzeLowWaterCondition", "COstrelEntity",
      "COstrelRock", "COstrelStoneRing", "PlantLifeCycle", "PlantOneLifeCycle", "COstrelPlantEntity",
      "COstrelSimplePlantEntity", "COstrelTreeEntity", "CALElement", "CALSingleElement", "CALExtrusion",
      "CALRingElement", "CALPlant", "CSmallPlantInfo", "CSmallPlantItem", "CSmallPlantColor", "CSmallPlantRotation",
      "CSmallPlantStem", "CSmallPlantFern", "CSmallPlantLeafCloud", "CSmallPlantLayer", "CSmallPlantRectangle",
      "CSmallPlantRhombus", "CLeaf2NodeInfo", "TOstrelClimateRange"}},
    {"HUD",
     {"BaseHUD", "HUDManager", "HUDContainer", "HUDItem", "HUDSlot", "HUDInventory", "HUDInventoryList", "HUDLayout",
      "HUDLayoutInfo", "HUDBorderLayout", "HUDBorderLayoutInfo", "HUDGridLayout", "HUDLayerLayout",
      "HUDLayerLayoutInfo", "HUDNoLayoutInfo", "HUDTextLayout"}},
    {"meshes and models",
     {"CAdvBaseMesh", "CAdvModel", "CAdvMaterialReplace", "CAdvMeshControl", "CAdvancedMeshController"}},
};

// Every proxy class has a family, and the binding's classes and natives per
// family are those of the coverage table in docs/decisions.md (the constants
// and free functions are a row of their own).
TEST(JavaNatives, EveryProxyClassHasAFamilyAndTheFamiliesCountAsTheDesignSays)
{
    // Connects three sources: the family table above, the binding's files and the table in the
    // design document. Each class must be in exactly one family, and the counts must agree with
    // the document.
    const std::string source = readText(ORB_JAVA_BINDING_SOURCE);
    ASSERT_FALSE(source.empty());
    // Turns the table round so that a class leads to its family. emplace answers false for a key
    // that exists, which is how a class entered twice is noticed.
    std::map<std::string, std::string> familyOf;
    for (const auto& [family, members] : kFamilies)
        for (const std::string& cls : members)
            EXPECT_TRUE(familyOf.emplace(cls, family).second) << cls << " is in two families";
    std::set<std::string> classes;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(ORB_JAVA_BINDING_SOURCE).parent_path())) {
        const std::string name = file.path().stem().string();
        if (name != "Engine" && name != "EngineJNI" && name != "EngineConstants" && name.rfind("SWIGTYPE_", 0) != 0)
            classes.insert(name);
    }
    std::map<std::string, std::pair<int, int>> counted; // family: classes, natives
    // Checks from the bound classes to the families, and the loop after it from the families to
    // the bound classes, so both a new class without a family and a family entry whose class is
    // gone are reported by name.
    for (const std::string& cls : classes) {
        const auto it = familyOf.find(cls);
        EXPECT_TRUE(it != familyOf.end()) << cls << " has no family";
        if (it != familyOf.end())
            counted[it->second].first += 1;
    }
    for (const auto& [cls, family] : familyOf)
        EXPECT_TRUE(classes.count(cls)) << cls << " is mapped but not bound";
    const std::regex native(R"((?:public|private) final static native [A-Za-z0-9_.\[\]]+ ([A-Za-z0-9_]+)\()");
    // Counts each native for the family of its class. Constructors and destructors carry the class
    // behind a prefix, so new_CVector3 is first shortened to CVector3, and then the class is the
    // whole name and not just its beginning.
    for (auto it = std::sregex_iterator(source.begin(), source.end(), native); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        for (const char* prefix : {"new_", "delete_"})
            if (name.rfind(prefix, 0) == 0)
                name = name.substr(std::strlen(prefix));
        std::string owner;
        for (const std::string& cls : classes)
            if ((name == cls || name.rfind(cls + "_", 0) == 0) && cls.size() > owner.size())
                owner = cls;
        // A name that starts with no class is a constant or a free function and goes to the row of
        // its own that the document has for these.
        counted[owner.empty() ? "constants and free functions" : familyOf[owner]].second += 1;
    }

    // The table: "| family | classes | natives | bound classes | bound natives |".
    std::map<std::string, std::pair<int, int>> designed;
    std::ifstream design(ORB_DESIGN_DOC);
    // Printing the path helps here, since a document that was moved gives the same failure as one
    // that can't be read.
    ASSERT_TRUE(design) << ORB_DESIGN_DOC;
    bool inTable = false;
    // Reads the document line by line until the table is through. The heading row has to match
    // word for word, so changing a column's title in the document also needs a change here.
    for (std::string line; std::getline(design, line);) {
        if (line.find("| family | the full game's classes | natives | bound classes | bound natives |") !=
            std::string::npos) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        // The first line that does not begin with a bar ends the table, so later tables in the
        // document are not read.
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] != '|')
            break;
        std::vector<std::string> cells;
        // Reading starts behind the first bar, which makes the family cell 0, the bound classes
        // cell 3 and the bound natives cell 4. The blanks around each cell are cut off.
        std::stringstream row(line.substr(first + 1));
        for (std::string cell; std::getline(row, cell, '|');) {
            const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
        }
        // Leaves out the line of dashes under the heading, the row with the totals and rows too
        // short to have all five columns.
        if (cells.size() < 5 || cells[0].rfind("---", 0) == 0 || cells[0] == "all")
            continue;
        // A dash in the column for classes counts as 0, as in the row for constants and free
        // functions, which have no class.
        designed[cells[0]] = {cells[3] == "-" ? 0 : std::atoi(cells[3].c_str()), std::atoi(cells[4].c_str())};
    }
    // A family that the document lists but for which nothing was counted is entered with zeros, so
    // a row of zeros in the document agrees with it instead of being reported as absent.
    for (auto& [family, numbers] : designed)
        if (!counted.count(family))
            counted[family] = {0, 0};
    EXPECT_EQ(counted, designed);
}

// Java builds a proxy that does not own its object only for objects Java
// never releases (no delete_: the server, document nodes, opaque handles).
// Any other borrowed proxy could outlive its object: a counted object
// handed out without a reference, or a member of a record.
TEST(JavaNatives, EveryProxyOfAReleasableClassOwnsWhatItWraps)
{
    // Reads the Java source only. The classes with a native delete_ are those whose objects a
    // proxy can give back.
    const std::string source = readText(ORB_JAVA_BINDING_SOURCE);
    std::set<std::string> releasable;
    const std::regex release(R"(final static native void delete_([A-Za-z0-9_]+)\()");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), release); it != std::sregex_iterator(); ++it)
        releasable.insert((*it)[1]);
    // Guards the pattern itself: a counted class, a plain value and a template must have been
    // found, and two kinds of objects that Java does not release must not.
    ASSERT_TRUE(releasable.count("Entity") && releasable.count("CVector3") && releasable.count("IValue_int"));
    EXPECT_FALSE(releasable.count("Server") || releasable.count("CXNode"));

    std::set<std::string> borrowed;
    std::vector<std::string> faults;
    // The second argument of a proxy's constructor says whether it owns its object; false is the
    // borrowing kind. The files of the binding write it out as a literal, which is what this
    // pattern looks for.
    const std::regex made(R"(new ([A-Za-z0-9_]+)\([A-Za-z]+, false\))");
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(ORB_JAVA_BINDING_SOURCE).parent_path())) {
        const std::string text = readText(file.path().string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), made); it != std::sregex_iterator(); ++it) {
            // Collects the borrowed classes as well as the faults. At least CXNode has to be among
            // them, otherwise an empty list of faults could mean just that the pattern matches
            // nothing.
            borrowed.insert((*it)[1]);
            if (releasable.count((*it)[1]))
                faults.push_back(file.path().stem().string() + ": " + it->str());
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_TRUE(borrowed.count("CXNode")) << "the audit sees the borrowed proxies";
}

// Every native but the constants' getters refuses a call off the main
// thread, also those SWIG writes without the exception code (upcasts,
// director connections, ownership changes, the module's set-up).
TEST(JavaNatives, EveryNativeButTheConstantsChecksItsThread)
{
    // Reads the C++ wrapper as text and looks in each native's body for the thread check. Calling
    // the natives would reach just those for which a test exists.
    const std::string wrapper = readText(ORB_JAVA_BINDING_WRAPPER);
    ASSERT_FALSE(wrapper.empty());
    std::set<std::string> classes;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(ORB_JAVA_BINDING_SOURCE).parent_path()))
        classes.insert(file.path().stem().string());
    const std::regex head(R"(JNICALL Java_com_quorvanta_orbendal_EngineJNI_([A-Za-z0-9_]+)\()");
    std::vector<std::pair<std::string, size_t>> natives;
    // The JNI name is turned back into the native's plain name and kept with the position of its
    // head in the file, in the order of the file.
    for (auto it = std::sregex_iterator(wrapper.begin(), wrapper.end(), head); it != std::sregex_iterator(); ++it)
        natives.emplace_back(Orbendal::javaNativeName((*it)[1]), static_cast<size_t>(it->position()));
    ASSERT_FALSE(natives.empty());
    std::vector<std::string> unchecked;
    std::vector<std::string> constants;
    for (size_t i = 0; i < natives.size(); ++i) {
        // A body is taken as everything from one head to the next, and for the last one to the end
        // of the file. No C++ needs to be parsed for that.
        const size_t end = i + 1 < natives.size() ? natives[i + 1].second : wrapper.size();
        const std::string body = wrapper.substr(natives[i].second, end - natives[i].second);
        // The check has two forms: the function called in the ordinary wrappers and a macro for
        // those that SWIG writes without the exception code.
        const bool checked = body.find("javaCallAllowedHere(") != std::string::npos ||
                             body.find("ORB_JAVA_MAIN_THREAD_ONLY(jenv, ") != std::string::npos;
        // Constants are collected and not tested, since reading one touches no engine object.
        // Their number is fixed below to the 199 of the other count, so a native can't slip
        // through by being taken for a constant.
        if (nativeKind(natives[i].first, classes) == "constant")
            constants.push_back(natives[i].first);
        else if (!checked)
            unchecked.push_back(natives[i].first);
    }
    EXPECT_EQ(unchecked, std::vector<std::string>());
    EXPECT_EQ(constants.size(), 199u);

    // Every hook of a Java part runs as the mod that made the part.
    const auto count = [&wrapper](const std::string& text) {
        int found = 0;
        for (size_t at = wrapper.find(text); at != std::string::npos; at = wrapper.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("  JNIEnvWrapper swigjnienv(this) ;\n"), 47);
    // The first count finds the beginnings of the hooks, the second those with the calling mod set
    // right behind. Equal numbers mean that none lacks it; a hook without it would run with the
    // permissions of whichever mod was set before.
    EXPECT_EQ(count("  JNIEnvWrapper swigjnienv(this) ;\n  Orbendal::CJavaCallingMod swigcallingmod(this) ;\n"), 47);
}


// ---------------------------------------------------------------------------
// Permissions, ownership and saved games

TEST(JavaPermissions, TheStartUpGrantsTheSixFlagsOfTheDescription)
{
    // One row: the permission elements of a mod's description and the mask they must give. Over
    // the rows each of the six elements appears at least once.
    struct Case {
        const char* children;
        uint32_t granted;
    };
    const Case cases[] = {
        {"", 0},
        {"<permission_gui/>", Orbendal::MOD_PERMISSION_GUI},
        {"<permission_entities/><permission_lowlevelengineaccess/>"
         "<permission_generationsystem_voxeltypes_entities/>",
         Orbendal::MOD_PERMISSION_ENTITIES | Orbendal::MOD_PERMISSION_LOWLEVELENGINEACCESS |
             Orbendal::MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES},
        {"<permission_engine/><permission_generationsystem_generator/><permission_gui/>",
         Orbendal::MOD_PERMISSION_ENGINE | Orbendal::MOD_PERMISSION_GENERATIONSYSTEM_GENERATOR |
             Orbendal::MOD_PERMISSION_GUI},
    };
    for (const Case& c : cases) {
        qel_refptr<Orbendal::CModControl> description(new Orbendal::CModControl());
        // A minimal but valid description. Name, version, library and init class are filled in, so
        // the reading can only fail through the permission elements.
        const std::string text = std::string("<mod name=\"M\" version=\"1\" library=\"m.jar\" initclass=\"a.B\">") +
                                 c.children + "</mod>";
        ASSERT_EQ(description->readDescriptionText(text, CQelString(), CQelString(u"modinfo.xml")),
                  Orbendal::MOD_DESCRIPTION_OK)
            << text;
        qel_refptr<CJavaRuntimeMod> mod(new CJavaRuntimeMod());
        // The mod starts with a permission that most rows do not grant. Were the granted ones
        // added to it, the first row would give the engine permission instead of 0.
        mod->setPermissions(Orbendal::MOD_PERMISSION_ENGINE); // replaced, not added to
        mod->grantPermissionsOf(*description);
        EXPECT_EQ(mod->getPermissions(), c.granted) << c.children;
    }
    EXPECT_EQ(CJavaRuntimeMod().getPermissions(), 0u) << "a mod without a description has none";
}

// The natives of the classes' members (not their upcasts), from the
// binding's declarations.
std::vector<std::string> javaNativesOf(const std::set<std::string>& owners)
{
    // Goes by the part of a name before its first underscore, so it suits classes without an
    // underscore in their name. Constructors and destructors are left out by the same rule, since
    // for new_CQelPen that part is "new".
    const std::string source = readText(ORB_JAVA_BINDING_SOURCE);
    std::vector<std::string> found;
    const std::regex native(R"((?:public|private) final static native [A-Za-z0-9_.\[\]]+ ([A-Za-z0-9_]+)\()");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), native); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const size_t cut = name.find('_');
        if (cut != std::string::npos && owners.count(name.substr(0, cut)) && !endsWith(name, "_SWIGUpcast"))
            found.push_back(std::regex_replace(name, std::regex("__SWIG_[0-9]+$"), ""));
    }
    return found;
}

// The permission table as the wrapper must carry it: native -> element.
const std::map<std::string, std::string>& permissionTable()
{
    // Built once, on first use, by the function called on the spot, and then shared by the tests
    // that read it. Most names are listed by hand; where a rule covers a whole class, they are
    // taken from the binding, so that a new setter is included without a change here.
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (const char* n :
             {"Entity_ei_setRotation", "Entity_resurrect", "Entity_setDeleteMe", "GameEntity_setEntityPosition",
              "GameEntity_setEntityRotation", "EntityClass_setVisibleName", "EntityClass_setSerialize",
              "Event_sendToEntity", "Event_sendToEntityDelayed", "Event_sendToModul", "Event_sendToModulDelayed",
              "BaseParam_initParam", "BaseParam_loadParam",
              "FirstPersonGameRules_hurtNoSource", "FirstPersonGameRules_setHealth", "GameRulesModul_createGameEvent",
              "GameRulesModul_fireGameEvent", "BoolGameAbility_setValue", "IntGameAbility_setValue",
              "LevelGameAbility_setValue", "StringGameAbility_setValue", "BaseGameAbility_addValueAsInt",
              "GameAbilities_addIntToAbility", "Entity_addIntToAbility", "Entity_ei_setPosition",
              "NetEntity_setPosition", "NetEntity_setSelfMove", "NetEntity_addLinearImpulse", "NetSystem_createEntity",
              "FixedModul_int_setValue", "FixedModul_float_setValue", "FixedModul_double_setValue",
              "FixedModul_bool_setValue", "FixedModul_QEL_UINT64_setValue", "FixedModul_CQelString_setValue",
              "FixedModul_CVector3_setValue", "FixedModul_CVector4_setValue", "new_GameEntity", "GameEntity_compile",
              "GameEntity_setMovement", "GameEntity_setNeedEntity", "new_NoneMovementModul",
              "Server_createSimpleInventoryItem", "Server_createBookItem", "Server_finishedBookItem",
              "Server_ostrel_createRecipe", "Server_ostrel_createVoxelMeshEntity", "Server_createSimpleHandTool",
              "Server_createSimpleBullet", "Server_createInventoryEntity", "Server_createMonsterClass",
              "Server_createEntity", "CInventoryDataItem_setItem", "CInventoryDataItem_setCount",
              "CInventoryDataItems_clearItemList", "CInventoryDataItems_deleteItemList",
              "CInventoryDataItems_addItemList", "CInventoryDataItems_insertItemList", "EntityClass_compile",
              "EntityClass_precache", "InventoryModul_addItems", "InventoryModul_addItem",
              "InventoryModul_removeItem", "InventoryModul_deleteItems", "InventoryModul_dropItem",
              "InventoryModul_moveItemTo", "InventoryModul_registerEntityClassLimit",
              "InventoryModul_addItemFromWorld", "InventoryModul_addItemFromUse", "InventoryModul_markChanged",
              "InventoryModul_clearInventory", "InventoryModul_validateInventory", "InventoryModul_storeItem",
              "InventoryModul_unstoreItem", "NetPlayer_sendMessageString", "NetPlayer_updatePlayerPosition",
              "NetPlayer_setEyePos", "NetPlayer_setViewMode", "NetPlayer_changeToMenu", "Entity_sendMessageString",
              "ItemModul_addItemVisibility", "ItemModul_insertItemVisibility", "ItemModul_deleteItemVisibility",
              "ItemModul_removeItemVisibility", "ItemModul_clearItemVisibility",
              "CAutomaticMonsterSpawnSystem_addEntityClasses", "CAutomaticMonsterSpawnSystem_insertEntityClasses",
              "CAutomaticMonsterSpawnSystem_removeEntityClasses", "CAutomaticMonsterSpawnSystem_deleteEntityClasses",
              "CAutomaticMonsterSpawnSystem_clearEntityClasses", "CAutomaticMonsterSpawnSystem_setNextSpawnTime",
              "NetSystem_wakeUp", "NetSystem_addMarker", "NetSystem_removeMarker", "NetSystem_setMarkerPosition",
              "NetSystem_setMarkerText", "NetSystem_createMarkerClass", "Server_addOnGameStart",
              "Server_addUserEntityClasses", "Server_createDefaultMonster", "Server_createInfoEntity",
              "Server_createVoxelToolClass", "Server_ostrel_getAutomaticSpawnSystem", "NetEntity_setRotation",
              "NetEntity_setPositionData", "NetEntity_setSelfMoveInfo", "NetEntity_addChild", "NetEntity_removeChild",
              "new_CheckAbilitiyModul", "CheckAbilitiyModul_setAbilityName", "CheckAbilitiyModul_setMinValue",
              "new_AbilitiyToFloatModul", "AbilitiyToFloatModul_setAbilityName", "AbilitiyToFloatModul_addValue",
              "LevelGameAbility_addStateNames", "LevelGameAbility_clearStateNames", "EntityClass_registerModul",
              "EntityModul_setName", "EntityInstanceProperty_setPropertyName", "ModelModul_setVisible",
              "ModelModul_swapVisible", "ModelModul_playItemAnimation", "ModelModul_resetItemAnimation",
              "ModelModul_playFirstPersonAnimation", "ModelModul_resetFirstPersonAnimation", "GameEntity_setModel"})
            t[n] = "permission_entities";
        // Taking items out of an inventory, the world's entities and the
        // world object's and the player's motion and view.
        for (const char* n :
             {"InventoryModul_takeItemOfClass", "InventoryModul_dropItemOfClass", "InventoryModul_dropItemsOfClass",
              "InventoryModul_extractItemOfClassForUse", "InventoryModul_extractItemAtForUse",
              "InventoryModul_takeStoredItemOfClass", "InventoryModul_takeStoredItemAt",
              "Server_removeEntityFromWorld", "Server_wakeUpEntities", "Server_hurtEntityAtVoxel",
              "NetEntity_addAngularImpulse", "NetEntity_addImpulseAtPos", "NetEntity_setBoundingBox",
              "NetEntity_setWaterMoveType", "NetEntity_setFlyMode", "NetEntity_setCrouchIndex",
              "NetEntity_setCollisionType", "NetEntity_setViewMode", "NetEntity_setPriority",
              "NetEntity_setChildPosition", "NetEntity_setChildRotation", "NetEntity_setSubRotation",
              "NetEntity_setSolidOneAxis", "NetEntity_setSolidOneAxisReturn", "NetEntity_setSolidTwoAxis",
              "NetEntity_setSolidPathOneAxis", "NetEntity_setSolidPathTwoAxis", "NetEntity_setSolidPathMoveType",
              "NetPlayer_setBobbingPosition", "NetPlayer_setViewOffset",
              "NetPlayer_setViewThirdPersonPlayerDistance", "Entity_enableThink", "Entity_disableThink",
              "NetEntity_resetBoundingBox", "NetEntity_deattachRail"})
            t[n] = "permission_entities";
        // The settings of a class's rules, and an entity's values of them.
        for (const char* n : {"HurtAble", "MaxHealth", "StartHealth", "UseShield", "MaxShield", "StartShield", "Shield",
                              "ResurrectionType", "AllowInSafeZone", "Regeneration", "MaterialType",
                              "ExperiencePoints", "DamageFactor", "AllDamage", "UseAbleValue",
                              "RegenerationStrengthValue", "FireDamageValue", "ResurrectionTimeValue"})
            t[std::string("FirstPersonGameRules_set") + n] = "permission_entities";
        // A player's values (gravity, the god and fly flags) and the models
        // the world object and the player show.
        for (const char* n :
             {"Server_setPlayerBool", "Server_setPlayerInt", "Server_setPlayerFloat", "Server_setPlayerString",
              "Server_setPlayerVector", "Server_setPlayerValueBool", "Server_setPlayerValueInt",
              "Server_setPlayerValueFloat", "Server_setPlayerValueString", "Server_setPlayerValueVector",
              "NetEntity_animation_play", "NetEntity_animation_setNewBlendingTime", "NetEntity_animation_setData",
              "NetEntity_resetModel", "NetEntity_setHangIn", "NetEntity_setHangInCoordinates",
              "NetEntity_resetHangIn", "NetEntity_playAnimation", "NetEntity_resetAnimation", "NetEntity_setNone",
              "NetPlayer_setModel", "NetPlayer_resetModel", "NetPlayer_setHangIn", "NetPlayer_setHangInCoordinates",
              "NetPlayer_resetHangIn", "NetPlayer_playAnimation", "NetPlayer_resetAnimation", "NetPlayer_setNone",
              "NetEntity_playRagDollAnimation", "NetEntity_setAnimationSpeed"})
            t[n] = "permission_engine";
        // The names are put together with ItemModul_set, so Cost stands for ItemModul_setCost. A
        // wrong entry is noticed: the last test of this group requires each name of the table to
        // be a native that checks.
        for (const char* n : {"UseType", "OzeBlockType", "PickUpTime", "DropTime", "EquipTime", "UnEquipTime",
                              "UseTime", "UnUseTime", "Item_Icon_Primary", "Item_Icon_Secondary", "Item_Icon_Mode",
                              "Cost", "Weight", "GroupAble", "ListPosition", "ItemName", "ItemDescription",
                              "ItemIsBook", "ItemBookText", "HelpString", "InventoryTool", "InventoryMode", "UseAble",
                              "Priority"})
            t[std::string("ItemModul_set") + n] = "permission_entities";
        // Gives two natives for each kind of property: for Int these are
        // new_EntityInstanceIntProperty and EntityInstanceIntProperty_setValue. Reading the value
        // is not in the table.
        for (const char* kind : {"Int", "Float", "Double", "Bool", "String", "Vector3", "Vector4", "EntityOwn",
                                 "EntityNoOwn"})
            for (const std::string prefix : {"new_", ""})
                t[prefix + "EntityInstance" + kind + "Property" + (prefix.empty() ? "_setValue" : "")] =
                    "permission_entities";
        // The two lookups of material ids are here although they are called get, so the pattern
        // for reading names must not be asked before this table is.
        for (const char* n : {"Server_ostrel_createBlock", "Server_ostrel_addAdditionalVoxelMaterial",
                              "Server_ostrel_addEntity", "Server_ostrel_createGlobalMaterial",
                              "Server_ostrel_createMaterial", "Server_getMaterialID", "Server_getGlobalMaterialID"})
            t[n] = "permission_generationsystem_voxeltypes_entities";
        // The electronic wiring is part of the low-level engine access, together with writing
        // voxels directly in the next list.
        for (const char* n : {"NetSystem_electronic_addNode", "NetSystem_electronic_removeNode",
                              "NetSystem_electronic_addWireNode", "NetSystem_electronic_removeWireWithCheck",
                              "NetSystem_electronic_sendCommand", "NetSystem_electronic_addWire",
                              "NetSystem_electronic_removeWire", "NetSystem_electronic_writeWire"})
            t[n] = "permission_lowlevelengineaccess";
        for (const char* n : {"NetSystem_setVoxelArray", "Server_ostrel_addToVoxelStructure", "Server_ostrel_detonation",
                              "Server_ostrel_removeFromVoxelStructure", "Server_ostrel_setVoxelArray"})
            t[n] = "permission_lowlevelengineaccess";
        // What touches the engine's state for the whole game: time, gravity, sounds, preloading,
        // debug drawing and models. A mod with the entity permission alone can move an entity but
        // not play a sound from it.
        for (const char* n : {"NetSystem_setGravity", "NetSystem_setDayTime", "NetSystem_precacheSound",
                              "Server_setGodMode", "Server_setFlyMode", "Server_setNoTarget", "Server_setAuxValue",
                              "NetSystem_playSound", "NetSystem_stopSound", "Entity_playSound",
                              "Entity_playSoundSimple", "NetSystem_setCurrentDay",
                              "NetSystem_loadVoxelArea", "NetSystem_updatePlayerVoxelArea", "NetSystem_precacheSkelet",
                              "NetSystem_precacheModelData", "NetSystem_precacheMaterial", "NetSystem_setSoundPosition",
                              "NetSystem_setSoundParameter", "NetSystem_setSoundPositionPlayer", "NetSystem_debug_Line",
                              "NetSystem_debug_Ray", "NetSystem_debug_Box", "NetSystem_debug_Point",
                              "NetSystem_debug_Text", "NetSystem_precacheModel", "new_ItemModel", "ItemModel_setModel",
                              "ItemModel_addPrecacheModel", "ItemModel_addPrecacheSkelet", "ItemModel_setUseVisible",
                              "ItemModel_setUseBBox", "ItemModel_setMeshDescription", "ItemModel_setBoundingBox",
                              "new_SkeletModelModul",
                              "SkeletModelModul_setSkelet", "SkeletModelModul_setSkin", "SkeletModelModul_setBounds",
                              "SkeletModelModul_setInternPosition", "SkeletModelModul_setInternRotation",
                              "SkeletModelModul_setInternScal", "new_StaticModel"})
            t[n] = "permission_engine";
        // Free functions without a class, listed by their bare names. They make bitmaps for
        // drawing and so go with the GUI permission.
        for (const char* n : {"loadBitmapResource", "loadBitmapResourceRGBA", "loadBitmapResourceColorMask",
                              "loadBitmapResourceMask", "loadBitmapResourceAlpha"})
            t[n] = "permission_gui";
        // The client side: HUD changes, the shown models, and every native
        // of the canvas and its tools (listed by class below).
        for (const char* n : {"BaseHUD_setMargins", "BaseHUD_setPosition", "BaseHUD_setLeft", "BaseHUD_setTop",
                              "BaseHUD_setWidth", "BaseHUD_setHeight", "BaseHUD_setPainter", "BaseHUD_setInteractive",
                              "BaseHUD_setLayoutInfo", "BaseHUD_notifyDataChange", "HUDContainer_setLayout",
                              "HUDSlot_setSlot", "HUDManager_loadSlot", "HUDManager_unloadSlot",
                              "HUDInventory_setInventoryMode", "HUDInventory_setInventoryValue",
                              "HUDInventory_selectItem", "HUDInventory_setForeignEntity", "HUDInventoryList_addItem",
                              "HUDInventory_setInventoryValueEnabled", "HUDInventory_setInventoryValueDefault",
                              "BaseHUD_setText", "BaseHUD_setVisible", "BaseHUD_setEnabled"})
            t[n] = "permission_gui";
        for (const char* n : {"NetEntity_setModel", "CAdvMeshControl_setModelProperty3f",
                              "CAdvMeshControl_setModelPropertyb", "CAdvMeshControl_setMaterialReplace"})
            t[n] = "permission_engine";
        // Takes every member of these classes, getters included, as drawing objects are of use
        // only to a mod that may draw.
        for (const std::string& name : javaNativesOf({"CQelCanvas", "CQelPen", "CQelBrush", "CQelFont"}))
            t[name] = "permission_gui";
        // Every change of a plant model and of a tree's list of models.
        const std::regex change("_(set|add|insert|remove|delete|clear|load)[A-Za-z_]*$");
        // Keeps those members whose name has a changing word after an underscore:
        // CALExtrusion_setBottomRadius matches, CALExtrusion_getItemsCount does not. A load counts
        // as a change as well, since it replaces the contents.
        for (const std::string& name : javaNativesOf({"CAnimatedSpline", "CValueDefinition", "CVectorDefinition",
                                                      "CALElement", "CALSingleElement", "CALExtrusion",
                                                      "CALRingElement", "CALPlant"}))
            if (std::regex_search(name, change))
                t[name] = "permission_generationsystem_voxeltypes_entities";
        // The five changes to a tree's models, written out because the tree's other setters are
        // listed by name below and its class has members that a pattern would take in as well.
        for (const char* n : {"add", "insert", "remove", "delete", "clear"})
            t[std::string("COstrelTreeEntity_") + n + "PlantsInstance"] = "permission_generationsystem_voxeltypes_entities";
        // Every change of a mod's node types and their plant parts, and
        // their makers.
        for (const std::string& name : javaNativesOf({"CSmallPlantInfo", "CLeaf2NodeInfo", "CSmallPlantItem",
                                                      "CSmallPlantRotation", "CSmallPlantStem", "CSmallPlantFern",
                                                      "CSmallPlantLeafCloud", "CSmallPlantLayer"}))
            if (std::regex_search(name, change))
                t[name] = "permission_generationsystem_voxeltypes_entities";
        // The makers are natives of the server, so the pattern over the node types' own classes
        // does not reach them.
        for (const char* n : {"Server_ostrel_createSmallPlantInfo", "Server_ostrel_createLeaf2Info"})
            t[n] = "permission_generationsystem_voxeltypes_entities";
        // The client's objects: made, changed and destroyed (reading needs
        // none), and a HUD inventory's set-up.
        for (const std::string& name :
             javaNativesOf({"NetJoint", "NetLight", "NetEffect", "NetEffectInstance", "NetGraphicObject",
                            "NetDynamicMaterial", "NetSimpleGraphicObject"}))
            if (name.rfind("delete_", 0) != 0 && name.find("_get") == std::string::npos)
                t[name] = "permission_engine";
        // Making one of the client's objects needs the same permission as changing it. The makers
        // belong to the net system and the player and are therefore listed by name.
        for (const char* n : {"NetSystem_createJoint", "NetSystem_createLight", "NetSystem_createParticleEffect",
                              "NetSystem_createDecalEffect", "NetSystem_createSpriteEffect",
                              "NetSystem_createFree_ParticleController", "NetSystem_createEffectInstance",
                              "NetSystem_createDynamicMaterial", "NetSystem_createSimpleGraphicObject",
                              "NetPlayer_createBox"})
            t[n] = "permission_engine";
        // These two belong to the set-up of a HUD inventory. The permission is asked before the
        // rule about compiled classes, as the HUD test shows for the mod without it.
        for (const char* n : {"HUDInventory_setInventoryModul", "HUDInventory_setOtherHUDInventory"})
            t[n] = "permission_gui";
        // The population objects' setters (the distributions, conditions,
        // rocks and plants of the world population), like the server's own
        // population calls.
        for (const char* n :
             {"CDistributionType_addConditions", "CDistributionType_clearConditions",
              "CDistributionType_deleteConditions", "CDistributionType_insertConditions",
              "CDistributionType_removeConditions", "COstrelEntity_addConditions", "COstrelEntity_clearConditions",
              "COstrelEntity_deleteConditions", "COstrelEntity_insertConditions", "COstrelEntity_removeConditions",
              "COstrelEntity_setDistributionType", "COstrelEntity_setLevel", "COstrelEntity_setName",
              "COstrelEntity_setObjectID", "COstrelEntity_setRandomOffset", "COstrelRock_setBlockType",
              "COstrelRock_setMaxSize", "COstrelRock_setMinSize", "COstrelRock_setRockMode",
              "COstrelSimplePlantEntity_setPlantType", "COstrelTreeEntity_setBoundingBox",
              "COstrelTreeEntity_setEndHeight", "COstrelTreeEntity_setFir", "COstrelTreeEntity_setLeafShape",
              "COstrelTreeEntity_setLeafType", "COstrelTreeEntity_setStartHeight", "COstrelTreeEntity_setTreeRadius",
              "COstrelTreeEntity_setWoodType", "COzeProbabilityCondition_setProbability",
              "COzeRangeCondition_setData", "COzeRangeCondition_setEnd", "COzeRangeCondition_setEndFull",
              "COzeRangeCondition_setStart", "COzeRangeCondition_setStartFull",
              "COzeVegetationLevelPropability_setAdd", "COzeVegetationLevelPropability_setScal",
              "CPoisonDiskDistribution_setGridSize", "CPoisonDiskDistribution_setGroupRadius",
              "CPoisonDiskDistribution_setMaxGroupSize", "CPoisonDiskDistribution_setMinGroupSize",
              "CPoisonDiskDistribution_setRandomness", "CPoisonDiskDistribution_setSinglePlacement"})
            t[n] = "permission_generationsystem_voxeltypes_entities";
        // The map is returned by value into the static above and not changed afterwards.
        return t;
    }();
    return table;
}

// Every native either only reads, belongs to a record a mod makes and owns
// (changing it changes nothing of the game until a checked native takes
// it), or checks the permission its change needs: a native that changes
// the world, an entity, an inventory, a file or the engine without a check
// fails here.
TEST(JavaPermissions, EveryNativeReadsOnlyOrIsInTheTable)
{
    // Sorts each native into one of several groups and reports what is left. A new native that
    // changes something is in none of them, so adding one to the binding without deciding about
    // its permission fails here.
    const std::string wrapper = readText(ORB_JAVA_BINDING_WRAPPER);
    const std::regex head(R"(JNICALL Java_com_quorvanta_orbendal_EngineJNI_([A-Za-z0-9_]+)\()");
    std::set<std::string> natives;
    for (auto it = std::sregex_iterator(wrapper.begin(), wrapper.end(), head); it != std::sregex_iterator(); ++it)
        natives.insert(Orbendal::javaNativeName((*it)[1]));
    // A lower limit on the natives found, so that a pattern that no longer fits the wrapper can't
    // pass as a wrapper without faults.
    ASSERT_GT(natives.size(), 2900u);
    std::set<std::string> classes;
    for (const auto& file : std::filesystem::directory_iterator(ORB_JAVA_BINDING_FOLDER))
        if (file.path().extension() == ".java")
            classes.insert(file.path().stem().string());
    // Records and descriptions a mod builds and owns, and the mod's own parts
    // and description.
    static const std::set<std::string> ownRecords = {
        "Array_int", "Array_uint", "Array_float", "Array_CVector2", "Array_CVector3", "Array_CVector4",
        "Array_S3DPoint", "S3DPoint", "Array2D_float", "Array2D_CVector4",
        "Array3DYContainer_OstrelData", "TOstrelData", "TOstrelOneElement", "CVector2", "CVector3", "CVector4",
        "CIVector2", "CIVector3", "CIVector4", "CMatrix", "CRect", "CIntRect", "CBox", "CIntBox", "CValueRect",
        "CValueDefinition", "CVectorDefinition", "CAnimatedSpline", "DrawInfo", "TPenInfo", "CXNode", "CXDocument",
        "CXMLDocument", "CXQelDocument", "NetParticleEffectData", "NetParticleMaterial", "NetRayResult",
        "NetRayControl", "NetPositionData", "NetChildType", "NetRotationInfo", "NetSoundDescription",
        "NetVoxelStatistics", "NetMouseEvent", "TSelfMoveInfo", "TMeshDescription", "TOstrelBlockInfo",
        "TOstrelItemInfo", "TOstrelRecipeInfo", "TOstrelMaterialInfo", "TOstrelGlobalMaterialInfo",
        "TOstrelClimateRange", "COstrelRecipe", "COstrelToolInfo", "SToolInfo", "COstrelNodeInfo",
        "CAdditionalVoxelMaterial", "CBaseEntityDescription", "CVoxelToolDescription", "CVoxelSolidInfo",
        "CPlaceSystem", "CPlaceWall", "CPlaceGroundCeil", "CAutomaticMonsterSpawn", "CDefaultMonster",
        "CDefaultMonster_AnimationData", "CDefaultMonster_Content", "CQelPHMaterial", "LevelGameAbilityName",
        "ForeignIntParam", "ForeignFloatParam", "ForeignBoolParam", "ForeignStringParam", "vector_Entity",
        "vector_CInventoryDataItems", "vector_EntityClass", "vector_EntityInstance", "HUDBorderLayout", "HUDBorderLayoutInfo", "HUDGridLayout", "HUDLayerLayout",
        "HUDLayerLayoutInfo", "HUDTextLayout", "HUDNoLayoutInfo", "HUDLayoutInfo", "CAdvBaseMesh", "CAdvModel",
        "CAdvMaterialReplace", "CAdvancedMeshController", "CModInterface", "CModServer", "CModClient", "CModGUI",
        "CModEngine", "CModControl", "TWaterLevel", "TGroundInfo", "TPositionInfo", "NetElectronicState", "NetMesh", "NetPolygon", "ItemEnvironment",
        "SCode", "NetMarkerInfo", "NetMarkerClassDescription", "NetModelGroupInfo",
        "SOstrelDistributionInfo", "CDistributionType", "CPoisonDiskDistribution", "COstrelEntity",
        "COstrelRock", "COstrelStoneRing", "COstrelPlantEntity", "COstrelTreeEntity", "COstrelSimplePlantEntity",
        "CALElement", "CALSingleElement", "CALExtrusion", "CALRingElement", "CALPlant", "CSmallPlantInfo",
        "CSmallPlantItem", "CSmallPlantColor", "CSmallPlantRotation", "CSmallPlantStem", "CSmallPlantFern",
        "CSmallPlantLeafCloud", "CSmallPlantLayer", "CSmallPlantRectangle", "CSmallPlantRhombus", "CLeaf2NodeInfo",
        "ItemVisible", "ItemCheckInventoryTool", "ItemCheckInventoryMode", "ItemNoTrade", "ItemAbilitiesCheck",
        "PlantLifeCycle", "PlantOneLifeCycle", "CNode", "CNodeDescription", "CNodeItem", "CDefaultItem_int",
        "CDefaultItem_float", "CDefaultItem_bool", "CDefaultItem_TIME", "CDefaultItem_QEL_UINT64",
        "CDefaultItem_CQelString", "CDefaultItem_CVector", "CReferenceItemNull_ADR", "EventCreator"};
    // Natives of the game's objects that change nothing of it, with why.
    static const std::map<std::string, const char*> readsOnly = {
        {"NetSystem_throwRay", "casts a ray: writes the mod's result record"},
        {"NetSystem_voxel_fillStatistics", "writes the mod's statistics record"},
        {"NetSystem_getVoxelArray", "copies voxels into the mod's container"},
        {"Server_describeBuiltInMonster", "fills the mod's monster description"},
        {"Server_ostrel_searchInVoxelStructure", "a search"},
        {"Server_ostrel_getGenerationID", "hands out the next number of a run-time series"},
        {"COzeBaseCondition_check", "asks a condition about the mod's place record"},
        {"NetSystem_createMeshFromFile", "reads a model file into a new mesh the mod owns"},
        {"NetSystem_loadModelGroup", "reads a model file into the mod's record"},
        {"createCode", "a new code, unique within the run"},
        {"compareCode", "compares two codes"},
        {"NetSystem_reservedHookA", "a slot without a meaning: does nothing"},
        {"NetSystem_reservedHookB", "a slot without a meaning: does nothing"},
        {"NetSystem_reservedHookC", "a slot without a meaning: answers 0"},
        {"NetSystem_reservedHookD", "a slot without a meaning: answers 0"},
        {"CQelOB_xread", "needs a CWriteReadInterface, which nothing hands a mod"},
        {"CQelOB_xwrite", "the same"},
        {"printConsole", "a line on the console"},
        {"setModInterface", "the mod's own interface, in its init"},
        {"findSubElement", "a document query"},
        {"findSubElementByProperty", "a document query"},
        {"getElementCount", "a document query"},
        {"EntityClass_makeModulName", "answers the name a module would take"},
        {"EntityClass_needThink", "whether the class has modules that think"},
        {"Entity_distanceTo", "a distance"},
        {"GameEntity_slotName", "a slot's name"},
        {"InventoryModul_holdsItems", "whether the owner's storage holds an item"},
        {"InventoryModul_checkFreePlaces", "whether more items of a class fit"},
        {"NetEntity_toWorld", "a point in the world's frame"},
        {"NetEntity_toWorldNormal", "a direction in the world's frame"},
        {"NetEntity_toWorldFromView", "a point of the view in the world's frame"},
        {"NetEntity_toWorldFromViewNormal", "a direction of the view in the world's frame"},
        {"NetEntity_toGroup", "a point in the group's frame"},
        {"NetEntity_toGroupNormal", "a direction in the group's frame"},
        {"NetEntity_animation_getData", "an animation value"},
        {"NetEntity_animation_getCurve", "an animation curve's value"},
        {"Server_distanceToPlayerStart", "a distance"},
        {"EntityClass_asGameEntityClass", "the class as a game entity class, or none"},
        {"NetEntity_railFrontDir", "the direction it faces on its rail"},
        {"LevelGameAbility_canLevelUp", "whether the points buy the next level"},
    };
    // Reading members (after the engine's "ostrel_", "ei_" and "voxel_"
    // prefixes), and the free functions of values: the vector operators and
    // the drawing-info combiners answer new values.
    static const std::regex reading("^(?:ostrel_|ei_|voxel_|electronic_)?(get|is|has|find|count|indexOf|cast|allow|reaches|"
                                    "trunkHeightAt|hitsObject|propExists|inventoryOf|voxelTo|voxelIntRectTo)");
    // Matches whole names only, for free functions such as dot or normalize. A longer name that
    // merely begins with one of these words is not let through.
    static const std::regex values("^(add|sub|mul|div|equal|nequal|dot|umin|umax|normalize|length|sign|distance|"
                                   "linear|di_[a-z_]+)$");
    std::vector<std::string> unchecked;
    for (const std::string& native : natives) {
        // Overloads are judged under their common name, while the report keeps the full one.
        const std::string base = std::regex_replace(native, std::regex("__SWIG_[0-9]+$"), "");
        if (permissionTable().count(base) || readsOnly.count(base))
            continue;
        // Making and deleting a proxy's object is left to the mod. Constructors that need a
        // permission, such as new_GameEntity, were already taken out with the table one step
        // earlier.
        if (base.rfind("delete_", 0) == 0 || base.rfind("new_", 0) == 0 || base == "swig_module_init")
            continue;
        // Connections between proxy and object and the getters of fields and constants. The
        // pattern is tied to the end of the name, so a native with _get in its middle does not
        // fall under it.
        static const std::regex plumbing("(_SWIGUpcast|SwigExplicit[A-Za-z]+|_director_connect|_change_ownership|_get)$");
        if (std::regex_search(base, plumbing))
            continue;
        // The longest proxy class the name starts with.
        std::string cls;
        // Finds the class by the longest match, with the character after it an underscore. The
        // length is compared first, so that character exists.
        for (const std::string& c : classes)
            if (base.size() > c.size() && base.compare(0, c.size(), c) == 0 && base[c.size()] == '_' && c.size() > cls.size())
                cls = c;
        if (ownRecords.count(cls) || cls.rfind("CVoxelMeshDescription", 0) == 0)
            continue;
        if (cls.empty() && std::regex_match(base, values))
            continue;
        // What remains of the name after the class and its underscore: Server_getPlayersCount
        // leaves getPlayersCount, which begins with a reading word and passes. A free function is
        // looked at by its whole name.
        const std::string member = cls.empty() ? base : base.substr(cls.size() + 1);
        if (std::regex_search(member, reading))
            continue;
        // Left over: it neither reads by its name nor belongs to a mod's record, nor has a reason
        // listed. The message after the loop names all of them at once, so they can be decided
        // together.
        unchecked.push_back(native);
    }
    std::string list;
    for (const std::string& n : unchecked)
        list += " " + n;
    EXPECT_TRUE(unchecked.empty()) << unchecked.size() << " natives change the game and are not in the permission table:" << list;
}

// Each native of the table checks exactly its permission (after the thread
// check, before the engine is called), no other native checks one, and
// every name of the table is a native of the wrapper.
TEST(JavaPermissions, EveryNativeOfTheTableChecksItsPermissionAndNoOtherNativeChecksOne)
{
    // The other half of the check before it: there the table is measured against the natives, here
    // against the checks that stand in the wrapper's code.
    const std::string wrapper = readText(ORB_JAVA_BINDING_WRAPPER);
    ASSERT_FALSE(wrapper.empty());
    const std::regex head(R"(JNICALL Java_com_quorvanta_orbendal_EngineJNI_([A-Za-z0-9_]+)\()");
    std::vector<std::pair<std::string, size_t>> natives;
    for (auto it = std::sregex_iterator(wrapper.begin(), wrapper.end(), head); it != std::sregex_iterator(); ++it)
        natives.emplace_back(Orbendal::javaNativeName((*it)[1]), static_cast<size_t>(it->position()));
    // The overloads of a native (default arguments) check under its one name.
    const std::regex overload("__SWIG_[0-9]+$");
    // Done after the positions are taken, so several bodies can have the same name. Each body is
    // still examined on its own.
    for (auto& native : natives)
        native.first = std::regex_replace(native.first, overload, "");
    // The raw string has the delimiter re because the pattern contains a closing bracket followed
    // by a quotation mark, which would end an ordinary raw string. It captures the permission and
    // the name the refusal is reported under.
    const std::regex check(R"re(javaPermitted\(jenv, Orbendal::MOD_PERMISSION_([A-Z_]+), "([A-Za-z0-9_]+)"\))re");
    std::map<std::string, std::string> found;
    std::vector<std::string> faults;
    for (size_t i = 0; i < natives.size(); ++i) {
        const size_t end = i + 1 < natives.size() ? natives[i + 1].second : wrapper.size();
        const std::string body = wrapper.substr(natives[i].second, end - natives[i].second);
        int checks = 0;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), check); it != std::sregex_iterator(); ++it) {
            ++checks;
            // Forms the element's name from the constant: MOD_PERMISSION_GUI gives permission_gui,
            // the spelling of the table and of a mod's description.
            std::string element = "permission_" + std::string((*it)[1]);
            for (char& c : element)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Overloads share one entry, in which a later one replaces an earlier one. They have
            // to agree with the table's single permission either way for the last of them, and
            // each is checked for its name and order.
            found[natives[i].first] = element;
            // The name in the check is what mods and logs are told. A check copied from a
            // neighbour would refuse correctly but name the wrong native.
            if ((*it)[2] != natives[i].first)
                faults.push_back(natives[i].first + " checks under the name " + std::string((*it)[2]));
            // Three positions in the body must rise: thread check, permission check, engine call.
            // Asking for the permission first would read the calling mod from a foreign thread;
            // asking after the call would come too late. A body without a try passes as long as
            // the first two are in order.
            const size_t thread = body.find("javaCallAllowedHere(");
            const size_t call = body.find("try {");
            if (thread == std::string::npos || thread > static_cast<size_t>(it->position()) || call < thread ||
                call < static_cast<size_t>(it->position()))
                faults.push_back(natives[i].first + ": the permission is not checked between thread and call");
        }
        // One native asks for one permission. A second check would mean that the table, with its
        // one entry for a name, no longer tells the truth.
        if (checks > 1)
            faults.push_back(natives[i].first + " checks " + std::to_string(checks) + " permissions");
    }
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_EQ(found, permissionTable());
    // The comparison above already fails on any difference, but prints two maps of several hundred
    // entries. These loops name the single natives and say in which direction they differ.
    for (const auto& [name, element] : found)
        if (permissionTable().count(name) == 0)
            ADD_FAILURE() << "not in the table: " << name << " " << element;
    for (const auto& [name, element] : permissionTable())
        if (found.count(name) == 0)
            ADD_FAILURE() << "not checked: " << name << " " << element;
}

// The lines a mod wrote, by its tag.
std::vector<std::string> reportsOf(const testsupport::LogCapture& log, const std::string& tag)
{
    // Takes the capture itself, for tests that ask one log for the lines of several mods.
    return linesOf(log.lines, tag);
}

// A mod's own described data: every kind of member round trip through a
// document node, wrong nodes and items refused, and a node that keeps its
// description through full collections after the mod let go of it; the
// viewer classes' descriptions read by name; and the grids and lists of
// plain records with their checked cells.
TEST_F(JavaRuntimeTest, AModKeepsItsOwnDataInDescribedBlocksAndArchivesThem)
{
    // Five numbered steps of one mod. The releases are worked off between them, because a node
    // must keep its description after the mod's proxies are gone.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("DataMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    testsupport::LogCapture log;
    part->think(1, nullptr);
    processDeferredReleases();
    // Step 2 works with the node of step 1 after the first batch of releases. Its "kept" line
    // shows that the description is still there though the mod holds it no longer.
    part->think(2, nullptr);
    processDeferredReleases();
    // The viewer classes the game registers at start-up, read by name.
    initValueGeneratorDescriptions();
    const ClassDescription* source = ClassDescriptionRegistry::getInstance()->findClass(u"CAnimationSource_float");
    ASSERT_NE(source, nullptr);
    // The number of properties is read from the registered class and built into the expected line,
    // so the test does not fix how many the class has.
    const int properties = source->getPropertyCount();
    part->think(3, nullptr);
    part->think(4, nullptr);
    part->think(5, nullptr);
    processDeferredReleases();
    // The same refusal is given for a null node and for a node of another description, and also
    // for an item added too late for an existing node, so its text is used in several lines.
    const std::string other = "java.lang.IllegalArgumentException: null node or a node the item has no member in";
    // The values that go through the archive are chosen to show losses: a whole number wider than
    // 32 bits, a negative coordinate and a text with a letter outside ASCII. "words 4000000000" is
    // beyond the signed 32-bit range and must not come back negative.
    const std::vector<std::string> expected = {
        "items 7 size 60 first count tag 7 parent true",
        "defaults 3 0.5 true 1.25 0 none 1.0,2.0,3.0",
        "written 42 Ferrous \xc3\xa9 false",
        "read 42 0.25 false 90.5 1122334455667788 Ferrous \xc3\xa9 -4.0,5.5,6.0",
        "other node " + other,
        "null node " + other,
        "second description java.lang.IllegalArgumentException: null item or an item of a description already",
        "item index java.lang.IndexOutOfBoundsException: no item at that index",
        "late item " + other + " new node 9",
        "kept Ferrous \xc3\xa9 7 true",
        "released",
        "class CAnimationSource_float of CFloatGenerator properties " + std::to_string(properties) +
            " value at 0 none -1 root true owner true unknown true",
        "grid 4x2 0.5 7.25 outside java.lang.IndexOutOfBoundsException: array cell out of range below "
        "java.lang.IndexOutOfBoundsException: array cell out of range huge java.lang.IllegalArgumentException: array "
        "size negative or over 16777216 cells negative java.lang.IllegalArgumentException: array size negative or "
        "over 16777216 cells",
        "held true CModControl other node java.lang.IllegalArgumentException: null node or a node the item has no "
        "member in",
        "words 4000000000 corner 1.0,2.0,3.0 9 outside java.lang.IndexOutOfBoundsException: array index out of range",
        "group property false unchanged no room java.lang.IllegalArgumentException: the text needs an array of one "
        "String opaque true true false",
    };
    part = nullptr;
    processDeferredReleases();
    EXPECT_EQ(reportsOf(log, "DataMod"), expected);
}

TEST_F(JavaRuntimeTest, ANativeThatNeedsAPermissionTheModLacksThrowsAndChangesNothing)
{
    // Two mods make the same attempts, one without permissions and one with the entity permission.
    // For each attempt the test looks at the exception in Java, the line in the log and the state
    // of the world.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    // The mods' targets: an ore class listed first, a player with a bag and
    // a world of 8^3 air voxels.
    QelGame::EntityClass* ore = world.registerClass(u"RefuseOre");
    ASSERT_EQ(world.server->getUserEntityClassCount(), 0);
    world.server->addUserEntityClasses(ore);
    QelGame::ComplexInventoryModul* bag = registerPlayerWithBag(world);
    world.server->insertPlayer(world.netPlayer(), false);
    QelGame::EntityInstance* player = world.server->getPlayer(0);
    ASSERT_NE(player, nullptr);
    world.net->voxelWorld = new Array3DYContainer<TOstrelData>();
    world.net->voxelWorld->m_array.setSize(8, 8, 8);
    // Reads one cell that both mods try to overwrite. It is air at first and must still be air
    // after each of them.
    const auto voxel = [&world] { return world.net->voxelWorld->getData(CIVector3(2, 2, 2)).getType(); };
    ASSERT_EQ(voxel(), 0u);

    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> none = interfaceOf("RefuseMod")->createServer(access.get(), nullptr);
    qel_refptr<Orbendal::CModServer> entities = interfaceOf("RefuseEntities")->createServer(access.get(), nullptr);
    ASSERT_TRUE(none && entities);
    // A day time that the mods do not set, so an unwanted change can be seen.
    world.net->dayTime = 7;
    const int classes = world.server->getUserEntityClassCount();

    testsupport::LogCapture log;
    // The first mod runs twice: the exception has to come again in the second round, while the
    // line in the engine's log must not.
    none->think(1, nullptr);
    none->think(2, nullptr);
    EXPECT_EQ(world.server->getUserEntityClassCount(), classes);
    EXPECT_EQ(world.net->dayTime, 7);
    EXPECT_EQ(bag->getItemCount(player, ore, false), 0);
    EXPECT_EQ(voxel(), 0u);
    EXPECT_FALSE(world.server->getSimpleTree()->getFir()) << "the refused setter changed the tree";
    entities->think(1, nullptr);
    // The mod with the entity permission gets its item class onto the list; the block, which needs
    // the generation permission, stays out. The count is therefore one more and not two.
    EXPECT_EQ(world.server->getUserEntityClassCount(), classes + 1) << "its item only";
    // Of the ore it may add items, and three are in the bag at the end, as its last line also
    // says.
    EXPECT_EQ(bag->getItemCount(player, ore, false), 3) << "its inventory change only";
    EXPECT_EQ(voxel(), 0u);
    EXPECT_EQ(world.net->dayTime, 7);
    processDeferredReleases();

    // One attempt: the mod's word for it, the native that is called, the permission it needs, and
    // whether the mod that holds just the entity permission gets through.
    struct Row {
        const char* call;
        const char* native;
        const char* element;
        bool entitiesAnswer;
    };
    const Row rows[] = {
        {"block", "Server_ostrel_createBlock", "permission_generationsystem_voxeltypes_entities", false},
        {"item", "Server_createSimpleInventoryItem", "permission_entities", true},
        {"recipe", "Server_ostrel_createRecipe", "permission_entities", true},
        {"tool", "Server_createVoxelToolClass", "permission_entities", true},
        {"count", "CInventoryDataItem_setCount", "permission_entities", true},
        {"add", "InventoryModul_addItems", "permission_entities", true},
        // A taken item handed to the mod (put back at once when answered).
        {"take", "InventoryModul_takeItemOfClass", "permission_entities", true},
        {"voxels", "Server_ostrel_setVoxelArray", "permission_lowlevelengineaccess", false},
        {"day", "NetSystem_setDayTime", "permission_engine", false},
        {"bitmap", "loadBitmapResource", "permission_gui", false},
        // A population object's setter, like the server's own population calls.
        {"tree", "COstrelTreeEntity_setFir", "permission_generationsystem_voxeltypes_entities", false},
    };
    // Both lists come from the same rows. The first mod is refused everywhere; for the second, a
    // row turns into "allowed" where the entity permission is enough.
    std::vector<std::string> expectedNone;
    std::vector<std::string> expectedEntities;
    for (const Row& row : rows) {
        const std::string refusal =
            std::string(row.call) + " java.lang.SecurityException: " + row.native + " needs " + row.element;
        expectedNone.push_back(refusal);
        expectedEntities.push_back(row.entitiesAnswer ? std::string(row.call) + " allowed" : refusal);
        for (const char* mod : {"RefuseMod", "RefuseEntities"}) {
            // Works out from the row whether this mod is refused, so that one check covers both
            // outcomes: exactly one line for a refusal, none for a call that went through.
            const bool refused = std::string(mod) == "RefuseMod" || !row.entitiesAnswer;
            EXPECT_EQ(log.countContaining("Java mod '" + std::string(mod) + "': " + row.native +
                                          " refused: needs " + row.element),
                      refused ? 1 : 0)
                << mod << " " << row.native << ": one line however often it is called";
        }
    }
    // Reads answer without a permission.
    expectedNone.push_back("reads 1 " + std::to_string(classes) + " 0 voxel 0 items 0");
    std::vector<std::string> twice = expectedNone;
    // Two rounds with the same lines, since nothing that the first round tried had an effect on
    // the second.
    twice.insert(twice.end(), expectedNone.begin(), expectedNone.end());
    EXPECT_EQ(reportsOf(log, "RefuseMod"), twice);
    expectedEntities.push_back("reads 1 " + std::to_string(classes + 1) + " 0 voxel 0 items 3");
    EXPECT_EQ(reportsOf(log, "RefuseEntities"), expectedEntities);
    // The refusal that leaves the hook is the hook's exception.
    EXPECT_EQ(log.countContaining("Java mod 'RefuseMod': CModServer.think threw java.lang.SecurityException: "
                                  "NetSystem_setGravity needs permission_engine"),
              1);
    EXPECT_EQ(log.countContaining("Java mod 'RefuseMod': NetSystem_setGravity refused"), 1);

    // Their client parts fill a rectangle in draw: neither holds
    // permission_gui, so nothing reaches the canvas.
    testsupport::RecordingCanvas canvas(64, 48);
    qel_refptr<TestClientAccess> client(new TestClientAccess(&canvas));
    testsupport::LogCapture drawn;
    for (const char* mod : {"RefuseMod", "RefuseEntities"}) {
        qel_refptr<Orbendal::CModClient> part = interfaceOf(mod)->createClient(client.get(), nullptr);
        ASSERT_TRUE(part) << mod;
        part->draw(0.016, nullptr);
        part->draw(0.016, nullptr);
        // Two draws give two exceptions in Java and one line in the log, the same rule as for the
        // other refusals.
        const std::vector<std::string> refusal(
            2, "fill java.lang.SecurityException: CQelCanvas_RectangleFill needs permission_gui");
        EXPECT_EQ(reportsOf(drawn, mod), refusal) << mod;
        EXPECT_EQ(drawn.countContaining("Java mod '" + std::string(mod) +
                                        "': CQelCanvas_RectangleFill refused: needs permission_gui"),
                  1)
            << mod;
    }
    EXPECT_EQ(canvas.journal().size(), 0u);
    // Takes the canvas, a local of this test, away from the access before the releases are worked
    // off, as the mods may still hold the access.
    client->detach();
    processDeferredReleases();
}

TEST_F(JavaRuntimeTest, ANativeCalledWhileNoModsCodeRunsHasNoPermission)
{
    // The permission checks ask which mod is running. This test looks at the object that sets it
    // for the length of a hook, and at what holds when there is none.
    ASSERT_TRUE(started);
    EXPECT_EQ(Orbendal::javaCallingMod(), nullptr);
    // The mod's entry in the runtime and not one of its parts, since the entry is what carries the
    // permissions.
    CJavaRuntimeMod* own = nullptr;
    for (const auto& mod : CJavaRuntime::getInstance().getMods())
        if (toUtf8(mod->getName()) == "OwnMod")
            own = mod.get();
    ASSERT_NE(own, nullptr);
    {
        // Sets the calling mod for the length of the block and puts the previous one back at its
        // end. That matters for hooks within hooks: a mod's call into the engine can run another
        // mod's hook before it returns.
        Orbendal::CJavaCallingMod outer(own);
        EXPECT_EQ(Orbendal::javaCallingMod(), own);
        {
            // A part no mod made runs as no mod; the previous one comes back.
            Orbendal::CJavaCallingMod inner(static_cast<const ReferenceADR*>(own));
            EXPECT_EQ(Orbendal::javaCallingMod(), nullptr);
        }
        EXPECT_EQ(Orbendal::javaCallingMod(), own);
    }
    EXPECT_EQ(Orbendal::javaCallingMod(), nullptr);
}

QelGame::Entity* worldEntityOf(QelGame::Server& server, const char16_t* className)
{
    // Answers the first entity whose class has this name, or null. The class is checked for null
    // before its name is read, and the pointer is borrowed from the world.
    for (int i = 0; i < server.getWorldCount(); ++i) {
        QelGame::Entity* entity = server.getWorldEntity(i);
        if (entity->getEntityClass() && entity->getEntityClass()->getEntityName() == CQelString(className))
            return entity;
    }
    return nullptr;
}

TEST_F(JavaRuntimeTest, WhatJavaHoldsStaysValidAndIsReleasedOnTheMainThread)
{
    // Ownership seen from the mod's side, with records and tool tables whose counts are read
    // before and after the queued releases.
    ASSERT_TRUE(started);
    gametest::ServerWorld world;
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("OwnMod")->createServer(access.get(), nullptr);
    ASSERT_TRUE(part);
    testsupport::MessageBoxCapture effects; // a server without content has no effects
    testsupport::LogCapture log;
    // Runs the hook in which the mod builds its classes; the entity of step 1 is made from one of
    // them.
    part->loadNormalEntities(nullptr);

    part->think(1, nullptr);
    processDeferredReleases();
    // The entity leaves the world; the mod's proxy still holds it.
    auto* made = dynamic_cast<QelGame::EntityInstance*>(worldEntityOf(*world.server, u"Own_Item"));
    ASSERT_NE(made, nullptr);
    // Destroyed first and taken out of the world second, then the reference received is dropped.
    // From there on the proxy alone keeps the object, in its destroyed state, and step 2 must be
    // able to read it.
    made->destroy();
    qel_refptr<QelGame::Entity> taken = world.server->takeWorldEntity(made);
    taken = nullptr;
    part->think(2, nullptr);

    // A block record and its tool table let go to the finaliser: nothing is
    // counted off this thread, the releases wait here.
    const int queued = pendingDeferredReleases();
    part->think(3, nullptr);
    std::string address;
    // The mod prints the address of its tool table as a decimal number, as the test has no other
    // way to an object that is let go within the same step. The text before it is 8 characters
    // long.
    for (const std::string& line : reportsOf(log, "OwnMod"))
        if (line.rfind("tool at ", 0) == 0)
            address = line.substr(8);
    ASSERT_FALSE(address.empty());
    // Turning the number back into a pointer is good only because the releases are still queued:
    // the table can't have been freed before this thread works them off.
    auto* tools = reinterpret_cast<QelGame::COstrelToolInfo*>(std::stoll(address));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->getRefCount(), 2) << "the record's and the proxy's references, untouched off this thread";
    EXPECT_GE(pendingDeferredReleases() - queued, 2) << "the record's delete and the tool table's release";
    // The test's own reference keeps the table alive for the count after the queue: 2 and 1 make
    // 3, the two queued releases take 2, and 1 is left. Giving that one back frees the table.
    tools->incRef();
    processDeferredReleases();
    EXPECT_EQ(tools->getRefCount(), 1) << "both released here";
    tools->decRef();

    part->think(4, nullptr);
    // The address differs from run to run and is put into the expected line as it was read. The
    // other lines are fixed, among them the refusals of a null tool table and of box sizes beyond
    // the limit.
    const std::vector<std::string> expected = {
        "built true true true",
        "null tool java.lang.IllegalArgumentException: tool info is null",
        "made true",
        "kept tool 0.5 corner 2.0 destroyed true",
        "tool at " + address,
        "size java.lang.IllegalArgumentException: voxel container box must hold 1 to 16777216 cells",
        "cells java.lang.IllegalArgumentException: voxel container box must hold 1 to 16777216 cells",
        "entry java.lang.IndexOutOfBoundsException: list index out of range",
    };
    EXPECT_EQ(reportsOf(log, "OwnMod"), expected);
    part = nullptr;
    processDeferredReleases();
}

TEST_F(JavaRuntimeTest, AModReadsDocumentsByContentNameOnly)
{
    // A mod opens documents by a name within the content. The test mounts a folder with one file
    // and then asks for that file in permitted ways and in ways that would leave the content.
    ASSERT_TRUE(started);
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.path() + "/owndocs");
    // The stream is a temporary, so the file is closed at the end of the statement and complete
    // before it is read.
    std::ofstream(folder.path() + "/owndocs/own.xml")
        << "<own><entry name=\"a\" value=\"1\"/><entry name=\"b\" value=\"2\"/><other/></own>\n";
    const CQelString mount = fromUtf8(folder.path() + "/");
    // Makes the temporary folder part of the content, so a name such as owndocs/own.xml is
    // resolved within it.
    ASSERT_NE(CFileSystem::getInstance()->addArchive(mount, u"filesystem"), nullptr);
    gametest::ServerWorld world;
    qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
    qel_refptr<Orbendal::CModServer> part = interfaceOf("OwnMod")->createServer(access.get(), nullptr);
    testsupport::LogCapture log;
    part->think(5, nullptr);
    // Taken out again before the comparison, as the file system is shared by the whole process and
    // the folder is deleted at the end of this test.
    CFileSystem::getInstance()->removeArchive(mount);
    // The mod prints the result and two counts of the entries. A backslash is accepted as a
    // separator. Going up, a leading slash, a drive letter and a path of the host system each give
    // 1001 with no entries, the same as a file that is not there, so a mod can't tell from the
    // answer what exists outside.
    const std::vector<std::string> expected = {
        "document owndocs/own.xml 0 2 2",       "document owndocs\\own.xml 0 2 2",
        "document ../owndocs/own.xml 1001 0 0", "document /owndocs/own.xml 1001 0 0",
        "document c:owndocs/own.xml 1001 0 0",  "document \xc2\xa7/tmp/own.xml 1001 0 0",
        "document owndocs/missing.xml 1001 0 0",
    };
    EXPECT_EQ(reportsOf(log, "OwnMod"), expected);
    part = nullptr;
    processDeferredReleases();
}

// The mod's classes in a saved game: read back with the mod present, and
// without it each of them is dropped with one log line while the rest stays.
TEST_F(JavaRuntimeTest, ASavedGameWithAModsItemsReadsThemBackOnlyWithTheMod)
{
    // The same saved document is read by a game with the mod and by one without, so the difference
    // in the outcome comes from the mod alone.
    ASSERT_TRUE(started);
    const char16_t* modClasses[] = {u"Own_Item", u"Own_Tool", u"Own_Recipe"};
    // A game with the mod: its classes, one entity of each and a crate.
    const auto game = [&](bool withMod, auto&& body) {
        gametest::ServerWorld world;
        world.registerClass(u"Crate", u"");
        world.server->loadMaterialIDs(CQelString());
        qel_refptr<TestServerAccess> access(new TestServerAccess(world.server.get(), world.net.get()));
        qel_refptr<Orbendal::CModServer> part;
        // Without the mod the part stays null, and the terrain step, in which the mod would build
        // its classes, is left out.
        if (withMod) {
            part = interfaceOf("OwnMod")->createServer(access.get(), nullptr);
            world.server->addModServer(part.get());
            world.server->createTerrainMaterials();
        }
        body(world);
        part = nullptr;
        world.server.reset();
        processDeferredReleases();
    };
    // Declared outside the games, since it has to outlive the first of them.
    qel_refptr<CXMLDocument> saved(new CXMLDocument());
    testsupport::MessageBoxCapture effects; // a server without content has no effects
    testsupport::LogCapture log;
    game(true, [&](gametest::ServerWorld& world) {
        QelGame::EntityFactory* factory = world.server->getEntityFactory();
        // One entity of each of the mod's classes that can lie in the world. Their positions play
        // no part in the checks; only their classes are looked for afterwards.
        for (const char16_t* name : modClasses) {
            ASSERT_NE(factory->findEntityClass(name), nullptr) << toUtf8(CQelString(name));
            ASSERT_NE(factory->createEntity(name, CVector3(1, 2, 3)), nullptr) << toUtf8(CQelString(name));
        }
        EXPECT_NE(factory->findEntityClass(u"Own_Block"), nullptr) << "the block's class too";
        ASSERT_NE(factory->createEntity(u"Crate", CVector3(4, 5, 6)), nullptr);
        world.server->saveEntities(*saved->getRoot()->addNode(u"serverdata"));
    });
    // Read before the second game with the mod starts, which would write the same lines again into
    // this capture.
    EXPECT_EQ(reportsOf(log, "OwnMod"), (std::vector<std::string>{"built true true true", "block true"}));
    const auto readBack = [&](gametest::ServerWorld& world) {
        world.server->loadEntities(*saved->getRoot()->getNodeByName(u"serverdata"));
    };
    game(true, [&](gametest::ServerWorld& world) {
        // A capture for the reading alone, so that lines from building the classes don't count.
        testsupport::LogCapture reading;
        readBack(world);
        for (const char16_t* name : modClasses)
            EXPECT_NE(worldEntityOf(*world.server, name), nullptr) << toUtf8(CQelString(name));
        EXPECT_NE(worldEntityOf(*world.server, u"Crate"), nullptr);
        EXPECT_EQ(reading.countContaining("readEntity: no entity class registered"), 0);
    });
    game(false, [&](gametest::ServerWorld& world) {
        testsupport::LogCapture reading;
        readBack(world);
        for (const char16_t* name : modClasses) {
            EXPECT_EQ(worldEntityOf(*world.server, name), nullptr) << toUtf8(CQelString(name));
            // One line for each lost class, with its name. More than one would mean that an entity
            // is tried repeatedly.
            EXPECT_EQ(reading.countContaining("readEntity: no entity class registered as \"" +
                                              toUtf8(CQelString(name)) + "\""),
                      1);
        }
        // The crate was saved after the mod's three entities, so an unknown class must not end the
        // reading of the list.
        EXPECT_NE(worldEntityOf(*world.server, u"Crate"), nullptr) << "the rest stays";
    });
}


// The player's inventory in a saved game (savePlayer writes it within
// player 0's node): the mod's block item, tool, item and recipe item come
// back with their counts when the mod is there; without the mod each of
// them is kept aside with its log lines, the other items stay, and a save
// without the mod keeps them for the next game with it.
TEST_F(JavaRuntimeTest, APlayersInventoryWithModItemsComesBackWithTheModAndKeepsThemAsideWithout)
{
    // Four games one after another: saving with the mod, loading with it, loading and saving again
    // without it, and loading with it once more. The last one shows that the detour without the
    // mod cost nothing.
    ASSERT_TRUE(started);
    const char16_t* modClasses[] = {u"Own_Block", u"Own_Tool", u"Own_Item", u"Own_Recipe"};
    struct Player {
        // Declared first, so it is destroyed last, after the part and the access that refer to its
        // server.
        gametest::ServerWorld world;
        QelGame::ComplexInventoryModul* bag = nullptr;
        QelGame::GameEntity* stone = nullptr;
        qel_refptr<TestServerAccess> access;
        qel_refptr<Orbendal::CModServer> part;
        QelGame::EntityInstance* player = nullptr;

        // The order is that of a starting game: classes, material names, the mod and its content,
        // and then the player. A player inserted earlier would be there before the classes whose
        // items it is to hold.
        Player(JavaRuntimeTest::ModFinder find, bool withMod)
        {
            stone = world.registerClass(u"Stone", u"");
            bag = registerPlayerWithBag(world);
            world.server->loadMaterialIDs(CQelString());
            access = new TestServerAccess(world.server.get(), world.net.get());
            if (withMod) {
                part = find("OwnMod")->createServer(access.get(), nullptr);
                world.server->addModServer(part.get());
                world.server->createTerrainMaterials();
            }
            world.server->insertPlayer(world.netPlayer(), false);
            player = world.server->getPlayer(0);
        }
        // Resets the server before the queue is worked off, so that releases which the server's
        // end adds are carried out in this game as well.
        ~Player()
        {
            part = nullptr;
            world.server.reset();
            processDeferredReleases();
        }
        QelGame::EntityClass* cls(const char16_t* name) { return world.server->getEntityClassByName(name); }
        // Answers 0 for a class that doesn't exist, as the mod's classes in a game without the
        // mod, so callers need not ask first.
        int count(const char16_t* name)
        {
            QelGame::EntityClass* c = cls(name);
            return c ? bag->getItemCount(player, c, true) : 0;
        }
    };
    testsupport::MessageBoxCapture effects; // a server without content has no effects
    CXMLDocument saved;
    {
        Player game(&JavaRuntimeTest::interfaceOf, true);
        ASSERT_NE(game.player, nullptr);
        // Amounts 1, 2, 3 and 4 in the order of the names and 7 of the stone, all different, so
        // that items mixed up on reading would show in the counts.
        int count = 1;
        for (const char16_t* name : modClasses) {
            ASSERT_NE(game.cls(name), nullptr) << toUtf8(CQelString(name));
            game.bag->addItems(game.player, game.cls(name), count++);
        }
        game.bag->addItems(game.player, game.stone, 7);
        ASSERT_EQ(game.count(u"Own_Recipe"), 4);
        game.world.server->savePlayer(*saved.getRoot());
    }
    {
        Player game(&JavaRuntimeTest::interfaceOf, true);
        testsupport::LogCapture log;
        // The new game's player is already there with an empty bag; loading fills it from the
        // saved node.
        game.world.server->loadPlayer(*saved.getRoot());
        int count = 1;
        for (const char16_t* name : modClasses)
            EXPECT_EQ(game.count(name), count++) << toUtf8(CQelString(name));
        EXPECT_EQ(game.count(u"Stone"), 7);
        EXPECT_EQ(log.countContaining("dropped"), 0) << ::testing::PrintToString(log.lines);
    }
    // The second save, written without the mod. It has to contain the mod's entries although none
    // of their classes was known when it was made.
    CXMLDocument savedWithout;
    {
        Player game(&JavaRuntimeTest::interfaceOf, false);
        testsupport::LogCapture log;
        game.world.server->loadPlayer(*saved.getRoot());
        EXPECT_EQ(game.count(u"Stone"), 7) << "the other items stay";
        for (const char16_t* name : modClasses) {
            EXPECT_EQ(game.cls(name), nullptr);
            // Two lines are expected for each class: one from looking the class up and one saying
            // that the entry is kept. The word "dropped" must not appear, which tells this case
            // from that of entities lying in the world.
            EXPECT_EQ(log.countContaining("Missing Entityclass: " + toUtf8(CQelString(name))), 1)
                << ::testing::PrintToString(log.lines);
            EXPECT_EQ(log.countContaining("an entry of class \"" + toUtf8(CQelString(name)) +
                                          "\", which is not there, is kept aside as it was stored"),
                      1)
                << ::testing::PrintToString(log.lines);
        }
        EXPECT_EQ(log.countContaining("dropped"), 0) << ::testing::PrintToString(log.lines);
        // One entry for each of the mod's four classes; the stone is in the bag and not among
        // them.
        EXPECT_EQ(game.world.server->playerKeptAside().size(), 4u);
        game.world.server->savePlayer(*savedWithout.getRoot());
    }
    {
        Player game(&JavaRuntimeTest::interfaceOf, true);
        testsupport::LogCapture log;
        // Reads the save of the game without the mod and not the first one. The entries that were
        // kept aside become items again with their counts, and nothing remains aside.
        game.world.server->loadPlayer(*savedWithout.getRoot());
        int count = 1;
        for (const char16_t* name : modClasses)
            EXPECT_EQ(game.count(name), count++) << toUtf8(CQelString(name)) << ": back with the mod";
        EXPECT_EQ(game.count(u"Stone"), 7);
        EXPECT_TRUE(game.world.server->playerKeptAside().empty());
    }
}


// A mod may keep a player's entity after the game ended (its proxy holds a
// reference): the server lets go of the player's network object, which the
// session frees after it, so the entity's end reaches nothing freed.
TEST(JavaModLifetimes, APlayerEntityAModKeepsOutlivesTheServerAndItsNetworkPlayer)
{
    // Declared outside the block, so the entity outlives the world. The pointer stands in for the
    // reference that a mod's proxy would hold; no VM is needed for this.
    qel_refptr<QelGame::EntityInstance> kept;
    {
        gametest::ServerWorld world;
        world.registerClass(u"Player", u"");
        entitytest::RecordingNetPlayer* net = world.netPlayer();
        world.server->insertPlayer(net, false);
        kept = world.server->getPlayer(0);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->ei_getPlayer(), net);
        // The server goes while the network player still exists, in the order a session ends. The
        // entity has to drop its pointer at this moment, as there is no later one at which it
        // would hear of the player's end.
        world.server.reset();
        EXPECT_EQ(kept->ei_getPlayer(), nullptr);
    }
    // The entity's destructor runs here, with neither server nor network player left. A pointer
    // that had not been cleared would be used now.
    kept = nullptr;
    processDeferredReleases();
}

} // namespace
