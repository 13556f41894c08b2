// Binary forms of scene objects, animated objects and coordinate systems
// across the file versions: which fields each version carries, round trips,
// the size pass, old member counts and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Object3D.h"

namespace {

// The versions straddle the layout changes tested below: 6 and 7 for the object code ahead of the
// member count, 9 and 10 for UrCode, 10 and 11 for the width of a code.
constexpr int kVersions[] = {6, 7, 9, 10, 11, 18};

// A code takes 16 bytes in the file from version 11 on and 8 before; the expected sizes and
// offsets below are built from this.
int codeBytes(int version) { return version >= 11 ? 16 : 8; }

std::vector<uint8_t> bytesOf(CMemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getLength());
}

// Reads low byte first. The top byte is made unsigned before its shift, since a value of 128 or
// more moved up by 24 would not fit a signed int. There is no bounds check: at + 3 must lie inside
// the bytes.
int32_t int32At(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

// The inverse of int32At: it overwrites four existing bytes in place, so the record keeps its
// length. A value of -1 becomes four bytes of 255.
void putInt32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// What a code looks like after a trip through a file of the version.
SCode storedCode(const SCode& code, int version)
{
    uint8_t raw[16];
    code.toBytes(raw);
    // Before version 11 only the first 8 of the 16 raw bytes reach the file, and the rest come
    // back as zero. Comparing a loaded code with the untrimmed original would therefore fail for
    // the older versions.
    if (version < 11)
        std::memset(raw + 8, 0, 8);
    return SCode::fromBytes(raw);
}

// Returns the bytes the writer produces. With countedBytes given, the writer runs a second time on
// a count-only stream, which must report the size while storing nothing, so the writer has to
// produce the same output on both runs.
template <class Writer>
std::vector<uint8_t> written(Writer&& write, int* countedBytes = nullptr)
{
    CMemoryStream out;
    write(&out);
    if (countedBytes) {
        CMemoryStream counter;
        counter.setCountOnly(true);
        write(&counter);
        *countedBytes = static_cast<int>(counter.getByteCount());
        EXPECT_EQ(0, counter.getLength());
    }
    return bytesOf(out);
}

TEST(SceneObjectBinary, VersionTable)
{
    for (int v : kVersions) {
        SCOPED_TRACE(v);
        C3DObject source(nullptr, nullptr);
        source.UrCode = createCode();
        source.setFlags(0x2101);
        int counted = 0;
        const std::vector<uint8_t> bytes =
            written([&](CStream* s) { source.write(s, 0, v); }, &counted);
        // One code, a second one (UrCode) from version 10, and four bytes of flags: 8 + 4 = 12
        // bytes for version 9, 2 x 8 + 4 = 20 for version 10, 2 x 16 + 4 = 36 for version 18.
        const int expected = codeBytes(v) * (v >= 10 ? 2 : 1) + 4;
        EXPECT_EQ(expected, static_cast<int>(bytes.size()));
        EXPECT_EQ(expected, counted);

        C3DObject target(nullptr, nullptr);
        // The target gets a UrCode of its own, so the check below can tell a field that was left
        // alone from one that was overwritten: files before version 10 must not touch it.
        const SCode urBefore = createCode();
        target.UrCode = urBefore;
        CMemoryStream in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
        ASSERT_EQ(kSceneReadOk, target.read(&in, 0, v));
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), in.tellRead());
        EXPECT_EQ(storedCode(source.Code, v), target.Code);
        EXPECT_EQ(v >= 10 ? storedCode(source.UrCode, v) : urBefore, target.UrCode);
        EXPECT_EQ(0x2101u, target.getFlags());
    }
}

// An animated object with one member of every kind.
struct Members {
    // Holds one reference to the object by hand and gives it back in the destructor, so a Members
    // must not be copied. The other pointers come from the object and are used only while it
    // lives. The order of the add calls is the order of the members in the file, which lets one
    // Members read what another wrote.
    explicit Members(CQelOB* owner = nullptr) : object(new CQelOBAnimated(owner))
    {
        object->incRef();
        f = object->addFloat();
        t = object->addTriple();
        v4 = object->addVector4();
        cs = object->addCoordinateSystem();
    }
    ~Members() { object->decRef(); }
    CQelOBAnimated* object;
    CAnimationValueClass_float* f;
    C3DTriple* t;
    CVector4Class* v4;
    CCSystem* cs;
};

TEST(AnimatedBinary, VersionTable)
{
    for (int v : kVersions) {
        SCOPED_TRACE(v);
        Members a;
        a.object->setFormat(3);
        a.f->setValue(1.5f);
        a.t->setValue(CVector3(1, 2, 3));
        a.v4->setValue(CVector4(4, 5, 6, 7));
        a.cs->setPosition(CVector3(-1, -2, -3));
        // A quaternion of unit length (0.36 + 0.64 = 1), so it can be compared exactly after the
        // trip even if a step normalises it.
        a.cs->setQuaternion(CVector4(0, 0.6f, 0, 0.8f));
        a.cs->storedByte0 = 11;
        a.cs->storedByte1 = 12;
        a.cs->storedByte2 = 13;
        a.cs->storedCode = createCode();

        int counted = 0;
        const std::vector<uint8_t> bytes = written([&](CStream* s) { a.object->write(s, 0, v); }, &counted);
        EXPECT_EQ(static_cast<int>(bytes.size()), counted);
        EXPECT_EQ(3, int32At(bytes, 0));
        // The format fills bytes 0 to 3. Up to version 6 the count of four members follows at
        // offset 4; later the object code pushes it to 4 + 8 = 12, or to 4 + 16 = 20 from version
        // 11.
        if (v <= 6) {
            EXPECT_EQ(4, int32At(bytes, 4));
        } else {
            // The object code, then the count.
            EXPECT_EQ(4, int32At(bytes, 4 + static_cast<size_t>(codeBytes(v))));
        }
        // The coordinate system's record: format, the count (up to version 6)
        // or the code (no count after it), six members, four bytes, a code.
        const std::vector<uint8_t> system = written([&](CStream* s) { a.cs->write(s, 0, v); });
        // The members are written one by one and their sizes summed, so the check covers only what
        // the coordinate system adds around them: 4 + 4 + 4 + 8 = 20 bytes for version 6, 4 + 8 +
        // 4 + 8 = 24 for version 9, 4 + 16 + 4 + 16 = 40 for version 18.
        size_t memberBytes = 0;
        for (int i = 0; i < a.cs->getMemberCount(); ++i)
            memberBytes += written([&](CStream* s) { a.cs->getMember(i)->write(s, 1, v); }).size();
        EXPECT_EQ(4u + (v <= 6 ? 4u : static_cast<size_t>(codeBytes(v))) + memberBytes + 4u +
                      static_cast<size_t>(codeBytes(v)),
                  system.size());
        if (v <= 6) {
            EXPECT_EQ(6, int32At(system, 4));
        }

        Members b;
        // Version 6 carries no object code, so the reading object must keep the one it had.
        const SCode codeBefore = b.object->getObjectCode();
        CMemoryStream in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
        ASSERT_EQ(kSceneReadOk, b.object->read(&in, 0, v));
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), in.tellRead());
        EXPECT_EQ(3, b.object->getFormat());
        EXPECT_EQ(v >= 7 ? storedCode(a.object->getObjectCode(), v) : codeBefore, b.object->getObjectCode());
        EXPECT_EQ(1.5f, b.f->getValue());
        EXPECT_EQ(CVector3(1, 2, 3), b.t->getValue());
        EXPECT_EQ(CVector4(4, 5, 6, 7), b.v4->getValue());
        EXPECT_EQ(CVector3(-1, -2, -3), b.cs->getPosition());
        EXPECT_EQ(CVector4(0, 0.6f, 0, 0.8f), b.cs->getQuaternion());
        EXPECT_EQ(CCSystem::kModeQuaternion, b.cs->getRotationMode());
        EXPECT_EQ(CCSystem::kModeQuaternion, b.cs->getRotationModeAtLoad());
        EXPECT_EQ(11, b.cs->storedByte0);
        EXPECT_EQ(12, b.cs->storedByte1);
        EXPECT_EQ(13, b.cs->storedByte2);
        EXPECT_EQ(storedCode(a.cs->storedCode, v), b.cs->storedCode);
        EXPECT_TRUE(b.cs->isChanged());
    }
}

// A version 4 record has neither the trailing bytes nor the code. The 5 set in storedByte0 is thus
// lost and the reader's stays 0, while the position survives. The read must also end exactly at
// the end of the data, without looking for the absent tail.
TEST(AnimatedBinary, CoordinateSystemsBeforeVersion5EndAfterTheMembers)
{
    qel_refptr<CCSystem> a = new CCSystem(nullptr);
    a->setPosition(CVector3(1, 2, 3));
    a->storedByte0 = 5;
    const std::vector<uint8_t> bytes = written([&](CStream* s) { a->write(s, 0, 4); });
    qel_refptr<CCSystem> b = new CCSystem(nullptr);
    CMemoryStream in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
    ASSERT_EQ(kSceneReadOk, b->read(&in, 0, 4));
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), in.tellRead());
    EXPECT_EQ(CVector3(1, 2, 3), b->getPosition());
    EXPECT_EQ(0, b->storedByte0);
}

TEST(AnimatedBinary, OldCountMinusOneMeansTheObjectsOwnCount)
{
    Members a;
    a.f->setValue(2.0f);
    a.cs->setPosition(CVector3(5, 6, 7));
    std::vector<uint8_t> bytes = written([&](CStream* s) { a.object->write(s, 0, 6); });
    // Offset 4 is the member count only up to version 6. All four members still follow it, so the
    // reader has to fall back on its own count of four to consume the whole record.
    putInt32(bytes, 4, -1);
    Members b;
    CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
    ASSERT_EQ(kSceneReadOk, b.object->read(&in, 0, 6));
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), in.tellRead());
    EXPECT_EQ(2.0f, b.f->getValue());
    EXPECT_EQ(CVector3(5, 6, 7), b.cs->getPosition());
}

TEST(AnimatedBinary, OldFileWithMoreMembersStopsAtTheObjectsOwnCount)
{
    // Written by an object with five members, read by one with two.
    CQelOBAnimated* wide = new CQelOBAnimated(nullptr);
    wide->incRef();
    wide->addFloat()->setValue(1.0f);
    wide->addTriple()->setValue(CVector3(2, 3, 4));
    // These three lie behind the two members the narrow object has. The leading float and triple
    // must match it in kind and order, because the records are read by position.
    for (int i = 0; i < 3; ++i)
        wide->addFloat()->setValue(9.0f);
    const std::vector<uint8_t> bytes = written([&](CStream* s) { wide->write(s, 0, 6); });
    wide->decRef();

    CQelOBAnimated* narrow = new CQelOBAnimated(nullptr);
    narrow->incRef();
    CAnimationValueClass_float* f = narrow->addFloat();
    C3DTriple* t = narrow->addTriple();
    CMemoryStream in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
    EXPECT_EQ(kSceneReadOk, narrow->read(&in, 0, 6));
    EXPECT_EQ(1.0f, f->getValue());
    EXPECT_EQ(CVector3(2, 3, 4), t->getValue());
    EXPECT_EQ(2, narrow->getMemberCount());
    // The surplus members stay unread, so after such a read the stream does not stand at the end
    // of the record.
    EXPECT_LT(in.tellRead(), static_cast<int64_t>(bytes.size()));
    narrow->decRef();
}

TEST(AnimatedBinary, ImpossibleOldCountIsRefused)
{
    Members a;
    std::vector<uint8_t> bytes = written([&](CStream* s) { a.object->write(s, 0, 6); });
    // Negative counts other than -1 have no meaning and must give an error with a log line. Both
    // values are patched into the same buffer, the second over the first, and each is read by a
    // new object.
    for (int32_t bad : {-2, INT32_MIN}) {
        putInt32(bytes, 4, bad);
        testsupport::LogCapture log;
        Members b;
        CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
        EXPECT_EQ(kSceneReadBadValue, b.object->read(&in, 0, 6)) << bad;
        EXPECT_FALSE(log.lines.empty());
    }
}

TEST(AnimatedBinary, EveryTruncationIsAnError)
{
    // These versions give three different headers: a count without an object code, an 8-byte code
    // and a 16-byte code. The animated float adds its animation data to the record, so cuts fall
    // inside that too.
    for (int v : {6, 9, 18}) {
        Members a;
        a.f->createAnimation(2.0, 1, 2, 3, 4, true);
        const std::vector<uint8_t> bytes = written([&](CStream* s) { a.object->write(s, 0, v); });
        // Runs from the empty stream to one byte short of the whole record; the full length is
        // left out because it would succeed.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            testsupport::QuietLog quiet;
            Members b;
            // The prefix is copied into a buffer of its own, so the missing bytes are not lying
            // just past the cut for a reader that overruns.
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            CMemoryStream in(part.data(), static_cast<int>(part.size()), false);
            EXPECT_NE(kSceneReadOk, b.object->read(&in, 0, v)) << "version " << v << " cut " << cut;
        }
        const std::vector<uint8_t> sys = written([&](CStream* s) { a.cs->write(s, 0, v); });
        for (size_t cut = 0; cut < sys.size(); ++cut) {
            testsupport::QuietLog quiet;
            CCSystem b(nullptr);
            b.incRef();
            std::vector<uint8_t> part(sys.begin(), sys.begin() + static_cast<long>(cut));
            CMemoryStream in(part.data(), static_cast<int>(part.size()), false);
            EXPECT_NE(kSceneReadOk, b.read(&in, 0, v)) << "system, version " << v << " cut " << cut;
        }
        C3DObject o(nullptr, nullptr);
        const std::vector<uint8_t> obj = written([&](CStream* s) { o.write(s, 0, v); });
        for (size_t cut = 0; cut < obj.size(); ++cut) {
            testsupport::QuietLog quiet;
            C3DObject b(nullptr, nullptr);
            const SCode before = b.Code;
            CMemoryStream in(const_cast<uint8_t*>(obj.data()), static_cast<int>(cut), false);
            EXPECT_EQ(kSceneReadShort, b.read(&in, 0, v));
            // A failed read must leave Code as it was, even when the cut comes after it. In
            // version 9 the record has 12 bytes, so cuts at 8 to 11 hold the whole code and lack
            // only part of the flags.
            EXPECT_EQ(before, b.Code);
        }
    }
}

TEST(AnimatedBinary, LMatPosCarriesItsCode)
{
    for (int v : {10, 11}) {
        CLMatPos a;
        a.code = createCode();
        a.word = 7;
        const std::vector<uint8_t> bytes = written([&](CStream* s) { a.write(s, 0, v); });
        EXPECT_EQ(4u + static_cast<size_t>(codeBytes(v)), bytes.size());
        EXPECT_EQ(0, int32At(bytes, 0));
        // Writing has a side effect: the 7 set above goes out as 0 and the member itself is
        // cleared as well.
        EXPECT_EQ(0, a.word);
        CLMatPos b;
        CMemoryStream in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
        ASSERT_EQ(kSceneReadOk, b.read(&in, 0, v));
        EXPECT_EQ(storedCode(a.code, v), b.code);
        testsupport::QuietLog quiet;
        // One byte short, 11 of 12 for version 10 and 19 of 20 for version 11, so only the last
        // byte of the code is missing.
        CMemoryStream shortIn(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()) - 1, false);
        EXPECT_EQ(kSceneReadShort, b.read(&shortIn, 0, v));
    }
}

} // namespace
