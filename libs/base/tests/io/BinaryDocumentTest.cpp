/*
 * Saves small documents to byte vectors and loads them back, which pins down both the stream
 * layout and the reader's answers to bad input. The helpers saveBytes and loadBytes carry the
 * stream tests, fillSample supplies a tree with mixed property kinds, and the property tests work
 * on a document in memory alone. Tests of refused input give the target document the property
 * "keep" beforehand and read it again after the failed load, since a refusal must leave the old
 * content in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

std::vector<uint8_t> saveBytes(CXQelDocument& doc)
{
    CMemoryStream stream;
    EXPECT_EQ(doc.saveToStream(&stream), 0);
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

int loadBytes(CXQelDocument& doc, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> copy(bytes);
    CMemoryStream stream(copy.data(), static_cast<int>(copy.size()), false);
    return doc.loadFromStream(&stream);
}

// The round trip and the truncation test both draw on this tree, so a property kind left out here
// goes unchecked in both. The vector "v" is not read back by name; the byte comparison of the
// second save covers it.
void fillSample(CXQelDocument& doc)
{
    CXNode* root = doc.getRoot();
    root->setPropInt(u"count", -7);
    root->setPropString(u"title", CQelString(u"W\u00f6rld \U0001F600"));
    root->setPropDouble(u"d", 1e-9);
    root->setPropFloat(u"f", 2.5f);
    root->setPropBool(u"b", true);
    root->setPropVector(u"v", CVector3(1, 2, 3));
    root->setPropVector4(u"v4", CVector4(1, 2, 3, 4));
    uint8_t code[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    root->setPropCode(u"c", SCode(99, 1, 2, code));
    const char data[] = "abc";
    root->setPropBinary(u"blob", data, 3);
    CXNode* child = root->addNode(u"child");
    child->setPropInt(u"count", 5);
    child->addNode(u"leaf")->setPropString(u"x", CQelString(u"y"));
}

} // namespace

TEST(BinaryDocument, NewDocumentIsFortyBytes)
{
    CXQelDocument doc;
    std::vector<uint8_t> bytes = saveBytes(doc);
    // Little-endian throughout: 4 bytes of magic, the words 0 and 12, the name count 1, then the
    // name as length 4 and 8 bytes of UTF-16, which makes 28. The root node follows as name index
    // 0, property count 0 and child count 0, 12 bytes more, so 40.
    const std::vector<uint8_t> expected = {'Q', 'e', 'l', 'X', 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0,
                                           'r', 0, 'o', 0, 'o', 0, 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(BinaryDocument, RoundTripKeepsEveryKindAndIsByteStable)
{
    CXQelDocument doc;
    fillSample(doc);
    std::vector<uint8_t> first = saveBytes(doc);
    CXQelDocument back;
    ASSERT_EQ(loadBytes(back, first), 0);
    CXNode* root = back.getRoot();
    EXPECT_EQ(root->getPropInt(u"count", 0), -7);
    EXPECT_TRUE(root->getPropString(u"title", CQelString()).equals(CQelString(u"W\u00f6rld \U0001F600")));
    EXPECT_EQ(root->getPropDouble(u"d", 0), 1e-9);
    EXPECT_EQ(root->getPropDouble(u"f", 0), 2.5); // a float answers getPropDouble
    EXPECT_EQ(root->getPropFloat(u"d", -1.0f), -1.0f); // a double does not answer getPropFloat
    EXPECT_EQ(root->getPropInt(u"b", 42), 42);
    EXPECT_TRUE(root->getPropBool(u"b", false));
    EXPECT_EQ(root->getPropVector4(u"v4", CVector4()).w, 4.0f);
    EXPECT_EQ(root->getPropCode(u"c", SCode()).word0, 99);
    EXPECT_EQ(root->getPropDataSize(u"blob"), 3);
    ASSERT_NE(root->getNodeByName(u"child"), nullptr);
    EXPECT_EQ(root->getNodeByName(u"child")->getNodeByName(u"leaf")->getPropString(u"x", CQelString()).length(), 1);
    // Equal bytes also mean that the name table and the order of properties and children survived
    // the load, which the getters above cannot show.
    EXPECT_EQ(saveBytes(back), first);
}

TEST(BinaryDocument, SetterOfOtherKindThrowsAndKeepsValue)
{
    CXQelDocument doc;
    CXNode* root = doc.getRoot();
    root->setPropInt(u"a", 1);
    root->setPropInt(u"b", 2);
    root->setPropInt(u"a", 3); // same kind: replaced in place
    EXPECT_THROW(root->setPropString(u"a", CQelString(u"x")), CQelTypeException);
    EXPECT_EQ(root->getPropInt(u"a", 0), 3);
    EXPECT_FALSE(root->propExists(u"zzz"));
    EXPECT_EQ(root->getPropInt(u"zzz", 9), 9);
    EXPECT_FALSE(root->propExists(u"zzz"));
}

TEST(BinaryDocument, ChildrenSharingANameAndCaseSensitiveCount)
{
    CXQelDocument doc;
    CXNode* root = doc.getRoot();
    CXNode* first = root->addNode(u"item");
    CXNode* second = root->addNode(u"item");
    root->addNode(u"Item");
    // The later of two children with one name answers the lookup. deleteNode then takes out the
    // earlier one, child 0, and the name no longer finds anything although second is still a
    // child.
    EXPECT_EQ(root->getNodeByName(u"item"), second);
    EXPECT_EQ(root->getNodeCount(u"item"), 2);
    EXPECT_EQ(root->getNodeOrCreate(u"once"), root->getNodeOrCreate(u"once"));
    root->deleteNode(u"item");
    EXPECT_EQ(root->getChild(0), second);
    EXPECT_EQ(root->getNodeByName(u"item"), nullptr);
    (void)first;
}

TEST(BinaryDocument, GetPropBinaryNeverWritesPastTheCallersRoom)
{
    CXQelDocument doc;
    const char data[] = "0123456789";
    doc.getRoot()->setPropBinary(u"blob", data, 10);
    char room[6] = {'#', '#', '#', '#', '#', '#'};
    void* buffer = room;
    // The stated length 4 is smaller than the real room of 6, so the last two '#' show whether a
    // copy of the 10 bytes stopped in time.
    int length = 4;
    EXPECT_TRUE(doc.getRoot()->getPropBinary(u"blob", &buffer, &length));
    EXPECT_EQ(std::string(room, 6), "0123##");
    // With a null buffer the method allocates the block itself and sets the length to 10; the
    // caller owns it and releases it with delete[].
    void* owned = nullptr;
    int ownedLength = 0;
    EXPECT_TRUE(doc.getRoot()->getPropBinary(u"blob", &owned, &ownedLength));
    EXPECT_EQ(ownedLength, 10);
    delete[] static_cast<unsigned char*>(owned);
    Array<unsigned char> empty(0);
    EXPECT_FALSE(doc.getRoot()->getPropData(u"none", empty));
}

TEST(BinaryDocument, BadHeadersGiveTheirCodesAndKeepContent)
{
    CXQelDocument doc;
    doc.getRoot()->setPropInt(u"keep", 1);
    std::vector<uint8_t> good;
    {
        CXQelDocument other;
        other.getRoot()->setPropInt(u"new", 2);
        good = saveBytes(other);
    }
    // Each case changes one byte of a loadable document: the magic, the word at 4, the 12 at
    // offset 8 made 11, and the name count at 12 made 0, which has a code of its own.
    struct Case {
        size_t offset;
        uint8_t value;
        int code;
    } cases[] = {{0, 'X', 1005}, {4, 1, 1005}, {8, 11, 1005}, {12, 0, 1007}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad(good);
        bad[c.offset] = c.value;
        EXPECT_EQ(loadBytes(doc, bad), c.code) << c.offset;
        EXPECT_EQ(doc.getRoot()->getPropInt(u"keep", 0), 1);
    }
}

TEST(BinaryDocument, EveryTruncationAndDamageIsRefusedWithoutChange)
{
    CXQelDocument source;
    fillSample(source);
    std::vector<uint8_t> good = saveBytes(source);
    CXQelDocument doc;
    doc.getRoot()->setPropInt(u"keep", 1);
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(loadBytes(doc, cut), 0) << n;
        ASSERT_EQ(doc.getRoot()->getPropInt(u"keep", 0), 1) << n;
    }
    // Every byte flipped to 0xFF: either refused or loaded, never a crash.
    for (size_t i = 16; i < good.size(); ++i) {
        // The loop starts at offset 16, behind the header words the previous test covers. A
        // changed value byte may still load, so both results are accepted as long as the code is
        // one of these two.
        std::vector<uint8_t> bad(good);
        bad[i] = 0xFF;
        CXQelDocument scratch;
        int rc = loadBytes(scratch, bad);
        EXPECT_TRUE(rc == 0 || rc == XDOC_DAMAGED) << i;
    }
    // A node name index outside the table.
    std::vector<uint8_t> bad = {'Q', 'e', 'l', 'X', 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'r', 0,
                                5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(loadBytes(doc, bad), XDOC_DAMAGED);
    EXPECT_EQ(doc.getRoot()->getPropInt(u"keep", 0), 1);
}

TEST(BinaryDocument, UnknownTagIsAWordWithoutValue)
{
    // names: "root", "a"; root with 2 props: tag 0 (no value), then int "a" = 7.
    std::vector<uint8_t> bytes = {'Q', 'e', 'l', 'X', 0, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0,
                                  4, 0, 0, 0, 'r', 0, 'o', 0, 'o', 0, 't', 0, 1, 0, 0, 0, 'a', 0,
                                  0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0x00, 1, 0, 0, 0x06, 7, 0, 0, 0, 0, 0, 0, 0};
    // A property starts with one word: the name index in the low three bytes and the tag in the
    // top one. Tag 0 has no value, so the reader must go straight on to the next word, where 1, 0,
    // 0, 6 means name 1 as an int and 7 follows.
    CXQelDocument doc;
    ASSERT_EQ(loadBytes(doc, bytes), 0);
    EXPECT_EQ(doc.getRoot()->getPropInt(u"a", 0), 7);
    EXPECT_EQ(doc.indexOfName(u"a"), 1);
}

TEST(BinaryDocument, FileCodes)
{
    testsupport::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    CXQelDocument doc;
    doc.getRoot()->setPropInt(u"keep", 1);
    EXPECT_EQ(doc.loadFromFile(fromUtf8(dir + "/missing.bin")), 1001);
    EXPECT_EQ(doc.saveToFile(fromUtf8(dir + "/no/such/dir/x.bin")), 1004);
    EXPECT_EQ(doc.saveToFile(fromUtf8(dir + "/x.bin")), 0);
    CXQelDocument back;
    EXPECT_EQ(back.loadFromFile(fromUtf8(dir + "/x.bin")), 0);
    EXPECT_EQ(back.getRoot()->getPropInt(u"keep", 0), 1);
}
