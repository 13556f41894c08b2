// World creation from height, vegetation and climate images: the world's
// size from the picture's, the merged base image read back by a decoder of
// our own test (Python's zlib) against ImageMagick's reading of the
// sources, the checks in their order with nothing written before all
// passed, and the mods a new world takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameData.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "core/LogCapture.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "menu/FileLines.h"
#include "menu/OstrelCreateFromImage.h"
#include "session/MapInfo.h"
#include "voxel/world/UserMapData.h"
#include "voxel/world/WorldInfo.h"
#include "support/MenuDialogFixture.h"
#include "support/RecordingGame.h"
#include "support/RecordingGameLayer.h"

namespace fs = std::filesystem;

namespace {

// Follows three pictures on their way to a new world. The tests make the pictures with convert in
// dir, name them on the form through setLines(), type a world name and call createWorld(), which
// checks the input, writes baseimage.png into the world's terrain folder and hands a CMapInfo to
// the game start. Results are read from that file, from getLastMapInfo() and from the message
// line. Where no session can run, createWorld() returns false although the world was prepared, so
// several tests ignore its result and look at what it left.
TEST(HeightMapWorld, TheWorldSizeFollowsThePicture)
{
    // The longer side decides, so 2048 x 512 and 512 x 2048 both give 5. Each row fits longer side
    // / 512 + 1 in whole numbers: 200 gives 0 + 1 = 1 and 8192 gives 16 + 1 = 17. The half size is
    // 8 times the size, as in 17 x 8 = 136.
    const struct {
        int width, height, size, half;
    } cases[] = {{1024, 1024, 3, 24}, {2048, 512, 5, 40}, {200, 200, 1, 8}, {512, 2048, 5, 40}, {8192, 8192, 17, 136}};
    for (const auto& c : cases) {
        CMapInfo info;
        info.size = heightMapWorldSize(c.width, c.height);
        EXPECT_EQ(info.size, c.size) << c.width << " x " << c.height;
        EXPECT_EQ(info.halfSize(), c.half);
        SWorldSettings settings;
        info.applyTo(settings);
        // Both half extents take the same value, so a picture that is not square still gets a
        // square world.
        EXPECT_EQ(settings.halfWidth, c.half);
        EXPECT_EQ(settings.halfHeight, c.half);
    }
    // The limits act when halfSize() is read, as the field itself takes any number. Size 0 yields
    // 8 instead of 0, and size 500 yields 1024 instead of 500 x 8 = 4000.
    CMapInfo tiny, huge;
    tiny.size = 0;
    huge.size = 500;
    EXPECT_EQ(tiny.halfSize(), 8);
    EXPECT_EQ(huge.halfSize(), 1024);
}

// Compares "baseimage.png", decoded by a small PNG reader on zlib, with
// the three sources as ImageMagick reads them: red, green and blue of the
// base pixel (x, y) are the red bytes of the sources at (x, H - 1 - y).
const char* kCompareScript = R"PY(
import subprocess, sys, zlib, struct
def png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat, w = 8, b'', 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            bpp = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, rows, prev, i = zlib.decompress(idat), [], bytearray(w * bpp), 0
    for y in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + w * bpp]); i += 1 + w * bpp
        for x in range(len(line)):
            a = line[x - bpp] if x >= bpp else 0; b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line); prev = line
    return w, h, bpp, rows
def red(path, w, h):
    out = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout
    assert len(out) == w * h * 3, (path, len(out))
    return [[out[(y * w + x) * 3] for x in range(w)] for y in range(h)]
base, sources, tolerance = sys.argv[1], sys.argv[2:5], int(sys.argv[5])
w, h, bpp, rows = png(base)
worst = 0
for channel, source in enumerate(sources):
    r = red(source, w, h)
    for y in range(h):
        for x in range(w):
            worst = max(worst, abs(rows[y][x * bpp + channel] - r[h - 1 - y][x]))
alpha = min(rows[y][x * bpp + 3] for y in range(h) for x in range(w)) if bpp == 4 else 255
print(w, h, worst, alpha, rows[0][0], rows[0][1], rows[0][2])
sys.exit(0 if worst <= tolerance and alpha == 255 else 1)
)PY";

// Shared helpers for the tests that drive the form. The pictures lie in dir and the worlds in
// maps, so a source picture is not mistaken for something createWorld() wrote.
class HeightMapWorlds : public spacetest::MenuDialogFixture {
protected:
    // Names the three sources in the order height, vegetation, climate, which is also the order of
    // the red, green and blue channels in the base image. The paths need not exist, and the
    // failing cases rely on that.
    void setLines(COstrelCreateFromImage& dialog, const std::string& h, const std::string& v, const std::string& c)
    {
        dialog.getHeightMapLine()->setFileName(fromUtf8(h));
        dialog.getVegetationLine()->setFileName(fromUtf8(v));
        dialog.getClimateLine()->setFileName(fromUtf8(c));
    }
    std::string in(const char* name) const { return (dir / name).string(); }
    // Nothing of a world named "W" on disk.
    bool nothingWritten() const
    {
        // A world is made of a file and a terrain folder that can exist without each other, so
        // both have to be absent.
        return !fs::exists(fs::path(maps) / "W.ozemap") && !fs::exists(fs::path(maps) / "W.ozemap_ozeterrain");
    }
};

// Uses three different encodings, because the sources' red bytes must come out the same whether
// they were stored as lossy JPEG, 16-bit samples or palette entries.
TEST_F(HeightMapWorlds, TheBaseImageHoldsTheRedChannelsMirrored)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        COstrelCreateFromImage* dialog = gui.getOstrelCreateFromImage();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isShown()) << "built hidden";
        // The form starts with an example picture already named, before anything is typed.
        EXPECT_EQ(toUtf8(dialog->getHeightMapLine()->getFileName()),
                  toUtf8(app.m_gamepath) + "seeds/examples/example1.jpg");
        // The menu entry opens the seed form and this one in front of it.
        bool handled = false;
        // Goes through the menu entry instead of calling show(), so the way from the menu to the
        // form is covered too, along with the world name it proposes.
        gui.receiveEvent(gui.findMenuItem(CGUILayer::MenuCreateWorld), 0, 0, nullptr, &handled);
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(toUtf8(dialog->getMapNameEdit()->getCaption()), "NewWorld1");

        // A gradient JPEG, a 16-bit PNG and a paletted PNG, all 300 x 200.
        convert({"-size", "300x200", "gradient:#200000-#f0ff00"}, in("height.jpg"));
        convert({"-size", "300x200", "-depth", "16", "gradient:#0000ff-#ffff00", "-rotate", "0"}, in("veg.png"));
        // The fixed seed gives the same plasma on each run, and the PNG8 prefix forces a palette
        // file.
        convert({"-seed", "3", "-size", "300x200", "plasma:fractal", "-colors", "16"}, "PNG8:" + in("sun.png"));
        setLines(*dialog, in("height.jpg"), in("veg.png"), in("sun.png"));
        // The blank in the name is deliberate: the folder on disk becomes "Insel_2", while the map
        // information keeps "Insel 2".
        dialog->getMapNameEdit()->setCaption(CQelString(u"Insel 2"));
        testsupport::LogCapture log;
        // No voxel session can run here: the world is prepared, the start
        // fails and the menus say so.
        EXPECT_FALSE(dialog->createWorld());
        EXPECT_EQ(messageLine(gui), "The game could not be started.");
        // The failed start does not take back what was prepared, so the base image must still be
        // on disk.
        const fs::path base = fs::path(maps) / "Insel_2.ozemap_ozeterrain" / "baseimage.png";
        ASSERT_TRUE(fs::exists(base));
        CMapInfo* info = dialog->getLastMapInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(toUtf8(info->name), "Insel 2");
        // The longer side is 300, below 512, so the size is the smallest one, 1.
        EXPECT_EQ(info->size, 1);
        // The map file is named without a folder, relative to the world's terrain folder.
        EXPECT_EQ(toUtf8(info->mapFile), "baseimage.png");
        EXPECT_EQ(info->landscapeStart, 64.0f);
        EXPECT_EQ(info->landscapeHeight, 128.0f);
        EXPECT_EQ(info->gridSize, 1.0f);
        EXPECT_EQ(info->seed, 0);
        EXPECT_FALSE(info->waitForMap);

        // The last argument is the largest difference allowed per channel. It is not 0 because two
        // JPEG decoders may round the same picture slightly differently.
        const testsupport::ProgramRun compared = testsupport::runProcess(
            {"python3", "-c", kCompareScript, base.string(), in("height.jpg"), in("veg.png"), in("sun.png"), "4"});
        // The script ends with 0 only if the worst difference is within the tolerance and the base
        // image is fully opaque. A failed assertion inside it, such as one on the picture's size,
        // gives another status, and the output then holds the reason.
        EXPECT_TRUE(compared.exited && compared.exitStatus == 0) << compared.output;
        // The first row holds the sources' last: the bright end of the height gradient.
        std::istringstream fields(compared.output);
        int w = 0, h = 0, worst = 0, alpha = 0, red = 0;
        // Reads the start of the script's single output line. The fields after alpha are the red,
        // green and blue of the base image's first pixel.
        fields >> w >> h >> worst >> alpha >> red;
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);
        // The bright end is 0xf0 = 240, and 8 are allowed for JPEG loss, so the value must be
        // above 232. Without the mirror it would be near 0x20 = 32.
        EXPECT_GT(red, 0xf0 - 8) << compared.output;
    });
}

// Only red counts as height: pure green is bright to the eye but has red 0, so it gives flat
// ground. In a grey picture red equals the grey, so such files work as they are.
TEST_F(HeightMapWorlds, AGreenHeightMapGivesNoHeightAndAGreyJpegItsGrey)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        COstrelCreateFromImage* dialog = gui.getOstrelCreateFromImage();
        dialog->show();
        convert({"-size", "40x30", "xc:#00ff00"}, in("green.png"));
        convert({"-size", "40x30", "gradient:white-black", "-colorspace", "Gray"}, in("grey.jpg"));
        // The green picture also serves as climate, so the base image has a zero in both red and
        // blue and carries the gradient in green alone.
        setLines(*dialog, in("green.png"), in("grey.jpg"), in("green.png"));
        dialog->getMapNameEdit()->setCaption(CQelString(u"Flat"));
        // The result is ignored because the start cannot succeed here; the base image is what
        // counts.
        dialog->createWorld();
        const fs::path base = fs::path(maps) / "Flat.ozemap_ozeterrain" / "baseimage.png";
        const testsupport::ProgramRun compared = testsupport::runProcess(
            {"python3", "-c", kCompareScript, base.string(), in("green.png"), in("grey.jpg"), in("green.png"), "2"});
        ASSERT_TRUE(compared.exited && compared.exitStatus == 0) << compared.output;
        // Width, height, worst difference, alpha, then the first pixel: red 0.
        std::istringstream fields(compared.output);
        // Red starts at -1 because 0 is the value expected: if the output ended before that field,
        // a start value of 0 would pass unnoticed.
        int w = 0, h = 0, worst = 0, alpha = 0, red = -1, green = -1;
        fields >> w >> h >> worst >> alpha >> red >> green;
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
        EXPECT_EQ(red, 0);
        // The gradient's black bottom row becomes the first row of the base image, so its green is
        // near 0. Unmirrored it would be near 255.
        EXPECT_LT(green, 8) << "the bottom row of a white-to-black gradient";
    });
}

// The world reads its height map back from the terrain folder with the
// settings of the new world: the three sources' red bytes are its height and
// its two levels.
TEST_F(HeightMapWorlds, TheNewWorldReadsTheBaseImageBackAsItsHeightAndLevels)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        COstrelCreateFromImage* dialog = gui.getOstrelCreateFromImage();
        dialog->show();
        // The red bytes 0xc0, 0x40 and 0x80 appear in no other channel of the three colours, so a
        // swapped source or channel changes a result below. The pictures are one colour each,
        // which keeps the mirroring out of this test.
        convert({"-size", "24x16", "xc:#c01020"}, in("h.png"));
        convert({"-size", "24x16", "xc:#40ff00"}, in("v.png"));
        convert({"-size", "24x16", "xc:#8000ff"}, in("c.png"));
        setLines(*dialog, in("h.png"), in("v.png"), in("c.png"));
        dialog->getMapNameEdit()->setCaption(CQelString(u"Back"));
        dialog->createWorld();
        CMapInfo* info = dialog->getLastMapInfo();
        ASSERT_NE(info, nullptr);
        // The start gets the new world with its map information.
        EXPECT_EQ(spacetest::launchArguments(*app.getGameLayer()), maps + "/Back.ozemap true false localhost voxel info");
        // Compares pointers: the game layer must hold the same map information object the form
        // reports, not an equal one.
        EXPECT_EQ(app.getGameLayer()->getGameMapInfo(), info);
        SWorldSettings settings;
        info->applyTo(settings);
        // The folder is passed with a closing slash, while the map information holds the bare file
        // name "baseimage.png".
        const std::string terrain = (fs::path(maps) / "Back.ozemap_ozeterrain").string() + "/";
        // Opened only now, so the search below sees the messages of loading the map and not those
        // of creating the world.
        testsupport::LogCapture log;
        qel_refptr<CUserMapData> map(newWorldUserMap(settings, fromUtf8(terrain)));
        ASSERT_NE(map.get(), nullptr);
        EXPECT_FALSE(log.contains("default map"));
        EXPECT_EQ(map->getLandscapeStart(), 64.0f);
        EXPECT_EQ(map->getLandscapeHeight(), 128.0f);
        EXPECT_EQ(map->getGridSize(), 1.0f);
        // A reference into the map, valid as long as the map above is held.
        const Array2D<SUserMapData>& cells = map->getCells();
        ASSERT_EQ(cells.width(), 24);
        ASSERT_EQ(cells.height(), 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                // The failing checks in this loop are assertions, so a wrong map stops at its
                // first bad cell instead of reporting up to 24 x 16 = 384 of them.
                const SUserMapData& cell = cells.get(x, y);
                // 0xc0 of 255 in 16 bits; the levels are the second and
                // third channels.
                ASSERT_NEAR(cell.height, 0xc0 * 65535 / 255, 1) << x << ", " << y;
                // PNG keeps the bytes exactly and the levels are not scaled, so these two are
                // compared without tolerance. The height is widened to 16 bits: 192 x 65535 / 255
                // = 49344.
                ASSERT_EQ(cell.level1, 0x40) << x << ", " << y;
                ASSERT_EQ(cell.level2, 0x80) << x << ", " << y;
            }
    });
}

// The new world's document is written by its start: with a session that
// runs, the world starts from its map information and the server learns the
// typed player name and Peaceful.
TEST_F(HeightMapWorlds, TheNewWorldStartsAndTheServerLearnsTheNameAndPeaceful)
{
    // Declared before the server, which keeps a pointer to it, so the journal is destroyed after
    // the server.
    gametest::Journal journal;
    gametest::RecordingServer server(&journal);
    run([&](CGameApplication& app, CGUILayer& gui) {
        // Installed before createWorld(), so that the start finds a game layer that can run with
        // the recording server.
        auto* game = spacetest::TestGameLayer::install(app, &server);
        COstrelCreateFromImage* dialog = gui.getOstrelCreateFromImage();
        dialog->show();
        convert({"-size", "24x16", "xc:#c01020"}, in("h.png"));
        setLines(*dialog, in("h.png"), in("h.png"), in("h.png"));
        dialog->getMapNameEdit()->setCaption(CQelString(u"Fresh"));
        dialog->getPlayerNameEdit()->setCaption(CQelString(u"Ana"));
        dialog->getPeacefulBox()->setChecked(true);
        // Drops what was noted while the form was set up. The comparison below is with the whole
        // journal, so an earlier entry would make it fail.
        journal.clear();
        EXPECT_TRUE(dialog->createWorld());
        EXPECT_EQ(spacetest::launchArguments(*game), maps + "/Fresh.ozemap true false localhost voxel info");
        EXPECT_EQ(game->getGameMapInfo(), dialog->getLastMapInfo());
        // The journal must hold exactly this one call: the typed name, and the ticked peaceful box
        // arriving as "creative".
        EXPECT_EQ(journal, (gametest::Journal{"server.setPlayerNameAndMode Ana creative"}));
        EXPECT_FALSE(gui.getMessageBox()->isShown());
        // Ends the game while the server and the journal, both locals of this test, still exist.
        game->endGame();
    });
}

// Several rows break more than one rule at once. The message shown then tells which check came
// first, so changing the order of the checks changes the expected texts.
TEST_F(HeightMapWorlds, EachCheckShowsItsMessageAndWritesNothing)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        COstrelCreateFromImage* dialog = gui.getOstrelCreateFromImage();
        dialog->show();
        convert({"-size", "32x16", "xc:#808080"}, in("a.png"));
        convert({"-size", "16x16", "xc:#808080"}, in("small.png"));
        // Only one side is over the limit of 8192, which shows that each side counts and not the
        // number of pixels: 9000 x 2 is a tiny area.
        convert({"-size", "9000x2", "xc:#808080"}, in("wide.png"));
        // Begins with the first bytes of a PNG and then holds plain text: the file exists but
        // cannot be decoded, which calls for a different message than a missing file.
        std::ofstream(in("broken.png")) << "\x89PNG not really";
        // A real PNG whose header claims 100,000 x 100,000 pixels (its
        // header checksum made anew by Python's zlib).
        convert({"-size", "16x16", "xc:#808080"}, in("huge.png"));
        // Bytes 16 to 23 hold width and height, and bytes 29 to 32 the checksum over bytes 12 to
        // 28. With the old checksum the header would count as damaged, and the case could end in
        // the message for unreadable files instead of the one for large pictures.
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                        "import sys, struct, zlib\n"
                                        "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                                        "b[16:24] = struct.pack('>II', 100000, 100000)\n"
                                        "b[29:33] = struct.pack('>I', zlib.crc32(bytes(b[12:29])))\n"
                                        "open(sys.argv[1], 'wb').write(b)\n",
                                        in("huge.png")}),
                  0);
        dialog->getMapNameEdit()->setCaption(CQelString(u"W"));
        const std::string none = in("none.png");
        // The world file alone, without a terrain folder, makes the name "Old" taken.
        std::ofstream(maps + "/Old.ozemap") << "x";
        // With all three files missing, the height map is reported first, then vegetation, then
        // climate. The huge height map also differs in size from the other two, yet the row
        // expects the message about the limit, so that check must come before the comparison of
        // sizes.
        const struct {
            const char16_t* name;
            std::string h, v, c, message;
        } cases[] = {
            {u"Old", in("a.png"), in("a.png"), in("a.png"),
             "A world with the filename 'Old' already exists."},
            {u"W", none, none, none, "The heightmap file does not exists '" + none + "'"},
            {u"W", in("a.png"), none, none, "The vegetation file does not exists '" + none + "'"},
            {u"W", in("a.png"), in("a.png"), none, "The clima zone file does not exists '" + none + "'"},
            {u"W", in("a.png"), in("small.png"), in("small.png"),
             "The size of the vegetation file is not equal to the size of the heightmap."},
            {u"W", in("a.png"), in("a.png"), in("small.png"),
             "The size of the clima zone file is not equal to the size of the heightmap."},
            {u"W", in("broken.png"), in("a.png"), in("a.png"),
             "The heightmap file could not be read '" + in("broken.png") + "'"},
            {u"W", in("a.png"), in("a.png"), in("broken.png"),
             "The clima zone file could not be read '" + in("broken.png") + "'"},
            {u"W", in("wide.png"), in("wide.png"), in("wide.png"),
             "The heightmap file is too large: at most 8192 x 8192 pixels."},
            {u"W", in("huge.png"), in("a.png"), in("a.png"),
             "The heightmap file is too large: at most 8192 x 8192 pixels."},
            {u"", in("a.png"), in("a.png"), in("a.png"), "Please enter a name for the new world."},
        };
        for (const auto& c : cases) {
            // Name and lines are set anew in each row, since the same form stays open and would
            // keep the values of the row before.
            dialog->getMapNameEdit()->setCaption(CQelString(c.name));
            setLines(*dialog, c.h, c.v, c.c);
            EXPECT_FALSE(dialog->createWorld()) << c.message;
            EXPECT_EQ(messageLine(gui), c.message);
            EXPECT_TRUE(dialog->isShown());
            EXPECT_TRUE(nothingWritten()) << c.message;
            // Stays null through all rows: a refused input must not leave map information behind
            // for a later start.
            EXPECT_EQ(dialog->getLastMapInfo(), nullptr);
        }
        // A base image that cannot be saved leaves no terrain folder behind.
        fs::create_directories(fs::path(maps) / "W.ozemap_ozeterrain");
        setLines(*dialog, in("a.png"), in("a.png"), in("a.png"));
        dialog->getMapNameEdit()->setCaption(CQelString(u"W"));
        EXPECT_FALSE(dialog->createWorld());
        EXPECT_EQ(messageLine(gui), "A world with the filename 'W' already exists.") << "an old terrain folder";
        // Cancel hides the form and the opened file panels.
        dialog->getHeightMapLine()->receiveEvent(dialog->getHeightMapLine()->getBrowseButton(), 0, 0, nullptr,
                                                 nullptr);
        // Confirms that the panel is open before Cancel is pressed; otherwise finding it hidden
        // afterwards would prove nothing.
        EXPECT_TRUE(dialog->getHeightMapLine()->getPanel()->isShown());
        bool handled = false;
        dialog->receiveEvent(dialog->getCancelButton(), 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
        EXPECT_FALSE(dialog->isShown());
        EXPECT_FALSE(dialog->getHeightMapLine()->getPanel()->isShown());
    });
}

// Registers one ignored and one active mod, then checks both the new world's list and the log.
TEST_F(HeightMapWorlds, OnlyModsThatAreNotIgnoredJoinTheNewWorld)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        for (const auto& [file, ignore] : {std::pair{u"mods/a/modinfo.xml", true}, std::pair{u"mods/b/modinfo.xml", false}}) {
            qel_refptr<CGameMod> mod(new CGameMod());
            mod->setDescriptionFile(CQelString(file));
            mod->setIgnore(ignore);
            app.m_mods.pushBack(mod.get());
        }
        COstrelCreateFromImage* dialog = gui.getOstrelCreateFromImage();
        dialog->show();
        convert({"-size", "8x8", "xc:#808080"}, in("a.png"));
        setLines(*dialog, in("a.png"), in("a.png"), in("a.png"));
        dialog->getMapNameEdit()->setCaption(CQelString(u"Modded"));
        // Must exist before createWorld(), which logs the mods as it adds them.
        testsupport::LogCapture log;
        dialog->createWorld();
        ASSERT_NE(dialog->getLastMapInfo(), nullptr);
        // An assertion, because the next line reads the first entry and would run past an empty
        // list.
        ASSERT_EQ(dialog->getLastMapInfo()->mods.size(), 1u);
        EXPECT_EQ(toUtf8(dialog->getLastMapInfo()->mods[0]), "mods/b/modinfo.xml");
        EXPECT_TRUE(log.contains("Add Mod to New World: mods/b/modinfo.xml"));
        EXPECT_FALSE(log.contains("mods/a/modinfo.xml"));
        // Empties the application's list again, so the two test mods do not outlast this test
        // body.
        app.m_mods.clear();
    });
}

} // namespace
