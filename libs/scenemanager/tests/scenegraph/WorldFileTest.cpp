// The world chunk file: its chunks, the header block, the sizes from the
// counting pass, the payload version, and a walk of a written file by an
// independent script.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/World.h"
#include "scenegraph/WorldFile.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace {

// One chunk as found in the file. Its header takes 16 bytes: ten for the tag, two zeros and a
// four-byte length that does not include the header.
struct Chunk {
    std::string tag;
    int32_t size = 0;
    size_t payload = 0; // offset of the payload in the file
};

// The chunks as the byte layout gives them; stops at a damaged header.
std::vector<Chunk> walk(const std::vector<uint8_t>& file)
{
    std::vector<Chunk> out;
    size_t pos = 0;
    // A tail shorter than one header ends the walk without an error, so tests that need the whole
    // file covered compare the end of the last chunk with the file size.
    while (pos + 16 <= file.size()) {
        Chunk c;
        // The padding spaces stay in the tag, which is why the tests compare with "MATEXTERN " and
        // "MATERIAL  ".
        c.tag.assign(reinterpret_cast<const char*>(&file[pos]), 10);
        if (file[pos + 10] != 0 || file[pos + 11] != 0)
            break;
        std::memcpy(&c.size, &file[pos + 12], 4);
        c.payload = pos + 16;
        // The sign is tested before the cast, since a negative length turned into size_t would
        // become a huge number and could wrap the sum back into range.
        if (c.size < 0 || c.payload + static_cast<size_t>(c.size) > file.size())
            break;
        out.push_back(c);
        pos = c.payload + static_cast<size_t>(c.size);
    }
    return out;
}

// Returns a copy of the bytes, because the stream that holds them ends with this function.
std::vector<uint8_t> written(CWorld& world, int version)
{
    CMemoryStream out;
    world.write(&out, 0, version);
    return std::vector<uint8_t>(out.getData(), out.getData() + out.getSize());
}

} // namespace

TEST(WorldFile, EmptyWorldGivesTheFourChunks)
{
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    const std::vector<uint8_t> file = written(world, 18);
    const std::vector<Chunk> chunks = walk(file);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].tag, "GAMEHDRQEL");
    // The walker finds this chunk first, so its payload starts at byte 16. The fixed offsets below
    // add that 16 to a position in the header block.
    EXPECT_EQ(chunks[0].size, 180);
    EXPECT_EQ(chunks[1].tag, "MODEL VIEW");
    EXPECT_EQ(chunks[2].tag, "MATEXTERN ");
    EXPECT_EQ(chunks[2].size, 16);
    EXPECT_EQ(chunks[3].tag, "MATERIAL  ");
    EXPECT_EQ(chunks[3].size, 16);
    EXPECT_EQ(chunks[3].payload + 16, file.size());

    const uint8_t identifier[10] = {0x10, 0x2E, 0x04, 0x2E, 0x13, 0x53, 0x2D, 'Q', 'E', 'L'};
    EXPECT_EQ(std::memcmp(&file[16], identifier, 10), 0);
    EXPECT_EQ(file[16 + 50], 1);
    // The byte holds 17 although the caller named version 18.
    EXPECT_EQ(file[16 + 51], 17);
    // The remaining bytes of the block have to be zero, so a field left unset or a new one written
    // by mistake shows up with its position.
    for (size_t i = 16 + 10; i < 16 + 180; ++i) {
        if (i != 16 + 50 && i != 16 + 51) {
            ASSERT_EQ(file[i], 0) << i;
        }
    }
    // The tables after their heads are empty: count 0 and twelve zeros.
    for (size_t i = chunks[2].payload; i < file.size(); ++i) {
        // The range runs through two payloads and the header of the last chunk between them. Those
        // 16 header bytes are left out, as they hold the tag.
        if (i < chunks[3].payload - 16 || i >= chunks[3].payload) {
            ASSERT_EQ(file[i], 0) << i;
        }
    }

    // The model chunk holds the main group's record exactly.
    CMemoryStream group;
    world.getMainGroup()->write(&group, 0, 18);
    // The sizes are compared first, which keeps the memcmp below inside both buffers.
    ASSERT_EQ(chunks[1].size, group.getSize());
    EXPECT_EQ(std::memcmp(&file[chunks[1].payload], group.getData(), static_cast<size_t>(group.getSize())), 0);
}

TEST(WorldFile, ModelSizeComesFromTheCountingPassAndMaterialsReadBackInOrder)
{
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    // The order of creation is the order expected from the table further down.
    for (const char16_t* name : {u"stone", u"grass", u"water"})
        engine->createMaterial()->setName(CQelString(name));
    for (int i = 0; i < 3; ++i) {
        auto* light = new CLight(nullptr, &world);
        light->setGroup(world.getMainGroup());
    }

    // Whatever version the caller names, the payloads are written as the
    // readers read them.
    for (int version : {12, 17, 18}) {
        const std::vector<uint8_t> file = written(world, version);
        const std::vector<Chunk> chunks = walk(file);
        // A model length that differs from the bytes really written would put the walk inside a
        // payload or past the end, and the four chunks would not be found.
        ASSERT_EQ(chunks.size(), 4u) << version;
        EXPECT_EQ(file[16 + 51], 17);
        EXPECT_EQ(chunks[3].payload + static_cast<size_t>(chunks[3].size), file.size());

        int32_t count = 0;
        std::memcpy(&count, &file[chunks[3].payload], 4);
        ASSERT_EQ(count, 3);
        // Skips the 16-byte head, whose first four bytes are the count, and covers just the rest
        // of the chunk. Reaching the end after three materials shows that the records fill it
        // exactly.
        CMemoryStream table(const_cast<uint8_t*>(&file[chunks[3].payload + 16]), chunks[3].size - 16, false);
        for (const char16_t* name : {u"stone", u"grass", u"water"}) {
            qel_refptr<CMaterial> m = new CMaterial(nullptr);
            ASSERT_EQ(m->read(&table, 0, worldfile::kPayloadVersion), CMaterial::kOk) << version;
            EXPECT_EQ(m->getName(), CQelString(name));
        }
        EXPECT_TRUE(table.eof());
    }
}

TEST(WorldFile, AnIndependentWalkerFindsTheChunksOfAWrittenFile)
{
    testsupport::TempFolder folder;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    engine->createMaterial()->setName(CQelString(u"only"));
    ASSERT_TRUE(world.writeFile(folder.wide("map.qel3dmap"), 0, 18));

    std::string out;
    // The script's output lands in out, which is also shown when the exit code is not 0.
    const int rc = testsupport::runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/world_chunks.py",
                                         folder.file("map.qel3dmap")},
                                        &out);
    ASSERT_EQ(rc, 0) << out;
    std::istringstream lines(out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    const std::vector<uint8_t> file = testsupport::readBytes(folder.file("map.qel3dmap"));
    const std::vector<Chunk> chunks = walk(file);
    ASSERT_EQ(chunks.size(), 4u);
    // One line for each of the four chunks, then the header line and the total line.
    ASSERT_EQ(got.size(), 6u) << out;
    // The script's tags and sizes are held against those of walk(), so two separate readings of
    // the layout have to agree.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], chunks[i].tag + "|" + std::to_string(chunks[i].size));
    // The ten identifier bytes are those of the empty world test, printed as hex digits.
    EXPECT_EQ(got[4], "kind 1 format 17 identifier 102e042e13532d51454c");
    EXPECT_EQ(got[5], "total " + std::to_string(file.size()) + " " + std::to_string(file.size()));

    // A file that cannot be opened is reported.
    EXPECT_FALSE(world.writeFile(folder.wide("missing/map.qel3dmap"), 0, 18));
}
