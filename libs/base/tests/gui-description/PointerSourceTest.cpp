// Pointer sources: in-place reads and writes of plain members, with the
// widening and narrowing of floats and short vectors.
#include <gtest/gtest.h>

#include "core/RefPtr.h"
#include "gui-description/PointerSource.h"

namespace {

// The comparisons are exact, with no tolerance. That holds here because the expected values are
// small whole numbers, which a float stores without rounding.
void expectVector(const CVector4& v, float x, float y, float z, float w)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

} // namespace

TEST(PointerSource, ShortVectorsReadZerosAndWriteOnlyTheirComponents)
{
    // The float after each member shows that no write goes past it.
    struct {
        CVector2 v2{3, 4};
        float after2 = 77;
        CVector3 v3{5, 6, 7};
        float after3 = 77;
        CVector4 v4{1, 2, 3, 4};
    } m;
    qel_refptr<CVector2PointerSource> two = new CVector2PointerSource(&m.v2);
    qel_refptr<CVector3PointerSource> three = new CVector3PointerSource(&m.v3);
    qel_refptr<CVector4PointerSource> four = new CVector4PointerSource(&m.v4);
    // The getter answers a CVector4 whatever the size of the member, so the components a shorter
    // vector lacks are filled with zeros.
    expectVector(two->getValue({}), 3, 4, 0, 0);
    expectVector(three->getValue({}), 5, 6, 7, 0);
    expectVector(four->getValue({}), 1, 2, 3, 4);

    // The two 9s have no place in a CVector2. A write of all four floats would run on into after2,
    // which must still read 77 below.
    two->setValue({}, CVector4(1, 2, 9, 9));
    three->setValue({}, CVector4(8, 9, 10, 11));
    four->setValue({}, CVector4(5, 6, 7, 8));
    EXPECT_EQ(m.v2.x, 1);
    EXPECT_EQ(m.v2.y, 2);
    EXPECT_EQ(m.after2, 77);
    // From (8, 9, 10, 11) the third component arrives and the 11 is dropped, so after3 keeps its
    // 77.
    EXPECT_EQ(m.v3.z, 10);
    EXPECT_EQ(m.after3, 77);
    expectVector(m.v4, 5, 6, 7, 8);
    // The written 9s are not remembered by the source: z and w read as zeros again, and x and y
    // come from the member itself.
    expectVector(two->getValue({}), 1, 2, 0, 0);
}

TEST(PointerSource, ScalarsTextsAndKeysGoStraightToTheMember)
{
    float f = 0;
    qel_refptr<CFloatPointerSource> floats = new CFloatPointerSource(&f);
    floats->setValue({}, 0.1);
    EXPECT_EQ(f, 0.1f) << "the nearest float";
    // The value takes two conversions: the double 0.1 is narrowed to 0.1f on writing and widened
    // on reading. The result is about 0.10000000149, so a comparison with the double 0.1 would
    // fail.
    EXPECT_EQ(floats->getValue({}), static_cast<double>(0.1f));

    int i = 3;
    bool b = false;
    CQelString s(u"old");
    THotKey key(1, 2);
    qel_refptr<CIntPointerSource> ints = new CIntPointerSource(&i);
    qel_refptr<CBoolPointerSource> bools = new CBoolPointerSource(&b);
    qel_refptr<CStringPointerSource> texts = new CStringPointerSource(&s);
    qel_refptr<CGeneralPointerSource<THotKey>> keys = new CGeneralPointerSource<THotKey>(&key);
    EXPECT_EQ(ints->getValue({}), 3);
    EXPECT_EQ(texts->getValue({}), CQelString(u"old"));
    EXPECT_EQ(keys->getValue({}), THotKey(1, 2));
    ints->setValue({}, -8);
    bools->setValue({}, true);
    texts->setValue({}, u"new");
    keys->setValue({}, THotKey(5, 6));
    // The writes are checked on the locals instead of through getValue, so a source that kept the
    // value to itself would not pass.
    EXPECT_EQ(i, -8);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, CQelString(u"new"));
    EXPECT_EQ(key, THotKey(5, 6));

    // Without a member: neutral reads, ignored writes.
    qel_refptr<CIntPointerSource> none = new CIntPointerSource(nullptr);
    none->setValue({}, 4);
    EXPECT_EQ(none->getValue({}), 0);
    qel_refptr<CVector2PointerSource> noVector = new CVector2PointerSource(nullptr);
    // The vector getter builds its zeros without reading through the null pointer.
    expectVector(noVector->getValue({}), 0, 0, 0, 0);
}
