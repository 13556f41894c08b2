// The animated label on the recording canvas with the fixed-metric test font
// (size s: s / 2 per character, lines s high) and a hand-set clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/HandTimeSource.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "time/AnimatedLabel.h"

namespace {

class AnimatedLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        canvas.Font()->setSize(12.0f);
        canvas.Font()->setColor(CVector3(0.0f, 0.0f, 1.0f));
        canvas.Font()->setAlpha(0.25f);
    }

    qel_refptr<CAnimatedLabel> makeLabel(int alignment)
    {
        return new CAnimatedLabel(0.3, 0.5, CVector3(1.0f, 1.0f, 0.0f), CVector3(1.0f, 0.0f, 0.0f), 20.0f, alignment,
                                  time.source());
    }
    std::vector<testsupport::Record> texts() const { return canvas.journal().outer(testsupport::Record::Text); }

    guitest::HandTime time;
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
};

TEST_F(AnimatedLabelTest, AlignmentPlacesTheTextAtTheTopOfTheRectangle)
{
    struct Case {
        int alignment;
        std::vector<float> x; // empty: nothing drawn
    };
    const CRect rect(100.0f, 50.0f, 300.0f, 80.0f);
    // "abc" at size 20 is 30 wide.
    for (const Case& k : {Case{-1, {100.0f}}, Case{0, {185.0f}}, Case{1, {270.0f}}, Case{2, {}}}) {
        canvas.journal().clear();
        time.clock.set(0.0);
        qel_refptr<CAnimatedLabel> label = makeLabel(k.alignment);
        label->setText(CQelString(u"abc"));
        time.clock.set(1.0); // the empty text has faded and the flash is over
        EXPECT_EQ(label->paint(&canvas, rect, 1.0f), 20.0f) << k.alignment;
        std::vector<float> xs;
        for (const auto& r : texts()) {
            xs.push_back(r.points[0].x);
            EXPECT_EQ(r.text, "abc");
            EXPECT_EQ(r.points[0].y, 50.0f);
            EXPECT_EQ(r.fontSize, 20.0f);
        }
        EXPECT_EQ(xs, k.x) << k.alignment;
    }
}

TEST_F(AnimatedLabelTest, ChangeCrossFadesAndFlashesThenRestoresTheFont)
{
    qel_refptr<CAnimatedLabel> label = makeLabel(-1);
    label->setText(CQelString(u"7"));
    time.clock.set(1.0);
    label->setText(CQelString(u"12"));
    label->setText(CQelString(u"12"));
    time.clock.set(1.15);
    EXPECT_EQ(label->paint(&canvas, CRect(0.0f, 0.0f, 100.0f, 20.0f), 0.8f), 20.0f);

    auto drawn = texts();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "7");
    EXPECT_EQ(drawn[1].text, "12");
    for (const auto& r : drawn) {
        // Half faded each, times the alpha; the flash at 0.6 of its height:
        // green goes from 1 towards 0.
        EXPECT_NEAR(r.colour.w, 0.4f, 1e-5f);
        EXPECT_NEAR(r.colour.x, 1.0f, 1e-5f);
        EXPECT_NEAR(r.colour.y, 0.4f, 1e-5f);
        EXPECT_NEAR(r.colour.z, 0.0f, 1e-5f);
    }
    CQelFont* f = canvas.Font();
    EXPECT_EQ(f->getSize(), 12.0f);
    EXPECT_EQ(f->getAlpha(), 0.25f);
    EXPECT_EQ(f->getColor().z, 1.0f);
    EXPECT_EQ(label->getTextHeight(&canvas), 20.0f);
    EXPECT_EQ(f->getSize(), 12.0f);

    // Later only the new text is left, in the normal colour.
    time.clock.set(2.0);
    canvas.journal().clear();
    label->paint(&canvas, CRect(0.0f, 0.0f, 100.0f, 20.0f), 1.0f);
    drawn = texts();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "12");
    EXPECT_EQ(drawn[0].colour.w, 1.0f);
    EXPECT_EQ(drawn[0].colour.y, 1.0f);
    EXPECT_EQ(label->getPingLevel(), 0.0f);
}

} // namespace
