// Documents meeting damaged input through every stream kind, trees deeper
// than the reader takes, saves that race or meet foreign files, and the
// TinyXML input that its parser cannot run out of.
#include <gtest/gtest.h>

#include "system/TestProcesses.h"

#include <sys/mman.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "io/PackageArchive.h"
#include "io/XmlDocument.h"
#include "io/ZipMemoryStream.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

// Files in a fresh folder; the log kept quiet.
class DocumentFiles : public testsupport::TempFolderTest {
protected:
    // A directory iterator has no fixed order, so the names are sorted; tests compare the result
    // with lists written in sorted order.
    std::vector<std::string> folderNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    testsupport::QuietLog quiet;
};

// ------------------------------------------------- binary documents by stream

struct Bytes {
    // Builds a document byte by byte. The calls return the object itself, so a document is written
    // as one chain, and b is taken at its end.
    std::vector<uint8_t> b;
    Bytes& i32(uint32_t v)
    {
        // Low byte first whatever the machine: 12 becomes 12, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // A name or string as the reader expects it: the count of UTF-16 units, then two bytes per
    // unit with a zero high byte. "root" gives 4, 0, 0, 0 and 8 bytes. This holds for ASCII alone.
    Bytes& str(const char* ascii)
    {
        i32(static_cast<uint32_t>(std::strlen(ascii)));
        for (const char* p = ascii; *p; ++p) {
            b.push_back(static_cast<uint8_t>(*p));
            b.push_back(0);
        }
        return *this;
    }
    Bytes& raw(const char* text)
    {
        b.insert(b.end(), text, text + std::strlen(text));
        return *this;
    }
};

// Twelve bytes; the name count that comes next is left to the caller, because some cases damage
// it.
Bytes header() { return Bytes().raw("QelX").i32(0).i32(12); }

struct Damaged {
    const char* what;
    std::vector<uint8_t> bytes;
};

// A few bytes each, whose counts or lengths claim gigabytes.
std::vector<Damaged> damagedDocuments()
{
    // The largest signed 32-bit value, so a check for negative counts alone does not catch it.
    const uint32_t huge = 0x7FFFFFFF;
    // A property word has its tag in the top byte and the name index below, so 0x01000000 is a
    // string and 0x02000000 a data block, both under name 0, "root". The length 0x40000000 counts
    // two-byte units: doubled it is 0x80000000, past the signed 32-bit range. Where text follows a
    // claimed length it is 1 to 3 bytes long, so the input ends far too early.
    return {
        {"name count", header().i32(huge).b},
        {"name length", header().i32(1).i32(huge).raw("r").b},
        {"second name length", header().i32(2).str("root").i32(0x40000000).b},
        {"string value", header().i32(1).str("root").i32(0).i32(1).i32(0x01000000).i32(huge).raw("ab").b},
        {"data length", header().i32(1).str("root").i32(0).i32(1).i32(0x02000000).i32(huge).raw("abc").b},
        {"property count", header().i32(1).str("root").i32(0).i32(huge).i32(0x06000000).b},
        {"child count", header().i32(1).str("root").i32(0).i32(0).i32(huge).i32(0).b},
    };
}

// compressBound gives the room for the worst case; compress then sets size to the bytes really
// used, and the surplus is cut off.
std::vector<uint8_t> zlibCompressed(const std::vector<uint8_t>& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())), Z_OK);
    out.resize(size);
    return out;
}

// Opens the same bytes through each stream kind. The streams get bare pointers or come out of an
// archive, so the fixture owns that memory and those archives in kept and packages until the test
// ends.
class BinaryDocumentStreams : public DocumentFiles {
protected:
    using Route = std::function<qel_refptr<CStream>(const std::vector<uint8_t>&)>;

    // Every stream kind a document is read through; none but the memory
    // stream reports a size.
    std::vector<std::pair<std::string, Route>> routes()
    {
        return {
            {"memory",
             [this](const std::vector<uint8_t>& b) {
                 auto* copy = new std::vector<uint8_t>(b);
                 kept.emplace_back(copy);
                 return qel_refptr<CStream>(new CMemoryStream(copy->data(), static_cast<int>(copy->size()), false));
             }},
            {"file",
             [this](const std::vector<uint8_t>& b) {
                 return qel_refptr<CStream>(new CFileStream(fromUtf8(newFile(b)), false, false));
             }},
            {"buffered file",
             [this](const std::vector<uint8_t>& b) {
                 // The local reference ends with this lambda, so the buffered stream has to hold
                 // one of its own on the file.
                 qel_refptr<CStream> file(new CFileStream(fromUtf8(newFile(b)), false, false));
                 return qel_refptr<CStream>(new CBufferedReadStream(file.get(), 4096, static_cast<int64_t>(b.size())));
             }},
            {"package entry",
             [this](const std::vector<uint8_t>& b) {
                 // Each call packs the bytes into an archive beside the source file and opens the
                 // entry from it. The archive moves into packages because the entry is read after
                 // the lambda has returned.
                 const std::string source = newFile(b);
                 auto pak = std::make_unique<CQelArchiv>();
                 pak->open(fromUtf8(source + ".qpk"));
                 EXPECT_NE(pak->addFile(fromUtf8(source), u"doc.qel", nullptr), nullptr);
                 qel_refptr<CStream> entry(pak->openFile(u"doc.qel", otRead));
                 packages.push_back(std::move(pak));
                 return entry;
             }},
            {"zlib",
             [this](const std::vector<uint8_t>& b) {
                 auto* packed = new std::vector<uint8_t>(zlibCompressed(b));
                 kept.emplace_back(packed);
                 qel_refptr<CStream> source(
                     new CMemoryStream(packed->data(), static_cast<int>(packed->size()), false));
                 return qel_refptr<CStream>(CZipMemoryStream::createInflateStream(source.get()));
             }},
        };
    }
    // The counter gives each call a file of its own, so a file behind an open stream is not
    // overwritten by the next case.
    std::string newFile(const std::vector<uint8_t>& b)
    {
        const std::string name = m_folder.file("doc" + std::to_string(++files));
        testsupport::writeBytes(name, b);
        return name;
    }
    // 0 when every damaged document is refused through every route and
    // leaves the document as it was, else 1 + the number of the first case
    // that is not.
    int firstUnrefused()
    {
        // Counts through 5 routes of 7 documents, so 35 is the highest result and fits an exit
        // status. A 10 means the second route, file, with the third document, "second name
        // length".
        int number = 0;
        for (auto& [name, open] : routes()) {
            for (const Damaged& d : damagedDocuments()) {
                ++number;
                CXQelDocument doc;
                doc.getRoot()->setPropInt(u"keep", 1);
                qel_refptr<CStream> stream = open(d.bytes);
                if (!stream || doc.loadFromStream(stream.get()) != XDOC_DAMAGED ||
                    doc.getRoot()->getPropInt(u"keep", 0) != 1)
                    return number;
            }
        }
        return 0;
    }
    std::vector<std::unique_ptr<std::vector<uint8_t>>> kept;
    std::vector<std::unique_ptr<CQelArchiv>> packages;
    int files = 0;
};

} // namespace

TEST_F(BinaryDocumentStreams, DamagedCountsAreRefusedCheaplyThroughEveryStreamKind)
{
    // In a child that may grow by 256 MB only: a reader that allocates what a
    // count claims instead of what the stream delivers dies there.
    EXPECT_EXIT(
        {
            testsupport::capAddressSpace(256u << 20);
            std::_Exit(firstUnrefused());
        },
        ::testing::ExitedWithCode(0), "");
    // Stops here after a failure in the child: the loop below has no memory limit and would let a
    // faulty reader allocate gigabytes in the test process.
    if (HasFailure())
        return;
    // Repeats the cases in this process, where a failure can name its route and document; the exit
    // status gives a number only.
    for (auto& [name, open] : routes()) {
        for (const Damaged& d : damagedDocuments()) {
            CXQelDocument doc;
            doc.getRoot()->setPropInt(u"keep", 1);
            qel_refptr<CStream> stream = open(d.bytes);
            ASSERT_TRUE(stream) << name;
            EXPECT_EQ(doc.loadFromStream(stream.get()), XDOC_DAMAGED) << name << ": " << d.what;
            EXPECT_EQ(doc.getRoot()->getPropInt(u"keep", 0), 1) << name << ": " << d.what;
        }
    }
}

TEST_F(BinaryDocumentStreams, LongBlocksArriveWholeThroughEveryStreamKind)
{
    // Blocks far longer than any single read step, and a document cut off in
    // the middle of one.
    CXQelDocument source;
    std::vector<uint8_t> blob(300000);
    // i * 7 alone repeats after 256 bytes; i / 251 shifts the pattern, so a chunk delivered twice
    // or out of place shows up. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 as a byte.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::u16string text(200000, u'x');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(u'a' + i % 26);
    source.getRoot()->setPropBinary(u"blob", blob.data(), static_cast<int>(blob.size()));
    source.getRoot()->addNode(u"child")->setPropString(u"text", CQelString(text.c_str()));
    CMemoryStream out;
    ASSERT_EQ(source.saveToStream(&out), 0);
    const std::vector<uint8_t> good(out.getData(), out.getData() + out.getSize());
    // The blob takes 300000 bytes and the text 400000, so the middle, near 350000, lies inside the
    // text: the blob has already arrived whole when the input ends.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));

    for (auto& [name, open] : routes()) {
        CXQelDocument doc;
        qel_refptr<CStream> whole = open(good);
        ASSERT_EQ(doc.loadFromStream(whole.get()), 0) << name;
        std::vector<uint8_t> back(blob.size());
        void* at = back.data();
        int length = static_cast<int>(back.size());
        ASSERT_TRUE(doc.getRoot()->getPropBinary(u"blob", &at, &length)) << name;
        EXPECT_EQ(back, blob) << name;
        CXNode* child = doc.getRoot()->getNodeByName(u"child");
        ASSERT_NE(child, nullptr) << name;
        EXPECT_TRUE(child->getPropString(u"text", CQelString()).equals(CQelString(text.c_str()))) << name;

        CXQelDocument other;
        other.getRoot()->setPropInt(u"keep", 1);
        qel_refptr<CStream> half = open(cut);
        EXPECT_EQ(other.loadFromStream(half.get()), XDOC_DAMAGED) << name;
        EXPECT_EQ(other.getRoot()->getPropInt(u"keep", 0), 1) << name;
    }
}

// ------------------------------------------------------------- nesting depth

namespace {

struct Kind {
    const char* name;
    std::function<qel_refptr<CXDocument>()> make;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"binary", [] { return qel_refptr<CXDocument>(new CXQelDocument()); }},
        {"xml", [] { return qel_refptr<CXDocument>(new CXMLDocument()); }},
    };
    return all;
}

// A chain of levels nodes below the root; the deepest one gets a mark.
void addChain(CXDocument* doc, int levels)
{
    // Walks down in a loop, so building 30000 levels needs no deep stack; the mark holds the level
    // count, which lets a test tell a shortened chain.
    CXNode* node = doc->getRoot();
    for (int i = 0; i < levels; ++i)
        node = node->addNode(u"n");
    node->setPropInt(u"deepest", levels);
}

// Follows the children named "n" to the last one and reads its mark. A chain cut short ends in a
// node without the mark and gives -1.
int deepestMark(CXDocument* doc)
{
    CXNode* node = doc->getRoot();
    int levels = 0;
    while (CXNode* next = node->getNodeByName(u"n")) {
        node = next;
        ++levels;
    }
    return node->getPropInt(u"deepest", -1);
}

// The root element counts towards depth, so depth 2 gives a root n, one n inside it and the leaf
// below.
std::string nestedXml(int depth)
{
    std::string text = "<?xml version=\"1.0\" ?>";
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    text += "<leaf/>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text;
}

} // namespace

using DocumentDepth = DocumentFiles;

TEST_F(DocumentDepth, TheDeepestTreeTheReaderTakesSavesAndLoadsBack)
{
    for (const Kind& kind : kinds()) {
        qel_refptr<CXDocument> doc = kind.make();
        // The root is depth 0, so the marked node lies exactly at MaxDepth; one more level is the
        // first refusal in the next test.
        addChain(doc.get(), CXDocument::MaxDepth);
        const std::string file = m_folder.file(std::string("deep.") + kind.name);
        ASSERT_EQ(doc->saveToFile(fromUtf8(file)), 0) << kind.name;
        qel_refptr<CXDocument> back = kind.make();
        ASSERT_EQ(back->loadFromFile(fromUtf8(file)), 0) << kind.name;
        EXPECT_EQ(deepestMark(back.get()), CXDocument::MaxDepth) << kind.name;
    }
}

TEST_F(DocumentDepth, DeeperTreesAreRefusedAndNothingIsWritten)
{
    // One level too deep, and deep enough to overflow the stack of a
    // recursive writer.
    for (const int levels : {CXDocument::MaxDepth + 1, 30000}) {
        for (const Kind& kind : kinds()) {
            const std::string name = std::string("doc.") + kind.name;
            // The old file is the witness: a refused save must leave its bytes alone, so the depth
            // has to be known before the target is replaced.
            putFile(name, "previous");
            qel_refptr<CXDocument> doc = kind.make();
            addChain(doc.get(), levels);
            EXPECT_EQ(doc->saveToFile(path(name)), XDOC_CANNOT_WRITE) << kind.name << levels;
            EXPECT_TRUE(fileBytes(name) == "previous") << kind.name << levels;
            EXPECT_EQ(folderNames(), std::vector<std::string>{name}) << kind.name << levels;
            fs::remove(dir / name);
        }
        // Without a file in between, the size 0 shows that the tree is measured before the header
        // is written. Trees of 30000 levels are also destroyed at the end of each round, so
        // releasing them must manage with the stack there is.
        CXQelDocument binary;
        addChain(&binary, levels);
        CMemoryStream stream;
        EXPECT_EQ(binary.saveToStream(&stream), XDOC_CANNOT_WRITE) << levels;
        EXPECT_EQ(stream.getSize(), 0) << levels;
        CXMLDocument xml;
        addChain(&xml, levels);
        EXPECT_EQ(xml.saveToText(), "") << levels;
    }
}

TEST_F(DocumentDepth, XmlTextsNestedDeeperThanTheLimitAreRefusedUnparsed)
{
    // The outermost <n> is the document's node at depth 0, the leaf lies one
    // level below the innermost <n>.
    struct Case {
        int nesting;
        int code;
    } cases[] = {{CXDocument::MaxDepth, XDOC_OK}, {CXDocument::MaxDepth + 1, XDOC_CANNOT_LOAD}, {200000, XDOC_CANNOT_LOAD}};
    for (const Case& c : cases) {
        const std::string text = nestedXml(c.nesting);
        CXMLDocument fromText;
        fromText.getRoot()->setPropInt(u"keep", 1);
        EXPECT_EQ(fromText.loadFromText(text), c.code) << c.nesting;
        putFile("nested.xml", text);
        CXMLDocument fromFile;
        fromFile.getRoot()->setPropInt(u"keep", 1);
        EXPECT_EQ(fromFile.loadFromFile(path("nested.xml")), c.code) << c.nesting;
        if (c.code != XDOC_OK) {
            EXPECT_EQ(fromText.getRoot()->getPropInt(u"keep", 0), 1);
            EXPECT_EQ(fromFile.getRoot()->getPropInt(u"keep", 0), 1);
        }
    }
}

TEST(XmlNesting, MarkupThatOpensNoElementDoesNotCount)
{
    // Nesting is counted the way TinyXML reads the text: tags inside
    // attribute values, comments, CDATA sections and other markup open
    // nothing, and neither does a '<' that a multi-byte character swallows.
    const int deep = CXDocument::MaxDepth + 10;
    std::string hidden;
    for (int i = 0; i < deep; ++i)
        hidden += "<n>";
    // The DOCTYPE case holds plain letters instead of tags, because TinyXML ends such markup at
    // the first '>'.
    const std::string cases[] = {
        "<root a=\"" + hidden + "\"/>",
        "<root a='" + hidden + "'/>",
        "<root><!--" + hidden + "--></root>",
        "<root><![CDATA[" + hidden + "]]></root>",
        "<root><!DOCTYPE " + std::string(static_cast<size_t>(deep), 'x') + "></root>",
    };
    for (const std::string& text : cases) {
        CXMLDocument doc;
        EXPECT_EQ(doc.loadFromText(text), XDOC_OK) << text.substr(0, 20);
    }
    // Closing tags that TinyXML does not see as such must not hide depth.
    std::string disguised = "<?xml version=\"1.0\" ?>";
    // Each round opens one element and shows three closing tags that close nothing: in an
    // attribute value, in a comment, and behind the lead byte C3, which takes the '<' as its
    // second byte. A counter that believed them would see the depth fall by two per round, while
    // it really grows by one.
    for (int i = 0; i < deep; ++i)
        disguised += "<n a=\"</n>\"><!--</n>-->\xC3</n>";
    for (int i = 0; i < deep; ++i)
        disguised += "</n>";
    CXMLDocument doc;
    EXPECT_EQ(doc.loadFromText(disguised), XDOC_CANNOT_LOAD);
}

// --------------------------------------------------------------- safe saving

using DocumentSave = DocumentFiles;

TEST_F(DocumentSave, ForeignFilesBesideTheTargetAreLeftAlone)
{
    for (const Kind& kind : kinds()) {
        const std::string target = std::string("doc.") + kind.name;
        putFile("victim", "precious");
        // A link and a plain file under the names of a fixed temporary file.
        ASSERT_EQ(symlink(m_folder.file("victim").c_str(), m_folder.file(target + ".tmp").c_str()), 0);
        putFile(target + ".new", "other");
        putFile(target + ".tmp1", "other");

        qel_refptr<CXDocument> doc = kind.make();
        doc->getRoot()->setPropInt(u"value", 7);
        ASSERT_EQ(doc->saveToFile(path(target)), 0) << kind.name;

        EXPECT_TRUE(fileBytes("victim") == "precious") << kind.name;
        EXPECT_EQ(fileBytes(target + ".new"), "other") << kind.name;
        EXPECT_EQ(fileBytes(target + ".tmp1"), "other") << kind.name;
        EXPECT_TRUE(fs::is_symlink(dir / (target + ".tmp"))) << kind.name;
        EXPECT_FALSE(fs::is_symlink(dir / target)) << kind.name;
        qel_refptr<CXDocument> back = kind.make();
        ASSERT_EQ(back->loadFromFile(path(target)), 0) << kind.name;
        EXPECT_EQ(back->getRoot()->getPropInt(u"value", 0), 7) << kind.name;
        // Nothing of the save is left behind.
        EXPECT_EQ(folderNames(), (std::vector<std::string>{target, target + ".new", target + ".tmp",
                                                            target + ".tmp1", "victim"}))
            << kind.name;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove(e.path(), ec);
    }
}

TEST_F(DocumentSave, SavesRacingToOnePathEachSucceedWithAWholeFile)
{
    for (const Kind& kind : kinds()) {
        const std::string target = m_folder.file(std::string("shared.") + kind.name);
        // Thread 0 writes 20 items and thread 1 writes 50, so the count tells which save came
        // last. Each thread counts failures in an int of its own, read after join, so no lock is
        // needed.
        auto saver = [&](int who, int* failures) {
            for (int i = 0; i < 40; ++i) {
                qel_refptr<CXDocument> doc = kind.make();
                // Sizes differ, so a mixed or cut file would not load.
                for (int k = 0; k < 20 + 30 * who; ++k)
                    doc->getRoot()->addNode(u"item")->setPropInt(u"who", who);
                if (doc->saveToFile(fromUtf8(target)) != 0)
                    ++*failures;
            }
        };
        int failures[2] = {0, 0};
        std::thread a(saver, 0, &failures[0]);
        std::thread b(saver, 1, &failures[1]);
        a.join();
        b.join();
        EXPECT_EQ(failures[0] + failures[1], 0) << kind.name;
        qel_refptr<CXDocument> back = kind.make();
        ASSERT_EQ(back->loadFromFile(fromUtf8(target)), 0) << kind.name;
        const int count = back->getRoot()->getChildCount();
        EXPECT_TRUE(count == 20 || count == 50) << kind.name << count;
        EXPECT_EQ(folderNames().size(), 1u) << kind.name;
        fs::remove(target);
    }
}

namespace {

// Repeats the naming scheme of the saving code, for example world.bin.tmp4711_3 for process 4711;
// the two must change together.
std::string tempName(const std::string& target, long pid, int n)
{
    return target + ".tmp" + std::to_string(pid) + "_" + std::to_string(n);
}

} // namespace

TEST_F(DocumentSave, ASaveKilledMidwayLeavesATemporaryThatTheNextSaveRemoves)
{
    const std::string target = "world.bin";
    putFile(target, "old");
    // A second process saves the file over and over and is killed while one
    // of its temporaries is on disk.
    std::string left;
    for (int attempt = 0; attempt < 20 && left.empty(); ++attempt) {
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        // The child never leaves this loop, so it cannot run on into the test framework; the kill
        // ends it. Four megabytes keep each temporary on disk long enough to be seen.
        if (saver == 0) {
            std::vector<uint8_t> bytes(4 << 20, 'n');
            for (;;)
                writeFileReplacing(path(target), bytes.data(), static_cast<int64_t>(bytes.size()));
        }
        const std::string mark = target + ".tmp" + std::to_string(saver) + "_";
        for (int poll = 0; poll < 200000 && left.empty(); ++poll)
            for (const std::string& name : folderNames())
                if (name.rfind(mark, 0) == 0)
                    left = name;
        // SIGKILL cannot be caught, so the child gets no chance to remove its temporary. waitpid
        // must follow: until it is reaped, the ended child still holds its process id and could
        // pass for a running one.
        kill(saver, SIGKILL);
        int status = 0;
        waitpid(saver, &status, 0);
        // The kill may land between a rename and the next temporary.
        left.clear();
        for (const std::string& name : folderNames())
            if (name.rfind(mark, 0) == 0)
                left = name;
    }
    ASSERT_FALSE(left.empty()) << "no save was caught midway";
    // The target is replaced in one step, so a kill leaves either the old content or a complete
    // new one.
    const std::string whole = fileBytes(target);
    EXPECT_TRUE(whole == "old" || whole == std::string(4 << 20, 'n'));

    testsupport::LogCapture log;
    // The next save of the same target finds the leftover by its name, removes it and logs it
    // once.
    ASSERT_TRUE(writeFileReplacing(path(target), "new", 3));
    EXPECT_EQ(folderNames(), std::vector<std::string>{target});
    EXPECT_EQ(fileBytes(target), "new");
    EXPECT_EQ(log.countContaining(left + "', left behind by a save that did not finish"), 1);
}

TEST_F(DocumentSave, OnlyTemporariesThatNoRunningSaveOwnsAreRemoved)
{
    const std::string target = "doc.xml";
    const long self = static_cast<long>(getpid());
    const long ended = testsupport::endedProcessId();
    const long running = static_cast<long>(getppid());
    // The process id in the name decides. 0 and a number too large for any id cannot belong to a
    // running saver, so both count as left behind.
    const std::vector<std::string> stale = {
        tempName(target, ended, 4),
        tempName(target, self, 1000000), // this process, but no save of it writes it
        target + ".tmp0_1",
        target + ".tmp99999999999999999999_2",
    };
    // The forms without digits alone on both sides of the underscore do not match the pattern and
    // stay, whoever made them.
    const std::vector<std::string> kept = {
        tempName(target, running, 4), // another process's save may still finish
        tempName("other.xml", ended, 4), // another file's
        target + ".tmp1",
        target + ".tmp_1",
        target + ".tmp12_",
        target + ".tmp12_3x",
        tempName(target + "x", running, 3), // another file's, whose name starts with this one's
    };
    for (const std::string& name : stale)
        putFile(name, "left");
    for (const std::string& name : kept)
        putFile(name, "left");
    // A link of the pattern is not followed and not removed.
    putFile("victim", "precious");
    ASSERT_EQ(symlink(m_folder.file("victim").c_str(), m_folder.file(tempName(target, ended, 5)).c_str()), 0);

    testsupport::LogCapture log;
    EXPECT_EQ(removeStaleTemporaries(path(target)), int(stale.size()));
    EXPECT_EQ(log.countContaining("left behind by a save that did not finish"), int(stale.size()));
    std::vector<std::string> expected = kept;
    expected.push_back(tempName(target, ended, 5));
    expected.push_back("victim");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderNames(), expected);
    EXPECT_EQ(fileBytes("victim"), "precious");

    // The folder sweep takes every file's stale temporaries.
    EXPECT_EQ(removeStaleTemporariesInFolder(fromUtf8(m_folder.path())), 1);
    // One file is removed here: the leftover of other.xml, which the call for doc.xml had to pass
    // over.
    EXPECT_FALSE(fs::exists(dir / tempName("other.xml", ended, 4)));
    EXPECT_TRUE(fs::exists(dir / tempName(target, running, 4)));
}

TEST_F(DocumentSave, SavesOfOneFileOnManyThreadsNeverRemoveEachOthersTemporaries)
{
    const std::string target = m_folder.file("busy.bin");
    std::atomic<int> failures{0};
    std::vector<std::thread> savers;
    for (int who = 0; who < 4; ++who)
        savers.emplace_back([&, who] {
            // Sizes run from 64 KiB of 'a' to 256 KiB of 'd'. The temporaries of all four threads
            // carry the same process id, so a save that clears leftovers must know which of them
            // are still being written.
            const std::string bytes(size_t(64 << 10) * (who + 1), char('a' + who));
            for (int i = 0; i < 50; ++i)
                if (!writeFileReplacing(fromUtf8(target), bytes.data(), static_cast<int64_t>(bytes.size())))
                    ++failures;
        });
    for (std::thread& t : savers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"busy.bin"});
}

// ------------------------------------------------------- TinyXML's input

namespace {

// Two pages, the second one inaccessible; bytes are placed so that they end
// where the inaccessible page begins.
class GuardedBytes {
public:
    // mprotect takes effect on whole pages, hence one page for the bytes and one as barrier. If
    // mmap fails, ok() reports it and the destructor has nothing to unmap.
    GuardedBytes()
    {
        m_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_base = static_cast<char*>(mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base != MAP_FAILED)
            mprotect(m_base + m_page, m_page, PROT_NONE);
    }
    ~GuardedBytes()
    {
        if (m_base != MAP_FAILED)
            munmap(m_base, 2 * m_page);
    }
    bool ok() const { return m_base != MAP_FAILED; }
    // n may be at most one page, otherwise the bytes would start before the mapping. With a page
    // of 4096 and n = 8 they start at 4088 and end at the barrier. The next call overwrites them.
    const char* place(const char* bytes, size_t n)
    {
        std::memset(m_base, 'x', m_page);
        char* at = m_base + m_page - n;
        std::memcpy(at, bytes, n);
        return at;
    }

private:
    size_t m_page = 0;
    char* m_base = nullptr;
};

} // namespace

TEST(XmlParserInput, TinyXmlNeverReadsPastTheInputItIsGiven)
{
    // Texts that end inside a multi-byte character: TinyXML takes the lead
    // byte as a whole character, steps over a single terminating zero and
    // reads on. The input it is given ends right at an inaccessible page.
    const std::string texts[] = {
        std::string("<a b=\"\xC3", 7),
        std::string("<a b='\xF0\x9F", 8),
        std::string("<a>\xE2\x82", 5),
        std::string("<a>x\xF4", 5),
        std::string("<a><![CDATA[\xC3", 13),
        std::string("<a b=\"\xC3\0<a b=\"\xC3", 15),
        std::string("\xEF\xBB", 2),
    };
    GuardedBytes guard;
    ASSERT_TRUE(guard.ok());
    for (const std::string& text : texts) {
        // The explicit lengths above keep the zero byte inside the sixth text; a plain literal
        // would end there.
        const std::string input = xmlParserInput(text);
        // With the string's own terminator.
        const char* at = guard.place(input.c_str(), input.size() + 1);
        TiXmlDocument parsed;
        // A read past the terminator would touch the inaccessible page and end the process with a
        // signal. None of the texts is complete, so the parser must also report an error.
        parsed.Parse(at, nullptr, TIXML_ENCODING_UTF8);
        EXPECT_TRUE(parsed.Error()) << text;
    }
}

TEST_F(DocumentSave, XmlEndingInsideAMultiByteCharacterIsRefusedAndWholeCharactersLoad)
{
    const std::string broken("<a b=\"\xC3", 7);
    putFile("broken.xml", broken);
    CXMLDocument doc;
    doc.getRoot()->setPropInt(u"keep", 1);
    // The text ends in C3, the first half of a two-byte character, directly after the opening
    // quote. Both ways in must refuse it and keep the old root.
    EXPECT_EQ(doc.loadFromText(broken), XDOC_CANNOT_LOAD);
    EXPECT_EQ(doc.loadFromFile(path("broken.xml")), XDOC_CANNOT_LOAD);
    EXPECT_EQ(doc.getRoot()->getPropInt(u"keep", 0), 1);

    // Multi-byte characters right before the end, and line ends as TinyXML
    // reads them from a file.
    const std::string good = "<root a=\"\xC3\xA9\"\r\nb=\"x\r\ny\">\xF0\x9F\x98\x80</root>\xC3\xA9";
    putFile("good.xml", good);
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        CXMLDocument ok;
        ASSERT_EQ(fromFile ? ok.loadFromFile(path("good.xml")) : ok.loadFromText(good), XDOC_OK);
        EXPECT_TRUE(ok.getRoot()->getPropString(u"a", CQelString()).equals(CQelString(u"\u00e9")));
        EXPECT_EQ(toUtf8(static_cast<CXMLNode*>(ok.getRoot())->getText()), "\xF0\x9F\x98\x80");
        // Line ends are compared for the file alone, where CR LF inside the value arrives as one
        // LF.
        if (fromFile) {
            EXPECT_EQ(toUtf8(ok.getRoot()->getPropString(u"b", CQelString())), "x\ny");
        }
    }
}
