// What the server loads while it is built: the help pages of the manual and
// the item icon atlas, from the game folder the build writes (the pages
// copied from data/, the atlas drawn by tools/itematlas and read back here
// by ImageMagick) and from hand-made folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ItemAtlasLayout.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "io/FolderMountScope.h"
#include "item/ItemModul.h"
#include "resource/XMLBitmap.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"

using namespace QelGame;

namespace {

// Turns an engine string into UTF-8, so the tests can compare it with plain literals and with
// bytes read from disk.
std::string text(const CQelString& s)
{
    return toUtf8(s);
}

// The game folder is mounted before the server is built.
struct GameFolder {
    // As a member of a base class this mount is made before the bases that follow it and undone
    // after them.
    testsupport::FolderMountScope game{ORB_GAME_DIR};
};

// Bases are built from left to right, so the order here is what mounts the folder before
// GameFixture makes the server. With GameFolder last, the server would look for its pages before
// anything was mounted.
struct ServerManualTest : ::testing::Test, GameFolder, gametest::GameFixture {
    // Reads the page by its disk path and not through the mount, so the expected text does not
    // depend on the lookup under test.
    std::string page(const char* name) const
    {
        return testsupport::readFile(std::string(ORB_GAME_DIR) + "/manual/" + name);
    }
    std::string help(Server::HelpText which) const { return text(gameServer()->getHelpText(which)); }
};

TEST_F(ServerManualTest, TheHelpTextsAreTheGameFoldersPagesInTheirOrder)
{
    ASSERT_TRUE(game.mounted());
    const std::string tool = page("tool.html");
    // With an empty tool page, own + tool would equal own and the toolPage column would prove
    // nothing.
    ASSERT_FALSE(tool.empty());
    struct Row {
        Server::HelpText which;
        const char* file;
        bool toolPage;
    };
    // The flag marks the pages that get the general tool page appended: helpEarthTool is
    // earth.html followed by tool.html. The row of tool.html itself says false, since its text
    // must not appear twice.
    const Row rows[] = {
        {Server::helpCollectedItems, "collecteditems.html", false},
        {Server::helpOpenInventory, "openinventory.html", false},
        {Server::helpPlaceObject, "placeobject.html", false},
        {Server::helpTool, "tool.html", false},
        {Server::helpEarthTool, "earth.html", true},
        {Server::helpUniversalTool, "universal.html", true},
        {Server::helpUniversalToolSecond, "universal.html", true},
        {Server::helpPlantTool, "plant.html", true},
        {Server::helpStoneTool, "stone.html", true},
        {Server::helpStartGame, "startgame.html", false},
        {Server::helpCraftItem, "craftitem.html", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string own = page(row.file);
        // A missing page gives an empty help text, so without this check a page absent on both
        // sides would pass as equal.
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(help(row.which), row.toolPage ? own + tool : own);
    }
    // This entry is a text key and not a page, so it has no row in the table.
    EXPECT_EQ(help(Server::helpEquipItemKey), "m_help_equipitem");
    EXPECT_EQ(help(Server::helpUniversalTool), help(Server::helpUniversalToolSecond));
}

TEST_F(ServerManualTest, TheAtlasNamesEveryIconOfTheLayoutAndItemsTakeTheirIconsFromIt)
{
    CXMLBitmapController* atlas = gameServer()->getIconAtlas();
    ASSERT_EQ(atlas->getCount(), 1);
    EXPECT_EQ(text(atlas->getItem(0)->getName()), "hud/ozeitems1.png");
    // Equal counts together with the lookup by name below mean the atlas has no icon beyond those
    // of the layout.
    ASSERT_EQ(atlas->getItem(0)->getObjectCount(), itematlas::iconCount());
    for (int i = 0; i < itematlas::iconCount(); ++i) {
        SCOPED_TRACE(itematlas::kIcons[i].name);
        const CXMLBitmapObjectInfo icon(atlas, fromUtf8(itematlas::kIcons[i].name));
        // The coordinates are compared only once the name was found; a failed lookup has none to
        // compare.
        ASSERT_TRUE(icon.found());
        const itematlas::Bounds b = itematlas::bounds(i);
        // Comparing the four edges as one vector shows all of them when one differs.
        EXPECT_EQ(std::vector<float>({icon.minX, icon.minY, icon.maxX, icon.maxY}),
                  std::vector<float>({float(b.minX), float(b.minY), float(b.maxX), float(b.maxY)}));
    }

    GameEntity* chests = makeGameClass(u"Chest");
    // The module is not handed to the class with setItemModul, so this reference is what keeps it
    // alive.
    qel_refptr<ItemModul> item(new ItemModul(chests));
    // Opened after the setup, so the lines counted can come only from setIconFromAtlas.
    testsupport::LogCapture log;
    item->setIconFromAtlas(u"Chest", false);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(text(item->getBitmapFileName()), "hud/ozeitems1.png");
    // The rectangle is in atlas pixels: 192 - 128 = 64 wide and 64 high, in the top row.
    const CRect r = item->getBitmapRect();
    EXPECT_EQ(std::vector<float>({r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y}),
              std::vector<float>({128, 0, 192, 64}));
}

// The atlas picture in ImageMagick's reading: its size, the flat signs
// pixel for pixel, every other icon a drawing inside the cell's margin.
TEST(ItemAtlasPicture, EveryIconIsDrawnInsideItsCellAndTheFlatSignsAsTheLayoutSays)
{
    std::string listing;
    // The tool writes one header line and then the raw pixels into the same output. A depth of 8
    // makes each channel one byte, which the size check and the index arithmetic below rely on.
    ASSERT_EQ(testsupport::runTool({"convert", std::string(ORB_GAME_DIR) + "/hud/ozeitems1.png", "-depth", "8",
                                    "-print", "%m %w %h\n", "rgba:-"},
                                   &listing),
              0);
    // The first newline ends the header. Later ones may be pixel bytes of value 10, so the search
    // has to start from the front.
    const size_t line = listing.find('\n');
    ASSERT_NE(line, std::string::npos);
    char format[16] = {};
    int width = 0, height = 0;
    // The width of 15 leaves room for the closing zero in the 16 characters of format.
    ASSERT_EQ(std::sscanf(listing.c_str(), "%15s %d %d", format, &width, &height), 3);
    EXPECT_EQ(std::string(format), "PNG");
    ASSERT_EQ(width, itematlas::atlasWidth());
    ASSERT_EQ(height, itematlas::atlasHeight());
    const std::string rgba = listing.substr(line + 1);
    // Four bytes per pixel and nothing left over; this also keeps the unchecked index in the
    // lambda below within the string.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows follow each other without padding. In a picture 256 wide, pixel (2, 1) starts at byte
    // (1 * 256 + 2) * 4 = 1032.
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        // The casts are needed because char may be signed: a byte of 255 would otherwise arrive as
        // -1.
        return itematlas::Rgba{static_cast<uint8_t>(rgba[i]), static_cast<uint8_t>(rgba[i + 1]),
                               static_cast<uint8_t>(rgba[i + 2]), static_cast<uint8_t>(rgba[i + 3])};
    };
    int signs = 0;
    for (int i = 0; i < itematlas::iconCount(); ++i) {
        const itematlas::Icon& icon = itematlas::kIcons[i];
        SCOPED_TRACE(icon.name);
        const itematlas::Bounds b = itematlas::bounds(i);
        int opaque = 0, inMargin = 0, wrong = 0;
        for (int y = 0; y < itematlas::kIconSize; ++y)
            for (int x = 0; x < itematlas::kIconSize; ++x) {
                const itematlas::Rgba got = at(b.minX + x, b.minY + y);
                // Half opacity or more counts as drawn, so a faint haze cannot pass for an icon.
                opaque += got.a >= 128;
                // The margin is a band on all four sides. With a margin of 4 in a cell of 64, it
                // covers columns and rows 0 to 3 and 60 to 63.
                const bool margin = x < itematlas::kMargin || y < itematlas::kMargin ||
                                    x >= itematlas::kIconSize - itematlas::kMargin ||
                                    y >= itematlas::kIconSize - itematlas::kMargin;
                // Stricter than the count above: even the faintest pixel in the band is a fault.
                inMargin += margin && got.a != 0;
                // The increment stands last in the condition, so it runs for mismatches alone. It
                // counts them all but reports only the first three, which keeps a wholly wrong
                // icon from flooding the output.
                if (icon.look == itematlas::Look::shape && !(got == itematlas::iconPixel(icon, x, y)) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got.r) << "," << int(got.g) << ","
                                  << int(got.b) << "," << int(got.a);
            }
        EXPECT_EQ(inMargin, 0);
        EXPECT_EQ(wrong, 0);
        // A drawing, not a speck: at least a twentieth of the cell (a
        // stick across it).
        EXPECT_GT(opaque, itematlas::kIconSize * itematlas::kIconSize / 20);
        signs += icon.look == itematlas::Look::shape;
    }
    // Without a single flat sign the pixel comparison above would never have run.
    EXPECT_GT(signs, 0);
    // Cells after the last icon stay empty.
    for (int i = itematlas::iconCount(); i < itematlas::rowCount() * itematlas::kColumns; ++i) {
        // One pixel, 32 in from the cell's corner both ways, stands for the whole unused cell.
        const itematlas::Bounds b = itematlas::bounds(i);
        EXPECT_EQ(at(b.minX + 32, b.minY + 32).a, 0) << i;
    }
}

// The tool draws the same bytes from the same models on every run, and
// refuses to write an atlas with icons it has nothing to draw from.
TEST(ItemAtlasPicture, TheToolDrawsTheSameBytesEveryRunAndFailsWithoutTheModels)
{
    namespace fs = std::filesystem;
    // The third folder stays without models for the failing run at the end.
    testsupport::TempFolder first, second, bare;
    // The tool reads the models from the folder it is given and writes its results there, so each
    // run needs a copy of its own.
    for (const testsupport::TempFolder* folder : {&first, &second})
        fs::copy(std::string(ORB_GAME_DIR) + "/models", folder->file("models"), fs::copy_options::recursive);
    std::string out;
    ASSERT_EQ(testsupport::runTool({ORB_ITEMATLAS, first.path()}, &out), 0) << out;
    ASSERT_EQ(testsupport::runTool({ORB_ITEMATLAS, second.path()}, &out), 0) << out;
    for (const char* name : {itematlas::kImageName, itematlas::kLayoutName}) {
        SCOPED_TRACE(name);
        const std::string bytes = testsupport::readFile(first.file(name));
        // Two empty strings would compare equal, so the bytes must be there before equality means
        // anything.
        ASSERT_FALSE(bytes.empty());
        // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
        EXPECT_TRUE(bytes == testsupport::readFile(second.file(name)));
        EXPECT_TRUE(bytes == testsupport::readFile(std::string(ORB_GAME_DIR) + "/" + name))
            << "the game folder's atlas is the tool's";
    }
    // The run must end by itself with status 1; the exited flag tells that from a process that was
    // ended in another way.
    const testsupport::ProgramRun run = testsupport::runProcess({ORB_ITEMATLAS, bare.path()});
    EXPECT_TRUE(run.exited && run.exitStatus == 1) << run.output;
    EXPECT_NE(run.output.find("nothing to draw the icon Chest from (models/items/voxelentities.qel3d$CHEST)"),
              std::string::npos)
        << run.output;
    // The failing run must leave no picture behind that a later step could take for a finished
    // atlas.
    EXPECT_FALSE(fs::exists(bare.file(itematlas::kImageName)));
}

// A folder with only some pages: the tool page and the earth page, and a
// stone page too large to be a text (a sparse file, taking no disk).
struct PartlyWrittenManual {
    // The members are ready before this body runs, so the pages are written into a folder already
    // mounted. The server still finds them, because GameFixture is a later base of the test.
    PartlyWrittenManual()
    {
        std::filesystem::create_directories(folder.file("manual"));
        testsupport::writeFile(folder.file("manual/tool.html"), "<p>tool</p>");
        testsupport::writeFile(folder.file("manual/earth.html"), "<p>earth</p>");
        // resize_file needs an existing file, so an empty one is written first.
        testsupport::writeFile(folder.file("manual/stone.html"), "");
        // One byte over the limit is the smallest size that is too large.
        std::filesystem::resize_file(folder.file("manual/stone.html"), QEL_MAX_TEXT_FILE_BYTES + 1);
    }
    // The folder comes first because the mount takes its path, and members go in reverse order, so
    // the folder is unmounted before it is deleted.
    testsupport::TempFolder folder;
    // The log has to be open before the server is built, since the pages are loaded during that.
    testsupport::LogCapture log;
    testsupport::FolderMountScope mount{folder.path()};
};

struct ServerPartlyWrittenManualTest : ::testing::Test, PartlyWrittenManual, gametest::GameFixture {
    std::string help(Server::HelpText which) const { return text(gameServer()->getHelpText(which)); }
};

TEST_F(ServerPartlyWrittenManualTest, AMissingPageLeavesItsTextEmptyAndAnUnreadableOneIsLogged)
{
    ASSERT_TRUE(mount.mounted());
    EXPECT_EQ(help(Server::helpTool), "<p>tool</p>");
    EXPECT_EQ(help(Server::helpEarthTool), "<p>earth</p><p>tool</p>");
    // The universal and plant pages are missing and the stone page cannot be read. In both cases
    // the page's own part is empty and the general tool page is still appended.
    for (Server::HelpText toolPage : {Server::helpUniversalTool, Server::helpUniversalToolSecond,
                                      Server::helpPlantTool, Server::helpStoneTool})
        EXPECT_EQ(help(toolPage), "<p>tool</p>") << toolPage;
    for (Server::HelpText page : {Server::helpCollectedItems, Server::helpOpenInventory, Server::helpPlaceObject,
                                  Server::helpStartGame, Server::helpCraftItem})
        EXPECT_EQ(help(page), "") << page;
    EXPECT_EQ(help(Server::helpEquipItemKey), "m_help_equipitem");
    EXPECT_EQ(log.countContaining("Could not load the file: manual/stone.html"), 1);
    // The shorter text matches any failed page, so a count of 1 shows that pages which are merely
    // missing are not reported.
    EXPECT_EQ(log.countContaining("Could not load the file: "), 1);
    // Without the atlas the registry holds its image without icons.
    ASSERT_EQ(gameServer()->getIconAtlas()->getCount(), 1);
    EXPECT_EQ(gameServer()->getIconAtlas()->getItem(0)->getObjectCount(), 0);
}

} // namespace
