// Reading world chunk files: the first header, the header block, the chunk
// loop, material merging, external materials and their search folders,
// compressed files made by Python's zlib, the finishing steps, and names
// that try to leave the content route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/LogCapture.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "bitmap/QelBitmap.h"
#include "resource/BitmapReference.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "scenegraph/Group.h"
#include "scenegraph/KDVisTree.h"
#include "scenegraph/Light.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/TriModel.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"
#include "support/ListEngine.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends four bytes, lowest first. The cast to unsigned makes the shift well defined for negative
// numbers too: -16 becomes F0 FF FF FF.
void putInt(Bytes& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// The length is given apart from the body, so a test can announce one that does not fit. The tag
// is filled up with spaces to ten bytes and cut beyond ten: "SOUNDS" gets four spaces. Two zero
// bytes and the length complete the 16-byte header.
void chunk(Bytes& out, const char* tag, const Bytes& body, int32_t length)
{
    char t[10];
    std::memset(t, ' ', 10);
    std::memcpy(t, tag, std::min<size_t>(10, std::strlen(tag)));
    out.insert(out.end(), t, t + 10);
    out.push_back(0);
    out.push_back(0);
    putInt(out, length);
    out.insert(out.end(), body.begin(), body.end());
}
// The ordinary case, in which the announced length is the size of the body.
void chunk(Bytes& out, const char* tag, const Bytes& body) { chunk(out, tag, body, static_cast<int32_t>(body.size())); }

// Everything is zero but bytes 50 and 51, so size has to be at least 52. Byte 51 holds 17, which
// the loader turns into version 18.
Bytes headerBlock(uint8_t mode, size_t size = 180)
{
    Bytes b(size, 0);
    b[50] = mode;
    b[51] = 17;
    return b;
}

Bytes fileWithHeader(uint8_t mode = 1) 
{
    Bytes out;
    chunk(out, "GAMEHDRQEL", headerBlock(mode));
    return out;
}

// Builds a material list as a chunk body: a 16-byte head of the count and twelve zeros, then one
// record for each pair in the order given. Codes and names may repeat, which the merging test
// depends on.
Bytes materialBody(const std::vector<std::pair<SCode, std::u16string>>& records)
{
    qel_refptr<C3DEngine> source = new C3DEngine(nullptr);
    qel_refptr<CMemoryStream> s = new CMemoryStream();
    s->writeInt(static_cast<int32_t>(records.size()));
    const uint8_t zeros[12] = {};
    s->write(zeros, 12);
    for (const auto& [code, name] : records) {
        CMaterial* m = source->createUnregisteredMaterial();
        m->setId(code);
        m->setName(CQelString(name.c_str()));
        m->write(s.get(), 0, 18);
        // The record is in the stream by now, and nothing here uses the material again.
        delete m;
    }
    // Copies the bytes out, as the stream ends with the function.
    return Bytes(s->getData(), s->getData() + s->getSize());
}

// Gives sixteen bytes counting up from first: codeOf(1) is 1 to 16 and codeOf(40) is 40 to 55.
// Different starting values give different codes.
SCode codeOf(uint8_t first)
{
    uint8_t b[16];
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return SCode::fromBytes(b);
}

// A target that notes what its reader was given, and the after-load messages.
class NotingGroup : public CGroup {
public:
    explicit NotingGroup(CWorld* world) : CGroup(nullptr, world) {}
    // Takes nothing from the stream and reports 0, so the model chunks in these tests can hold
    // filler bytes. What counts is the pair of flags and version that arrives.
    int read(CStream* stream, int flags, int version) override
    {
        reads.push_back({flags, version});
        return 0;
    }
    void handleAnimationMessage(SAnimationMessage& m) override
    {
        // Noted before the base class handles the message, so the list shows the order of arrival.
        messages.push_back(m.code);
        CGroup::handleAnimationMessage(m);
    }
    std::vector<std::pair<int, int>> reads;
    std::vector<int> messages;
};

struct LoadWorld {
    // The members are built in the order they are declared: the engine first, then the world that
    // takes it, then the target that takes the world's address. Moving a declaration would break
    // this.
    LoadWorld() : engine(new scenetest::ListEngine()), world(engine.get(), nullptr), target(new NotingGroup(&world)) {}
    // The destructor body runs before the members are destroyed, so the target goes while its
    // world and engine still exist.
    ~LoadWorld() { delete target; }
    // The stream works on the caller's bytes, which have to live until the call returns. The
    // target receives the model, not the world's main group.
    int load(const Bytes& file, int flags = 0)
    {
        qel_refptr<CMemoryStream> s = new CMemoryStream(const_cast<uint8_t*>(file.data()), static_cast<int>(file.size()), false);
        return world.loadFile(s.get(), target, flags);
    }
    qel_refptr<scenetest::ListEngine> engine;
    CWorld world;
    NotingGroup* target;
};

void writeFile(const std::string& path, const Bytes& bytes)
{
    // Creates the parent folders first, since opening a file for writing does not make them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(WorldLoad, FirstHeaderHeaderBlockAndChunkLoop)
{
    {
        LoadWorld w;
        // One byte less than the 16 of a chunk header. The load ends there, and the target gets no
        // finishing message.
        EXPECT_EQ(w.load(Bytes(15, 'x')), CWorld::kLoadNoHeader);
        EXPECT_TRUE(w.target->messages.empty());
    }
    {
        // Only the header chunk: 0, and the finishing steps still run.
        LoadWorld w;
        EXPECT_EQ(w.load(fileWithHeader()), 0);
        EXPECT_EQ(w.target->messages, (std::vector<int>{7, 8}));
        EXPECT_TRUE(w.target->reads.empty());
    }
    {
        // Mode byte 2 adds 0x200 for the model view; the version is byte 51 + 1.
        LoadWorld w;
        Bytes file = fileWithHeader(2);
        chunk(file, "MODEL VIEW", Bytes(8, 0));
        EXPECT_EQ(w.load(file, 0x40), 0);
        ASSERT_EQ(w.target->reads.size(), 1u);
        // 0x40 from the caller joined with 0x200 from the mode byte gives 0x240, and 17 + 1 gives
        // 18.
        EXPECT_EQ(w.target->reads[0], (std::pair<int, int>{0x240, 18}));
    }
    {
        // A header block beyond the area: the rest is skipped, bytes 50 and 51 count.
        LoadWorld w;
        Bytes file;
        // The block is far longer than the usual 180 bytes. Only if the loader moves on by the
        // full 20000 does it find the next header, and the model view proves that it did.
        chunk(file, "GAMEHDRQEL", headerBlock(2, 20000));
        // A tag the target never hears of is passed over by its length. Five bytes is an odd size,
        // so this also shows that chunks follow each other without padding.
        chunk(file, "SOUNDS", Bytes(5, 1));
        chunk(file, "MODEL VIEW", Bytes(4, 0));
        EXPECT_EQ(w.load(file), 0);
        ASSERT_EQ(w.target->reads.size(), 1u);
        EXPECT_EQ(w.target->reads[0], (std::pair<int, int>{0x200, 18}));
    }
    {
        // A negative chunk length ends the load (it would seek backwards for ever).
        LoadWorld w;
        Bytes file = fileWithHeader();
        // Behind this header, a step of -16 leads back to its first byte, and the same header
        // would be read again.
        chunk(file, "OTHER", Bytes(), -16);
        chunk(file, "MODEL VIEW", Bytes(4, 0));
        EXPECT_EQ(w.load(file), 0);
        // The model view after the bad chunk is not reached, yet the result is 0 and the finishing
        // messages still arrive.
        EXPECT_TRUE(w.target->reads.empty());
        EXPECT_EQ(w.target->messages, (std::vector<int>{7, 8}));
    }
}

TEST(WorldLoad, MaterialListsMergeByCodeThenName)
{
    const SCode x = codeOf(1), y = codeOf(40);
    {
        // Flag 0x1 skips both material chunks and keeps the engine's materials.
        LoadWorld w;
        // The material exists before the load, so the check can tell keeping the engine's list
        // from rebuilding it.
        w.engine->createMaterial()->setName(CQelString(u"kept"));
        Bytes file = fileWithHeader();
        chunk(file, "MATERIAL", materialBody({{x, u"a"}}));
        EXPECT_EQ(w.load(file, 0x1), 0);
        ASSERT_EQ(w.engine->getMaterialCount(), 1);
        EXPECT_EQ(w.engine->getMaterial(0)->getName(), CQelString(u"kept"));
    }
    {
        // Same code and name: one material. Same code, other name: a new code,
        // and the objects that used the code move to it.
        LoadWorld w;
        auto* object = new C3DPersistent(w.target, &w.world);
        w.target->addChild(object);
        // Gives the object the code x before a material of that code exists, so that the load has
        // a user of x to move.
        object->replaceMaterialCode(x);
        Bytes file = fileWithHeader();
        // Four records become three materials. The third repeats the first in code and name and is
        // dropped. The fourth shares x but is called "c", so it stays under a new code at index 2.
        chunk(file, "MATERIAL", materialBody({{x, u"a"}, {y, u"b"}, {x, u"a"}, {x, u"c"}}));
        EXPECT_EQ(w.load(file), 0);
        ASSERT_EQ(w.engine->getMaterialCount(), 3);
        EXPECT_EQ(w.engine->getMaterial(0)->getName(), CQelString(u"a"));
        EXPECT_EQ(w.engine->getMaterial(0)->getId(), x);
        CMaterial* c = w.engine->getMaterial(2);
        EXPECT_EQ(c->getName(), CQelString(u"c"));
        EXPECT_NE(c->getId(), x);
        // The object follows "c", although "a" still holds the code it used before.
        EXPECT_EQ(object->getMaterialCode(), c->getId());
        // The list stops where the data ends, whatever the count says.
        LoadWorld v;
        Bytes body = materialBody({{x, u"a"}});
        // Changes the lowest byte of the count from 1 to 0x40. One record follows, and the load
        // has to end with that one material and the result 0.
        body[0] = 0x40; // 64 records announced
        Bytes cut = fileWithHeader();
        chunk(cut, "MATERIAL", body);
        EXPECT_EQ(v.load(cut), 0);
        EXPECT_EQ(v.engine->getMaterialCount(), 1);
    }
}

class WorldLoadFiles : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, of which only "content" is mounted. Files written
    // beside it exist on disk but are not part of the content.
    void SetUp() override
    {
        mountPath = fromUtf8(tmp.path() + "/content/");
        std::filesystem::create_directories(tmp.file("content"));
        ASSERT_NE(CFileSystem::getInstance()->addArchive(mountPath, u"filesystem"), nullptr);
    }
    // The file system is one shared instance, so the mount has to be taken back, or later tests
    // would still find it there.
    void TearDown() override { CFileSystem::getInstance()->removeArchive(mountPath); }

    // A material file is the number 18, the version materialBody writes with, followed by one
    // record. The 16-byte list head belongs to the chunk form and is left out. The record carries
    // an empty code, so a code found after loading comes from elsewhere.
    Bytes materialFile(const std::u16string& name)
    {
        Bytes out;
        putInt(out, 18);
        Bytes body = materialBody({{SCode(), name}});
        out.insert(out.end(), body.begin() + 16, body.end());
        return out;
    }

    testsupport::TempFolder tmp;
    CQelString mountPath;
};

TEST_F(WorldLoadFiles, FindFileJoinsFoldersAsTheMapsExpect)
{
    writeFile(tmp.file("content/abc.txt"), Bytes{1});
    writeFile(tmp.file("content/sub/x.txt"), Bytes{1});
    writeFile(tmp.file("disk/y.txt"), Bytes{1});
    LoadWorld w;
    // The folder and the name are joined as they stand, without a separator: "ab" and "c.txt" give
    // "abc.txt", a file in the content root.
    w.world.addSearchPath(u"ab");
    EXPECT_EQ(w.world.findFile(u"c.txt"), CQelString(u"abc.txt"));
    w.world.clearSearchPaths();
    w.world.addSearchPath(u"sub\\");
    // The trailing backslash comes out as two slashes in the returned name, and the file is still
    // found.
    EXPECT_EQ(w.world.findFile(u"x.txt"), CQelString(u"sub//x.txt"));
    // A disk folder (a map of maps/) answers through the disk route.
    w.world.addSearchPath(CQelString(u"\u00A7") + fromUtf8(tmp.file("disk")));
    EXPECT_EQ(w.world.findFile(u"y.txt"), CQelString(u"\u00A7") + fromUtf8(tmp.file("disk/y.txt")));
    // Names from maps never reach the disk or leave their folder.
    w.world.addRootSearchPath();
    // The same file was found a moment ago through its folder, so the empty answer is due to the
    // mark in the name and not to a missing file.
    EXPECT_TRUE(w.world.findFile(CQelString(u"\u00A7") + fromUtf8(tmp.file("disk/y.txt"))).isEmpty());
    // Seen from "content" this path leads to a file that exists, so the answer is empty because of
    // the climb.
    EXPECT_TRUE(w.world.findFile(u"../disk/y.txt").isEmpty());
    EXPECT_EQ(w.world.findInSearchFolders(u"abc.txt"), CQelString(u"abc.txt"));
}

TEST_F(WorldLoadFiles, ExternalMaterialsAreNamedAfterTheFirstEightCodeBytes)
{
    // The file name is the first eight code bytes as hex digits in reverse order: 01 to 08 become
    // 0807060504030201. The last eight bytes of the code do not appear in it.
    writeFile(tmp.file("content/mats/0807060504030201.qelmat"), materialFile(u"external"));
    uint8_t raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22};
    const SCode code = SCode::fromBytes(raw);
    Bytes body;
    putInt(body, 1);
    // Fills the head up to 16 bytes with twelve zeros behind the count.
    body.resize(16, 0);
    qel_refptr<CMemoryStream> entry = new CMemoryStream();
    // An entry is a name followed by a code. The name differs from the one in the material file,
    // so the test can tell which of them is kept.
    writeStringVersioned(entry.get(), CQelString(u"Stone"), 18);
    writeCodeVersioned(entry.get(), code, 18);
    body.insert(body.end(), entry->getData(), entry->getData() + entry->getSize());
    Bytes file = fileWithHeader();
    chunk(file, "MATEXTERN", body);

    LoadWorld w;
    w.world.addSearchPath(u"mats");
    w.world.addRootSearchPath();
    EXPECT_EQ(w.load(file), 0);
    ASSERT_EQ(w.engine->getMaterialCount(), 1);
    CMaterial* m = w.engine->getMaterial(0);
    // The code comes from the map's entry, since the file holds an empty one, while the name comes
    // from the file and not from the entry's "Stone".
    EXPECT_EQ(m->getId(), code);
    EXPECT_EQ(m->getName(), CQelString(u"external"));
}

TEST_F(WorldLoadFiles, AHostileMapCannotNameADiskTexture)
{
    // The map lies in a disk folder (maps/). Texture names that carry the
    // disk-path mark or climb out of the folder are refused, and the
    // texture shows the checker.
    writeFile(tmp.file("outside/secret.txt"), Bytes{1, 2, 3});
    std::filesystem::create_directories(tmp.file("maps"));
    // The first name climbs from maps/ to the file beside it, and the second names the same file
    // by its full path with the disk mark.
    for (const CQelString& hostile : {CQelString(u"../outside/secret.txt"),
                                      CQelString(u"\u00A7") + fromUtf8(tmp.file("outside/secret.txt"))}) {
        qel_refptr<C3DEngine> source = new C3DEngine(nullptr);
        CMaterial* m = source->createMaterial();
        m->setName(CQelString(u"hostile"));
        CSimpleTexture* t = m->getOrCreateTexture(u"TEXTURE");
        // Both fields are set by hand, so no file is opened here and the name goes into the record
        // as it stands.
        t->fileName = hostile;
        t->fromFile = true;
        // The list is put together here because materialBody writes materials without textures.
        // The head has the same form: the count and twelve zeros.
        qel_refptr<CMemoryStream> s = new CMemoryStream();
        s->writeInt(1);
        const uint8_t zeros[12] = {};
        s->write(zeros, 12);
        m->write(s.get(), 0, 18);
        Bytes file = fileWithHeader();
        chunk(file, "MATERIAL", Bytes(s->getData(), s->getData() + s->getSize()));

        LoadWorld w;
        w.world.addSearchPath(CQelString(u"\u00A7") + fromUtf8(tmp.file("maps")));
        w.world.addRootSearchPath();
        EXPECT_EQ(w.load(file), 0);
        // Refusing the texture name does not refuse the material, which is still added.
        ASSERT_EQ(w.engine->getMaterialCount(), 1);
        CSimpleTexture* read = w.engine->getMaterial(0)->findTexture(u"TEXTURE");
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->getBitmap(), nullptr);
        EXPECT_TRUE(read->getBitmap()->getName().equals(CQelString(u"checker"))) << toUtf8(hostile);
    }
}

TEST_F(WorldLoadFiles, CompressedFilesFromPythonZlibLoadLikeTheirPlainTwins)
{
    Bytes plain = fileWithHeader();
    chunk(plain, "MATERIAL", materialBody({{codeOf(1), u"a"}, {codeOf(50), u"b"}}));
    writeFile(tmp.file("plain.map"), plain);
    // Runs the script and returns the packed bytes. The output file has the same name for each
    // call, so it is read back before the next call replaces it.
    auto packed = [&](int level, const char* mode) {
        const std::string out = tmp.file("packed.map");
        EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/world_compress.py",
                                        tmp.file("plain.map"), out, std::to_string(level), mode}),
                  0);
        return testsupport::readBytes(out);
    };
    // Level 0 stores the data without compressing it and level 9 compresses hardest, so the loader
    // meets both ends of what zlib offers.
    for (int level = 0; level <= 9; ++level) {
        LoadWorld w;
        EXPECT_EQ(w.load(packed(level, "plain")), 0) << level;
        ASSERT_EQ(w.engine->getMaterialCount(), 2) << level;
        EXPECT_EQ(w.engine->getMaterial(1)->getName(), CQelString(u"b"));
        EXPECT_EQ(w.target->messages, (std::vector<int>{7, 8}));
    }
    for (const char* mode : {"wrong-u", "corrupt", "nested"}) {
        LoadWorld w;
        w.engine->createMaterial()->setName(CQelString(u"kept"));
        // Made after the setup and before the load, so the count below covers what the load itself
        // logs.
        testsupport::LogCapture log;
        EXPECT_EQ(w.load(packed(6, mode)), CWorld::kLoadDamaged) << mode;
        // The packed file holds two materials. With a damaged file neither arrives, the engine's
        // own material stays, and no finishing message is sent.
        EXPECT_EQ(w.engine->getMaterialCount(), 1) << mode;
        EXPECT_TRUE(w.target->messages.empty()) << mode;
        EXPECT_EQ(log.countStartingWith("World file"), 1) << mode;
    }
}

TEST(WorldLoad, AWrittenWorldReadsBackWithItsGroupsAndMaterials)
{
    // Written by CWorld::write, read by CWorld::loadFile into a fresh world
    // whose engine already knows a material of the same code and name.
    qel_refptr<scenetest::ListEngine> sourceEngine = new scenetest::ListEngine();
    CWorld source(sourceEngine.get(), nullptr);
    CMaterial* wood = sourceEngine->createMaterial();
    wood->setName(CQelString(u"wood"));
    CMaterial* stone = sourceEngine->createMaterial();
    stone->setName(CQelString(u"stone"));
    auto* box = new CGroup(source.getMainGroup(), &source);
    box->setName(CQelString(u"box"));
    source.getMainGroup()->addChild(box);
    CVertices* vertices = box->getVertexList();
    vertices->setPositions({CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)});
    auto* face = new CPolygon(box, &source, vertices);
    face->setTriangle(0, 1, 2);
    face->setMaterial(stone);
    box->addChild(face);
    qel_refptr<CMemoryStream> file = new CMemoryStream();
    source.write(file.get(), 0, 18);
    // The same stream was just written to its end, so it has to go back to the start before the
    // reader gets it.
    file->seek(0, CStream::SeekSet);

    LoadWorld w;
    CMaterial* known = w.engine->createMaterial();
    known->setName(CQelString(u"stone"));
    // Name and code both match "stone" in the file, which is what makes the merge happen. The same
    // name under another code would not be this case.
    known->setId(stone->getId());
    EXPECT_EQ(w.world.loadFile(file.get(), w.world.getMainGroup(), 0x2), 0);
    ASSERT_EQ(w.world.getMainGroup()->getChildCount(), 1);
    auto* read = dynamic_cast<CGroup*>(w.world.getMainGroup()->getChild(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getName(), CQelString(u"box"));
    ASSERT_EQ(read->getChildCount(), 1);
    auto* readFace = dynamic_cast<CPolygon*>(read->getChild(0));
    ASSERT_NE(readFace, nullptr);
    EXPECT_EQ(readFace->getCornerIndices(), (std::vector<uint32_t>{0, 1, 2}));
    // The copy of "stone" is merged into the engine's; "wood" is new.
    ASSERT_EQ(w.engine->getMaterialCount(), 2);
    // Compares the pointers: the face has to use the very material the engine had before the load,
    // not an equal copy.
    EXPECT_EQ(readFace->getMaterial(), known);
    EXPECT_EQ(w.engine->getMaterial(1)->getName(), CQelString(u"wood"));
    // "wood" met no material of its own code and therefore keeps it.
    EXPECT_EQ(w.engine->getMaterial(1)->getId(), wood->getId());
}

TEST(WorldLoad, ChildrenOnCornerListsOfTheirOwnAndChildrenWithoutRecordsReadBack)
{
    // One face on the group's vertex list, three on two lists of their own,
    // a triangle model (it has no record to write) and a light after them.
    qel_refptr<scenetest::ListEngine> sourceEngine = new scenetest::ListEngine();
    CWorld source(sourceEngine.get(), nullptr);
    CMaterial* paint = sourceEngine->createMaterial();
    auto* box = new CGroup(nullptr, &source);
    box->setGroup(source.getMainGroup());
    box->getVertexList()->setPositions({CVector3(9, 9, 9), CVector3(8, 9, 9), CVector3(9, 8, 9)});
    // With the lists apart the written list passes 255 vertices: every
    // child's indices take two bytes, also those on the group's list.
    box->getVertexList()->setVertexCount(250);
    qel_refptr<CVertices> first = new CVertices, second = new CVertices;
    first->setPositions({CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0),
                         CVector3(0, 0, 1), CVector3(1, 0, 1), CVector3(1, 1, 1), CVector3(0, 1, 1)});
    second->setPositions({CVector3(5, 0, 0), CVector3(6, 0, 0), CVector3(5, 1, 0)});
    // Makes a face on the list it is given and puts it into the box. Four corners make a quad, and
    // anything else is taken as a triangle and needs at least three.
    const auto face = [&](CVertices* list, std::vector<uint32_t> corners) {
        auto* polygon = new CPolygon(nullptr, &source, list);
        if (corners.size() == 4)
            polygon->setQuad(corners[0], corners[1], corners[2], corners[3]);
        else
            polygon->setTriangle(corners[0], corners[1], corners[2]);
        polygon->setMaterial(paint);
        polygon->setGroup(box);
    };
    face(box->getVertexList(), {0, 1, 2});
    // The faces go back and forth between the lists: group, first, second, first. Corner 0
    // therefore means a different vertex from one face to the next, and the saved indices have to
    // be shifted by list.
    face(first.get(), {0, 1, 2, 3});
    face(second.get(), {2, 1, 0});
    face(first.get(), {4, 5, 6, 7});
    (new CTriModel(nullptr, &source, box->getVertexList()))->setGroup(box);
    auto* light = new CLight(nullptr, &source);
    light->setPosition(CVector3(0.0f, 3.0f, 0.0f));
    light->setGroup(box);

    // Notes where the corners lie instead of their numbers, since the numbers change once the
    // lists are joined and the positions must not.
    std::vector<std::vector<CVector3>> written;
    for (int i = 0; i < 4; ++i) {
        auto* polygon = dynamic_cast<CPolygon*>(box->getChild(i));
        ASSERT_NE(polygon, nullptr);
        written.emplace_back();
        for (int c = 0; c < polygon->getCornerCount(); ++c)
            written.back().push_back(polygon->getCornerPosition(c));
    }
    qel_refptr<CMemoryStream> file = new CMemoryStream();
    source.write(file.get(), 0, 18);
    file->seek(0, CStream::SeekSet);
    // Writing leaves the source as it was.
    EXPECT_EQ(box->getVertexList()->getVertexCount(), 250);
    // The face still points at its own list, so the joining for the file was not done on the live
    // objects.
    EXPECT_EQ(dynamic_cast<CPolygon*>(box->getChild(1))->getVertices(), first.get());

    LoadWorld w;
    EXPECT_EQ(w.world.loadFile(file.get(), w.world.getMainGroup(), 0), 0);
    ASSERT_EQ(w.world.getMainGroup()->getChildCount(), 1);
    auto* read = dynamic_cast<CGroup*>(w.world.getMainGroup()->getChild(0));
    ASSERT_NE(read, nullptr);
    // Six children went in and five come back: four faces and the light.
    ASSERT_EQ(read->getChildCount(), 5);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* polygon = dynamic_cast<CPolygon*>(read->getChild(i));
        ASSERT_NE(polygon, nullptr);
        // After reading there is one list. Faces that had lists of their own now share the
        // group's.
        EXPECT_EQ(polygon->getVertices(), read->getVertexList());
        ASSERT_EQ(polygon->getCornerCount(), static_cast<int>(written[i].size()));
        for (int c = 0; c < polygon->getCornerCount(); ++c)
            EXPECT_EQ(polygon->getCornerPosition(c), written[i][c]);
    }
    // The light was child 5 in the source and is child 4 here, having moved into the place of the
    // triangle model.
    auto* readLight = dynamic_cast<CLight*>(read->getChild(4));
    ASSERT_NE(readLight, nullptr);
    EXPECT_EQ(readLight->getPosition4(), light->getPosition4());
}

namespace {

// A readable form of a group tree: names, the solid-world flag, the corners of
// every face and the visibility leaves with what they list. sorted: children
// and leaf lists in a fixed order (a first save puts leaf objects last).
std::string describe(C3DObject* object, bool sorted);

// Prints positions and not corner numbers, so a face describes the same whichever vertex list it
// sits on.
std::string describeFace(CPolygon* face)
{
    std::string out = "face(";
    for (int c = 0; c < face->getCornerCount(); ++c) {
        const CVector3 p = face->getCornerPosition(c);
        out += std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ";";
    }
    return out + ")";
}

// Walks the tree from the given element down, adding to out: "-" for a missing child, both halves
// of a node in order, and for a leaf its numbers and objects. It and describe() call each other,
// so a leaf must not list the group that owns the tree, or the walk would not end.
void describeVis(CKDElement* element, bool sorted, std::string& out)
{
    if (!element) {
        out += "-";
        return;
    }
    if (!element->isLeaf()) {
        auto* node = static_cast<CKDNode*>(element);
        out += "node(" + std::to_string(node->split) + "," + std::to_string(node->axis) + ":";
        describeVis(node->childA, sorted, out);
        out += "|";
        describeVis(node->childB, sorted, out);
        out += ")";
        return;
    }
    auto* leaf = dynamic_cast<CKDVisLeaf*>(element);
    std::vector<std::string> listed;
    // Objects are described by content, not address, so that leaves from two different worlds can
    // be compared. An entry that is no C3DObject turns into null and is printed as "?".
    for (int i = 0; i < leaf->list.getCount(); ++i)
        listed.push_back(describe(dynamic_cast<C3DObject*>(leaf->list.get(i)), sorted));
    if (sorted)
        std::sort(listed.begin(), listed.end());
    out += "leaf(" + std::to_string(leaf->dataBytes) + "," + std::to_string(leaf->word) + ":";
    for (const std::string& s : listed)
        out += s + " ";
    out += ")";
}

// A group prints its name, its children and then its visibility tree, so an object held by a leaf
// appears twice, as a child and in the leaf. Kinds not handled here, such as a triangle model,
// come out as "?".
std::string describe(C3DObject* object, bool sorted)
{
    if (auto* face = dynamic_cast<CPolygon*>(object))
        return describeFace(face);
    if (dynamic_cast<CLight*>(object))
        return "light";
    auto* group = dynamic_cast<CGroup*>(object);
    if (!group)
        return "?";
    std::vector<std::string> children;
    for (int i = 0; i < group->getChildCount(); ++i)
        children.push_back(describe(group->getChild(i), sorted));
    // The finished texts are sorted, not the objects, so the group itself keeps its order.
    if (sorted)
        std::sort(children.begin(), children.end());
    std::string out = toUtf8(group->getName()) + ((group->getFlags() & CGroup::kFlagSolidWorld) ? "[solid]" : "") + "{";
    for (const std::string& s : children)
        out += s + " ";
    out += "}";
    if (group->getVisibilityTree()) {
        out += "vis:";
        describeVis(group->getVisibilityTree()->getRoot(), sorted, out);
    }
    return out;
}

Bytes written(CWorld& world)
{
    qel_refptr<CMemoryStream> file = new CMemoryStream();
    world.write(file.get(), 0, 18);
    return Bytes(file->getData(), file->getData() + file->getSize());
}

// Loads into the world's own main group, where LoadWorld::load uses the noting target. The stream
// takes a writable pointer, so it gets a copy that outlives it, and the caller's bytes stay free
// for later comparison.
int loadInto(LoadWorld& w, const Bytes& file)
{
    Bytes copy = file;
    qel_refptr<CMemoryStream> s = new CMemoryStream(copy.data(), static_cast<int>(copy.size()), false);
    return w.world.loadFile(s.get(), w.world.getMainGroup(), 0);
}

} // namespace

TEST(WorldLoad, SolidWorldLeafObjectsAndLaterSiblingsSurviveTwoSaves)
{
    // A solid-world group: a plain child group and a light, two leaves whose
    // faces sit on the leaves' own vertex lists, a face on a list of its own
    // that no leaf holds, and a sibling group after it.
    qel_refptr<scenetest::ListEngine> sourceEngine = new scenetest::ListEngine();
    CWorld source(sourceEngine.get(), nullptr);
    CMaterial* paint = sourceEngine->createMaterial();
    auto* solid = new CGroup(nullptr, &source);
    solid->setName(CQelString(u"solid"));
    // Adds the flag to those already set instead of replacing them.
    solid->setFlags(solid->getFlags() | CGroup::kFlagSolidWorld);
    solid->setGroup(source.getMainGroup());
    auto* room = new CGroup(nullptr, &source);
    room->setName(CQelString(u"room"));
    room->setGroup(solid);
    (new CLight(nullptr, &source))->setGroup(solid);
    // Returns the face, because the leaves below need the pointers for their lists.
    const auto face = [&](CGroup* owner, CVertices* list, std::vector<uint32_t> corners) {
        auto* polygon = new CPolygon(nullptr, &source, list);
        polygon->setTriangle(corners[0], corners[1], corners[2]);
        polygon->setMaterial(paint);
        polygon->setGroup(owner);
        return polygon;
    };
    auto* tree = new CKDVisTree(solid, new CKDGroupAccess(solid));
    solid->setVisibilityTree(tree);
    auto* left = new CKDVisLeaf;
    auto* right = new CKDVisLeaf;
    // The leaf's vertices are set before the faces are made, since the faces take this list as
    // their own.
    left->vertices = new CVertices(solid);
    left->vertices->setPositions({CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(1, 1, 0)});
    right->vertices = new CVertices(solid);
    right->vertices->setPositions({CVector3(5, 0, 0), CVector3(6, 0, 0), CVector3(5, 1, 0)});
    left->word = 0x01020304u;
    right->dataBytes = 3;
    // One 32-bit word carries the three bytes announced above. describeVis prints dataBytes but
    // not this data, so only the comparison of whole saves further down covers it.
    right->visibilityData = {0x00030201};
    tree->setRoot(new CKDNode(left, right, 2.5f, 2));
    // The faces are made in the order left, right, left. A save that groups them by leaf cannot
    // keep this order, which is why the first comparison is a sorted one.
    CPolygon* a = face(solid, left->vertices.get(), {0, 1, 2});
    CPolygon* b = face(solid, right->vertices.get(), {2, 1, 0});
    CPolygon* c = face(solid, left->vertices.get(), {1, 3, 2});
    qel_refptr<CVertices> apart = new CVertices;
    apart->setPositions({CVector3(9, 9, 9), CVector3(8, 9, 9), CVector3(9, 8, 9)});
    face(solid, apart.get(), {0, 2, 1});
    left->list.add(a);
    left->list.add(c);
    // A leaf can hold a group as well as faces. "room" is then found both as a child of "solid"
    // and in this leaf.
    left->list.add(room);
    right->list.add(b);
    auto* after = new CGroup(nullptr, &source);
    after->setName(CQelString(u"after"));
    after->setGroup(source.getMainGroup());
    after->getVertexList()->setPositions({CVector3(3, 3, 3), CVector3(4, 3, 3), CVector3(3, 4, 3)});
    face(after, after->getVertexList(), {0, 1, 2});
    // Taken before the first save, so a save that changed the source would show up as a difference
    // too.
    const std::string original = describe(source.getMainGroup(), true);

    const Bytes first = written(source);
    LoadWorld once;
    testsupport::LogCapture log;
    ASSERT_EQ(loadInto(once, first), CWorld::kLoadOk);
    // No corner index was complained about, so the faces and the vertex lists they are read
    // against agree.
    EXPECT_EQ(log.countContaining("corner index"), 0);
    EXPECT_EQ(describe(once.world.getMainGroup(), true), original);

    const Bytes second = written(once.world);
    // The order of the objects may differ between the two saves, but nothing may be added or lost.
    EXPECT_EQ(second.size(), first.size());
    LoadWorld twice;
    ASSERT_EQ(loadInto(twice, second), CWorld::kLoadOk);
    // Compared unsorted: after the first save the order is settled, and another round has to keep
    // it.
    EXPECT_EQ(describe(twice.world.getMainGroup(), false), describe(once.world.getMainGroup(), false));
    // The third save equals the second byte for byte, which also covers fields that describe()
    // leaves out.
    EXPECT_EQ(written(twice.world), second);
}

TEST(WorldLoad, ASolidWorldGroupWithoutTreeKeepsTheFacesOnItsOwnList)
{
    // Its faces index the group's list, which the record never stores: they
    // are carried by one leaf written as the tree's root.
    qel_refptr<scenetest::ListEngine> sourceEngine = new scenetest::ListEngine();
    CWorld source(sourceEngine.get(), nullptr);
    auto* solid = new CGroup(nullptr, &source);
    solid->setName(CQelString(u"solid"));
    solid->setFlags(solid->getFlags() | CGroup::kFlagSolidWorld);
    solid->setGroup(source.getMainGroup());
    solid->getVertexList()->setPositions({CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)});
    auto* polygon = new CPolygon(nullptr, &source, solid->getVertexList());
    polygon->setTriangle(0, 1, 2);
    polygon->setGroup(solid);
    // Described before the save, so the expected text below rests on the source and not on what
    // was read.
    const std::string face = describe(polygon, false);

    const Bytes first = written(source);
    LoadWorld once;
    ASSERT_EQ(loadInto(once, first), CWorld::kLoadOk);
    auto* read = dynamic_cast<CGroup*>(once.world.getMainGroup()->getChild(0));
    ASSERT_NE(read, nullptr);
    // The group had no tree when it was saved and has one now. The face is both its child and the
    // single entry of the root leaf, whose two numbers are 0.
    EXPECT_EQ(describe(read, false), "solid[solid]{" + face + " }vis:leaf(0,0:" + face + " )");
    LoadWorld twice;
    ASSERT_EQ(loadInto(twice, written(once.world)), CWorld::kLoadOk);
    // The second and third saves are compared, not the first, which was made from a group that had
    // no tree.
    EXPECT_EQ(written(twice.world), written(once.world));
}

TEST(WorldLoad, AModelRecordCutShortSaysSoInTheResult)
{
    qel_refptr<scenetest::ListEngine> sourceEngine = new scenetest::ListEngine();
    CWorld source(sourceEngine.get(), nullptr);
    for (const char16_t* name : {u"first", u"second"}) {
        auto* g = new CGroup(nullptr, &source);
        g->setName(CQelString(name));
        g->setGroup(source.getMainGroup());
    }
    const Bytes file = written(source);
    // Cut the model chunk's payload in the middle, its length kept.
    size_t model = 0;
    int32_t length = 0;
    // The step uses the length read in the loop body just before, so at moves from header to
    // header: 16 bytes and then the payload.
    for (size_t at = 0; at + 16 <= file.size(); at += 16 + static_cast<size_t>(length)) {
        std::memcpy(&length, file.data() + at + 12, 4);
        // Three letters are enough, since the other tags in the file start with GAM or MAT.
        if (std::memcmp(file.data() + at, "MOD", 3) == 0)
            model = at;
    }
    // Offset 0 belongs to the header chunk, so 0 can stand for "not found" here.
    ASSERT_GT(model, 0u);
    std::memcpy(&length, file.data() + model + 12, 4);
    // Keeps the chunk's header and half its payload. The length field still announces the full
    // size, and the material chunks behind it are gone as well.
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(model + 16 + length / 2));

    LoadWorld whole;
    // The uncut file has to load first, so that the result below can be put down to the cut.
    EXPECT_EQ(loadInto(whole, file), CWorld::kLoadOk);
    LoadWorld part;
    testsupport::LogCapture log;
    EXPECT_EQ(loadInto(part, cut), CWorld::kLoadIncomplete);
    EXPECT_EQ(log.countStartingWith("World file: the model record was refused"), 1);
}
