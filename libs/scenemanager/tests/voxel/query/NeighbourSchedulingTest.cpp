// Which neighbours a changed voxel schedules for the next cell-update pass.
#include <gtest/gtest.h>

#include <vector>

#include "voxel/query/BlockTypeTable.h"
#include "voxel/query/NeighbourScheduling.h"

namespace {

// A 5 x 5 x 5 window around (10, 20, 30), x-major strides, every cell of
// type 2 (a solid cube) unless a test changes it; it records what it
// schedules.
class Pass : public CVoxelCellUpdatePass {
public:
    // The base class gets raw pointers into this object's own words and table, so a Pass must stay
    // where it is and words must not be resized after construction.
    Pass()
    {
        SVoxelBlockType cube;
        cube.fillKind = 0;
        table.setType(2, cube);
        SVoxelBlockType glass = cube;
        glass.open = true;
        table.setType(3, glass);
        // Three words per cell, of which the first holds the type; the other two stay 0.
        words.assign(5 * 5 * 5 * 3, 0);
        for (size_t i = 0; i < words.size(); i += 3)
            words[i] = 2;
        m_position = CIVector3(10, 20, 30);
        m_windowOrigin = CIVector3(8, 18, 28);
        m_windowSize = CIVector3(5, 5, 5);
        // Strides count cells, not words, so an index still has to be multiplied by 3.
        m_stride = CIVector3(25, 5, 1);
        m_words = words.data();
        m_blockTypes = &table;
    }
    // The position is in world coordinates and must lie inside the window, as nothing checks it.
    // The centre (10, 20, 30) becomes (2, 2, 2), cell 62, word 186.
    void set(const CIVector3& p, uint32_t type)
    {
        const CIVector3 l = p - m_windowOrigin;
        words[size_t((l.x * 25 + l.y * 5 + l.z) * 3)] = type;
    }
    // Keeps call order and repeats, so the tests can compare the exact sequence.
    void scheduleUpdate(const CIVector3& p) override { scheduled.push_back(p); }

    CVoxelBlockTypeTable table;
    std::vector<uint32_t> words;
    std::vector<CIVector3> scheduled;
};

const CIVector3 c(10, 20, 30);

TEST(NeighbourScheduling, EnclosedVoxelsScheduleOnlyThemselvesWhenOpen)
{
    Pass pass;
    scheduleNeighbours(pass);
    EXPECT_TRUE(pass.scheduled.empty());
    // Type 0 has no entry set in the table and yet counts as open, while type 3 is open by its
    // flag.
    for (uint32_t open : {0u, 3u}) {
        pass.scheduled.clear();
        pass.set(c, open);
        scheduleNeighbours(pass);
        EXPECT_EQ(pass.scheduled, std::vector<CIVector3>{c}) << open;
    }
    // Unknown types are not open.
    pass.scheduled.clear();
    pass.set(c, 4000);
    scheduleNeighbours(pass);
    EXPECT_TRUE(pass.scheduled.empty());
}

TEST(NeighbourScheduling, OpenNeighboursComeXOuterThenYThenZ)
{
    Pass pass;
    // Listed out of scan order, so the expected result shows the order of the scan and not that of
    // the changes.
    const std::vector<CIVector3> open = {{9, 21, 29}, {9, 19, 31}, {11, 19, 29}, {10, 20, 31}, {9, 19, 29}};
    for (const CIVector3& p : open)
        pass.set(p, 0);
    scheduleNeighbours(pass);
    EXPECT_EQ(pass.scheduled,
              (std::vector<CIVector3>{{9, 19, 29}, {9, 19, 31}, {9, 21, 29}, {10, 20, 31}, {11, 19, 29}}));
}

TEST(NeighbourScheduling, FlowCodesScheduleTheirOffsetBelowAndAbove)
{
    struct Case {
        int code;
        bool openBelow;
        std::vector<CIVector3> expected;
    };
    // Codes 0 to 7 pick a horizontal offset, such as 2 for +z and 5 for -x -z; codes outside 0 to
    // 8 give a zero offset, the voxel itself. Then come the cell below, if open, and the one
    // above. Code 8 schedules just the open cell below, or else the four sides.
    const std::vector<Case> cases = {
        {2, false, {{10, 20, 31}, {10, 21, 30}}},
        {2, true, {{10, 20, 31}, {10, 19, 30}, {10, 21, 30}}},
        {0, false, {{11, 20, 30}, {10, 21, 30}}},
        {5, false, {{9, 20, 29}, {10, 21, 30}}},
        {7, false, {{11, 20, 29}, {10, 21, 30}}},
        {9, false, {{10, 20, 30}, {10, 21, 30}}},
        {-3, false, {{10, 20, 30}, {10, 21, 30}}},
        {8, true, {{10, 19, 30}}},
        {8, false, {{11, 20, 30}, {9, 20, 30}, {10, 20, 31}, {10, 20, 29}}},
    };
    for (const Case& k : cases) {
        Pass pass;
        if (k.openBelow)
            pass.set(CIVector3(10, 19, 30), 0);
        scheduleFlowNeighbours(pass, k.code);
        EXPECT_EQ(pass.scheduled, k.expected) << k.code << " " << k.openBelow;
    }
}

TEST(NeighbourScheduling, CellsOutsideTheWindowAreNotOpen)
{
    Pass pass;
    // Only 7 of the 26 neighbours lie inside the window here, and those are solid cubes.
    pass.m_position = CIVector3(8, 18, 28); // a corner of the window
    pass.set(pass.m_position, 0);
    scheduleNeighbours(pass);
    EXPECT_EQ(pass.scheduled, std::vector<CIVector3>{CIVector3(8, 18, 28)});
}

} // namespace
