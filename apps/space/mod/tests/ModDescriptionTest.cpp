// Mod descriptions read from real files, their permissions, and the game's
// mod list refusing conflicting mods.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ModControl.h"
#include "ModRuntime.h"
#include "core/LogCapture.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace Orbendal;

namespace {

// Runs each test against its own temporary folder, because gtest builds a new fixture object per
// test. Tests write real files through read, so the path checks meet an actual mod folder on disk.
class ModDescription : public ::testing::Test {
protected:
    // Writes mods/<folder>/modinfo.xml and reads it into a new description.
    qel_refptr<CModControl> read(const std::string& xml, int expected = MOD_DESCRIPTION_OK,
                                 const std::string& folder = "m")
    {
        // An existing folder is no error here, so a test can lay out links in mods/m first or call
        // read several times with the same folder.
        std::filesystem::create_directories(temp.file("mods/" + folder));
        const std::string path = temp.file("mods/" + folder + "/modinfo.xml");
        testsupport::writeFile(path, xml);
        qel_refptr<CModControl> mod(new CModControl());
        // EXPECT rather than ASSERT: gtest's fatal assertions need a function returning void, and
        // the refusal tests go on to inspect the description handed back.
        EXPECT_EQ(mod->readDescription(fromUtf8(path)), expected) << xml;
        return mod;
    }

    testsupport::TempFolder temp;
};

// One document covers the root attributes, both kinds of child list and the passed-over elements,
// so that order and counts are checked with everything mixed together.
TEST_F(ModDescription, RootAttributesAndPermissionsInFileOrder)
{
    auto mod = read(R"(<mod name="Tools" version="7" library="lib/tools.jar" initclass="a.b.Init"
                         allowlatertobeadded="true" ignore="true">
        <libraryrelativ path="extra/x.jar"/>
        <libraryrelativ path=""/>
        <permission_entities cooperationlevel="Exclusive"/>
        <permission_gui cooperationlevel="exclusive"/>
        <permission_entities/>
        <permission_lowlevelengineaccess cooperationlevel="exclusive"/>
        <Permission_engine/>
        <other/>
      </mod>)");
    EXPECT_EQ(toUtf8(mod->getModName()), "Tools");
    EXPECT_EQ(mod->getModVersion(), 7);
    EXPECT_EQ(toUtf8(mod->getLibrary()), "lib/tools.jar");
    EXPECT_EQ(toUtf8(mod->getInitClass()), "a.b.Init");
    EXPECT_TRUE(mod->getAllowLaterToBeAdded());
    EXPECT_TRUE(mod->getIgnore());
    // Two libraryrelativ elements are in the file, but the one with an empty path is passed over
    // without refusing the description. ASSERT stops the test before index 0 is used on an empty
    // list.
    ASSERT_EQ(mod->getRelativeLibraries().size(), 1u);
    EXPECT_EQ(toUtf8(mod->getRelativeLibraries()[0]), "extra/x.jar");
    // The element that looks like a permission but is none (its case) is
    // told as a warning naming it; <other/> is not.
    ASSERT_EQ(mod->getWarnings().size(), 1u);
    // Only the start of the message is compared, so the rest of its wording may change.
    EXPECT_NE(toUtf8(mod->getWarnings()[0]).find("The mod 'Tools' asks for the unknown permission 'Permission_engine'"),
              std::string::npos)
        << toUtf8(mod->getWarnings()[0]);

    // Five elements look like permissions, but Permission_engine with its capital P is not taken
    // as one. The repeated permission_entities is kept as an entry of its own, not merged.
    ASSERT_EQ(mod->getPermissionsCount(), 4);
    struct Expect {
        const char* className;
        int32_t level;
    };
    // The level is compared with its case: "Exclusive" on the first element counts as normal,
    // while "exclusive" on permission_gui counts. The third element names no level and gets
    // normal.
    const Expect expected[] = {{"CPermission_Entities", MOD_COOPERATION_NORMAL},
                               {"CPermission_GUI", MOD_COOPERATION_EXCLUSIVE},
                               {"CPermission_Entities", MOD_COOPERATION_NORMAL},
                               {"CPermission_LowLevelEngineAccess", MOD_COOPERATION_EXCLUSIVE}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(toUtf8(mod->getPermissions(i)->getClassName()), expected[i].className) << i;
        EXPECT_EQ(mod->getPermissions(i)->getCooperationLevel(), expected[i].level) << i;
        EXPECT_EQ(mod->getPermissions(i)->getOwner(), mod.get());
    }
    // Valid indices are 0 to 3; one past the end answers null instead of reading outside the list.
    EXPECT_EQ(mod->getPermissions(4), nullptr);
    EXPECT_TRUE(mod->m_permissionEntities);
    EXPECT_TRUE(mod->m_permissionGUI);
    EXPECT_TRUE(mod->m_permissionLowLevelEngineAccess);
    // The misspelt Permission_engine must not set the flag either, or the mod would be granted
    // something it only got a warning about.
    EXPECT_FALSE(mod->m_permissionEngine);
    EXPECT_FALSE(mod->m_permissionGenerationGenerator);
    EXPECT_FALSE(mod->m_permissionGenerationVoxelTypesEntities);

    EXPECT_EQ(mod->getPermissionByName(CQelString(u"permission_gui")), mod->getPermissions(1));
    // permission_entities stands at indices 0 and 2; the lookup answers the first in file order.
    EXPECT_EQ(mod->getPermissionByName(CQelString(u"permission_entities")), mod->getPermissions(0));
    EXPECT_EQ(mod->getPermissionByName(CQelString(u"permission_engine")), nullptr);
    EXPECT_EQ(mod->getPermissionByName(CQelString(u"")), nullptr);
}

// A "normal" in the file is overridden for the generator and the engine, while the voxel types
// kind keeps it. For the GUI, GameModListRefusesConflictingMods shows the default: two
// permission_gui elements without a level conflict there.
TEST_F(ModDescription, GeneratorGuiAndEngineAreAlwaysExclusive)
{
    auto mod = read(R"(<m><permission_generationsystem_generator cooperationlevel="normal"/>
        <permission_engine cooperationlevel="normal"/>
        <permission_generationsystem_voxeltypes_entities cooperationlevel="normal"/></m>)");
    ASSERT_EQ(mod->getPermissionsCount(), 3);
    EXPECT_EQ(mod->getPermissions(0)->getCooperationLevel(), MOD_COOPERATION_EXCLUSIVE);
    EXPECT_EQ(mod->getPermissions(1)->getCooperationLevel(), MOD_COOPERATION_EXCLUSIVE);
    EXPECT_EQ(mod->getPermissions(2)->getCooperationLevel(), MOD_COOPERATION_NORMAL);
    EXPECT_TRUE(mod->m_permissionGenerationGenerator);
    EXPECT_TRUE(mod->m_permissionEngine);
    EXPECT_TRUE(mod->m_permissionGenerationVoxelTypesEntities);
}

TEST_F(ModDescription, MissingFileOrEmptyDocumentKeepsDefaults)
{
    // Read directly instead of through read, which would create the folder and the file. Neither
    // exists here, and that is not worth a log line.
    qel_refptr<CModControl> mod(new CModControl());
    testsupport::LogCapture log;
    EXPECT_EQ(mod->readDescription(temp.wide("absent/modinfo.xml")), MOD_DESCRIPTION_MISSING);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(mod->getModName().length(), 0);
    EXPECT_EQ(mod->getModVersion(), 0);
    EXPECT_FALSE(mod->getAllowLaterToBeAdded());
    EXPECT_FALSE(mod->getIgnore());
    EXPECT_EQ(mod->getPermissionsCount(), 0);

    // An XML declaration without a root element counts as a good description with nothing in it,
    // so read expects MOD_DESCRIPTION_OK.
    auto empty = read("<?xml version=\"1.0\"?>");
    EXPECT_EQ(empty->getModVersion(), 0);
    EXPECT_EQ(empty->getPermissionsCount(), 0);
}

// Each bad description is refused with a line naming the file and no
// exception; the description is back at its defaults.
TEST_F(ModDescription, BadDescriptionsAreRefused)
{
    // The values fail in different ways: a number and a flag that do not convert, absolute paths,
    // the separators ":" and ";", and ".." steps. "lib/../../x.jar" enters lib, returns to the mod
    // folder and then leaves it. The backslash form must be refused even where the system takes a
    // backslash as an ordinary name character. In the last case a good library comes before the
    // bad one, so a partly filled list has to be emptied again.
    const char* cases[] = {
        R"(<m name="x" version="abc"><permission_gui/></m>)",
        R"(<m name="x" allowlatertobeadded="maybe"><permission_gui/></m>)",
        R"(<m name="x" library="../x.jar"><permission_gui/></m>)",
        R"(<m name="x" library="/tmp/x.jar"/>)",
        R"(<m name="x" library="a.jar:b.jar"/>)",
        R"(<m name="x" library="a.jar;b.jar"/>)",
        R"(<m name="x" library="lib\..\..\x.jar"/>)",
        R"(<m name="x"><libraryrelativ path="lib/../../x.jar"/></m>)",
        R"(<m name="x"><libraryrelativ path="ok.jar"/><libraryrelativ path="/etc/x.jar"/></m>)",
    };
    // The capture is made anew in each round, so the count of one line belongs to this case alone.
    for (const char* xml : cases) {
        testsupport::LogCapture log;
        auto mod = read(xml, MOD_DESCRIPTION_BAD);
        EXPECT_EQ(log.countStartingWith("Mod description '"), 1) << xml;
        EXPECT_TRUE(log.contains("modinfo.xml")) << xml;
        EXPECT_EQ(mod->getModName().length(), 0) << xml;
        EXPECT_EQ(mod->getPermissionsCount(), 0) << xml;
        EXPECT_FALSE(mod->m_permissionGUI) << xml;
        EXPECT_TRUE(mod->getRelativeLibraries().empty()) << xml;
    }
}

TEST_F(ModDescription, LinkOutOfTheModFolderIsRefused)
{
    std::filesystem::create_directories(temp.file("mods/m"));
    std::filesystem::create_directories(temp.file("outside"));
    // "lib/x.jar" has no ".." and looks harmless as text; only following the link on disk shows
    // that it ends in outside. The archive itself is never created, so the refusal cannot depend
    // on its being there.
    std::filesystem::create_directory_symlink(temp.file("outside"), temp.file("mods/m/lib"));
    std::filesystem::create_directories(temp.file("mods/m/inner"));
    // The counterpart: a link whose target stays below mods/m, which must be accepted.
    std::filesystem::create_directory_symlink(temp.file("mods/m/inner"), temp.file("mods/m/alias"));

    testsupport::LogCapture log;
    read(R"(<m library="lib/x.jar"/>)", MOD_DESCRIPTION_BAD);
    read(R"(<m><libraryrelativ path="lib/y.jar"/></m>)", MOD_DESCRIPTION_BAD);
    EXPECT_EQ(log.countStartingWith("Mod description '"), 2);
    auto inside = read(R"(<m library="alias/x.jar"/>)");
    // The path is kept as the file wrote it, with the link's name and not its target inner.
    EXPECT_EQ(toUtf8(inside->getLibrary()), "alias/x.jar");
}

TEST_F(ModDescription, OversizedFileIsRefusedUnread)
{
    // The text is well-formed XML, so only its size can cause the refusal: 14 characters of
    // opening tag, 1048576 spaces and 4 of closing tag make 1048594 bytes, 18 over the limit.
    std::string xml = "<m name=\"big\">";
    xml.append(static_cast<size_t>(CModControl::MaxDescriptionBytes), ' ');
    xml += "</m>";
    testsupport::LogCapture log;
    auto mod = read(xml, MOD_DESCRIPTION_BAD);
    EXPECT_EQ(log.countStartingWith("Mod description '"), 1);
}

TEST_F(ModDescription, ReadingAgainReplacesTheFormerDescription)
{
    std::filesystem::create_directories(temp.file("mods/m"));
    const std::string path = temp.file("mods/m/modinfo.xml");
    // The same object is read into twice. The second file names no version and no permission_gui,
    // so a version still at 3, a count of 2 or a set GUI flag would be left over from the first
    // read.
    qel_refptr<CModControl> mod(new CModControl());
    testsupport::writeFile(path, R"(<m name="a" version="3"><permission_gui/></m>)");
    ASSERT_EQ(mod->readDescription(fromUtf8(path)), MOD_DESCRIPTION_OK);
    testsupport::writeFile(path, R"(<m name="b"><permission_entities/></m>)");
    ASSERT_EQ(mod->readDescription(fromUtf8(path)), MOD_DESCRIPTION_OK);
    EXPECT_EQ(toUtf8(mod->getModName()), "b");
    EXPECT_EQ(mod->getModVersion(), 0);
    EXPECT_EQ(mod->getPermissionsCount(), 1);
    EXPECT_FALSE(mod->m_permissionGUI);
}

// Needs no files, so it does without the fixture and builds the permissions directly.
TEST(ModPermission, KindsAndConflicts)
{
    qel_refptr<CPermission_Base> a(new CPermission_Entities());
    qel_refptr<CPermission_Base> b(new CPermission_Entities());
    qel_refptr<CPermission_Base> gui(new CPermission_GUI());
    EXPECT_TRUE(a->isSameKind(b.get()));
    EXPECT_FALSE(a->isSameKind(gui.get()));
    EXPECT_FALSE(a->isSameKind(nullptr));

    // gui stands first, so the searches have to pass over an entry of another kind before they
    // reach b.
    const CPermissionList list{gui, b};
    EXPECT_TRUE(a->hasSameKind(list));
    EXPECT_FALSE(a->hasSameKind(CPermissionList{gui}));
    // Being of the same kind is not enough: both sides are normal here. The next steps make first
    // b and then a exclusive, and either one alone is a conflict.
    EXPECT_EQ(a->findConflict(list), nullptr);
    b->setCooperationLevel(MOD_COOPERATION_EXCLUSIVE);
    EXPECT_EQ(a->findConflict(list), b.get());
    b->setCooperationLevel(MOD_COOPERATION_NORMAL);
    a->setCooperationLevel(MOD_COOPERATION_EXCLUSIVE);
    EXPECT_EQ(a->findConflict(list), b.get());

    const char* names[] = {"CPermission_LowLevelEngineAccess", "CPermission_GenerationSystem_VoxelTypes_Entities",
                           "CPermission_GenerationSystem_Generator", "CPermission_Entities", "CPermission_GUI",
                           "CPermission_Engine"};
    // The order must match names, since both arrays are read with the same index.
    qel_refptr<CPermission_Base> kinds[] = {
        new CPermission_LowLevelEngineAccess(), new CPermission_GenerationSystem_VoxelTypes_Entities(),
        new CPermission_GenerationSystem_Generator(), new CPermission_Entities(), new CPermission_GUI(),
        new CPermission_Engine()};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(toUtf8(kinds[i]->getClassName()), names[i]);
        // All 36 pairs are tried, and only the 6 on the diagonal may match, so no kind is taken
        // for another through the shared base class.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(kinds[i]->isSameKind(kinds[k].get()), i == k) << i << " " << k;
    }
    qel_refptr<CModControl> mod(new CModControl());
    EXPECT_EQ(toUtf8(mod->getClassName()), "CModControl");
    EXPECT_EQ(toUtf8(qel_refptr<CJavaRuntimeMod>(new CJavaRuntimeMod())->getClassName()), "CJavaRuntimeMod");
}

// Adds four descriptions to one game's list and checks the answer, the log, the player's messages
// and the references held after refusals.
TEST_F(ModDescription, GameModListRefusesConflictingMods)
{
    auto first = read(R"(<m name="first"><permission_entities/><permission_gui/></m>)", 0, "a");
    auto shared = read(R"(<m name="shared"><permission_entities/></m>)", 0, "b");
    auto greedy = read(R"(<m name="greedy"><permission_entities cooperationlevel="exclusive"/></m>)", 0, "c");
    auto painter = read(R"(<m name="painter"><permission_gui/></m>)", 0, "d");

    qel_refptr<CInternModControl> game(new CInternModControl());
    std::vector<std::string> told;
    // The teller is global and captures told by reference, so it has to be uninstalled before told
    // goes out of scope.
    installModFaultTeller([&told](const CQelString& text) { told.push_back(toUtf8(text)); });
    testsupport::LogCapture log;
    EXPECT_TRUE(game->addMod(first.get()));
    EXPECT_TRUE(game->addMod(shared.get()));
    // Both first and shared hold permission_entities at the normal level; the conflict reported is
    // with first, whose entry comes earlier in the list.
    EXPECT_FALSE(game->addMod(greedy.get()));
    EXPECT_FALSE(game->addMod(painter.get()));
    EXPECT_FALSE(game->addMod(first.get()));
    EXPECT_FALSE(game->addMod(nullptr));
    // Four calls answer false but only three log: the null description is turned away silently.
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.countContaining("'greedy' refused"), 1);
    EXPECT_EQ(log.countContaining("'painter' refused: its permission_gui conflicts with mod 'first'"), 1);
    installModFaultTeller({});
    // The player hears of each conflict; a mod listed twice is only logged.
    const std::vector<std::string> expectedTold = {
        "The mod 'greedy' does not run in this world: its permission_entities conflicts with the mod 'first' (one "
        "of the two asks for it exclusively).",
        "The mod 'painter' does not run in this world: its permission_gui conflicts with the mod 'first' (one of "
        "the two asks for it exclusively)."};
    EXPECT_EQ(told, expectedTold);

    // Only the two accepted mods are listed, in the order added; a refused mod leaves neither
    // itself nor its permissions behind.
    ASSERT_EQ(game->getModCount(), 2);
    EXPECT_EQ(game->getMod(0), first.get());
    EXPECT_EQ(game->getMod(1), shared.get());
    EXPECT_EQ(game->getMod(2), nullptr);
    // Two permissions from first and one from shared, appended in that order, which puts shared's
    // at index 2.
    ASSERT_EQ(game->getPermissionList().size(), 3u);
    EXPECT_EQ(game->getPermissionList()[2].get(), shared->getPermissions(0));
    // The list holds its own references.
    EXPECT_EQ(first->getRefCount(), 2);
    // One reference is in the mod's own permission list and one in the game's; the raw pointer
    // from getPermissions adds none.
    EXPECT_EQ(first->getPermissions(0)->getRefCount(), 2);
}

} // namespace
