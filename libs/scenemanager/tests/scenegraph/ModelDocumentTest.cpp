// Model files and model documents: the extension dispatch of loadModelFile
// with its search folders, and the node readers (mesh, animations,
// materials, joints, hang-ins) with the checks of their counts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "animation/AnimationManager.h"
#include "core/LogCapture.h"
#include "engine/Material.h"
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/XNode.h"
#include "io/XmlDocument.h"
#include "scenegraph/Group.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"
#include "scenegraph/ModelDocument.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"
#include "support/ListEngine.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

// The element type sets the width of the stored block, since the size is given in bytes. Callers
// must therefore pass exactly the type the reader expects, such as uint16_t or uint32_t for the
// indices.
template <class T>
void putData(CXNode* node, const char16_t* name, const std::vector<T>& values)
{
    node->setPropBinary(CQelString(name), values.data(), static_cast<int>(values.size() * sizeof(T)));
}

// A mesh node of v vertices on a line and t triangles (0, 1, 2), (1, 2, 3) ...
CXNode* meshNode(CXQelDocument& doc, int v, int t, int influences = 0)
{
    CXNode* node = doc.getRoot()->addNode(u"mesh");
    node->setPropString(u"name", u"Box");
    node->setPropInt(u"vertices", v);
    node->setPropInt(u"influences", influences);
    node->setPropInt(u"triangles", t);
    std::vector<float> positions, uvs;
    for (int i = 0; i < v; ++i) {
        positions.insert(positions.end(), {float(i), 0.0f, 0.0f});
        // u is a tenth of the vertex number, so a texture coordinate read back tells which vertex
        // it came from: 0.2 belongs to vertex 2.
        uvs.insert(uvs.end(), {float(i) / 10.0f, 0.5f});
    }
    putData(node, u"vertex_position", positions);
    putData(node, u"vertex_normal", std::vector<float>(size_t(v) * 3, 1.0f));
    putData(node, u"vertex_uv", uvs);
    // Two 32-bit values for each influence of each vertex, all of them 7. With no influences the
    // block still holds one pair per vertex, which the reader has to ignore.
    putData(node, u"vertex_influences", std::vector<int32_t>(size_t(v) * 2 * std::max(influences, 1), 7));
    // Up to 65536 vertices the highest index is 65535 and fits into 16 bits; one vertex more needs
    // 32.
    if (v > 65536) {
        std::vector<uint32_t> index;
        for (int i = 0; i < t; ++i)
            index.insert(index.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(v - 1)});
        putData(node, u"triangles_index", index);
    } else {
        std::vector<uint16_t> index;
        // The third corner is the last vertex in every triangle, so the highest index occurs even
        // with few triangles. Five vertices and three triangles give (0, 1, 4), (1, 2, 4) and (2,
        // 3, 4).
        for (int i = 0; i < t; ++i)
            index.insert(index.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(v - 1)});
        putData(node, u"triangles_index", index);
    }
    return node;
}

// The destructor deletes the group in its body, which runs before the members are destroyed, so
// the group goes while world and engine still exist. Tests must not delete this group themselves.
struct DocWorld {
    DocWorld() : engine(new scenetest::ListEngine()), world(engine.get(), nullptr), group(new CGroup(nullptr, &world)) {}
    ~DocWorld() { delete group; }
    qel_refptr<scenetest::ListEngine> engine;
    CWorld world;
    CGroup* group;
};

C3DPersistent* face(CGroup* g, int i) { return dynamic_cast<C3DPersistent*>(g->getChild(i)); }

} // namespace

TEST(ModelDocument, MeshNodesTakeIndexWidthsFromTheVertexCount)
{
    struct Case {
        int vertices;
        uint32_t lastCorner;
    };
    // One count on each side of the limit. A reader that took the wrong width would split or join
    // indices and miss the expected corners (1, 2, V - 1) of the second triangle.
    for (const Case c : {Case{70000, 69999u}, Case{65536, 65535u}}) {
        DocWorld w;
        CXQelDocument doc;
        ASSERT_TRUE(model_document::readMesh(w.group, meshNode(doc, c.vertices, 2), {}));
        EXPECT_EQ(w.group->getName(), CQelString(u"Box"));
        ASSERT_EQ(w.group->getChildCount(), 2);
        C3DPersistent* second = face(w.group, 1);
        EXPECT_EQ(second->getCornerIndices(), (std::vector<uint32_t>{1, 2, c.lastCorner}));
        // Corner 1 of the second triangle is vertex 2, so u is 0.2; the third component is filled
        // with 0.
        EXPECT_EQ(second->cornerUV(1), CVector3(0.2f, 0.5f, 0.0f));
        // The faces do not copy the vertices: they refer to the one list that belongs to the
        // group.
        EXPECT_EQ(second->getVertices(), w.group->getVertexList());
        EXPECT_EQ(second->getVertices()->getVertexCount(), c.vertices);
        EXPECT_TRUE(second->getVertices()->pairs().empty());
    }
    {
        // Influences are copied in order as pairs of 32-bit values.
        DocWorld w;
        CXQelDocument doc;
        ASSERT_TRUE(model_document::readMesh(w.group, meshNode(doc, 4, 1, 2), {}));
        const std::vector<SInflInfo>& pairs = face(w.group, 0)->getVertices()->pairs();
        // Four vertices with two influences each make eight pairs, read from 16 values.
        ASSERT_EQ(pairs.size(), 8u);
        EXPECT_EQ(pairs[7].bone, 7);
    }
}

// Each case starts from a valid node with four vertices, one triangle and one influence, and
// breaks a single thing. The numbers contradict each other: 5 floats instead of 12, index 4 where
// 3 is the highest, 3 indices where three triangles need 9, and 8 influence values where 4 * 9 * 2
// = 72 are claimed.
TEST(ModelDocument, MeshNodesThatDoNotHoldTheirCountsAreRefused)
{
    struct Case {
        const char* what;
        void (*spoil)(CXNode*);
    };
    const Case cases[] = {
        {"positions shorter than V", [](CXNode* n) { putData(n, u"vertex_position", std::vector<float>(5, 0.0f)); }},
        {"negative vertex count", [](CXNode* n) { n->setPropInt(u"vertices", -1); }},
        {"index of V", [](CXNode* n) { putData(n, u"triangles_index", std::vector<uint16_t>{0, 1, 4}); }},
        {"indices shorter than T", [](CXNode* n) { n->setPropInt(u"triangles", 3); }},
        {"no texture coordinates", [](CXNode* n) { n->removeProperty(u"vertex_uv"); }},
        {"influences shorter than V x I", [](CXNode* n) { n->setPropInt(u"influences", 9); }},
    };
    for (const Case& c : cases) {
        DocWorld w;
        CXQelDocument doc;
        CXNode* node = meshNode(doc, 4, 1, 1);
        c.spoil(node);
        testsupport::LogCapture log;
        EXPECT_FALSE(model_document::readMesh(w.group, node, {})) << c.what;
        // A refused mesh must leave no trace. The node carries the name "Box", so the unchanged
        // "UNNAMED" shows that all checks come before the first change to the group.
        EXPECT_EQ(w.group->getChildCount(), 0) << c.what;
        EXPECT_EQ(w.group->getName(), CQelString(u"UNNAMED")) << c.what;
    }
}

TEST(ModelDocument, AnimationsMaterialsJointsAndHangIns)
{
    DocWorld w;
    CXQelDocument doc;
    CXNode* root = doc.getRoot();
    CXNode* a = root->addNode(u"animation");
    a->setPropString(u"name", u"walk");
    a->setPropFloat(u"time", 2.5f);
    a->setPropBool(u"repeat", false);
    // An animation node without properties still makes an entry. It repeats by default and keeps
    // its place in the order, hence index 1.
    root->addNode(u"animation");
    model_document::readAnimations(w.group, root);
    ASSERT_EQ(w.group->getAnimationEntryCount(), 2);
    EXPECT_EQ(w.group->getAnimationEntry(0)->getName(), CQelString(u"walk"));
    EXPECT_EQ(w.group->getAnimationEntry(0)->getLength(), 2.5);
    EXPECT_FALSE(w.group->getAnimationEntry(0)->repeats());
    EXPECT_TRUE(w.group->getAnimationEntry(1)->repeats());
    EXPECT_EQ(w.group->getAnimationEntry(1)->getIndex(), 1);

    // Materials: a known name fills its slot, an unknown one makes a new
    // material that fills its slot as well (the faces naming the slot get
    // it), a slot outside 0..65535 is refused.
    CMaterial* stone = w.engine->createMaterial();
    stone->setName(CQelString(u"stone"));
    CXNode* mats = root->addNode(u"materials");
    CXNode* m1 = mats->addNode(u"material");
    m1->setPropString(u"name", u"stone");
    m1->setPropInt(u"localid", 2);
    // This node has no "localid" and therefore goes into slot 0.
    CXNode* m2 = mats->addNode(u"material");
    m2->setPropString(u"name", u"fresh");
    m2->setPropVector4(u"color", CVector4(0.25f, 0.5f, 0.75f, 1.0f));
    CXNode* m3 = mats->addNode(u"material");
    m3->setPropString(u"name", u"stone");
    m3->setPropInt(u"localid", -1);
    model_document::MaterialTable table;
    testsupport::LogCapture log;
    model_document::readMaterials(w.group, table, mats);
    // The table reaches up to the highest slot used: 2 + 1 = 3. Slot 1 was named by no material
    // and stays null, so users of the table have to expect empty slots inside it.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[2].get(), stone);
    ASSERT_NE(table[0].get(), nullptr) << "a material made from the document stays out of its table";
    EXPECT_EQ(table[0]->getName(), CQelString(u"fresh"));
    EXPECT_EQ(table[0]->colour.getValue(), CVector4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(table[1].get(), nullptr);
    // Only "stone" and "fresh" exist: the known name was looked up and not created a second time,
    // and the refused slot -1 added nothing.
    EXPECT_EQ(w.engine->getMaterialCount(), 2);
    EXPECT_TRUE(log.contains("outside"));

    // A material whose values do not convert is refused with a log line:
    // its slot stays empty and the engine keeps no half-read material.
    qel_refptr<CXMLDocument> xml(new CXMLDocument());
    CXNode* broken = xml->getRoot()->addNode(u"materials");
    CXNode* m4 = broken->addNode(u"material");
    m4->setPropString(u"name", u"broken");
    m4->setPropString(u"color", u"red");
    m4->setPropInt(u"localid", 1);
    model_document::MaterialTable brokenTable;
    // Drops the messages of the first table, so that the check below can only be met by the broken
    // material.
    log.clear();
    EXPECT_NO_THROW(model_document::readMaterials(w.group, brokenTable, broken));
    // Either the table was not extended as far as slot 1 or the slot exists and is empty; both are
    // accepted.
    EXPECT_TRUE(brokenTable.size() < 2 || brokenTable[1].get() == nullptr);
    EXPECT_EQ(w.engine->getMaterialCount(), 2);
    EXPECT_TRUE(log.contains("Model document: the material 'broken' cannot be read"));

    // A joint without rows has identity matrices; its hang-in goes to the
    // parent, with its window kept in milliseconds.
    CXNode* j = root->addNode(u"joint");
    j->setPropVector(u"Base_Position", CVector3(1, 2, 3));
    j->addNode(u"joint");
    CXNode* h = j->addNode(u"hangin");
    h->setPropString(u"name", u"hand");
    h->setPropBool(u"AlwaysVisible", true);
    CXNode* vc = h->addNode(u"vc");
    vc->setPropString(u"Animation", u"walk");
    vc->setPropFloat(u"starttime", 0.5f);
    vc->setPropFloat(u"endtime", 1.25f);
    // The joint is returned without being attached to the group, so the caller owns it and the
    // test deletes it below. The only child the group gets is the hang-in.
    CJoint* joint = model_document::readJoint(w.group, &w.world, j);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getBindMatrix(), CMatrix());
    EXPECT_EQ(joint->getInverseBindMatrix(), CMatrix());
    EXPECT_EQ(joint->hangInMatrix, CMatrix());
    EXPECT_EQ(joint->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(joint->getChildCount(), 1);
    ASSERT_EQ(w.group->getChildCount(), 1);
    auto* hangIn = dynamic_cast<CHangIn*>(w.group->getChild(0));
    ASSERT_NE(hangIn, nullptr);
    EXPECT_EQ(hangIn->name, CQelString(u"hand"));
    EXPECT_EQ(hangIn->time, 1.0);
    EXPECT_EQ(hangIn->invert, 1);
    ASSERT_EQ(hangIn->windows.size(), 1u);
    // Seconds in the document become whole milliseconds: 0.5 * 1000 = 500 and 1.25 * 1000 = 1250.
    EXPECT_EQ(hangIn->windows[0]->start, 500);
    EXPECT_EQ(hangIn->windows[0]->end, 1250);
    EXPECT_EQ(hangIn->windows[0]->animationName, CQelString(u"walk"));
    delete joint;
    // 1e12 seconds would be 1e15 milliseconds, far beyond 32 bits. The result stops at the largest
    // int, since converting such a float directly would be undefined.
    EXPECT_EQ(model_document::toMilliseconds(1e12f), 2147483647);
}

namespace {

// Stands in for a real group and notes which of the two readers was called and with which flags.
// Neither override touches the stream, so the content of the files does not matter to it; read()
// returns 0, which the loader takes as success.
class DispatchGroup : public CGroup {
public:
    explicit DispatchGroup(CWorld* world) : CGroup(nullptr, world) {}
    void loadDocument(CStream*, int flags) override { via.push_back("document " + std::to_string(flags)); }
    int read(CStream*, int flags, int) override
    {
        via.push_back("chunks " + std::to_string(flags));
        return 0;
    }
    std::vector<std::string> via;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // An ofstream does not create folders, so they must exist first. The stream is a temporary and
    // closes at the end of its statement, which means the bytes are on disk when the function
    // returns.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(ModelDocument, ModelFilesAreDispatchedByExtension)
{
    testsupport::TempFolder tmp;
    const CQelString mount = fromUtf8(tmp.path() + "/content/");
    // A chunk file: the header chunk, then a model view.
    std::vector<uint8_t> chunks;
    // Appends a record of 16 + n bytes: the tag padded with blanks to ten characters, six bytes of
    // which the third holds n, then n zero bytes. As n goes into a single byte it has to stay
    // below 256; 180 and 4 do.
    auto chunk = [&](const char* tag, size_t n) {
        char t[10];
        std::memset(t, ' ', 10);
        std::memcpy(t, tag, std::strlen(tag));
        chunks.insert(chunks.end(), t, t + 10);
        chunks.insert(chunks.end(), {0, 0, uint8_t(n), 0, 0, 0});
        chunks.insert(chunks.end(), n, 0);
    };
    chunk("GAMEHDRQEL", 180);
    chunk("MODEL VIEW", 4);
    // All four files have the same content, so nothing but the extension can explain a different
    // result.
    for (const char* name : {"m/a.xqel", "m/a.XQEL", "m/a.qel3d", "m/a.dae"})
        writeFile(tmp.path() + "/content/" + name, chunks);
    ASSERT_NE(CFileSystem::getInstance()->addArchive(mount, u"filesystem"), nullptr);
    struct Case {
        const char16_t* path;
        bool loaded;
        std::vector<std::string> via;
    };
    // The extension is compared with its case: "xqel" goes to the document reader, while "XQEL" is
    // read as a chunk file like "qel3d". Without flags from the caller, the document reader gets 0
    // and the chunk reader 6. A .dae file reaches neither reader.
    for (const Case& c : {Case{u"m/a.xqel", true, {"document 0"}}, Case{u"m/a.XQEL", true, {"chunks 6"}},
                          Case{u"m/a.qel3d", true, {"chunks 6"}}, Case{u"m/a.dae", false, {}}}) {
        DocWorld w;
        DispatchGroup group(&w.world);
        // A folder left over from before the call. It must be gone afterwards, even when the file
        // is refused for its extension.
        w.world.addSearchPath(u"earlier");
        testsupport::LogCapture log;
        EXPECT_EQ(w.world.loadModelFile(CQelString(c.path), &group), c.loaded) << toUtf8(CQelString(c.path));
        EXPECT_EQ(group.via, c.via);
        EXPECT_TRUE(w.world.searchFolders().empty());
        EXPECT_EQ(log.contains("Warnung: DAE is not support in the game any more: m/a.dae"), !c.loaded);
    }
    // The two flag arguments belong to different readers: 14 goes to the chunk reader and 1 to the
    // document reader, and the one that does not apply is ignored.
    for (const Case& c : {Case{u"m/a.xqel", true, {"document 1"}}, Case{u"m/a.qel3d", true, {"chunks 14"}}}) {
        // The caller's flags reach the reader the extension picks.
        DocWorld w;
        DispatchGroup group(&w.world);
        EXPECT_TRUE(w.world.loadModelFile(CQelString(c.path), &group, 14, 1));
        EXPECT_EQ(group.via, c.via);
    }
    {
        // A file that cannot be opened leaves the group and the folders alone.
        DocWorld w;
        DispatchGroup group(&w.world);
        w.world.addSearchPath(u"earlier");
        testsupport::LogCapture log;
        EXPECT_FALSE(w.world.loadModelFile(u"m/none.qel3d", &group));
        EXPECT_TRUE(group.via.empty());
        EXPECT_EQ(w.world.searchFolders().size(), 1u);
    }
    // The file system is shared by the whole process, so a mount left behind would stay visible to
    // later tests after its folder is gone.
    CFileSystem::getInstance()->removeArchive(mount);
}

TEST(ModelDocument, AMeshReadFromADocumentKeepsItsFacesThroughAChunkFile)
{
    // The faces of a document mesh are plain persistent polygons; the chunk
    // file stores them as polygon records, so the mesh reads back whole.
    testsupport::TempFolder tmp;
    std::filesystem::create_directories(tmp.path() + "/content/m");
    const CQelString mount = fromUtf8(tmp.path() + "/content/");
    ASSERT_NE(CFileSystem::getInstance()->addArchive(mount, u"filesystem"), nullptr);
    {
        // The first world ends with this block, before the file is loaded. What the second world
        // shows can therefore only come from the file.
        DocWorld w;
        auto* mesh = new CGroup(nullptr, &w.world);
        // writeFile() stores what hangs in the world, so the mesh has to be placed under the main
        // group first.
        mesh->setGroup(w.world.getMainGroup());
        CXQelDocument doc;
        ASSERT_TRUE(model_document::readMesh(mesh, meshNode(doc, 5, 3, 1), {}));
        ASSERT_EQ(mesh->getChildCount(), 3);
        ASSERT_TRUE(w.world.writeFile(fromUtf8(tmp.path() + "/content/m/doc.qel3d"), 0, 18));
    }
    DocWorld w;
    ASSERT_TRUE(w.world.loadModelFile(u"m/doc.qel3d", w.group, 14, 0));
    // Loading puts the content of the file below the given group, so the mesh is searched for
    // there instead of being expected in the group itself.
    CGroup* mesh = w.group->findChildGroupWithVertices();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), CQelString(u"Box"));
    ASSERT_EQ(mesh->getVertexList()->getVertexCount(), 5);
    EXPECT_EQ(mesh->getVertexList()->vertex(3).position, CVector3(3, 0, 0));
    // The node was made with one influence per vertex. The pair count has to survive the file too,
    // or the pairs could no longer be assigned to their vertices.
    EXPECT_EQ(mesh->getVertexList()->getPairsPerVertex(), 1);
    ASSERT_EQ(mesh->getChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        C3DPersistent* f = face(mesh, i);
        ASSERT_NE(f, nullptr) << i;
        ASSERT_EQ(f->getCornerCount(), 3);
        EXPECT_EQ(f->getCornerIndex(0), uint32_t(i));
        // The shared last corner is vertex 5 - 1 = 4 in all three faces, while the first corner
        // counts up with the face, which also proves their order.
        EXPECT_EQ(f->getCornerIndex(2), 4u);
        EXPECT_EQ(f->getVertices(), mesh->getVertexList());
    }
    CFileSystem::getInstance()->removeArchive(mount);
}
