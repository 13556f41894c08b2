// Leaf blocks: the sheet and cloud shapes of both leaf node types chosen by
// block type or by `type`, their quad counts, levels of detail, colours and
// material exceptions, and the cells that paint nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/RefPtr.h"
#include "support/FoliagePaintFixture.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/world/OstrelController.h"

namespace {

using Polygons = std::vector<COstrelPaintPolygon>;

// The second cell word from its six 5-bit fields.
uint32_t fields(int f1, int f2, int f3, int f4, int f5, int f6)
{
    return uint32_t(f1) | uint32_t(f2) << 5 | uint32_t(f3) << 10 | uint32_t(f4) << 15 | uint32_t(f5) << 20 |
           uint32_t(f6) << 25;
}

// A sheet of radius 2, droop 1, height 0.5, extension 0.25; untinted.
const uint32_t kSheet = fields(16, 17, 18, 4, 2, (4 << 2) | 1);
// A cloud of s4 = 3 cards: half width 1 (s1 = 4, q = 2), spread 1.
const uint32_t kCloud = fields(20, 18, 18, 19, 20, 16);

class Leaves : public scenetest::FoliagePaintFixture {
protected:
    void SetUp() override
    {
        FoliagePaintFixture::SetUp();
        wood = new COstrelNodeInfo(controller.get());
        leaf = new CLeafNodeInfo(controller.get(), wood.get(), 86);
        leaf2 = new CLeaf2NodeInfo(controller.get(), wood.get());
    }
    void TearDown() override
    {
        leaf = nullptr;
        leaf2 = nullptr;
        wood = nullptr;
        FoliagePaintFixture::TearDown();
    }
    Polygons paintLeaf(COstrelNodeInfo& node, uint32_t type, uint32_t word, int lod = 0)
    {
        return paintCell(node, CIVector3(11, 70, -5), cellOfType(type, word), lod);
    }

    qel_refptr<COstrelNodeInfo> wood;
    qel_refptr<CLeafNodeInfo> leaf;
    qel_refptr<CLeaf2NodeInfo> leaf2;
};

} // namespace

TEST_F(Leaves, SheetsPaintTwoSidedFansThatReachBackByBlockType)
{
    EXPECT_EQ(leaf->getBaseNodeInfo(), wood.get());
    struct Row {
        uint32_t type;
        size_t quads;
    };
    for (const Row& row : {Row{35, 32}, Row{40, 48}, Row{41, 64}, Row{54, 64}, Row{36, 0}}) {
        const Polygons p = paintLeaf(*leaf, row.type, kSheet);
        ASSERT_EQ(p.size(), row.quads) << row.type;
        const size_t back = row.quads - 32; // pieces with uA < 0 come first
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].count, 4);
            EXPECT_EQ(p[i].material, 86);
            EXPECT_EQ(p[i].collide, 0);
            EXPECT_EQ(p[i].backMirrored, 1);
            EXPECT_EQ(p[i].diagonal02, i >= back ? 1 : 0) << row.type << " quad " << i;
        }
    }
    // The back quad holds the mirrored positions in the order 2, 1, 0, 3:
    // vertex 2 of the back quad is the mirror of vertex 0 of the front one,
    // which lies at the root (u = v = 0) and so is the same point.
    const Polygons p = paintLeaf(*leaf, 35, kSheet);
    EXPECT_EQ(std::memcmp(&p[1].vertex[2].x, &p[0].vertex[0].x, 12), 0);
    EXPECT_EQ(p[1].vertex[2].u, p[0].vertex[0].u);
    // Root of the fan: the cell's horizontal centre, c above the bottom.
    EXPECT_EQ(p[0].vertex[0].x, 512);
    EXPECT_EQ(p[0].vertex[0].z, 512);
    // Same cell, same foliage.
    const Polygons again = paintLeaf(*leaf, 35, kSheet);
    EXPECT_EQ(std::memcmp(p.data(), again.data(), p.size() * sizeof(COstrelPaintPolygon)), 0);
}

TEST_F(Leaves, ASheetWithoutRadiusAndExtensionPaintsNothing)
{
    EXPECT_TRUE(paintLeaf(*leaf, 35, fields(16, 16, 16, 0, 9, 4 << 2)).empty());
    EXPECT_TRUE(paintLeaf(*leaf2, 1, fields(16, 16, 16, 0, 9, 4 << 2)).empty());
    EXPECT_FALSE(paintLeaf(*leaf, 35, fields(16, 16, 16, 0, 9, (4 << 2) | 1)).empty());
}

TEST_F(Leaves, LeafColoursAndThePlainLeafMaterial)
{
    Polygons p = paintLeaf(*leaf, 35, kSheet);
    EXPECT_EQ(p[0].vertex[0].colour, 0xFFF9FCFFu); // 255 - 3 s per byte
    p = paintLeaf(*leaf, 35, fields(26, 17, 18, 4, 2, (4 << 2) | 1));
    EXPECT_EQ(p[0].material, 116);
    EXPECT_EQ(p[0].vertex[0].colour, 0xFFFFFFFFu);

    // Clouds: grey by s6, shaded in the third byte; s6 = 10 is the plain leaf.
    p = paintLeaf(*leaf, 43, kCloud);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].material, 86);
    EXPECT_EQ(p[0].vertex[0].colour & 0xFF00FFFFu, 0xFF00FFFFu);
    p = paintLeaf(*leaf, 43, (kCloud & ~(31u << 25)) | (26u << 25));
    EXPECT_EQ(p[0].material, 116);
    p = paintLeaf(*leaf, 43, (kCloud & ~(31u << 25)) | (19u << 25));
    EXPECT_EQ(p[0].vertex[0].colour & 0xFF00FFFFu, 0xFF00F6F6u); // 255 - 3 x 3
}

TEST_F(Leaves, CloudsDropCardsWithThePainterIndexUntilTheBlockTypesLimit)
{
    for (uint32_t type : {43u, 55u, 56u, 191u, 193u}) {
        const auto levels = paintLevels(*leaf, CIVector3(1, 2, 3), cellOfType(type, kCloud), 4);
        EXPECT_EQ(levels[0].size(), 9u) << type;
        EXPECT_EQ(levels[1].size(), 6u) << type;
        EXPECT_EQ(levels[2].size(), 3u) << type;
        EXPECT_EQ(levels[3].size(), 0u) << type;
    }
    controller->getBlockInfo(43)->maxPaintLod = 1;
    EXPECT_TRUE(paintLeaf(*leaf, 43, kCloud, 1).empty());
    controller->getBlockInfo(35)->maxPaintLod = 0;
    EXPECT_TRUE(paintLeaf(*leaf, 35, kSheet).empty());
}

TEST_F(Leaves, TheSecondLeafTypeTakesItsShapeFromItsType)
{
    leaf2->setMaterial(200);
    struct Row {
        int type;
        size_t quads;
    };
    // Sheets: one quad per piece; type 0 from u = 0, 1 from -1, 2 from -0.5.
    const uint32_t sheet = fields(19, 16, 16, 4, 2, (4 << 2) | 1);
    for (const Row& row : {Row{0, 16}, Row{1, 32}, Row{2, 24}, Row{5, 0}, Row{-1, 0}}) {
        leaf2->setType(row.type);
        const Polygons p = paintLeaf(*leaf2, 208, sheet);
        ASSERT_EQ(p.size(), row.quads) << row.type;
        if (!p.empty()) {
            EXPECT_EQ(p.back().material, 200);
            EXPECT_EQ(p.back().vertex[0].colour, 0xFFFFFFFFu);
        }
    }
    // Type 3: s4 cards at every painter index.
    leaf2->setType(3);
    EXPECT_EQ(paintLeaf(*leaf2, 208, kCloud, 0).size(), 9u);
    EXPECT_EQ(paintLeaf(*leaf2, 208, kCloud, 3).size(), 9u);

    // Type 4: trunc(cardCount) cards of three quads, the third shaded.
    leaf2->setType(4);
    leaf2->setCardCount(0.9f);
    EXPECT_TRUE(paintLeaf(*leaf2, 211, 0).empty());
    leaf2->setCardCount(2.5f);
    leaf2->setCardSize(0.5f);
    leaf2->setCardSpread(0);
    const Polygons p = paintLeaf(*leaf2, 211, 0);
    ASSERT_EQ(p.size(), 6u);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(p[3].vertex[v].colour, 0xFFFFFFFFu) << "a new card starts white";
    bool shaded = false;
    for (int v = 0; v < 4; ++v)
        shaded = shaded || p[2].vertex[v].colour != 0xFFFFFFFFu;
    EXPECT_TRUE(shaded);
    leaf2->setCardCount(1e9f);
    EXPECT_EQ(paintLeaf(*leaf2, 211, 0).size(), 3u * CLeaf2NodeInfo::kMaxCards);
}

TEST_F(Leaves, AdvancedMaterialsKeepTheLastTwoColourBytesForTheShader)
{
    qel_refptr<COstrelController> deferred = makeDeferredController();
    ASSERT_TRUE(deferred->getAdvancedMaterials());
    qel_refptr<CLeafNodeInfo> advanced(new CLeafNodeInfo(deferred.get(), wood.get(), 86));
    const Polygons sheet = paintLeaf(*advanced, 35, kSheet);
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet[0].vertex[0].colour, 0xFFFFFCFFu);
    const Polygons cloud = paintLeaf(*advanced, 43, (kCloud & ~(31u << 25)) | (19u << 25));
    ASSERT_FALSE(cloud.empty());
    EXPECT_EQ(cloud[0].vertex[0].colour & 0xFF00FFFFu, 0xFF00F6F6u);
    advanced = nullptr;
    deferred = nullptr;
}
