/*
 * Saves a small graph of linked nodes as XML and as binary, loads it again and compares both its
 * shape and the files' bytes. SetUp builds the graph with makeGraph; the tests save it, load it
 * through a file, a stream or a mounted content path, and pass the result to expectGraph. The
 * graph holds cycles of references, so a loaded copy must go through breakCycles before a test
 * lets go of it, and TearDown does this for the fixture's graph. Other tests damage files or paths
 * and check the error code, where 0 means success.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "containers/GrowList.h"
#include "core/LogCapture.h"
#include "io/FileSystem.h"
#include "io/PackageArchive.h"
#include "io/MemoryStream.h"
#include "io/ObjectArchive.h"
#include "io/ObjectFile.h"
#include "io/TypedArchive.h"
#include "io/XmlDocument.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

// Carries one member of each kind the tests need: integer, text, floating point, single reference
// and list of references. The write and read methods must use the same names, or a saved value
// would not be found again on loading.
class FileNode : public ReferenceQelOB {
public:
    static SCode typeCode() { return SCode(990101); }
    SCode GetTypeCode() override { return typeCode(); }
    void xwriteIntern(CXNode* node, CWriteReadInterface* info) override
    {
        xwriteInt(value, node, info, u"value");
        xwriteString(name, node, info, u"name");
        xwriteDouble(weight, node, info, u"weight");
        xwriteReferenceAdapter(new CReferenceAdapter<FileNode>(&first), node, info, u"first");
        xwriteReferenceAdapter(new CReferenceAdapter<FileNode>(&second), node, info, u"second");
        xwriteReferenceList(new CListReferenceAdapter<FileNode>(&list), node, info, u"list");
    }
    void xreadIntern(CXNode* node, CWriteReadInterface* info) override
    {
        xreadInt(value, node, info, u"value", 0);
        xreadString(name, node, info, u"name", u"");
        xreadDouble(weight, node, info, u"weight", 0.0);
        xreadReferenceAdapter(new CReferenceAdapter<FileNode>(&first), node, info, u"first");
        xreadReferenceAdapter(new CReferenceAdapter<FileNode>(&second), node, info, u"second");
        xreadReferenceList(new CListReferenceAdapter<FileNode>(&list), node, info, u"list");
    }
    int value = 0;
    CQelString name;
    double weight = 0.0;
    qel_refptr<FileNode> first;
    qel_refptr<FileNode> second;
    CReferenceList<FileNode> list;
};

// Built before main runs, this global ties the type code to the class, which lets a loader create
// a FileNode from the code stored in a file. Without it a load would end like the unregistered
// root in LoadFailuresLeaveResultNull, with 1003.
CCreateClassOf<FileNode> fileNodeCreator(u"ObjectFileTestNode", FileNode::typeCode());

// root.first = root.second = A; root.list = (A, null, B, root); A.first = root
// (a back reference to the root); B.second = A. Cycles are cut by hand in
// breakCycles.
qel_refptr<FileNode> makeGraph()
{
    qel_refptr<FileNode> root(new FileNode());
    qel_refptr<FileNode> a(new FileNode());
    qel_refptr<FileNode> b(new FileNode());
    root->value = 1;
    // Umlauts and a character beyond the 16-bit range, which takes two UTF-16 units and four UTF-8
    // bytes, so a conversion that handles single units alone would show up.
    root->name = u"Wurzel \u00e4\u00f6 \U0001F600";
    root->weight = 1e-9;
    a->value = 2;
    a->name = u"A";
    b->value = 3;
    b->weight = -0.25;
    root->first = a;
    root->second = a;
    root->list.pushBack(a.get());
    // The empty slot must keep its place: if it were dropped on saving, B would move from index 2
    // to 1 and the count from 4 to 3.
    root->list.pushBack(nullptr);
    root->list.pushBack(b.get());
    root->list.pushBack(root.get());
    a->first = root;
    b->second = a;
    return root;
}

// Cuts A.first and the references held by the root, which opens the loop between root and A as
// well as the root's list entry for itself. B.second may stay, as A no longer leads back. Null is
// accepted because callers pass the result of a dynamic_cast.
void breakCycles(FileNode* root)
{
    if (!root)
        return;
    // Keeps the root alive until the function ends; the references cleared below may be the last
    // ones to it, and the later lines still use it.
    qel_refptr<FileNode> hold(root);
    if (root->first)
        root->first->first = nullptr;
    root->list.clear();
    root->first = nullptr;
    root->second = nullptr;
}

// Checks the shape of a loaded graph against makeGraph.
void expectGraph(FileNode* root)
{
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->value, 1);
    EXPECT_EQ(root->name, CQelString(u"Wurzel \u00e4\u00f6 \U0001F600"));
    EXPECT_DOUBLE_EQ(root->weight, 1e-9);
    FileNode* a = root->first.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 2);
    // Compares addresses, not values: a loader that made one object per reference would give two
    // equal copies of A and fail here.
    EXPECT_EQ(root->second.get(), a);
    ASSERT_EQ(root->list.getCount(), 4);
    EXPECT_EQ(root->list.get(0), a);
    EXPECT_EQ(root->list.get(1), nullptr);
    FileNode* b = root->list.get(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value, 3);
    EXPECT_DOUBLE_EQ(b->weight, -0.25);
    EXPECT_EQ(b->second.get(), a);
    EXPECT_EQ(root->list.get(3), root);
    EXPECT_EQ(a->first.get(), root);
}

class ObjectFileTest : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        graph = makeGraph();
    }
    void TearDown() override { breakCycles(graph.get()); }

    qel_refptr<FileNode> graph;
};

TEST_F(ObjectFileTest, XmlAndBinaryFilesHoldTheSameGraph)
{
    ASSERT_EQ(saveObjectToXMLFile(path("g.xml"), graph.get()), 0);
    ASSERT_EQ(saveObjectToBinaryFile(path("g.bin"), graph.get()), 0);
    EXPECT_EQ(fileBytes("g.bin").substr(0, 4), std::string("QelX"));
    EXPECT_NE(fileBytes("g.xml").find("<root "), std::string::npos);

    CQelOB* fromXml = reinterpret_cast<CQelOB*>(1);
    CQelOB* fromBinary = nullptr;
    ASSERT_EQ(loadObjectFromXMLFile(path("g.xml"), nullptr, &fromXml), 0);
    ASSERT_EQ(loadObjectFromBinaryFile(path("g.bin"), nullptr, &fromBinary), 0);
    auto* x = dynamic_cast<FileNode*>(fromXml);
    auto* b = dynamic_cast<FileNode*>(fromBinary);
    expectGraph(x);
    expectGraph(b);
    EXPECT_NE(x, graph.get());
    EXPECT_NE(x->first.get(), graph->first.get()); // references point inside the new graph

    // Saved again, each reproduces the other kind's bytes exactly.
    ASSERT_EQ(saveObjectToXMLFile(path("b.xml"), b), 0);
    ASSERT_EQ(saveObjectToBinaryFile(path("x.bin"), x), 0);
    // This XML comes from the graph loaded from binary, and x.bin from the graph loaded from XML.
    // A double rounded in the text form, such as 1e-9, would change x.bin.
    EXPECT_EQ(fileBytes("b.xml"), fileBytes("g.xml"));
    EXPECT_EQ(fileBytes("x.bin"), fileBytes("g.bin"));
    breakCycles(x);
    breakCycles(b);
}

TEST_F(ObjectFileTest, SaveLoadSaveIsByteStable)
{
    struct Kind {
        const char* file;
        int (*save)(const CQelString&, CQelOB*);
        int (*load)(const CQelString&, CQelOB*, CQelOB**);
    };
    const Kind kinds[] = {{"s.xml", saveObjectToXMLFile, loadObjectFromXMLFile},
                          {"s.bin", saveObjectToBinaryFile, loadObjectFromBinaryFile}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.file);
        ASSERT_EQ(kind.save(path(kind.file), graph.get()), 0);
        const std::string first = fileBytes(kind.file);
        CQelOB* loaded = nullptr;
        ASSERT_EQ(kind.load(path(kind.file), nullptr, &loaded), 0);
        ASSERT_EQ(kind.save(path(kind.file), loaded), 0);
        EXPECT_EQ(fileBytes(kind.file), first);
        // Saving the same graph twice gives the same bytes as well.
        ASSERT_EQ(kind.save(path(kind.file), graph.get()), 0);
        EXPECT_EQ(fileBytes(kind.file), first);
        breakCycles(dynamic_cast<FileNode*>(loaded));
    }
}

TEST_F(ObjectFileTest, BinaryStreamMatchesBinaryFile)
{
    ASSERT_EQ(saveObjectToBinaryFile(path("g.bin"), graph.get()), 0);
    CMemoryStream stream;
    ASSERT_EQ(saveObjectToBinaryStream(&stream, graph.get()), 0);
    const std::string bytes(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
    EXPECT_EQ(bytes, fileBytes("g.bin"));

    // The save wrote through this same stream, so reading has to go back to the first byte.
    stream.seek(0, CStream::SeekSet);
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromBinaryStream(&stream, nullptr, &loaded), 0);
    expectGraph(dynamic_cast<FileNode*>(loaded));
    breakCycles(dynamic_cast<FileNode*>(loaded));
}

// The codes expected here: 1001 when the file is missing or its XML is broken, 1003 when the root
// has no type or an unregistered one, 1005 for a wrong leading mark and 1008 when the content
// fails further in.
TEST_F(ObjectFileTest, LoadFailuresLeaveResultNull)
{
    const uint8_t foreign[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(saveObjectToXMLFile(path("g.xml"), graph.get()), 0);
    ASSERT_EQ(saveObjectToBinaryFile(path("g.bin"), graph.get()), 0);
    std::string xml = fileBytes("g.xml");
    std::string bin = fileBytes("g.bin");

    putFile("notype.xml", "<?xml version=\"1.0\"?>\n<root name=\"x\"/>\n");
    putFile("broken.xml", xml.substr(0, xml.size() / 2));
    // Losing 7 bytes at the end leaves the leading mark intact, so this load gets past that check
    // and fails later, with 1008 and not 1005.
    putFile("truncated.bin", bin.substr(0, bin.size() - 7));
    putFile("magic.bin", "XXXX" + bin.substr(4));
    {
        // A root of a class nobody registered.
        qel_refptr<CXMLDocument> doc(new CXMLDocument());
        doc->getRoot()->setPropCode(u"qelreserved_typecode", SCode(123456789, 1, 2, foreign));
        ASSERT_EQ(doc->saveToFile(path("unknown.xml")), 0);
    }
    // An int member whose attribute is not a number.
    std::string bad = xml;
    const size_t at = bad.find("value=\"1\"");
    ASSERT_NE(at, std::string::npos);
    // The 9 characters of value="1" make way for a word. The XML stays well formed, so the failure
    // comes from reading the member and not from parsing the text.
    bad.replace(at, 9, "value=\"one\"");
    putFile("badvalue.xml", bad);

    struct Case {
        const char* file;
        bool binary;
        int expected;
    };
    const Case cases[] = {
        {"missing.xml", false, 1001}, {"missing.bin", true, 1001},   {"broken.xml", false, 1001},
        {"notype.xml", false, 1003},  {"unknown.xml", false, 1003},  {"truncated.bin", true, 1008},
        {"magic.bin", true, 1005},    {"badvalue.xml", false, 1008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A non-null start value shows that the loader itself clears the result on failure;
        // starting with null would pass even if it left the pointer untouched.
        CQelOB* result = reinterpret_cast<CQelOB*>(1);
        const int code = c.binary ? loadObjectFromBinaryFile(path(c.file), nullptr, &result)
                                  : loadObjectFromXMLFile(path(c.file), nullptr, &result);
        EXPECT_EQ(code, c.expected);
        EXPECT_EQ(result, nullptr);
    }
}

TEST_F(ObjectFileTest, LoadIntoExistingObject)
{
    // The root has a value but no type. Loading into an existing object reports 0 here yet leaves
    // the object alone, so 42 stays and 5 is not taken; creating an object from such a root gives
    // 1003.
    putFile("notype.xml", "<?xml version=\"1.0\"?>\n<root value=\"5\"/>\n");
    FileNode target;
    target.value = 42;
    EXPECT_EQ(loadXMLFileIntoObject(path("notype.xml"), &target), 0);
    EXPECT_EQ(target.value, 42);
    EXPECT_EQ(loadXMLFileIntoObject(path("missing.xml"), &target), 1001);

    // A file written by hand around our own: a comment, a DOCTYPE and CRLF
    // line ends do not disturb the load; the back references reach the
    // object loaded into.
    ASSERT_EQ(saveObjectToXMLFile(path("g.xml"), graph.get()), 0);
    std::string xml = fileBytes("g.xml");
    const size_t rootAt = xml.find("<root");
    ASSERT_NE(rootAt, std::string::npos);
    xml.insert(rootAt, "<!DOCTYPE root>\r\n<!-- edited by hand: \xF0\x9F\x98\x80 -->\r\n");
    putFile("edited.xml", xml);
    qel_refptr<FileNode> into(new FileNode());
    ASSERT_EQ(loadXMLFileIntoObject(path("edited.xml"), into.get()), 0);
    expectGraph(into.get());
    breakCycles(into.get());
}

// The content route finds the file in whichever mount holds it: a folder,
// the package or a memory tree, and reads the same graph from each.
TEST_F(ObjectFileTest, ContentFilesLoadFromEveryKindOfMount)
{
    ASSERT_EQ(saveObjectToXMLFile(path("g.xml"), graph.get()), 0);
    const std::string xml = fileBytes("g.xml");
    putFile("folder/classes/inFolder.xml", xml);
    CQelArchiv builder;
    builder.open(path("p.qpk"));
    CQelADirectory* classes = builder.addDirectory(nullptr, u"classes");
    builder.addFile(path("g.xml"), u"inPackage.xml", classes);
    CMemoryBlockSource bytes(u"inMemory.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
    CMemoryDataFile memoryFile(&bytes);
    // The block source, file and directories are linked by address and declared before the file
    // system that mounts them, so they outlive it: locals are destroyed in reverse order.
    CMemoryDirectory root(u"");
    CMemoryDirectory memoryClasses(u"classes");
    root.addChild(&memoryClasses);
    memoryClasses.addChild(&memoryFile);

    CFileSystem files;
    ASSERT_NE(files.addArchive(fromUtf8((dir / "folder").string() + "/"), u"filesystem"), nullptr);
    ASSERT_NE(files.addArchive(path("p.qpk"), u"pak"), nullptr);
    ASSERT_NE(files.mountMemoryArchive(&root), nullptr);
    for (const char16_t* name : {u"classes/inFolder.xml", u"classes\\inPackage.xml", u"Classes/InMemory.xml"}) {
        SCOPED_TRACE(toUtf8(CQelString(name)));
        CQelOB* loaded = nullptr;
        ASSERT_EQ(loadObjectFromContentFile(name, nullptr, &loaded, &files), 0);
        expectGraph(dynamic_cast<FileNode*>(loaded));
        breakCycles(dynamic_cast<FileNode*>(loaded));
        qel_refptr<FileNode> into(new FileNode());
        ASSERT_EQ(loadContentFileIntoObject(name, into.get(), &files), 0);
        expectGraph(into.get());
        breakCycles(into.get());
    }

    // Missing and refused names fail quietly; a broken text as the disk
    // route fails.
    putFile("folder/classes/broken.xml", xml.substr(0, xml.size() / 2));
    testsupport::LogCapture log;
    // g.xml does exist one level above the mounted folder, so ../g.xml fails because of its form
    // and not because the file is absent.
    for (const char16_t* name : {u"classes/none.xml", u"../g.xml", u"", u"classes/broken.xml"}) {
        CQelOB* result = reinterpret_cast<CQelOB*>(1);
        EXPECT_EQ(loadObjectFromContentFile(name, nullptr, &result, &files), 1001);
        EXPECT_EQ(result, nullptr);
        FileNode target;
        target.value = 7;
        EXPECT_EQ(loadContentFileIntoObject(name, &target, &files), 1001);
        EXPECT_EQ(target.value, 7);
    }
    EXPECT_EQ(log.countContaining("Could not find file"), 0);
}

TEST_F(ObjectFileTest, UnwritablePathKeepsThePreviousFile)
{
    ASSERT_EQ(saveObjectToXMLFile(path("keep.xml"), graph.get()), 0);
    const std::string before = fileBytes("keep.xml");
    EXPECT_EQ(saveObjectToXMLFile(path("no/such/folder/g.xml"), graph.get()), 1004);
    EXPECT_EQ(saveObjectToBinaryFile(path("no/such/folder/g.bin"), graph.get()), 1004);
    // Permission bits do not stop a process running as root, so the save would succeed there.
    if (geteuid() != 0) {
        // Without write permission on the folder no file can be created in it, although keep.xml
        // itself could still be written in place. The 1004 below therefore depends on the save
        // needing a new entry in the folder.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        graph->value = 99;
        EXPECT_EQ(saveObjectToXMLFile(path("keep.xml"), graph.get()), 1004);
        // Given back before the folder has to be cleaned up; the check above is an EXPECT, so its
        // failure does not skip this line.
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(fileBytes("keep.xml"), before);
    }
}

} // namespace
