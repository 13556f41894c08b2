// The player HUD's label looks, painted on the recording canvas: the health
// value's colours and blinking, the centred box with its percentage bars,
// the air bar and the value boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "canvas/RecordingCanvas.h"
#include "control/Label.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "hudbridge/LabelPainters.h"
#include "support/SkinFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using testsupport::Record;

namespace {

struct LabelPainterTest : ::testing::Test {
    LabelPainterTest() : desktop(new CEDesktop(&canvas)) {}
    // One paint of a label with the text at (10, 20), 300 x 60.
    const testsupport::Journal& paint(CELabelPainter* painter, const char16_t* text)
    {
        // The painter comes in as a bare new object, so this reference owns it for the one paint
        // and frees it on return.
        qel_refptr<CELabelPainter> hold(painter);
        qel_refptr<CELabel> label(new CELabel(desktop.get(), nullptr, nullptr));
        label->setBounds(10, 20, 300, 60);
        label->setText(CQelString(text));
        // Clearing comes after the label is set up, so the journal holds only what the painter
        // draws. The returned reference is to the canvas's own journal, which the next paint
        // empties: read it first or copy the records out.
        canvas.clearJournal();
        painter->paint(label.get(), &canvas);
        return canvas.journal();
    }
    std::vector<std::string> texts(const testsupport::Journal& journal)
    {
        std::vector<std::string> t;
        for (const Record& r : journal.all(Record::Text))
            t.push_back(r.text);
        return t;
    }

    // The flat-colour test skin, loaded by the desktop.
    guitest::FolderMount skin{guitest::testSkinFolder()};
    testsupport::RecordingCanvas canvas;
    // Declared after the skin and the canvas because members are built in that order: the desktop
    // is given the canvas's address and loads the skin as it is made.
    qel_refptr<CEDesktop> desktop;
    double clock = 0;
};

TEST_F(LabelPainterTest, HealthTurnsRedAndBlinksWhenLow)
{
    auto health = [&](const char16_t*) {
        auto* painter = new CEHealthLabelPainter();
        // The painter reads the fixture's clock at paint time, so a test moves the blinking by
        // setting a number and never waits.
        painter->setClock([this] { return clock; });
        return painter;
    };
    const testsupport::Journal& at25 = paint(health(u"25"), u"25");
    ASSERT_EQ(at25.all(Record::Text).size(), 1u);
    EXPECT_EQ(at25.all(Record::Text)[0].colour.x, 1.0f);
    EXPECT_EQ(at25.all(Record::Text)[0].colour.y, 0.0f);
    EXPECT_EQ(at25.count(Record::Rectangle), 0) << "no blink at 25";
    EXPECT_EQ(at25.all(Record::Text)[0].fontSize, 44.0f);

    // Both times lie within the same second. Counted in half seconds, 2.25 falls in step 4 and
    // 2.75 in step 5, hence even and odd, and the fill changes from full red to 0x44.
    clock = 2.25;
    const std::vector<Record> even = paint(health(u"15"), u"15").all(Record::Rectangle);
    ASSERT_EQ(even.size(), 1u);
    EXPECT_EQ(even[0].brush.x, 1.0f);
    // The blinking rectangle sits 3 inside the label: left 10 + 3 = 13, bottom 20 + 60 - 3 = 77.
    EXPECT_EQ(even[0].destination.m_min.x, 13.0f);
    EXPECT_EQ(even[0].destination.m_max.y, 77.0f);
    clock = 2.75;
    const std::vector<Record> odd = paint(health(u"15"), u"15").all(Record::Rectangle);
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_NEAR(odd[0].brush.x, 0x44 / 255.0f, 1e-6f);

    // 25 is still red and 26 is not, which pins the limit between the two.
    const std::vector<Record> at26 = paint(health(u"26"), u"26").all(Record::Text);
    ASSERT_EQ(at26.size(), 1u);
    EXPECT_EQ(at26[0].colour.x, 0.0f);
}

TEST_F(LabelPainterTest, TheCentredBoxDrawsPercentLinesAsBars)
{
    const testsupport::Journal& j = paint(new CECenterLabelPainter(), u"Word\n$%40");
    EXPECT_EQ(texts(j), (std::vector<std::string>{"Word", "40%"}));
    const std::vector<Record> fills = j.all(Record::RectangleFill);
    ASSERT_EQ(fills.size(), 3u) << "the box, the bar and its green part";
    // The label's middle is 10 + 300 / 2 = 160, so the bar runs from 60 to 260. The green part is
    // measured against 198, two less than the bar's 200: 40% gives 79.2.
    const float cx = 10 + 150;
    EXPECT_EQ(fills[1].destination.m_min.x, cx - 100);
    EXPECT_EQ(fills[1].destination.m_max.x, cx + 100);
    EXPECT_NEAR(fills[2].destination.m_max.x - fills[2].destination.m_min.x, 198 * 0.4f, 1e-3f);
    EXPECT_EQ(fills[2].brush.y, 1.0f);
    EXPECT_FLOAT_EQ(fills[2].brush.w, 0.5f);
    EXPECT_FLOAT_EQ(fills[0].brush.w, 0.2f);

    // Without a number after it the mark is no bar and is painted as ordinary text.
    EXPECT_EQ(texts(paint(new CECenterLabelPainter(), u"$%")), (std::vector<std::string>{"$%"}));
    EXPECT_TRUE(paint(new CECenterLabelPainter(), u"").empty());
}

TEST_F(LabelPainterTest, TheAirBarAndTheValueBoxes)
{
    ASSERT_TRUE(skin.mounted());
    // Only the full value hides the bar. 150 lies above it and still paints, so the rule is not
    // simply "below 100".
    EXPECT_TRUE(paint(new CERestAirLabelPainter(), u"100").empty());
    EXPECT_FALSE(paint(new CERestAirLabelPainter(), u"0").empty());
    EXPECT_FALSE(paint(new CERestAirLabelPainter(), u"150").empty());
    EXPECT_TRUE(paint(new CEBigValueLabelPainter(), u"").empty());
    const std::vector<Record> big = paint(new CEBigValueLabelPainter(), u"42").all(Record::Text);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].fontSize, 44.0f);
    const std::vector<Record> small = paint(new CESmallValueLabelPainter(), u"7").all(Record::Text);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].colour.x, 0.0f);
}

} // namespace
