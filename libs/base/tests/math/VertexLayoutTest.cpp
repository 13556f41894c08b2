/*
 * Checks how a vertex description places elements in a block, how DataAccess converts values on
 * their way in and out, and how object references stored in a block are counted and reported. The
 * tests that touch data add attributes to a DataDescription, call finish() and pass it to
 * DataAccess::allocate; after that, elements are addressed by kind number, not by place in the
 * description. Blocks are given back with explicit freeBlock calls. Reference counts and an
 * observer's call count show which writes took effect.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "containers/Array.h"
#include "core/RefPtr.h"
#include "math/VertexLayout.h"

namespace {

struct Counted : ReferenceQelOB {
    static int disposed;
    void dispose() override
    {
        ++disposed;
        ReferenceQelOB::dispose();
    }
};
int Counted::disposed = 0;

struct Changes : DataAccessObserver {
    int count = 0;
    // Kind 0 is a real kind (the position), so -1 marks that no notice has come yet.
    int lastKind = -1;
    void attributeChanged(int kind) override
    {
        ++count;
        lastKind = kind;
    }
};

} // namespace

TEST(MathVertexLayout, OffsetsAndSizes)
{
    qel_refptr<DataDescription> d(new DataDescription);
    d->addAttribute(DataAttribute::position());
    d->addAttribute(DataAttribute::flags());
    d->addAttribute(DataAttribute::material());
    EXPECT_EQ(d->getOffset(0), 0);
    EXPECT_EQ(d->getOffset(4), 12);
    // Offsets are looked up by kind: kind 0 takes bytes 0 to 11, kind 4 bytes 12 to 15, so kind 7
    // starts at 16.
    EXPECT_EQ(d->getOffset(7), 16);
    // An object reference takes a pointer's size on this platform.
    EXPECT_EQ(d->getSize(), 16 + static_cast<int>(sizeof(void*)));
    EXPECT_FALSE(d->holdsObjects());
    // holdsObjects() answers false before this call although the material is already listed, so
    // finish() has to come before anything that depends on it.
    d->finish();
    EXPECT_TRUE(d->holdsObjects());
    EXPECT_EQ(d->getAttributeCount(), 3);
    EXPECT_EQ(d->getAttribute(1), DataAttribute::flags());

    qel_refptr<DataDescription> r(new DataDescription);
    // Reserves the first 12 bytes, so the next attribute starts at 12 and the size becomes 12 + 12
    // = 24.
    r->setSize(12);
    r->addAttribute(DataAttribute::position());
    EXPECT_EQ(r->getOffset(0), 12);
    EXPECT_EQ(r->getSize(), 24);
    r->addAttribute(DataAttribute::position()); // listed twice, the later place wins
    EXPECT_EQ(r->getOffset(0), 24);
    EXPECT_EQ(r->getAttributeCount(), 2);

    EXPECT_EQ(DataAttribute::uv(), DataAttribute::uv());
    EXPECT_TRUE(DataAttribute::uv()->getName().equals(u"UV"));
    EXPECT_EQ(DataAttribute::uv()->getKind(), 16);
    EXPECT_EQ(DataAttribute::boneWeight()->getCount(), 4);
    DataAttribute plain;
    EXPECT_TRUE(plain.getName().equals(u"ERROR"));
    EXPECT_EQ(plain.getCount(), 3);
    EXPECT_EQ(dataElementSize(detMatrix), 64);
    EXPECT_EQ(dataElementSize(detObject), static_cast<int>(sizeof(void*)));
}

TEST(MathVertexLayout, ElementConversions)
{
    qel_refptr<DataDescription> d(new DataDescription);
    qel_refptr<DataAttribute> nb(new DataAttribute(20, 4, detNormByte, u"nb"));
    qel_refptr<DataAttribute> ns(new DataAttribute(21, 1, detNormShort));
    qel_refptr<DataAttribute> ub(new DataAttribute(22, 2, detUByte));
    qel_refptr<DataAttribute> db(new DataAttribute(23, 3, detDouble));
    qel_refptr<DataAttribute> bo(new DataAttribute(24, 4, detBool));
    qel_refptr<DataAttribute> mx(new DataAttribute(25, 2, detMatrix));
    qel_refptr<DataAttribute> us(new DataAttribute(26, 1, detUShort));
    for (DataAttribute* a : {nb.get(), ns.get(), ub.get(), db.get(), bo.get(), mx.get(), us.get()})
        d->addAttribute(a);
    d->finish();
    DataAccess v;
    v.allocate(d.get());

    v.setFloat(20, 1.0f);
    EXPECT_EQ(v.getBlock()[d->getOffset(20)], 255);
    EXPECT_EQ(v.getFloat(20), 1.0f);
    v.setFloat(20, 0.5f);
    // 0.5 * 255 is 127.5 and the fraction is cut off, so reading back gives 127/255 and not 0.5.
    EXPECT_EQ(v.getBlock()[d->getOffset(20)], 127);
    EXPECT_EQ(v.getFloat(20), 127.0f / 255.0f);
    uint8_t* p = v.getBlock() + d->getOffset(20);
    p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 51;
    const CVector4 c = v.getVector4(20);
    EXPECT_EQ(c, CVector4(1, 0, 1, 0.2f));
    v.setFloat(21, 1.0f);
    uint16_t s;
    std::memcpy(&s, v.getBlock() + d->getOffset(21), 2);
    EXPECT_EQ(s, 65535);
    v.setFloat(20, 1e30f); // out of range: low bits, no undefined conversion
    v.setInt(22, 300);
    // The low eight bits are kept: 300 - 256 = 44. In the same way -1 in an unsigned short reads
    // back as 65535.
    EXPECT_EQ(v.getInt(22), 44);
    v.setInt(26, -1);
    EXPECT_EQ(v.getInt(26), 65535);
    v.setVector(23, CVector3(1.5f, -2, 3));
    EXPECT_EQ(v.getVector(23), CVector3(1.5f, -2, 3));
    // The first byte of kind 22 still holds 44, so the zeros come from the type mismatch and not
    // from the stored data.
    EXPECT_EQ(v.getVector2(22), CVector2(0, 0)); // wrong type reads zeros
    EXPECT_EQ(v.getInt(23), 0);
    const bool flags[4] = {true, false, true, true};
    v.setBool4(24, flags);
    EXPECT_TRUE(v.getBool(24));
    Array<bool> bools(4);
    EXPECT_EQ(v.getBools(24, bools), 4);
    EXPECT_FALSE(bools[1]);
    EXPECT_TRUE(bools[3]);

    EXPECT_TRUE(v.getMatrix(20, 0) == CMatrix()); // not a matrix: identity
    EXPECT_EQ(v.getMatrixPointer(20, 0), nullptr);
    CMatrix t;
    // A translation differs from the identity, so the fallback for non-matrix kinds cannot pass
    // for a stored value.
    t.SetTranslate(1, 2, 3);
    v.setMatrix(25, 1, t);
    EXPECT_TRUE(v.getMatrix(25, 1) == t);
    EXPECT_NE(v.getMatrixPointer(25, 1), nullptr);
    CMatrix two[2];
    v.getMatrices(25, two, 2);
    EXPECT_TRUE(two[1] == t);

    Array<float> fl(8);
    // The result is the attribute's component count, 3, and not the array's length of 8.
    EXPECT_EQ(v.getFloats(23, fl), 3);
    EXPECT_EQ(fl[0], 1.5f);
    Array<int> in(1);
    in[0] = 7;
    v.setInts(22, in);
    EXPECT_EQ(v.getIntVector4(22).x, 7);

    char buf[4] = {0, 0, 0, 0};
    writeIntElement(buf, detUShort, 0x12345);
    // 0x12345 is cut to 0x2345, whose low byte comes first in little-endian memory.
    EXPECT_EQ(static_cast<uint8_t>(buf[0]), 0x45);
    writeFloatElement(buf, detNormByte, 0.2f);
    EXPECT_EQ(static_cast<uint8_t>(buf[0]), 51);
    v.freeBlock();
}

TEST(MathVertexLayout, ObjectsAndObserver)
{
    qel_refptr<DataDescription> d(new DataDescription);
    d->addAttribute(DataAttribute::position());
    d->addAttribute(DataAttribute::flags());
    d->addAttribute(DataAttribute::material());
    d->finish();
    DataAccess v;
    v.allocate(d.get());
    // setObject compares with the stored pointer and releases the one it replaces, so the slot
    // must be null before the first store.
    EXPECT_EQ(v.clearObjects(), 3);
    Changes ch;
    v.setObserver(&ch);

    Counted::disposed = 0;
    qel_refptr<Counted> a(new Counted), b(new Counted);
    v.setObject(7, a.get());
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(ch.count, 1);
    v.setObject(7, a.get()); // already stored: nothing
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(ch.count, 1);
    v.setObject(7, b.get());
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 2);
    EXPECT_EQ(v.getObject(7), b.get());

    v.setVector(0, CVector3(1, 2, 3));
    // Two object stores and this vector make three; storing the same object again added nothing.
    EXPECT_EQ(ch.count, 3);
    v.setVector(0, CVector3(1, 2, 3)); // unchanged float values: no notice
    EXPECT_EQ(ch.count, 3);
    v.setInt(4, 9);
    v.setInt(4, 9);
    EXPECT_EQ(ch.count, 4);
    EXPECT_EQ(ch.lastKind, 4);
    v.setRawInt(4, 10);
    EXPECT_EQ(v.getInt(4), 10);

    v.releaseObjects();
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(v.getObject(7), b.get()); // pointer stays
    // releaseObjects gave up the reference but left the pointer, which is valid here because b
    // still holds the object. Clearing nulls the slot without another release.
    v.clearObjects();
    EXPECT_EQ(v.getObject(7), nullptr);
    v.freeBlock();

    // A description that lists the object kind twice releases it once.
    qel_refptr<DataDescription> twice(new DataDescription);
    twice->addAttribute(DataAttribute::material());
    twice->addAttribute(DataAttribute::material());
    twice->finish();
    DataAccess w;
    w.allocate(twice.get());
    w.clearObjects();
    w.setObject(7, b.get());
    EXPECT_EQ(b->getRefCount(), 2);
    w.releaseObjects();
    // A second release would take the count to 0 while b still points to the object.
    EXPECT_EQ(b->getRefCount(), 1);
    w.freeBlock();
}
