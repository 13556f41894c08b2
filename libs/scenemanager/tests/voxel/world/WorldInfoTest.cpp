// The world-info document: a new world writes it with its mods and makes the
// terrain folder, reopening reads the same values back, the loader's
// defaults, the mod children, COrbendalInfo, the refusal of documents this
// program cannot run (no file written, a log line), the refusal to generate
// over old segment files, and the height map (1 x 1, missing, refused names,
// damaged and oversized images, and a map made by ImageMagick against a
// reference computed by a script).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/world/UserMapData.h"
#include "voxel/world/WorldInfo.h"

namespace {

namespace fs = std::filesystem;

// Checks the world-info functions and CUserMapData against real files below the temporary folder
// `dir`. The document tests start from made() or from defaults, open, read or write one document,
// then compare the settings, the bytes on disk and the captured log lines, because a refusal has
// to leave the first two alone and explain itself in the third. The height map tests build their
// pictures with ImageMagick or byte by byte and look at the resulting cells, where a single cell
// of fixed values stands for a map that could not be used. The tests need `convert` and
// /usr/bin/python3 on the machine.
class WorldInfoTest : public testsupport::TempFolderTest {
protected:
    // Settings unlike the defaults in every field the document stores.
    static SWorldSettings made()
    {
        // The values also have to pass the loader's range checks, since they are written and read
        // back. The height and meter give 128 * 8 = 1024, the same product as the accepted 1024 *
        // 1 further down, while 300 * 4 = 1200 is refused.
        SWorldSettings s;
        s.halfWidth = 8;
        s.halfHeight = 24;
        s.seed = -12345;
        s.meter = 8;
        s.worldHeight = 128;
        s.waterPosition = 40;
        s.mapFile = u"relief.png";
        // The fractions here and in the player start are exact in binary, so expectSame can
        // compare them without a tolerance after their trip through text.
        s.landscapeStart = 30.5f;
        s.landscapeHeight = 70.25f;
        s.gridSize = 2.0f;
        // The name holds a letter outside ASCII, so an encoding slip in writing or reading shows
        // up as a different name.
        s.worldName = u"Nördliche Inseln";
        s.generatorVersion = 2;
        s.playerStart = CVector3(-3.5f, 100.0f, 7.25f);
        s.mods = {u"alpha", u"beta"};
        return s;
    }
    // Compares field by field and exactly. A field added to SWorldSettings has to be added here
    // and in made() too, or the round trip and the refusal tests would not notice its loss.
    static void expectSame(const SWorldSettings& a, const SWorldSettings& b)
    {
        EXPECT_EQ(a.halfWidth, b.halfWidth);
        EXPECT_EQ(a.halfHeight, b.halfHeight);
        EXPECT_EQ(a.seed, b.seed);
        EXPECT_EQ(a.meter, b.meter);
        EXPECT_EQ(a.worldHeight, b.worldHeight);
        EXPECT_EQ(a.waterPosition, b.waterPosition);
        EXPECT_EQ(toUtf8(a.mapFile), toUtf8(b.mapFile));
        EXPECT_EQ(a.landscapeStart, b.landscapeStart);
        EXPECT_EQ(a.landscapeHeight, b.landscapeHeight);
        EXPECT_EQ(a.gridSize, b.gridSize);
        EXPECT_EQ(toUtf8(a.worldName), toUtf8(b.worldName));
        EXPECT_EQ(a.generatorVersion, b.generatorVersion);
        EXPECT_EQ(a.playerStart.x, b.playerStart.x);
        EXPECT_EQ(a.playerStart.y, b.playerStart.y);
        EXPECT_EQ(a.playerStart.z, b.playerStart.z);
        // The assertion leaves just this helper when the counts differ, which keeps the loop from
        // indexing past the shorter list; the calling test goes on.
        ASSERT_EQ(a.mods.size(), b.mods.size());
        for (size_t i = 0; i < a.mods.size(); ++i)
            EXPECT_EQ(toUtf8(a.mods[i]), toUtf8(b.mods[i]));
    }
    // Every file and folder below the temporary folder.
    std::vector<std::string> listing() const
    {
        // Paths are relative and folders count as entries, so a terrain folder made by mistake is
        // seen even when it is empty. `dir` itself is not listed: an empty result means nothing
        // was created.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            names.push_back(fs::relative(entry.path(), dir).string());
        // Directory iteration has no defined order, so the names are sorted before a test compares
        // them with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WorldInfoTest, NewWorldWritesItsDocumentAndReopensWithTheSameValues)
{
    SWorldSettings written = made();
    testsupport::LogCapture log;
    EXPECT_EQ(openWorldInfoDocument(path("maps/Isle.ozemap"), written), kWorldInfoNew);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(fs::is_directory(dir / "maps/Isle.ozemap_ozeterrain"));
    // The terrain folder is the document's path with `_ozeterrain/` appended. The closing slash
    // belongs to the result, and the height map tests pass their folder in the same form.
    EXPECT_EQ(toUtf8(worldTerrainFolder(path("maps/Isle.ozemap"))), (dir / "maps/Isle.ozemap_ozeterrain/").string());
    // Python's XML library sees the keys in the order of writing, then the
    // mods in order.
    std::string seen;
    // A second, independent reader catches mistakes that the program's own writer and reader would
    // share and so cancel out in the round trip below.
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/world_info.py",
                                    (dir / "maps/Isle.ozemap").string()},
                                   &seen),
              0);
    // The whole key list is compared, so adding, dropping or moving a key in the writer fails
    // here.
    EXPECT_EQ(seen, "root\n"
                    "seed generatorversion halfwidth halfheight worldheight waterposition worldname meter playerstart "
                    "mapfile mapfile_gridsize mapfile_landscapeheight mapfile_landscapestart\n"
                    "mod alpha\n"
                    "mod beta\n");
    const std::string text = fileBytes("maps/Isle.ozemap");

    // Reopened from the defaults of a new controller: the document's values.
    SWorldSettings reopened;
    // `reopened` starts from defaults and the document was written from made(), so a key the
    // reader skips leaves a default behind that expectSame reports.
    EXPECT_EQ(openWorldInfoDocument(path("maps/Isle.ozemap"), reopened), kWorldInfoOk);
    expectSame(reopened, written);
    EXPECT_EQ(fileBytes("maps/Isle.ozemap"), text) << "reopening writes nothing";
}

TEST_F(WorldInfoTest, MissingKeysTakeTheLoadersDefaults)
{
    // No seed, version, meter, player start, map name or map floats; the
    // mods are the "mod" children only, in document order.
    putFile("w.ozemap", "<root halfwidth=\"4\" worldname=\"W\">"
                        "<mod name=\"first\"/><modx name=\"other\"/><mod/><mod name=\"third\"/></root>");
    // Starting from made() tells two kinds of missing key apart: the seed goes from -12345 to 0
    // and the version from 2 to 3, so those are reset, while the half height and the water
    // position keep the caller's values.
    SWorldSettings s = made();
    s.meter = 4;
    s.worldHeight = 256;
    // This entry has to be gone afterwards: the document's mods replace the list and are not
    // appended to it.
    s.mods = {u"old"};
    const SWorldSettings before = s;
    ASSERT_EQ(readWorldInfoDocument(path("w.ozemap"), s), kWorldInfoOk);
    EXPECT_EQ(s.seed, 0);
    EXPECT_EQ(s.generatorVersion, 3);
    EXPECT_EQ(s.halfWidth, 4);
    EXPECT_EQ(s.halfHeight, before.halfHeight); // current value kept
    EXPECT_EQ(s.meter, 4);
    // The voxel size is one divided by the meter: 1 / 4 = 0.25.
    EXPECT_EQ(s.voxelSize(), 0.25f);
    EXPECT_EQ(s.waterPosition, before.waterPosition);
    EXPECT_EQ(s.playerStart.y, before.playerStart.y);
    EXPECT_TRUE(s.mapFile.isEmpty());
    EXPECT_EQ(s.gridSize, 1.0f);
    // The loader's fallback is not the value of fresh settings: the last height map test gets 128
    // from default-constructed ones.
    EXPECT_EQ(s.landscapeHeight, 96.0f);
    EXPECT_EQ(s.landscapeStart, 128.0f);
    // Three of the four children count. `modx` is passed over because the whole element name must
    // match, and the `mod` without a name stays in the list as an empty string, so the later ones
    // keep their places.
    ASSERT_EQ(s.mods.size(), 3u);
    EXPECT_EQ(toUtf8(s.mods[0]), "first");
    EXPECT_EQ(toUtf8(s.mods[1]), "");
    EXPECT_EQ(toUtf8(s.mods[2]), "third");
}

TEST_F(WorldInfoTest, TwoModChildrenAndAnotherGiveTwoMods)
{
    putFile("w.ozemap", "<root><mod name=\"a\"/><note name=\"x\"/><mod name=\"b\"/></root>");
    SWorldSettings s;
    // A root without a single attribute is still a valid document.
    ASSERT_EQ(readWorldInfoDocument(path("w.ozemap"), s), kWorldInfoOk);
    ASSERT_EQ(s.mods.size(), 2u);
    EXPECT_EQ(toUtf8(s.mods[0]), "a");
    EXPECT_EQ(toUtf8(s.mods[1]), "b");
}

TEST_F(WorldInfoTest, OrbendalInfoReadsTheMenuFields)
{
    putFile("maps/Foo.ozemap", "<root seed=\"77\" halfwidth=\"5\" halfheight=\"6\" generatorversion=\"2\"/>");
    COrbendalInfo named(path("maps/Foo.ozemap"));
    EXPECT_TRUE(named.getLoaded());
    // The document has no world name, so the file name without its extension stands in.
    EXPECT_EQ(toUtf8(named.getWorldName()), "Foo");
    EXPECT_EQ(named.getSeed(), 77);
    EXPECT_EQ(named.getHalfWidth(), 5);
    EXPECT_EQ(named.getHalfHeight(), 6);
    EXPECT_EQ(named.getMeter(), 4);
    EXPECT_EQ(named.getGeneratorVersion(), 2.0f);
    EXPECT_EQ(toUtf8(named.getClassName()), "COrbendalInfo");

    COrbendalInfo missing(path("maps/None.ozemap"));
    // A missing file does not make the constructor fail: the object exists with default values and
    // its path, and getLoaded() is what a caller has to ask.
    EXPECT_FALSE(missing.getLoaded());
    EXPECT_EQ(missing.getHalfWidth(), 16);
    EXPECT_EQ(toUtf8(missing.getPath()), (dir / "maps/None.ozemap").string());

    // A document the program cannot open is not offered as loaded.
    putFile("maps/Bad.ozemap", "<root meter=\"0\"/>");
    testsupport::QuietLog quiet;
    EXPECT_FALSE(COrbendalInfo(path("maps/Bad.ozemap")).getLoaded());
}

// One row of the table below. The name labels a failure, the document is the complete file
// content, and the result may also be kWorldInfoOk, for values that must still be accepted.
struct SHostile {
    const char* name;
    const char* document;
    int result;
};

TEST_F(WorldInfoTest, HostileDocumentsAreRefusedAndNothingIsWritten)
{
    // The two refusals differ in where reading stops. Text that does not parse as its type is
    // unreadable, such as `12abc`, a vector of two numbers or a seed too big for 32 bits; a value
    // that parses but breaks a rule is invalid. NaN and infinity parse as floats, hence they are
    // invalid. The accepted rows guard against checks that are too strict: half width 128, height
    // 1024 at meter 1, and blanks around a number.
    const SHostile cases[] = {
        {"meter 0", "<root meter=\"0\"/>", kWorldInfoInvalid},
        {"height 300 at meter 4", "<root worldheight=\"300\" meter=\"4\"/>", kWorldInfoInvalid},
        {"height 1024 at meter 1", "<root worldheight=\"1024\" meter=\"1\" waterposition=\"5\" "
                                   "playerstart=\"0, 10, 0\"/>",
         kWorldInfoOk},
        {"half width -1", "<root halfwidth=\"-1\"/>", kWorldInfoInvalid},
        {"half width 100000", "<root halfwidth=\"100000\"/>", kWorldInfoInvalid},
        {"half height 0", "<root halfheight=\"0\"/>", kWorldInfoInvalid},
        {"half width 128", "<root halfwidth=\"128\"/>", kWorldInfoOk},
        {"water above the world", "<root waterposition=\"257\"/>", kWorldInfoInvalid},
        {"water below the world", "<root waterposition=\"-1\"/>", kWorldInfoInvalid},
        {"generator version 9", "<root generatorversion=\"9\"/>", kWorldInfoInvalid},
        {"generator version 0", "<root generatorversion=\"0\"/>", kWorldInfoInvalid},
        {"NaN player start", "<root playerstart=\"nan, 180, 8\"/>", kWorldInfoInvalid},
        {"infinite player start", "<root playerstart=\"8, inf, 8\"/>", kWorldInfoInvalid},
        {"player start outside", "<root playerstart=\"600, 180, 8\"/>", kWorldInfoInvalid},
        {"player start below", "<root playerstart=\"8, -1, 8\"/>", kWorldInfoInvalid},
        {"grid size 0", "<root mapfile_gridsize=\"0\"/>", kWorldInfoInvalid},
        {"map file leaving the folder", "<root mapfile=\"../../secret.png\"/>", kWorldInfoInvalid},
        {"absolute map file", "<root mapfile=\"/etc/passwd\"/>", kWorldInfoInvalid},
        {"map file in a sub-folder", "<root mapfile=\"maps\\relief.png\"/>", kWorldInfoInvalid},
        {"seed that is no number", "<root seed=\"many\"/>", kWorldInfoUnreadable},
        {"meter 1e30", "<root meter=\"1e30\"/>", kWorldInfoUnreadable},
        {"half width 12abc", "<root halfwidth=\"12abc\"/>", kWorldInfoUnreadable},
        {"seed beyond 32 bits", "<root seed=\"99999999999\"/>", kWorldInfoUnreadable},
        {"half width with blanks", "<root halfwidth=\" 12 \"/>", kWorldInfoOk},
        {"player start that is no vector", "<root playerstart=\"8, 9\"/>", kWorldInfoUnreadable},
        {"not XML", "<root seed=\"1\"", kWorldInfoUnreadable},
        {"empty file", "", kWorldInfoUnreadable},
    };
    for (const SHostile& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted row leaves its terrain folder behind, which would spoil the listing() check
        // of the next refused row. Removing a folder that does not exist is no error.
        fs::remove_all(dir / "w.ozemap_ozeterrain");
        putFile("w.ozemap", c.document);
        SWorldSettings s = made();
        // made() has meter 8 and height 128; these two give the rows a world 256 high, so the
        // water row's 257 is just one above the top.
        s.meter = 4;
        s.worldHeight = 256;
        const SWorldSettings before = s;
        // A new capture for each row starts the count at zero, so the single refusal line expected
        // below belongs to this document.
        testsupport::LogCapture log;
        EXPECT_EQ(openWorldInfoDocument(path("w.ozemap"), s), c.result);
        if (c.result == kWorldInfoOk) {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        EXPECT_EQ(log.countContaining("World document '" + (dir / "w.ozemap").string() + "' refused"), 1);
        // A refusal leaves the caller's settings exactly as they were, with no half-read document
        // in them.
        expectSame(s, before);
        EXPECT_EQ(fileBytes("w.ozemap"), c.document);
        EXPECT_EQ(listing(), std::vector<std::string>{"w.ozemap"}) << "no folder made, no file written";
    }
}

// A huge file (a sparse gigabyte) or a pipe named like a world is refused
// from its size and kind alone: the world list never waits on it.
TEST_F(WorldInfoTest, AHugeFileOrAPipeIsRefusedUnread)
{
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the file is resized.
        std::ofstream(dir / "huge.ozemap") << "<root seed=\"1\"/>";
        fs::resize_file(dir / "huge.ozemap", uintmax_t(1) << 30);
    }
    // Opening a pipe for reading blocks while nobody has it open for writing, so code that opened
    // it before checking its kind would hang here.
    ASSERT_EQ(mkfifo((dir / "pipe.ozemap").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"huge.ozemap", "it holds 1073741824 bytes, more than a world description (at most 1048576)"},
                 {"pipe.ozemap", "it is not a plain file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SWorldSettings s = made();
        testsupport::LogCapture log;
        EXPECT_EQ(readWorldInfoDocument(path(c.name), s), kWorldInfoUnreadable);
        EXPECT_TRUE(log.contains(c.reason)) << ::testing::PrintToString(log.lines);
        // The world list's object goes through its constructor on the same files, which must come
        // back without reading them too.
        qel_refptr<COrbendalInfo> info(new COrbendalInfo(path(c.name)));
        EXPECT_FALSE(info->getLoaded());
    }
}

TEST_F(WorldInfoTest, NoNewWorldOverOldSegmentFiles)
{
    // The single file is a backup, with the `old1` ending, and there is no document beside it:
    // backups alone are enough to refuse a new world.
    putFile("w.ozemap_ozeterrain/segmentn1xp2.ozeterrold1", "old");
    SWorldSettings s;
    testsupport::LogCapture log;
    EXPECT_EQ(openWorldInfoDocument(path("w.ozemap"), s), kWorldInfoOrphanSegments);
    EXPECT_EQ(log.countContaining("holds segment files"), 1);
    // Had the document been written, the next open would find a valid world and take the old
    // segments for its own.
    EXPECT_FALSE(fs::exists(dir / "w.ozemap"));

    // Other files in the folder (a player file) do not stand in the way.
    putFile("v.ozemap_ozeterrain/player.dat", "p");
    EXPECT_EQ(openWorldInfoDocument(path("v.ozemap"), s), kWorldInfoNew);
    EXPECT_TRUE(fs::exists(dir / "v.ozemap"));
}

TEST_F(WorldInfoTest, WritingRefusesSettingsItCouldNotReadBack)
{
    testsupport::LogCapture log;
    SWorldSettings s;
    s.halfWidth = 0;
    // The settings are checked before anything is created, so neither the document nor the terrain
    // folder appears in the listing below.
    EXPECT_EQ(openWorldInfoDocument(path("n.ozemap"), s), kWorldInfoInvalid);
    EXPECT_EQ(writeWorldInfoDocument(path("n.ozemap"), s), kWorldInfoInvalid);
    // Two refusals are expected, one from each of the calls above, since opening a new world and
    // writing directly both check.
    EXPECT_EQ(log.countContaining("half width 0"), 2);
    EXPECT_TRUE(listing().empty());

    // A save that fails (no such folder) is reported.
    log.clear();
    // Default settings are valid, so this result comes from the saving itself: the function does
    // not make the missing folder.
    EXPECT_EQ(writeWorldInfoDocument(path("none/n.ozemap"), SWorldSettings()), kWorldInfoCannotWrite);
    EXPECT_EQ(log.countContaining("not written: saving failed"), 1);
}

// --- height map

TEST_F(WorldInfoTest, MapFileNamesResolveInsideTheTerrainFolderOnly)
{
    CQelString resolved;
    EXPECT_TRUE(resolveUserMapFile(u"/w/t/", u"relief.png", resolved));
    EXPECT_EQ(toUtf8(resolved), "/w/t/relief.png");
    EXPECT_TRUE(resolveUserMapFile(u"/w/t/", u"./relief.png", resolved));
    EXPECT_EQ(toUtf8(resolved), "/w/t/relief.png");
    // Both kinds of slash are refused wherever they stand, even for a plain sub-folder, and so is
    // a drive letter. A map has to lie directly in the terrain folder.
    for (const char16_t* refused : {u"", u"../relief.png", u"..\\relief.png", u"/etc/relief.png", u"\\relief.png",
                                    u"sub/relief.png", u"sub\\relief.png", u"c:relief.png", u"\u00A7/etc/x.png"}) {
        SCOPED_TRACE(toUtf8(refused));
        EXPECT_FALSE(resolveUserMapFile(u"/w/t/", refused, resolved));
        // `resolved` still held /w/t/relief.png from the accepted names, so a refusal has to clear
        // it; otherwise a caller could go on with an earlier path.
        EXPECT_TRUE(resolved.isEmpty());
    }
}

TEST_F(WorldInfoTest, MissingOrRefusedMapGivesTheDefaultCell)
{
    CUserMapData map;
    map.load(path("none.png"));
    ASSERT_EQ(map.getCells().width(), 1);
    ASSERT_EQ(map.getCells().height(), 1);
    // The default is a middling height: 32767 is half of 65535, the value of full brightness,
    // rounded down.
    EXPECT_EQ(map.getCells().get(0, 0).height, 32767);
    EXPECT_EQ(map.getCells().get(0, 0).level2, 51);
    EXPECT_EQ(map.getCells().get(0, 0).level1, 127);

    // The file exists where the refused name points, so the log line below comes from the name
    // check and not from a missing file.
    putFile("secret.png", "not read");
    testsupport::LogCapture log;
    CUserMapData refused;
    EXPECT_FALSE(refused.loadFromTerrainFolder(path("t/"), u"../secret.png"));
    EXPECT_EQ(log.countContaining("Height map '../secret.png' refused"), 1);
    ASSERT_EQ(refused.getCells().width(), 1);
    EXPECT_EQ(refused.getCells().get(0, 0).height, 32767);

    // A link in the terrain folder that leads out of it is not followed.
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "2x2", "xc:black", "PNG24:" + (dir / "outside.png").string()}), 0);
    fs::create_directories(dir / "t");
    fs::create_symlink(dir / "outside.png", dir / "t" / "link.png");
    CUserMapData linked;
    // The call returns true although the cell is the default one, so the result alone does not
    // tell a caller that a picture was read. Had the link been followed, the map would be 2 cells
    // wide.
    EXPECT_TRUE(linked.loadFromTerrainFolder(path("t/"), u"link.png"));
    ASSERT_EQ(linked.getCells().width(), 1);
    EXPECT_EQ(linked.getCells().get(0, 0).height, 32767);
}

namespace {

// A PNG chunk: length, type, data and its CRC.
std::string pngChunk(const std::string& type, const std::string& data)
{
    // The length is big-endian and counts the data alone, so 13 bytes give 0, 0, 0, 13, while the
    // CRC covers type and data. With both correct, a refusal of the oversized picture cannot be
    // blamed on a damaged chunk.
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((data.size() >> shift) & 0xFF);
    const std::string body = type + data;
    out += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((crc >> shift) & 0xFF);
    return out;
}

} // namespace

TEST_F(WorldInfoTest, AMapThatCannotBeDecodedOrIsTooLargeGivesTheDefaultCell)
{
    // A picture from ImageMagick, damaged in the ways a disk or a download
    // damages files.
    const std::string good = (dir / "good.png").string();
    ASSERT_EQ(testsupport::runTool({"convert", "-seed", "3", "-size", "64x64", "plasma:", "-depth", "8", "PNG24:" + good}),
              0);
    const std::string bytes = testsupport::readFile(good);
    const size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string flipped = bytes;
    // The name takes four bytes, so these twenty lie inside the compressed data. Signature and
    // header stay intact and the damage shows only once the pixels are unpacked.
    for (size_t i = idat + 20; i < idat + 40; ++i)
        flipped[i] = char(~flipped[i]);
    // A header that declares 8192 x 8192 grey pixels, with the first row of
    // them only: the memory the picture would take refuses it before
    // anything is decoded.
    const std::string ihdr = std::string("\x00\x00\x20\x00\x00\x00\x20\x00\x08\x00\x00\x00\x00", 13);
    // A PNG row begins with a filter byte, hence 1 + 8192 bytes for grey pixels.
    std::string row(8193, '\0');
    // compress() needs room for the worst case and stores the real length in packedSize, to which
    // the buffer is cut before it goes into the chunk.
    uLongf packedSize = compressBound(uLong(row.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(row.data()),
                       uLong(row.size())),
              Z_OK);
    packed.resize(packedSize);
    const std::string huge = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", packed) +
                             pngChunk("IEND", "");
    struct Case {
        const char* file;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"cut.png", bytes.substr(0, bytes.size() / 2), "could not be decoded"},
        {"flipped.png", flipped, "could not be decoded"},
        {"noise.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'), "could not be decoded"},
        {"text.png", "not an image at all", "could not be decoded"},
        {"huge.png", huge, "refused: its 8192 x 8192 pixels would take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        putFile(std::string("t/") + c.file, c.bytes);
        testsupport::LogCapture log;
        CUserMapData map;
        EXPECT_FALSE(map.loadFromTerrainFolder(path("t/"), fromUtf8(c.file)));
        // The same file is also loaded by its full path, so both ways in must end in the default
        // cell.
        CUserMapData disk;
        EXPECT_FALSE(disk.load(path(std::string("t/") + c.file)));
        for (const CUserMapData* m : {&map, &disk}) {
            ASSERT_EQ(m->getCells().width(), 1);
            ASSERT_EQ(m->getCells().height(), 1);
            EXPECT_EQ(m->getCells().get(0, 0).height, 32767);
            EXPECT_EQ(m->getCells().get(0, 0).level2, 51);
        }
        // Two loads failed but one line is expected: the text has the quote directly before the
        // bare file name, so a line quoting the full path does not match.
        EXPECT_EQ(log.countContaining(std::string("Height map '") + c.file + "' " + c.logged), 1);
    }
    // The undamaged picture reads whole.
    CUserMapData map;
    EXPECT_TRUE(map.load(fromUtf8(good)));
    EXPECT_EQ(map.getCells().width(), 64);
    EXPECT_EQ(map.getCells().height(), 64);

    // The cap lies between the largest maps a world uses and the loader's
    // largest picture.
    EXPECT_LT(CUserMapData::memoryNeeded(4096, 4096, int64_t(4096) * 4096 * 4), CUserMapData::kMaxMemory);
    // Both third arguments are 67108864, as 4096 * 4096 * 4 and as 8192 * 8192, so it is the width
    // and height, with four times as many cells, that carry the second picture over the cap.
    EXPECT_GT(CUserMapData::memoryNeeded(8192, 8192, int64_t(8192) * 8192), CUserMapData::kMaxMemory);
}

TEST_F(WorldInfoTest, OnePixelMapsToItself)
{
    // Written as "One.PNG", named "one.png" (content names ignore case).
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "1x1", "xc:rgb(200,100,50)", "PNG24:" + (dir / "One.PNG").string()}), 0);
    CUserMapData map;
    EXPECT_TRUE(map.loadFromTerrainFolder(path(""), u"one.png"));
    ASSERT_EQ(map.getCells().width(), 1);
    ASSERT_EQ(map.getCells().height(), 1);
    // The pixel is its own four neighbours: the smoothing gives it back.
    EXPECT_NEAR(map.getCells().get(0, 0).height, 200.0 / 255.0 * 65535.0, 1.0);
    // Each channel has its own value, so a mix-up shows: red 200 becomes the height, 200 * 257 =
    // 51400, blue 50 becomes level2 and green 100 becomes level1.
    EXPECT_EQ(map.getCells().get(0, 0).level2, 50);
    EXPECT_EQ(map.getCells().get(0, 0).level1, 100);
    EXPECT_EQ(toUtf8(map.getClassName()), "CUserMapData");
}

TEST_F(WorldInfoTest, ImageMagickHeightMapGivesTheScriptsSmoothedHeights)
{
    // A plasma picture that is not square, so rows and columns and the
    // wrap-around at each edge are told apart.
    const std::string png = (dir / "t/relief.png").string();
    fs::create_directories(dir / "t");
    ASSERT_EQ(testsupport::runTool({"convert", "-seed", "7", "-size", "9x6", "plasma:", "-depth", "8", "PNG24:" + png}), 0);
    std::string reference;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/height_map.py", png},
                                   &reference),
              0);
    std::istringstream in(reference);
    int w = 0, h = 0;
    in >> w >> h;
    // The sizes are checked before they serve as loop bounds and as positions in the stream.
    ASSERT_EQ(w, 9);
    ASSERT_EQ(h, 6);

    // As opening the world makes it from the document's settings.
    SWorldSettings settings;
    settings.mapFile = u"relief.png";
    settings.landscapeStart = 12.5f;
    // The function returns a plain pointer, which the reference pointer takes over for the rest of
    // the test.
    qel_refptr<CUserMapData> made(newWorldUserMap(settings, path("t/")));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getLandscapeStart(), 12.5f);
    EXPECT_EQ(made->getLandscapeHeight(), 128.0f);
    const CUserMapData& map = *made;
    settings.mapFile = CQelString();
    // Without a map name there is no map object at all, unlike a named file that is missing, which
    // gives the default cell.
    EXPECT_EQ(newWorldUserMap(settings, path("t/")), nullptr);
    ASSERT_EQ(map.getCells().width(), w);
    ASSERT_EQ(map.getCells().height(), h);
    int distinct = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The script prints row by row, three numbers a pixel, so the loops must keep y
            // outside and x inside to stay in step with it.
            int height = 0, level2 = 0, level1 = 0;
            in >> height >> level2 >> level1;
            const SUserMapData& cell = map.getCells().get(x, y);
            SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
            // The script works in double precision, we in single.
            EXPECT_NEAR(cell.height, height, 1);
            EXPECT_EQ(cell.level2, level2);
            EXPECT_EQ(cell.level1, level1);
            // Adds one for each cell whose height differs from the first cell's, which is not a
            // count of different heights. More than 20 of the 54 must differ, since a flat picture
            // would match even with rows and columns swapped.
            distinct += cell.height != map.getCells().get(0, 0).height;
        }
    EXPECT_GT(distinct, 20) << "the picture must not be flat";
}

} // namespace
