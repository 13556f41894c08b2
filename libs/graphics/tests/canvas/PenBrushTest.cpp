/*
 * Checks pens and brushes built from a null pointer: their defaults, which setters raise the
 * changed flag, and the brush table a software canvas hands out by style number. A new pen or
 * brush already counts as changed, so the setter checks call clearChanged first and then look at
 * what a single setter did.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/PenBrush.h"
#include "core/LogCapture.h"
#include "software/BinCanvas.h"

using namespace testsupport;

namespace {

TEST(PenBrush, Defaults)
{
    CQelPen pen(nullptr);
    EXPECT_EQ(pen.getColor(), CVector3(0, 0, 0));
    EXPECT_EQ(pen.getWidth(), 1.0f);
    EXPECT_EQ(pen.getAlpha(), 1.0f);
    EXPECT_EQ(pen.getPenJoint(), 2);
    EXPECT_EQ(pen.getMiterLimit(), 120.0f);
    EXPECT_TRUE(pen.isChanged());
    CQelBrush brush(nullptr);
    EXPECT_EQ(brush.getColor(), CVector3(1, 1, 1));
    EXPECT_EQ(brush.getAlpha(), 1.0f);
    EXPECT_TRUE(brush.isChanged());
    TPenInfo info;
    EXPECT_EQ(info.m_joint, 2);
    EXPECT_EQ(info.m_miterlimit, 120.0f);
}

TEST(PenBrush, SettersMarkChangesOnlyWhenTheValueChanges)
{
    struct Case { const char* what; std::function<void(CQelPen&)> set; bool changes; };
    // Each case runs on a fresh pen, so "same" means equal to the defaults checked above. Width is
    // the exception: setting 1 again still marks the pen. NaN compares unequal to every number,
    // itself included, so it counts as a change from 1.
    const Case cases[] = {
        {"same width", [](CQelPen& p) { p.setWidth(1.0f); }, true},
        {"same alpha", [](CQelPen& p) { p.setAlpha(1.0f); }, false},
        {"other alpha", [](CQelPen& p) { p.setAlpha(0.5f); }, true},
        {"NaN alpha", [](CQelPen& p) { p.setAlpha(std::nanf("")); }, true},
        {"blue differs", [](CQelPen& p) { p.setColor(CVector3(0, 0, 0.1f)); }, true},
        {"same colour", [](CQelPen& p) { p.setColor(CVector3(0, 0, 0)); }, false},
        {"same joint", [](CQelPen& p) { p.setPenJoint(2); }, false},
        {"other cap", [](CQelPen& p) { p.setPenCap(1); }, true},
        {"same miter", [](CQelPen& p) { p.setMiterLimit(120.0f); }, false},
    };
    for (const Case& c : cases) {
        CQelPen pen(nullptr);
        pen.clearChanged();
        c.set(pen);
        EXPECT_EQ(pen.isChanged(), c.changes) << c.what;
    }
    CQelPen pen(nullptr);
    TPenSettings s;
    s.color = CVector3(1, 0, 0);
    s.width = 3;
    s.joint = 0;
    s.miterLimit = 90;
    pen.assign(s);
    EXPECT_EQ(pen.getColor(), CVector3(1, 0, 0));
    EXPECT_EQ(pen.getPenJoint(), 0);
    // The flag is cleared after assign so that the next check shows reset marking the pen by
    // itself, while the width goes from 3 back to 1.
    pen.clearChanged();
    pen.reset();
    EXPECT_TRUE(pen.isChanged());
    EXPECT_EQ(pen.getWidth(), 1.0f);

    CQelBrush brush(nullptr);
    brush.clearChanged();
    brush.setAlpha(1.0f);
    EXPECT_FALSE(brush.isChanged());
    brush.setColor(CVector3(1, 1, 0.5f));
    EXPECT_TRUE(brush.isChanged());
}

TEST(PenBrush, StandardBrushesByStyle)
{
    CBinCanvas canvas(nullptr);
    LogCapture quiet; // the brush pictures are not installed here
    CStdBrushes* brushes = canvas.getStdBrushes();
    ASSERT_NE(brushes, nullptr);
    EXPECT_EQ(brushes, CBinCanvas(nullptr).getStdBrushes()); // one shared set
    // Styles 7 and 21 have no brush and give null, while 8, 10 and 20 have one, so a caller must
    // test the result before using it.
    EXPECT_EQ(brushes->getBrush(7), nullptr);
    EXPECT_EQ(brushes->getBrush(21), nullptr);
    ASSERT_NE(brushes->getBrush(10), nullptr);
    EXPECT_EQ(brushes->getBrush(10)->getLoadCommand().fileName, CQelString(u"brush/star.bmp"));
    EXPECT_EQ(brushes->getBrush(20)->getLoadCommand().fileName, CQelString(u"brush/xbitmap2.bmp"));
    // A picture that failed to load is still a usable bitmap.
    EXPECT_EQ(brushes->getBrush(8)->getWidth(), 64);
}

} // namespace
