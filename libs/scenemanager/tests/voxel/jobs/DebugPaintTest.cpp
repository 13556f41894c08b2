// The debug paint visitor through the storage's debug paint, drawn on the
// recording canvas through the canvas target: the rule-flag colours and
// their blinking, flowing water with its level and directions, the body
// filter and the world box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "support/QueryJobFactory.h"
#include "support/VoxelStorageFixture.h"
#include "voxel/jobs/DebugPaintVoxelArray.h"
#include "voxel/storage/RootNode.h"

namespace {

using testsupport::Record;

class DebugPaint : public voxeltest::VoxelStorageFixture<scenetest::QueryJobFactory> {
protected:
    void SetUp() override
    {
        VoxelStorageFixture::SetUp();
        factory.made = {EVoxelJob::DebugPaint};
        storage->createBigSegment(CIVector2(0, 0));
    }
    void put(const CIVector3& v, const TOstrelData& cell, uint16_t flags)
    {
        root()->setData(v, cell, false, true);
        root()->setVoxelFlags(v, 1, 0, false);
        if (flags)
            root()->setVoxelFlags(v, 1, flags, true);
    }
    // Paints the world box; answers the colour and batch calls, and keeps
    // the lines in `lines`.
    std::vector<std::string> paint(const CBox& box, int body = -1)
    {
        canvas.journal().clear();
        {
            CVoxelDebugCanvas target(&canvas);
            storage->debugPaint(box, &target, nullptr, body);
        }
        lines.clear();
        std::vector<std::string> out;
        for (const Record& r : canvas.journal().records) {
            if (r.kind != Record::Call)
                continue;
            if (r.text.rfind("debug_Line", 0) == 0)
                lines.push_back(r.args);
            else if (r.text.rfind("debug_", 0) == 0)
                out.push_back(r.text);
        }
        return out;
    }
    // A flowing water cell: amount, output and input codes, water body.
    static TOstrelData flowing(uint32_t amount, uint32_t output, uint32_t input, uint32_t body = 0)
    {
        TOstrelData c;
        c.setWaterAmount(amount);
        c.setWaterType(1);
        c.setWaterOutputDir(output);
        c.setWaterInputDir(input);
        c.setData3(c.getData3() | (body << 14));
        return c;
    }

    testsupport::RecordingCanvas canvas;
    std::vector<std::vector<float>> lines;
    const CBox around{0.0f, 9.0f, 0.0f, 4.0f, 11.0f, 4.0f};
};

TEST_F(DebugPaint, BothRuleFlagsDrawTheVoxelTwiceTheSecondColourLastAndBlink)
{
    struct Case {
        double clock;
        float first, second; // the blue of each colour
    };
    put(CIVector3(2, 40, 3), TOstrelData(2u | (6u << 20), 0, 0), 0x0400 | 0x0100);
    for (const Case& c : {Case{3.05, 1, 0}, Case{2.15, 0, 1}, Case{0.0, 0, 0}, Case{1.95, 1, 1}}) {
        controller.m_clock = c.clock;
        const std::vector<float> rule = {6.0f / 15.0f, 0.8f, c.first}, second = {0.2f, 0.8f, c.second};
        const std::vector<std::string> calls = paint(around);
        ASSERT_EQ(calls.size(), 3u) << c.clock;
        const Record* begin = nullptr;
        const Record* next = nullptr;
        for (const Record& r : canvas.journal().records) {
            if (r.text.rfind("debug_BeginLines", 0) == 0)
                begin = &r;
            if (r.text.rfind("debug_NewColor", 0) == 0)
                next = &r;
        }
        ASSERT_TRUE(begin && next);
        EXPECT_EQ(begin->args, rule) << c.clock;
        EXPECT_EQ(next->args, second) << c.clock;
        EXPECT_EQ(calls[2], "debug_EndLines()");
        // Twice the twelve edges of the voxel's box (0.5 .. 0.75, 10 .. 10.25,
        // 0.75 .. 1).
        ASSERT_EQ(lines.size(), 24u);
        for (const std::vector<float>& l : lines)
            for (int k = 0; k < 6; k += 3) {
                EXPECT_TRUE(l[k] == 0.5f || l[k] == 0.75f);
                EXPECT_TRUE(l[k + 1] == 10.0f || l[k + 1] == 10.25f);
                EXPECT_TRUE(l[k + 2] == 0.75f || l[k + 2] == 1.0f);
            }
    }
}

TEST_F(DebugPaint, FlowingWaterShowsItsLevelAndDirectionsStandingWaterNothing)
{
    put(CIVector3(2, 40, 3), flowing(6, 1, 8), 0x1000);
    std::vector<std::string> calls = paint(around);
    const std::vector<std::string> expected = {"debug_BeginLines(0.4,0,0)", "debug_NewColor(1,0,0)",
                                               "debug_NewColor(1,1,0)", "debug_NewColor(1,0,0)",
                                               "debug_EndLines()"};
    EXPECT_EQ(calls, expected);
    // The lowered box (top at 10 + 0.4 x 0.25), then the output line towards
    // (1, 0, 1) and the input line up, 0.125 long per step, from the centre.
    ASSERT_EQ(lines.size(), 14u);
    for (size_t i = 0; i < 12; ++i)
        for (int k : {1, 4})
            EXPECT_TRUE(lines[i][k] == 10.0f || lines[i][k] == 10.1f) << lines[i][k];
    EXPECT_EQ(lines[12], (std::vector<float>{0.625f, 10.125f, 0.875f, 0.75f, 10.125f, 1.0f}));
    EXPECT_EQ(lines[13], (std::vector<float>{0.625f, 10.125f, 0.875f, 0.625f, 10.25f, 0.875f}));
    // Output 8 points down; codes 9-15 draw a point.
    put(CIVector3(2, 40, 3), flowing(15, 8, 12), 0x1000);
    paint(around);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[12], (std::vector<float>{0.625f, 10.125f, 0.875f, 0.625f, 10.0f, 0.875f}));
    EXPECT_EQ(lines[13], (std::vector<float>{0.625f, 10.125f, 0.875f, 0.625f, 10.125f, 0.875f}));
    // Standing water is never drawn, whatever its amount.
    TOstrelData standing = flowing(15, 1, 1);
    standing.setWaterType(0);
    put(CIVector3(2, 40, 3), standing, 0x1000);
    EXPECT_TRUE(paint(around).empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(DebugPaint, TheBodyFilterSkipsOtherBodiesAndTheWorldBoxItsOutside)
{
    put(CIVector3(2, 40, 3), flowing(15, 0, 4, 3), 0x1000);
    put(CIVector3(5, 40, 3), flowing(15, 0, 4, 5), 0x1000);
    struct Case {
        int body;
        size_t lines;
    };
    for (const Case& c : {Case{-1, 28}, Case{3, 14}, Case{5, 14}, Case{7, 0}}) {
        paint(around, c.body);
        EXPECT_EQ(lines.size(), c.lines) << c.body;
    }
    paint(around, 5);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[12][0], 5.5f * 0.25f);
    // A voxel whose box only touches the world box is outside.
    paint(CBox(0.0f, 9.0f, 0.0f, 0.5f, 10.0f, 4.0f));
    EXPECT_TRUE(lines.empty());
    paint(CBox(0.0f, 9.0f, 0.0f, 0.51f, 10.01f, 4.0f));
    EXPECT_EQ(lines.size(), 14u);
}

} // namespace
