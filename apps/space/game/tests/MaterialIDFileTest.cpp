// The world's material-id file: the two global caches and the caches per
// block type, read and written as "<world>.mat.xml"; damaged, foreign and
// hostile files; files of an independent writer and our file read by
// Python's XML parser.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "io/XNode.h"
#include "io/XmlDocument.h"
#include "server/MaterialIDCache.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;

namespace {

// Runs a Server through loading, asking for ids, registering block materials and saving, all
// against one file in a temporary folder. A test writes XML text itself or lets the Python script
// write it, loads it, and compares the ids, cache entries and log lines that follow. Loading has
// to come first: before it the server answers -1 for a name and refuses to save. Names asked for
// after a load stay in the server's caches until the next load, so the order of the calls decides
// which number a name gets.
constexpr const char* kScript = "/apps/space/game/tests/scripts/material_files.py";

// Every assertion box shown while it lives (the handler returns at once).
struct BoxCapture {
    // Installs a handler that holds this object's address and keeps the one it replaces. The
    // object therefore has to stay where it was built, as a plain local; its destructor puts the
    // former handler back, so nested captures must end in reverse order.
    BoxCapture()
    {
        previous = qelSetMessageBoxHandler(
            [this](const CQelString& text, const CQelString& title) { boxes.push_back(toUtf8(title) + ": " + toUtf8(text)); });
    }
    ~BoxCapture() { qelSetMessageBoxHandler(previous); }
    // Counts boxes, not occurrences: a box that holds the part twice counts once. An empty part is
    // found at position 0 of whatever text it is sought in, so countContaining("") gives the
    // number of boxes shown.
    int countContaining(const std::string& part) const
    {
        int n = 0;
        for (const std::string& box : boxes)
            n += box.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> boxes;
    QelMessageBoxHandler previous;
};

// The member order matters: world is initialised from folder, so folder must be declared before
// it.
struct MaterialIDFileTest : ::testing::Test, gametest::GameFixture {
    testsupport::TempFolder folder;
    // The path has no extension. The server appends ".mat.xml" to it, which is why the helpers
    // below read and write "world1.mat.xml" in the same folder.
    CQelString world = fromUtf8(folder.file("world1"));

    void writeWorldFile(const std::string& xml) const { testsupport::writeFile(folder.file("world1.mat.xml"), xml); }
    std::string worldFile() const { return testsupport::readFile(folder.file("world1.mat.xml")); }
    // The attribute of the entry of the name in the cache.
    static const CMaterialIDCacheEntry* entry(CMaterialIDCache* cache, const char16_t* name)
    {
        // The result is borrowed from the cache that owns the entry, so it must not be kept across
        // a new load. A missing name gives null, which callers have to test before they read a
        // field.
        auto it = cache->getEntries().find(CQelString(name));
        return it == cache->getEntries().end() ? nullptr : it->second.get();
    }
    // Runs the script with a mode ("ids" writes a file, "dump" prints one) and a path, and returns
    // what it printed. A failed run is recorded with its output but does not stop the test,
    // because a fatal assertion cannot be used in a function that returns a value.
    std::string python(const char* what, const std::string& path) const
    {
        const testsupport::ProgramRun run =
            testsupport::runProcess({"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + kScript, what, path});
        EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output;
        return run.output;
    }
};

TEST_F(MaterialIDFileTest, AWorldWithoutFileNumbersFromTheFirstIdAndAsksTwiceForNothingNew)
{
    Server* s = gameServer();
    {
        // The inner scope ends this capture before the world is loaded, so it holds just the lines
        // of the early call.
        testsupport::LogCapture log;
        EXPECT_EQ(s->getMaterialID(u"early"), -1) << "no caches before the world's ids are loaded";
        EXPECT_TRUE(log.contains("before the world's material ids were loaded"));
    }
    s->loadMaterialIDs(world);
    ASSERT_NE(s->getMaterialIDs(), nullptr);
    ASSERT_NE(s->getBlockIDs(), nullptr);
    EXPECT_EQ(s->getMaterialID(u"base_ground1"), 1024);
    EXPECT_EQ(s->getMaterialID(u"base_ground2"), 1025);
    EXPECT_EQ(s->getMaterialID(u"base_ground1"), 1024);
    // Three questions for two names leave two entries: the repeated name was found, not numbered
    // again.
    EXPECT_EQ(s->getMaterialIDs()->getUsedIDs().size(), 2u);
    EXPECT_EQ(s->getGlobalMaterialID(u"ModBlock"), Server::kFirstModBlockType)
        << "the block cache counts on its own, inside the block tables";
    // With no file, the cache of a block type counts its slots from 0, unlike the global material
    // cache, which starts at 1024.
    EXPECT_EQ(s->registerMaterial(17, u"tiles1", u"a.png", CIVector4(8, 8, 8, 8), 8), 0);
    EXPECT_EQ(s->registerMaterial(17, u"tiles2", u"b.png", CIVector4(8, 8, 8, 8), 8), 1);
    // A global name is asked for without a texture, so its entry keeps an empty file name and
    // zeros. These are the values that saving writes out for it.
    const CMaterialIDCacheEntry* global = entry(s->getMaterialIDs(), u"base_ground1");
    EXPECT_EQ(global->m_filename, CQelString());
    EXPECT_EQ(global->m_mapping, CIVector4(0, 0, 0, 0));
    EXPECT_EQ(global->m_globalrepeat, 0);
}

TEST_F(MaterialIDFileTest, AFileKeepsItsIdsNewNamesFillTheGapsAndSavingWritesItBackInOrder)
{
    // The ids 1024 and 1026 leave a gap at 1025 that is used further down. The block types stand
    // as 30 before 17, "stone" has no optional attributes while "grass" spells out zeros, and two
    // unknown elements are mixed in, so the saved text shows how each of these is treated.
    const std::string file = "<root>"
                             "<allmat BlockType=\"0\">"
                             "<submaterial materialid=\"1026\" uniquename=\"stone\"/>"
                             "<submaterial materialid=\"1024\" uniquename=\"grass\" filename=\"\" m_mapping_x=\"0\" "
                             "m_mapping_y=\"0\" m_mapping_z=\"0\" m_mapping_w=\"0\" globalrepeat=\"0\"/>"
                             "</allmat>"
                             "<allblock BlockType=\"0\"/>"
                             "<additionalmaterial BlockType=\"30\">"
                             "<submaterial materialid=\"0\" uniquename=\"b\" filename=\"material/office/b.png\"/>"
                             "</additionalmaterial>"
                             "<additionalmaterial BlockType=\"17\">"
                             "<submaterial materialid=\"0\" uniquename=\"t0\"/><submaterial materialid=\"1\" "
                             "uniquename=\"t1\"/><submaterial materialid=\"2\" uniquename=\"t2\"/><submaterial "
                             "materialid=\"3\" uniquename=\"t3\"/><submaterial materialid=\"4\" "
                             "uniquename=\"t4\"/><submaterial materialid=\"5\" uniquename=\"t5\"/><submaterial "
                             "materialid=\"6\" uniquename=\"t6\"/><submaterial materialid=\"7\" "
                             "uniquename=\"t7\"/><submaterial materialid=\"8\" uniquename=\"t8\"/><submaterial "
                             "materialid=\"9\" uniquename=\"t9\"/><submaterial materialid=\"10\" "
                             "uniquename=\"t10\"/><submaterial materialid=\"11\" uniquename=\"t11\"/>"
                             "<other materialid=\"99\"/>"
                             "</additionalmaterial>"
                             "<stranger/>"
                             "</root>";
    writeWorldFile(file);
    Server* s = gameServer();
    s->loadMaterialIDs(world);
    // Saved right after loading: the same elements and attributes, entries
    // in name order, the caches in block-type order, defaults written out.
    s->saveMaterialIDs(world);
    const std::string sub = "<submaterial materialid=\"";
    const std::string attrs = "\" filename=\"\" m_mapping_x=\"8\" m_mapping_y=\"8\" m_mapping_z=\"8\" "
                              "m_mapping_w=\"8\" globalrepeat=\"8\"/>";
    std::string cache17;
    // Names sort as text, so "t10" and "t11" come before "t2". The id is the name without its
    // first letter: "t10" gives materialid 10.
    for (const char* name : {"t0", "t1", "t10", "t11", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}) {
        const std::string n(name);
        cache17 += sub + n.substr(1) + "\" uniquename=\"" + n + attrs;
    }
    std::string saved = worldFile();
    // Line breaks become blanks first, so that the loop below has one kind of white space to deal
    // with.
    for (char& c : saved)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::string compact;
    // Drops a blank that ends the text, follows a '>' or stands before '<', '/' or another blank.
    // A break and two blanks between "/>" and "<b" vanish entirely, while the single blank between
    // two attributes stays. The comparison thus does not depend on the writer's indentation.
    for (size_t i = 0; i < saved.size(); ++i)
        if (!(saved[i] == ' ' && (i + 1 == saved.size() || saved[i + 1] == '<' || saved[i + 1] == ' ' ||
                                  saved[i + 1] == '/' || (i > 0 && saved[i - 1] == '>'))))
            compact += saved[i];
    // Attributes missing in the file come back as 8, as for "stone", but the zeros given for
    // "grass" stay zeros. The two unknown elements are not written back, since the expected text
    // closes directly after the known entries.
    EXPECT_NE(compact.find("<root><allmat BlockType=\"0\">" + sub +
                           "1024\" uniquename=\"grass\" filename=\"\" m_mapping_x=\"0\" m_mapping_y=\"0\" "
                           "m_mapping_z=\"0\" m_mapping_w=\"0\" globalrepeat=\"0\"/>" +
                           sub + "1026\" uniquename=\"stone" + attrs +
                           "</allmat><allblock BlockType=\"0\"/><additionalmaterial BlockType=\"17\">" + cache17 +
                           "</additionalmaterial><additionalmaterial BlockType=\"30\">" + sub +
                           "0\" uniquename=\"b\" filename=\"material/office/b.png\" m_mapping_x=\"8\" "
                           "m_mapping_y=\"8\" m_mapping_z=\"8\" m_mapping_w=\"8\" globalrepeat=\"8\"/>"
                           "</additionalmaterial></root>"),
              std::string::npos)
        << compact;

    // The lowest free id is taken first: 1025 lies between the two ids from the file, then 1026 is
    // in use, so the second name gets 1027.
    EXPECT_EQ(s->getMaterialID(u"new1"), 1025);
    EXPECT_EQ(s->getMaterialID(u"new2"), 1027);
    EXPECT_EQ(s->getMaterialID(u"stone"), 1026);
    // A cache read from the file hands out new indices from 1024.
    EXPECT_EQ(s->registerMaterial(17, u"fresh", u"f.png", CIVector4(8, 8, 8, 8), 8), 1024);
    // A known name keeps its slot 3, while the file name passed now replaces the stored one.
    EXPECT_EQ(s->registerMaterial(17, u"t3", u"g.png", CIVector4(1, 2, 3, 4), 5), 3);
    EXPECT_EQ(entry(s->getAdditionalMaterialIDs(17), u"t3")->m_filename, CQelString(u"g.png"));

    // A second load starts again from the file.
    s->loadMaterialIDs(world);
    // The file was saved before these names were asked for, so it does not hold them. "new1" is
    // numbered afresh into the same gap, and the cache of type 17 is back to its twelve entries
    // without "fresh".
    EXPECT_EQ(s->getMaterialID(u"new1"), 1025);
    EXPECT_EQ(s->getAdditionalMaterialIDs(17)->getEntries().size(), 12u);
}

// A damaged file comes from outside: each part is told in one log line and
// never as an assertion report, and the world goes on with whole caches.
TEST_F(MaterialIDFileTest, DamagedFilesAreReportedAndTheWorldGoesOnWithWholeCaches)
{
    struct Case {
        const char* name;
        std::string xml;
        const char* logged;
    };
    // All 97 entries claim the id 1030. The first one keeps it and the other 96 are dropped, which
    // must still give a single summed line in the log.
    std::string many = "<root><allmat BlockType=\"0\">";
    for (int i = 0; i < 97; ++i)
        many += "<submaterial materialid=\"1030\" uniquename=\"m" + std::to_string(i) + "\"/>";
    many += "</allmat></root>";
    // The order counts: the checks after the loop look at what the last case left in the server,
    // so a new case belongs before it.
    const Case cases[] = {
        {"a cache without block type",
         "<root><allmat BlockType=\"0\"/><additionalmaterial><submaterial materialid=\"0\"/></additionalmaterial></root>",
         "Material file: a cache names no block type; it is not filed"},
        {"an entry without id",
         "<root><allmat BlockType=\"0\"><submaterial uniquename=\"lost\"/><submaterial materialid=\"1024\" "
         "uniquename=\"kept\"/></allmat></root>",
         "Material file: 1 entry is dropped (1 without an id, 0 with an id outside 0 .. 4095, 0 with an id taken "
         "before)"},
        {"97 entries with one id", many, "Material file: 96 entries are dropped (0 without an id, 0 with an id "
                                         "outside 0 .. 4095, 96 with an id taken before)"},
        {"two entries with one id",
         "<root><allmat BlockType=\"0\"><submaterial materialid=\"1024\" uniquename=\"first\"/><submaterial "
         "materialid=\"1024\" uniquename=\"second\"/></allmat></root>",
         "1 with an id taken before"},
    };
    for (const Case& c : cases) {
        writeWorldFile(c.xml);
        BoxCapture boxes;
        testsupport::LogCapture log;
        gameServer()->loadMaterialIDs(world);
        EXPECT_EQ(boxes.countContaining(""), 0) << c.name << ": bad input is no programming fault";
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        // rfind with start position 0 can match just at the beginning of a line, so this counts
        // the lines that open with the prefix.
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& l) { return l.rfind("Material file: ", 0) == 0; }),
                  1)
            << c.name << ": one line";
        ASSERT_NE(gameServer()->getMaterialIDs(), nullptr) << c.name;
        ASSERT_NE(gameServer()->getBlockIDs(), nullptr) << c.name;
        // An entry without an id must not be filed under the placeholder -1.
        for (const auto& [id, e] : gameServer()->getMaterialIDs()->getEntries())
            EXPECT_NE(e->m_materialid, -1) << c.name;
        // A cache element without a block type must not turn up under -1 either.
        EXPECT_EQ(gameServer()->getAdditionalMaterialIDs(-1), nullptr) << c.name;
    }
    // What stayed: the whole entries; the second of one id is not filed.
    CMaterialIDCache* all = gameServer()->getMaterialIDs();
    // Both entries claimed 1024. "first" came first in the file and holds it, "second" is gone,
    // and the next new name therefore gets 1025.
    EXPECT_EQ(all->getEntries().size(), 1u);
    EXPECT_NE(entry(all, u"first"), nullptr);
    EXPECT_EQ(gameServer()->getMaterialID(u"another"), 1025);
}

TEST_F(MaterialIDFileTest, ForeignValuesAreCaughtAndNumbersOutsideTheTablesNeverEnter)
{
    struct Case {
        const char* name;
        std::string xml;
        const char* logged;
        // It stays 1024 when the case's entry is dropped or belongs to another cache. A case whose
        // entry survives in the material cache has to set it one higher.
        int next = 1024; // the id of the next new material name
    };
    // A bad id costs the whole entry, but a bad repeat does not: "x" with globalrepeat "2x" still
    // holds 1024, so that case expects 1025 next. The ranges differ per cache: 0 to 4095 for
    // materials, 256 to 1023 for blocks and 0 to 255 for the slots of one block type.
    const Case cases[] = {
        {"a word for an id",
         "<root><allmat BlockType=\"0\"><submaterial materialid=\"many\" uniquename=\"x\"/></allmat></root>",
         "'many' of 'materialid' is not a number"},
        {"a word for a repeat",
         "<root><allmat BlockType=\"0\"><submaterial materialid=\"1024\" uniquename=\"x\" globalrepeat=\"2x\"/>"
         "</allmat></root>",
         "'2x' of 'globalrepeat' is not a number", 1025},
        {"an id past the material table",
         "<root><allmat BlockType=\"0\"><submaterial materialid=\"4096\" uniquename=\"x\"/></allmat></root>",
         "1 with an id outside 0 .. 4095"},
        {"a negative id", "<root><allmat BlockType=\"0\"><submaterial materialid=\"-5\" uniquename=\"x\"/></allmat></root>",
         "1 with an id outside 0 .. 4095"},
        {"a built-in block type",
         "<root><allblock BlockType=\"0\"><submaterial materialid=\"189\" uniquename=\"x\"/></allblock></root>",
         "1 with an id outside 256 .. 1023"},
        {"a block id past the block tables",
         "<root><allblock BlockType=\"0\"><submaterial materialid=\"1024\" uniquename=\"x\"/></allblock></root>",
         "1 with an id outside 256 .. 1023"},
        {"a block type past the block tables",
         "<root><additionalmaterial BlockType=\"1024\"><submaterial materialid=\"0\"/></additionalmaterial></root>",
         "the block type 1024 lies outside 0 .. 1023"},
        {"a slot past the slots",
         "<root><additionalmaterial BlockType=\"5\"><submaterial materialid=\"256\" uniquename=\"x\"/>"
         "</additionalmaterial></root>",
         "1 with an id outside 0 .. 255"},
        {"an id too large for any number",
         "<root><allmat BlockType=\"0\"><submaterial materialid=\"99999999999\" uniquename=\"x\"/></allmat></root>",
         "is not a number"},
        {"not a document", "<root><allmat", "could not be read"},
    };
    for (const Case& c : cases) {
        writeWorldFile(c.xml);
        BoxCapture boxes;
        testsupport::LogCapture log;
        gameServer()->loadMaterialIDs(world);
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        ASSERT_NE(gameServer()->getMaterialIDs(), nullptr) << c.name;
        ASSERT_NE(gameServer()->getBlockIDs(), nullptr) << c.name;
        // The cache of type 5 may be absent or present without entries; both show that slot 256
        // was not filed.
        CMaterialIDCache* additional = gameServer()->getAdditionalMaterialIDs(5);
        EXPECT_TRUE(!additional || additional->getEntries().empty()) << c.name;
        EXPECT_EQ(gameServer()->getAdditionalMaterialIDs(1024), nullptr) << c.name;
        // The same name is asked for in both global caches. They count separately, so the material
        // gets its id and the block still gets the first mod block type.
        EXPECT_EQ(gameServer()->getMaterialID(u"new"), c.next) << c.name << ": nothing out of range was filed";
        EXPECT_EQ(gameServer()->getGlobalMaterialID(u"new"), Server::kFirstModBlockType) << c.name;
    }
}

TEST_F(MaterialIDFileTest, IdsPastTheControllersTablesAreRefusedWithALogLine)
{
    // The last material id the table holds, then none.
    std::string xml = "<root><allmat BlockType=\"0\">";
    // Fills 1024 to 4094, which is 3071 entries, and leaves 4095 as the one free id. The first new
    // name takes it and the second finds none.
    for (int id = 1024; id < 4095; ++id)
        xml += "<submaterial materialid=\"" + std::to_string(id) + "\" uniquename=\"m" + std::to_string(id) + "\"/>";
    xml += "</allmat></root>";
    writeWorldFile(xml);
    gameServer()->loadMaterialIDs(world);
    EXPECT_EQ(gameServer()->getMaterialID(u"last"), 4095);
    testsupport::LogCapture log;
    EXPECT_EQ(gameServer()->getMaterialID(u"one too many"), -1);
    EXPECT_TRUE(log.contains("No free id below 4096 for one too many"));
    // A refused name must leave no entry behind, or later questions would find it and saving would
    // write it.
    EXPECT_EQ(gameServer()->getMaterialIDs()->getEntries().count(CQelString(u"one too many")), 0u);
}

TEST_F(MaterialIDFileTest, SavingIsSafeAndStaysBesideTheWorld)
{
    Server* s = gameServer();
    testsupport::LogCapture log;
    // Without loaded caches there is nothing to write; the call logs that and returns.
    s->saveMaterialIDs(world);
    EXPECT_TRUE(log.contains("no world's material ids were loaded"));
    s->loadMaterialIDs(world);
    s->getMaterialID(u"grass");
    s->saveMaterialIDs(world);
    // This copy holds "grass" alone. "stone" is added to the cache before the failing save, so a
    // rewritten file would differ from it.
    const std::string first = worldFile();
    EXPECT_NE(first.find("uniquename=\"grass\""), std::string::npos);

    // A folder that cannot be written: reported, the file stays.
    s->getMaterialID(u"stone");
    s->saveMaterialIDs(fromUtf8(folder.file("no/such/folder/world1")));
    EXPECT_TRUE(log.contains("could not be saved"));
    EXPECT_EQ(worldFile(), first);
    // A bare name, an empty path and a relative path with a folder are all refused, unlike the
    // full path of the temporary folder used above.
    for (const char16_t* bad : {u"world1", u"", u"maps/world1"}) {
        s->saveMaterialIDs(bad);
        EXPECT_TRUE(log.contains("is not a path beside a world")) << toUtf8(CQelString(bad));
    }
}

TEST_F(MaterialIDFileTest, ModMaterialsAreDefinedUnderTheirWorldIds)
{
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    // The network object gets a plain pointer while the local reference owns the controller. It is
    // reset at the end of the test, before that reference goes out of scope.
    net->voxels = voxels.get();
    gameServer()->loadMaterialIDs(world);
    TOstrelMaterialInfo info;
    info.uniqueMaterialName = u"mod_marble";
    info.type = 0;
    // The name is numbered through the world's cache and the controller's record at that number is
    // marked as defined. Creating the same name again returns 1024, not a second id.
    EXPECT_EQ(gameServer()->ostrel_createMaterial(&info), 1024);
    EXPECT_TRUE(voxels->getMaterialInfo(1024)->defined);
    EXPECT_EQ(gameServer()->ostrel_createMaterial(&info), 1024);
    net->voxels = nullptr;
}

TEST_F(MaterialIDFileTest, FilesOfAnIndependentWriterReadToTheSameTables)
{
    const std::string path = folder.file("world1.mat.xml");
    // The script writes the file before the load, so names, ids and defaults are checked against
    // XML that the server's own writer did not produce.
    python("ids", path);
    Server* s = gameServer();
    s->loadMaterialIDs(world);
    CMaterialIDCache* all = s->getMaterialIDs();
    ASSERT_EQ(all->getEntries().size(), 2u);
    EXPECT_EQ(entry(all, u"grass")->m_materialid, 1024);
    EXPECT_EQ(entry(all, u"grass")->m_mapping, CIVector4(0, 0, 0, 0));
    // The 8 is the repeat that loading fills in when a file gives none, as in the test of the
    // gaps.
    EXPECT_EQ(entry(all, u"stone")->m_globalrepeat, 8);
    EXPECT_EQ(entry(s->getBlockIDs(), u"ModBlock")->m_materialid, 300);
    const CMaterialIDCacheEntry* tiles = entry(s->getAdditionalMaterialIDs(17), u"base_tiles1");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->m_filename, CQelString(u"material/office/tiles1.png"));
    EXPECT_EQ(tiles->m_mapping, CIVector4(1, 2, 3, 4));
    EXPECT_EQ(tiles->m_globalrepeat, 4);
    // The lowest free id is 1025, next to the 1024 that "grass" holds.
    EXPECT_EQ(s->getMaterialID(u"new"), 1025);
}

TEST_F(MaterialIDFileTest, OurFileReadByAStandardParserHasExactlyTheNamedAttributes)
{
    Server* s = gameServer();
    s->loadMaterialIDs(world);
    // The names are asked for against their sorting order, so "b_mat" gets 1024 and "a_mat" 1025,
    // yet "a_mat" is written first. The block types 40 and 9 are registered in the same reversed
    // way.
    s->getMaterialID(u"b_mat");
    s->getMaterialID(u"a_mat");
    s->getGlobalMaterialID(u"ModBlock");
    s->registerMaterial(40, u"brick1", u"material/mam/brick1.png", CIVector4(1, 2, 3, 4), 6);
    // The name ends in the character U+00E9. The dump must show it as the two UTF-8 bytes C3 A9,
    // which proves that the file's encoding survives a foreign parser.
    s->registerMaterial(9, u"tile\xe9", u"material/office/t.png", CIVector4(8, 8, 8, 8), 8);
    s->saveMaterialIDs(world);
    const std::string zeros = " filename= m_mapping_x=0 m_mapping_y=0 m_mapping_z=0 m_mapping_w=0 globalrepeat=0\n";
    // The whole dump is compared, so an extra, missing or reordered attribute fails as surely as a
    // wrong value.
    EXPECT_EQ(python("dump", folder.file("world1.mat.xml")),
              "root\n"
              "allmat BlockType=0\n"
              "submaterial materialid=1025 uniquename=a_mat" + zeros +
              "submaterial materialid=1024 uniquename=b_mat" + zeros +
              "allblock BlockType=0\n"
              "submaterial materialid=256 uniquename=ModBlock" + zeros +
              "additionalmaterial BlockType=9\n"
              "submaterial materialid=0 uniquename=tile\xc3\xa9 filename=material/office/t.png m_mapping_x=8 "
              "m_mapping_y=8 m_mapping_z=8 m_mapping_w=8 globalrepeat=8\n"
              "additionalmaterial BlockType=40\n"
              "submaterial materialid=0 uniquename=brick1 filename=material/mam/brick1.png m_mapping_x=1 "
              "m_mapping_y=2 m_mapping_z=3 m_mapping_w=4 globalrepeat=6\n");
}

} // namespace
