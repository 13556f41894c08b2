/*
 * Checks how file names are sorted into kinds, which names are accepted, and how
 * GameInstance::scan turns the mounted folders into a tree of GameDirectory and GameFile objects.
 * The scan tests lay out files below "game" and "user" in a temporary folder, call mount, then
 * scan, and compare the listing of the root directory. Lookups by findFile work on the tree of the
 * last scan, so they find nothing before the first one. The tests also pin the order of entries,
 * the merging of both folders and the end of the scan when links form loops.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "gamedir/GameFile.h"
#include "gamedir/GameInstance.h"
#include "support/GameFolderFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::GameFolderTest;
namespace fs = std::filesystem;

namespace {

TEST(GameFileKinds, TheLastExtensionDecidesCaseSensitively)
{
    struct Case {
        const char16_t* name;
        GameFileKind kind;
    };
    // The text after the last dot is compared exactly: "a.b.xmlentity" is an entity class, while
    // "door.xmlentity.bak" ends in "bak" and is plain. Without a dot the whole name is no
    // extension, so "xmlentity" is plain too.
    const Case cases[] = {
        {u"door.xmlentity", GameFileKind::EntityClass},
        {u"a.b.xmlentity", GameFileKind::EntityClass},
        {u"xmlentity", GameFileKind::Plain},
        {u"door.xmlentity.bak", GameFileKind::Plain},
        {u"door.XMLENTITY", GameFileKind::Plain},
        {u"noise.xmltriggerclass", GameFileKind::TriggerClass},
        {u"step.ogg", GameFileKind::Sound},
        {u"step.wav", GameFileKind::Sound},
        {u"STEP.OGG", GameFileKind::Plain},
        {u"tree.qel3d", GameFileKind::Model},
        {u"a.jpg", GameFileKind::Image},
        {u"a.bmp", GameFileKind::Image},
        {u"a.png", GameFileKind::Image},
        {u"a.gif", GameFileKind::Image},
        {u"a.pcx", GameFileKind::Image},
        {u"a.", GameFileKind::Plain},
        {u"readme", GameFileKind::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CQelString(c.name)));
        EXPECT_EQ(gameFileKindOf(c.name), c.kind);
        // The factory must agree with the classification: the object made for a kind reports that
        // same kind.
        qel_refptr<GameFile> made(createGameFile(c.kind));
        EXPECT_EQ(made->getKind(), c.kind);
    }
}

TEST(GameFileNames, NamesThatBecomeFileNamesArePlain)
{
    // Dots are refused only when they are the whole name, "." or "..", so "..a" passes.
    for (const char16_t* plain : {u"door", u"Tür 2", u"a.b", u"..a", u"x~"})
        EXPECT_TRUE(isPlainGameFileName(plain)) << toUtf8(CQelString(plain));
    // Refused are the empty name, both kinds of slash, the colon, control characters including
    // 0x7F, and the section sign.
    for (const char16_t* refused : {u"", u".", u"..", u"a/b", u"a\\b", u"../door", u"c:door", u"/door", u"do\u0001or",
                                    u"door\n", u"\u00A7door", u"a\u007F"})
        EXPECT_FALSE(isPlainGameFileName(refused)) << toUtf8(CQelString(refused));

    CQelString name;
    EXPECT_TRUE(makeGameFileName(u"Door", GameEntityFile::getExtension(), name));
    EXPECT_EQ(toUtf8(name), "Door.xmlentity");
    // name still holds "Door.xmlentity" from the call before; a refusal has to clear it, so a
    // caller cannot go on with a stale name.
    EXPECT_FALSE(makeGameFileName(u"../Door", GameTriggerClassFile::getExtension(), name));
    EXPECT_TRUE(name.isEmpty());
}

using GameScan = GameFolderTest;

TEST_F(GameScan, FilesComeBeforeFoldersInNameOrderAndOneNamePerMount)
{
    putFile("game/b.txt", "game");
    putFile("game/a.xmlentity", "");
    putFile("game/Z.png", "");
    putFile("game/sub/deep/step.ogg", "");
    putFile("game/sub/tree.qel3d", "");
    putFile("game/a_dir/noise.xmltriggerclass", "");
    // The folder names of this and the next two lines contain "ozemap_ozeterrain" at the end, in
    // the middle or as the whole name. Such folders are left out of the tree with all they hold,
    // while "maps/plain" beside them is listed.
    putFile("game/maps/my_ozemap_ozeterrain_1/hidden.xmlentity", "");
    putFile("game/maps/ozemap_ozeterrain/more/hidden.xmlentity", "");
    putFile("game/maps/ozemap_ozeterrainX/hidden.xmlentity", "");
    putFile("game/maps/plain/seen.txt", "");
    // The same path exists below "game", so b.txt must appear once; sub/mine.wav instead joins the
    // entries of the existing folder sub.
    putFile("user/b.txt", "user");
    putFile("user/sub/mine.wav", "");
    mount();

    game->scan();
    GameDirectory* root = game->getRootDirectory();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getGameInstance(), game.get());
    EXPECT_TRUE(root->getName().isEmpty());
    // Names sort by character code, so "Z.png" (0x5A) stands before "a.xmlentity" (0x61). The
    // files of a folder precede its sub-folders, which is why sub/tree.qel3d comes before
    // sub/deep.
    const std::vector<std::string> expected = {
        "Z.png GameImage",
        "a.xmlentity GameEntityFile",
        "b.txt GameFile",
        "a_dir GameDirectory",
        "a_dir/noise.xmltriggerclass GameTriggerClassFile",
        "maps GameDirectory",
        "maps/plain GameDirectory",
        "maps/plain/seen.txt GameFile",
        "sub GameDirectory",
        "sub/mine.wav GameSound",
        "sub/tree.qel3d GameModel",
        "sub/deep GameDirectory",
        "sub/deep/step.ogg GameSound",
    };
    EXPECT_EQ(listing(root), expected);

    // Nothing is loaded; the listed values are the defaults.
    auto* entity = dynamic_cast<GameEntityFile*>(game->findFile(u"a.xmlentity"));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getObject(), nullptr);
    auto* image = dynamic_cast<GameImage*>(game->findFile(u"Z.png"));
    ASSERT_NE(image, nullptr);
    // Z.png is an empty file, so the size can't come from its content.
    EXPECT_EQ(image->getBitmapWidth(), 256);
    EXPECT_EQ(image->getBitmapHeight(), 256);
    EXPECT_FALSE(image->getAlphaChannel());
    auto* sound = dynamic_cast<GameSound*>(game->findFile(u"step.ogg"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getLength(), 4.0f);
    EXPECT_FALSE(sound->getStereo());
    EXPECT_EQ(sound->getDirectory()->getName(), CQelString(u"deep"));

    // A second scan replaces the whole tree.
    putFile("game/c.txt", "");
    game->scan();
    // From here root serves just as an address to compare; the tree it led to has been replaced.
    EXPECT_NE(game->getRootDirectory(), root);
    // The 13 lines from before and one for c.txt.
    EXPECT_EQ(listing(game->getRootDirectory()).size(), expected.size() + 1);
}

TEST_F(GameScan, FindFileIsDepthFirstWithFilesBeforeSubFolders)
{
    putFile("game/a/x/same.txt", "deepest");
    putFile("game/a/same.txt", "in a");
    putFile("game/b/same.txt", "in b");
    putFile("game/b/only.txt", "");
    mount();
    EXPECT_EQ(game->findFile(u"same.txt"), nullptr); // no tree yet
    game->scan();

    GameFile* found = game->findFile(u"same.txt");
    ASSERT_NE(found, nullptr);
    // The files of a are looked at before its sub-folder x, and a is finished before b, so the
    // match in a wins over the two others.
    EXPECT_EQ(toUtf8(found->getPath()), "a/same.txt");
    EXPECT_EQ(toUtf8(game->findFile(u"only.txt")->getPath()), "b/only.txt");
    EXPECT_EQ(game->findFile(u"a"), nullptr); // folders never match
    EXPECT_EQ(game->findFile(u"SAME.TXT"), nullptr);
    EXPECT_EQ(game->findFile(u""), nullptr);
}

TEST_F(GameScan, AGamePathPrefixesEveryPath)
{
    putFile("game/games/ombry/classes/door.xmlentity", "");
    mount();
    // The path has no trailing slash. The scan joins it to the names below with one, but the
    // description file name is the path with "gamedesc.xml" directly appended, as the last check
    // shows.
    game->setPath(u"games/ombry");
    game->scan();
    EXPECT_EQ(listing(game->getRootDirectory()),
              (std::vector<std::string>{"games/ombry/classes GameDirectory",
                                        "games/ombry/classes/door.xmlentity GameEntityFile"}));
    EXPECT_EQ(toUtf8(game->getDescriptionFileName()), "games/ombrygamedesc.xml");
}

// Links that lead back up or across, and a chain of folders deeper than a
// game folder is: the scan ends, and no folder is entered twice.
TEST_F(GameScan, TheScanEndsOnAnyTree)
{
    putFile("game/a/in_a.txt", "");
    putFile("game/b/in_b.txt", "");
    // A relative link target counts from the folder that holds the link: up leads from game/a to
    // game, and self leads to game as well.
    fs::create_directory_symlink("..", dir / "game/a/up");
    fs::create_directory_symlink("../b", dir / "game/a/to_b");
    fs::create_directory_symlink("../a", dir / "game/b/to_a");
    fs::create_directory_symlink(".", dir / "game/self");
    std::string deep = "game/deep";
    // The chain has eight folders more than the limit, so bottom.txt lies well below the last
    // folder that is entered.
    for (int i = 0; i < GameInstance::maxScanDepth + 8; ++i)
        deep += "/d";
    putFile(deep + "/bottom.txt", "");
    mount();

    testsupport::LogCapture log;
    game->scan();
    const std::vector<std::string> lines = listing(game->getRootDirectory());
    int ins = 0;
    int chain = 0;
    for (const std::string& line : lines) {
        // The comparison adds 1 or 0. The slash in "/in_" ties the match to the start of a file
        // name.
        ins += line.find("/in_") != std::string::npos;
        // rfind with position 0 can match just at the start of the line, so this counts the paths
        // that begin with "deep".
        chain += line.rfind("deep", 0) == 0;
    }
    // a with in_a, and b with in_b, each listed once: either directly or
    // through the link the scan met first.
    EXPECT_EQ(ins, 2);
    // The folder deep is the first of these, followed by maxScanDepth - 1 folders named d.
    EXPECT_EQ(chain, GameInstance::maxScanDepth); // the folders of the chain that were entered
    EXPECT_EQ(game->findFile(u"bottom.txt"), nullptr);
    EXPECT_EQ(log.countContaining("nested too deeply"), 1);
    // up and self both lead to the game folder, which the scan is already in; a and b can each be
    // reached in two ways, which adds at least one more line.
    EXPECT_GE(log.countContaining("scanned before"), 3);
}

} // namespace
