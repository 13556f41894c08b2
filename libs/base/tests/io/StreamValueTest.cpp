/*
 * Pins down how CStream turns values into bytes and back, what reads do when data runs short, and
 * how copyStream and writeObject drive the streams and objects they are given. Most tests write to
 * a CMemoryStream and then look at its raw bytes, or rewind it with seek(0, 0) and read. Two small
 * helper classes record the calls made to them, so that block sizes and arguments can be checked
 * too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "io/MemoryStream.h"
#include "io/Stream.h"

namespace {

// Takes the whole content whatever the current position, so no rewind is needed after writing.
std::vector<uint8_t> bytesOf(CMemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getLength());
}

// A source that records the size of every read and hands out a counter byte.
class CountingSource : public CStream {
public:
    explicit CountingSource(int total) : m_total(total) {}
    int read(void* buffer, int count) override
    {
        // Notes the size asked for, not the size delivered; the tests rely on this to see the
        // block sizes.
        reads.push_back(count);
        // Near the end fewer bytes are handed out, and at the end 0.
        int n = std::min(count, m_total - m_pos);
        for (int i = 0; i < n; ++i)
            static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(m_pos + i);
        m_pos += n;
        return n;
    }
    bool eof() override { return m_pos >= m_total; }
    std::vector<int> reads;

private:
    int m_total;
    int m_pos = 0;
};

class WritingObject : public CQelOB {
public:
    int write(CStream* stream, int flags, int version) override
    {
        seen = {flags, version};
        stream->writeInt(77);
        return 0;
    }
    // Starts at -1, -1 so that 0, 0 proves that write was called with these values.
    std::pair<int, int> seen{-1, -1};
};

} // namespace

TEST(StreamValues, WritersAreByteExactLittleEndian)
{
    struct Case {
        const char* name;
        std::function<int(CStream&)> write;
        std::vector<uint8_t> bytes;
    };
    // The expected length is part of each case: a long takes four bytes, even where the compiler's
    // own long has eight. 1.0f is 0x3F800000, stored low byte first.
    const std::vector<Case> cases = {
        {"int", [](CStream& s) { return s.writeInt(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
        {"long", [](CStream& s) { return s.writeLong(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"uint", [](CStream& s) { return s.writeUInt(0xDEADBEEFu); }, {0xEF, 0xBE, 0xAD, 0xDE}},
        {"short", [](CStream& s) { return s.writeShort(-2); }, {0xFE, 0xFF}},
        {"ushort", [](CStream& s) { return s.writeUShort(0xABCD); }, {0xCD, 0xAB}},
        {"char", [](CStream& s) { return s.writeChar(-1); }, {0xFF}},
        {"uchar", [](CStream& s) { return s.writeUChar(0x80); }, {0x80}},
        {"bool", [](CStream& s) { return s.writeBool(true); }, {0x01}},
        {"float", [](CStream& s) { return s.writeFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"double", [](CStream& s) { return s.writeDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    };
    for (const Case& c : cases) {
        CMemoryStream s;
        // Each writer returns the number of bytes it wrote.
        EXPECT_EQ(c.write(s), static_cast<int>(c.bytes.size())) << c.name;
        EXPECT_EQ(bytesOf(s), c.bytes) << c.name;
    }
}

TEST(StreamValues, ValuesRoundTripAndReadingPastTheEndLeavesZero)
{
    CMemoryStream s;
    s.writeInt(-123456);
    // 4000000000, and below 65000 and 250, lie above the signed range of their width; a getter
    // that mixed up the sign would return them negative.
    s.writeUInt(4000000000u);
    s.writeShort(-300);
    s.writeUShort(65000);
    s.writeChar(-7);
    s.writeUChar(250);
    s.writeBool(true);
    s.writeFloat(-2.5f);
    s.writeDouble(3.141592653589793);
    s.seek(0, 0);
    // The bytes carry no type marks, so the getters must follow the order of the writers exactly.
    EXPECT_EQ(s.getInt(), -123456);
    EXPECT_EQ(s.getUInt(), 4000000000u);
    EXPECT_EQ(s.getShort(), -300);
    EXPECT_EQ(s.getUShort(), 65000);
    EXPECT_EQ(s.getChar(), -7);
    EXPECT_EQ(s.getUChar(), 250);
    EXPECT_TRUE(s.getBool());
    EXPECT_EQ(s.getFloat(), -2.5f);
    EXPECT_EQ(s.getDouble(), 3.141592653589793);
    // The end is reported as soon as the last byte is taken, before any read has failed.
    EXPECT_TRUE(s.eof());

    // Every getter gives 0 past the end; readInt clears its target first.
    EXPECT_EQ(s.getInt(), 0);
    EXPECT_EQ(s.getUInt(), 0u);
    EXPECT_EQ(s.getShort(), 0);
    EXPECT_EQ(s.getDouble(), 0.0);
    EXPECT_FALSE(s.getBool());
    int32_t target = 99;
    EXPECT_EQ(s.readInt(&target), 0);
    EXPECT_EQ(target, 0);
}

TEST(StreamValues, PartialReadKeepsTheBytesNotDelivered)
{
    // Two bytes left: readFloat overwrites only the two low bytes.
    uint8_t two[2] = {0x00, 0x00};
    CMemoryStream s(two, 2, false);
    // The two low bytes are 0 already, so the value survives. Had readFloat cleared its target
    // first, the result would be 0.
    float f = 1.0f; // 00 00 80 3F
    EXPECT_EQ(s.readFloat(&f), 2);
    EXPECT_EQ(f, 1.0f);

    uint8_t one[1] = {0x11};
    CMemoryStream t(one, 1, false);
    // Without the clearing the result would be 0x7FFFFF11.
    int32_t v = 0x7FFFFFFF;
    EXPECT_EQ(t.readInt(&v), 1); // readInt starts from 0
    EXPECT_EQ(v, 0x11);
}

TEST(StreamValues, TheBaseStreamMovesNoBytes)
{
    CStream base;
    EXPECT_EQ(base.writeInt(5), 0);
    EXPECT_EQ(base.writeDouble(1.0), 0);
    EXPECT_EQ(base.getInt(), 0);
    double d = 4.0;
    EXPECT_EQ(base.readDouble(&d), 0);
    // With no bytes delivered readDouble leaves its target alone, whereas getInt above answers 0.
    EXPECT_EQ(d, 4.0);
    EXPECT_TRUE(base.eof());
    EXPECT_EQ(base.getSize(), 0);
    EXPECT_FALSE(base.hasError());
}

TEST(StreamValues, CopyStreamReadsInBlocksOf4096)
{
    CountingSource source(10000);
    CMemoryStream target;
    copyStream(&target, &source, 10000);
    // The last request is cut to the 1808 bytes still wanted, so the source is never asked for
    // more than the count.
    EXPECT_EQ(source.reads, (std::vector<int>{4096, 4096, 1808}));
    ASSERT_EQ(target.getLength(), 10000);
    for (int i = 0; i < 10000; i += 997)
        EXPECT_EQ(target.getData()[i], static_cast<uint8_t>(i));

    // A short source: only what arrived is written.
    CountingSource shortSource(5000);
    CMemoryStream shortTarget;
    copyStream(&shortTarget, &shortSource, 10000);
    EXPECT_EQ(shortTarget.getLength(), 5000);
}

TEST(StreamValues, CopyStreamUntilEndAndNothingForOtherCounts)
{
    CountingSource source(5000);
    CMemoryStream target;
    copyStream(&target, &source, -1);
    EXPECT_EQ(target.getLength(), 5000);
    // With -1 whole blocks are asked for. The second brings only 904 bytes and the source is then
    // at its end, so no third read follows.
    EXPECT_EQ(source.reads, (std::vector<int>{4096, 4096}));

    copyStream(&target, &source, -1); // already at its end
    EXPECT_EQ(target.getLength(), 5000);

    // Only -1 means up to the end; 0 and -5 don't even touch the source.
    CountingSource other(100);
    copyStream(&target, &other, 0);
    copyStream(&target, &other, -5);
    EXPECT_TRUE(other.reads.empty());
}

TEST(StreamValues, WriteObjectLetsTheObjectWriteAndReturnsOne)
{
    WritingObject object;
    CMemoryStream s;
    // The 1 is writeObject's own answer: the object's write returned 0.
    EXPECT_EQ(writeObject(&object, &s), 1);
    EXPECT_EQ(object.seen, std::make_pair(0, 0));
    CQelOB* pointer = &object;
    // The overload taking a pointer to a pointer writes the same object again, hence two 77s
    // below.
    EXPECT_EQ(writeObject(&pointer, &s), 1);
    s.seek(0, 0);
    EXPECT_EQ(s.getInt(), 77);
    EXPECT_EQ(s.getInt(), 77);
    // A null object is accepted and answers 1 as well; the cast is needed to choose the overload.
    EXPECT_EQ(writeObject(static_cast<CQelOB*>(nullptr), &s), 1);
}
