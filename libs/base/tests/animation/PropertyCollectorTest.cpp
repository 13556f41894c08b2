/*
 * Exercises the animation context, the table that gives property names their ids, and the
 * collector that stores typed properties under those ids. A collector built from a CalcContext
 * remembers the state of the animation context at that moment, and isValidFor later compares it
 * with the current one. Getters answer a default when an id is unset or holds another type. The
 * name table is one instance shared by the whole process, so expectations about new ids are
 * relative to its nextId.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/PropertyCollector.h"
#include "core/LogCapture.h"

namespace {

using testsupport::LogCapture;

// Returns its argument disguised as a pointer, which lets a test see that the argument arrived.
// The result refers to no bitmap and must not be dereferenced.
class FakeBitmapSource : public CBitmapSource {
public:
    CQelBitmap* getBitmap(int argument) override { return reinterpret_cast<CQelBitmap*>(static_cast<intptr_t>(argument)); }
};

} // namespace

TEST(AnimationContext, DefaultsIndexAndScale)
{
    CAnimationContext c;
    EXPECT_EQ(c.getContextIndex(), 0);
    EXPECT_TRUE(c.code.isNull());
    EXPECT_EQ(c.boxA.v[3], 256);
    EXPECT_EQ(c.boxB.v[0], 0);
    EXPECT_EQ(c.scale, 1.0f);
    // Halves round away from zero: 1.25 * 10 = 12.5 gives 13, and -12.5 gives -13. Products
    // outside the int32 range, such as 1e31, end at its limits.
    struct {
        float scale;
        int n, expected;
    } rows[] = {{1.0005f, 10, 10}, {1.5f, 10, 15}, {1.25f, 10, 13}, {1.25f, -10, -13}, {1e30f, 10, INT32_MAX},
                {-1e30f, 10, INT32_MIN}};
    for (auto r : rows) {
        c.scale = r.scale;
        EXPECT_EQ(c.scaleSize(r.n), r.expected) << r.scale;
    }
    CalcContext calc;
    EXPECT_EQ(calc.setContext(&c), 0);
    EXPECT_EQ(CAnimationContext::fromCalcContext(&calc), &c);
}

TEST(PropertyNames, BuiltinAndNewIds)
{
    CPropertyNameStorage& s = CPropertyNameStorage::getInstance();
    LogCapture log;
    EXPECT_EQ(s.getId(u"std_Base.Fill"), 38);
    // 0 is a real id, so it cannot serve as a sign for an unknown name.
    EXPECT_EQ(s.getId(u"std_Base.PaintMode"), 0);
    EXPECT_EQ(s.getId(u"std_PenAdv.DisturbPow"), 40);
    EXPECT_EQ(s.getId(u"std_Bitmap.Border"), 41);
    EXPECT_TRUE(log.lines.empty());
    // Ids 0 to 42 are built in and new ones count up from 500; with nextId at 502 the table would
    // hold 43 + 2 = 45 names.
    EXPECT_EQ(s.namesById.size(), 43u + (s.nextId - 500));
    // Earlier code in the process may have registered names already, so the start is read and not
    // assumed to be 500.
    const int32_t first = s.nextId;
    EXPECT_GE(first, 500);
    EXPECT_EQ(s.getId(u"test_Unknown.One"), first);
    EXPECT_EQ(s.getId(u"test_Unknown.Two"), first + 1);
    EXPECT_EQ(s.getId(u"test_Unknown.One"), first);
    // Three lookups but two lines: asking again for a known name registers nothing.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "CPropertyNameStorage::registerProp(test_Unknown.One, " + std::to_string(first) + ")");
}

TEST(PropertyCollector, Validity)
{
    CPropertyCollector none(nullptr, nullptr);
    EXPECT_FALSE(none.isValidFor(nullptr));

    qel_refptr<ReferenceQelOB> obj = new ReferenceQelOB();
    CAnimationContext ctx;
    ctx.time = 2.0;
    CalcContext calc;
    calc.setContext(&ctx);

    ctx.setObject(1, obj.get());
    CPropertyCollector withObject1(nullptr, &calc);
    // An object in slot 1 makes the collector invalid even for the unchanged context it was built
    // from. Slot 0 does the same below, unless flagC is set.
    EXPECT_FALSE(withObject1.isValidFor(&calc));
    ctx.setObject(1, nullptr);

    ctx.setObject(0, obj.get());
    CPropertyCollector object0(nullptr, &calc);
    EXPECT_FALSE(object0.isValidFor(&calc));
    ctx.flagC = true;
    CPropertyCollector object0FlagC(nullptr, &calc);
    EXPECT_TRUE(object0FlagC.isValidFor(&calc));
    // Clearing slot 1 released only the context's reference; the collectors are still in scope and
    // keep theirs.
    EXPECT_EQ(obj->getRefCount(), 5); // ours, the context and three snapshots

    CPropertyCollector c(nullptr, &calc);
    // These three changes come after the snapshot and do not affect validity, whereas boxB and the
    // time do.
    ctx.valueA = 7;
    ctx.setObject(5, obj.get());
    ctx.flagD = true;
    EXPECT_TRUE(c.isValidFor(&calc));
    CalcContext empty;
    // A CalcContext with no animation context set does not invalidate the collector.
    EXPECT_TRUE(c.isValidFor(&empty));
    ctx.boxB.v[4] = 3;
    EXPECT_FALSE(c.isValidFor(&calc));
    ctx.boxB.v[4] = 256;
    // Even a step of 0.0000001 s from the snapshot's 2.0 counts as another time.
    ctx.time = 2.0000001;
    EXPECT_FALSE(c.isValidFor(&calc));
}

TEST(PropertyCollector, GettersDefaultsAndTypes)
{
    CPropertyCollector c(nullptr, nullptr);
    EXPECT_EQ(c.getPenMiterLimit(), 120.0f);
    EXPECT_EQ(c.getBrushColor().x, 1.0f);
    EXPECT_EQ(c.getPenColor().w, 1.0f);
    EXPECT_EQ(c.getDisturbSize().x, 4.0f);
    EXPECT_EQ(c.getBorder().y, 8.0f);
    EXPECT_EQ(c.getFontSize(), 12.0f);
    EXPECT_EQ(c.getPickUp(), 0.1f);
    EXPECT_EQ(c.getPaintMode(), 0);
    EXPECT_TRUE(c.paintModeIsNot3Or4());
    EXPECT_EQ(c.getExpand(), 1.0f);

    // A stored 0.5 is answered as 1.0 while 2.5 comes through unchanged, so a small value does not
    // shrink the result below 1.
    c.setValue<float>(37, 0.5f);
    EXPECT_EQ(c.getExpand(), 1.0f);
    c.setValue<float>(37, 2.5f);
    EXPECT_EQ(c.getExpand(), 2.5f);
    // Mode 4 fails both checks; mode 2 fails only the second.
    c.setValue<int32_t>(0, 4);
    EXPECT_FALSE(c.paintModeIsNot3Or4());
    EXPECT_FALSE(c.paintModeIsNot2Or4());
    c.setValue<int32_t>(0, 2);
    EXPECT_TRUE(c.paintModeIsNot3Or4());
    EXPECT_FALSE(c.paintModeIsNot2Or4());

    // Another type under the id answers the default.
    c.setValue<int32_t>(19, 99);
    // The stored int is not converted to float: the answer is the default 8, not 99.
    EXPECT_EQ(c.getPenWidth(), 8.0f);
    c.setValue<float>(14, 3.0f);
    EXPECT_EQ(c.getPenType(), 0);
    c.setValue<CQelString>(8, CQelString(u"red"));
    EXPECT_EQ(c.getPenColor().x, 0.0f);

    EXPECT_EQ(c.getFillBitmap(5), nullptr);
    c.setProperty(38, new CCollectedBitmapProperty(new FakeBitmapSource()));
    EXPECT_EQ(reinterpret_cast<intptr_t>(c.getFillBitmap(5)), 5);
    c.setValue<float>(7, 1.0f);
    EXPECT_EQ(c.getPenForegroundBitmap(1), nullptr);

    CDefaultValueAccess access;
    EXPECT_TRUE(access.isBuiltinId(42));
    EXPECT_FALSE(access.isBuiltinId(43));
    EXPECT_EQ(access.getIndex(3), -1);
}

TEST(PropertyCollector, CopyMergeDump)
{
    CPropertyCollector c(nullptr, nullptr);
    c.setValue<float>(19, 3.0f);
    c.setValue<bool>(32, true);
    c.setValue<CVector2>(27, CVector2(1, 2));
    c.setValue<float>(600, 1.0f);
    c.setProperty(38, new CCollectedBitmapProperty(new FakeBitmapSource()));
    // Of the five properties three are copied. Id 600 is not built in, and id 38 is built in but
    // holds a bitmap source.
    qel_refptr<CPropertyCollector> copy = c.copyBuiltinProperties();
    EXPECT_EQ(copy->getPropertyCount(), 3);
    EXPECT_EQ(copy->getPenWidth(), 3.0f);
    // The copy has property objects of its own and does not share them.
    EXPECT_NE(copy->getProperty(19), c.getProperty(19));
    EXPECT_EQ(copy->getProperty(600), nullptr);
    EXPECT_EQ(copy->getProperty(38), nullptr);
    EXPECT_TRUE(copy->isAlwaysInvalid());

    CPropertyCollector other(nullptr, nullptr);
    other.setValue<float>(19, 5.0f);
    other.setValue<float>(21, 45.0f);
    // Merging fills gaps only: id 19 keeps its 3 against the other's 5, while id 21 was absent and
    // is taken over.
    copy->mergeMissing(other);
    EXPECT_EQ(copy->getPenWidth(), 3.0f);
    EXPECT_EQ(copy->getRotation(), 45.0f);

    LogCapture log;
    // Fetching the instance before clearing the lines keeps anything logged by its creation out of
    // the count.
    CPropertyNameStorage::getInstance();
    log.lines.clear();
    copy->dump();
    // Three copied properties plus the merged rotation. The lines follow the ids, 19, 21, 27, 32,
    // not the order of insertion, so the rotation added last comes second.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0], "std_Base.PenWidth: 3");
    EXPECT_EQ(log.lines[1], "std_PenAdv.Rotation: 45");
    EXPECT_EQ(log.lines[3], "std_Font.Bold: true");
}
