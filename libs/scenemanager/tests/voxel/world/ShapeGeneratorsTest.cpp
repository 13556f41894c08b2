// The shape generators: ramp sections, normalising and covered faces, the
// words a tool box gives, stairs, cylinder corners and sections, the
// orientation of emitted polygons, degenerate polygons, and shape words
// that describe no shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/LogCapture.h"
#include "support/VoxelPainterFixture.h"
#include "support/RecordingPainter.h"
#include "voxel/mesh/CSGCombiner.h"
#include "voxel/world/ShapeGenerators.h"

namespace {

uint32_t rampWord(int run, int rise, int column, int row, int axis = 0, int rotation = 0)
{
    return uint32_t(run) | uint32_t(rise) << 4 | uint32_t(column) << 12 | uint32_t(row) << 16 |
           uint32_t(axis) << 24 | uint32_t(rotation) << 26;
}

TOstrelData shapedCell(uint32_t word, uint32_t mode)
{
    TOstrelData cell(1, 0x1234, 0x56);
    setShapeWord(cell, word, mode);
    return cell;
}

class ShapeGenerators : public scenetest::VoxelPainterFixture {
protected:
    // The polygons a generator emits for a word, in order, unoptimised.
    std::vector<COstrelPaintPolygon> paint(CBaseOstrelGenerator& g, uint32_t word)
    {
        qel_refptr<CCSGCombiner> combiner = new CCSGCombiner();
        TOstrelShapePaintContext context;
        context.controller = controller.get();
        context.shapeWord = word;
        context.material = 1;
        context.position = CIVector3(5, 6, 7);
        combiner->setOrigin(context.position);
        g.paintShape(context, *combiner);
        return output(*combiner);
    }
    std::vector<COstrelPaintPolygon> output(CCSGCombiner& combiner)
    {
        scenetest::RecordingPainter painter;
        combiner.output(painter);
        std::vector<COstrelPaintPolygon> out;
        for (const auto& p : painter.polygons)
            out.push_back(p.polygon);
        return out;
    }
};

} // namespace

TEST_F(ShapeGenerators, RampSectionsAtTheCornersOfACell)
{
    struct Row {
        int run, rise, column, row;
        bool valid, full;
    };
    const Row rows[] = {
        {2, 2, 0, 0, false, true},  // the line runs through the top-right corner
        {2, 2, 1, 1, false, false}, // through the bottom-left corner
        {2, 2, 1, 0, true, false},  // the diagonal
        {4, 2, 3, 1, false, false}, // above the line
        {4, 2, 3, 0, true, false},
    };
    for (const Row& r : rows) {
        const SRampSection s = computeRampSection(r.run, r.rise, r.column, r.row);
        EXPECT_EQ(s.valid, r.valid) << r.run << r.rise << r.column << r.row;
        if (!r.valid) {
            EXPECT_EQ(s.full, r.full) << r.run << r.rise << r.column << r.row;
        }
    }
}

TEST_F(ShapeGenerators, RampWordsAreNormalisedAndTellTheirCoveredFaces)
{
    CRampGenerator ramp(controller.get());
    // A partial cell repeats with the reduced run and rise; the orientation
    // and the other fields of the cell stay.
    TOstrelData cell = shapedCell(rampWord(4, 2, 3, 0, 2, 3), 1);
    EXPECT_EQ(ramp.normalizeShape(cell, true), kShapePartial);
    EXPECT_EQ(getShapeWord(cell), rampWord(2, 1, 1, 0, 2, 3));
    EXPECT_EQ(getShapeMode(cell), 1u);
    EXPECT_EQ(cell.getType(), 1u);
    EXPECT_EQ(cell.getData2() & 0xFFFF, 0x1234u);
    EXPECT_EQ(cell.getData3() & 0xFF, 0x56u);
    // Full: a plain cell; empty: cleared; without apply nothing changes.
    TOstrelData full = shapedCell(rampWord(2, 2, 0, 0), 1);
    EXPECT_EQ(ramp.normalizeShape(full, false), kShapeFull);
    EXPECT_EQ(getShapeMode(full), 1u);
    EXPECT_EQ(ramp.normalizeShape(full, true), kShapeFull);
    EXPECT_EQ(getShapeMode(full), 0u);
    EXPECT_EQ(full.getType(), 1u);
    TOstrelData empty = shapedCell(rampWord(4, 2, 3, 1), 1);
    EXPECT_EQ(ramp.normalizeShape(empty, true), kShapeEmpty);
    EXPECT_EQ(empty, TOstrelData());

    // The diagonal cell covers its -x and -y faces; rotated once they become
    // -y and +x.
    EXPECT_EQ(ramp.getCoveredFaces(rampWord(2, 2, 1, 0)), kFaceMinusX | kFaceMinusY);
    EXPECT_EQ(ramp.getCoveredFaces(rampWord(2, 2, 1, 0, 0, 1)), kFaceMinusY | kFacePlusX);
    EXPECT_EQ(ramp.getCoveredFaces(rampWord(2, 2, 1, 0, 1, 0)), kFaceMinusX | kFaceMinusZ);
}

TEST_F(ShapeGenerators, ToolBoxesGiveRampWordsAndStairs)
{
    CRampGenerator ramp(controller.get());
    const SShapeBox box{0, 0, 0, 4, 2, 1};
    TOstrelData a(1, 0, 0);
    ramp.shapeVoxel(a, box, CIVector3(3, 0, 0), SShapeOrientation{0, 0}, 0, false);
    EXPECT_EQ(getShapeWord(a), rampWord(2, 1, 1, 0));
    EXPECT_EQ(getShapeMode(a), 1u);
    TOstrelData b(1, 0, 0);
    ramp.shapeVoxel(b, box, CIVector3(3, 1, 0), SShapeOrientation{0, 0}, 0, false);
    EXPECT_EQ(b, TOstrelData());

    CStairsGenerator stairs(controller.get());
    const SShapeBox square{0, 0, 0, 4, 4, 1};
    std::vector<int> kept(4, 0);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            TOstrelData cell(1, 7, 0);
            stairs.shapeVoxel(cell, square, CIVector3(x, y, 0), SShapeOrientation{0, 2}, 0, false);
            kept[size_t(x)] += cell.getType() != 0 ? 1 : 0;
            EXPECT_EQ(cell.getData2(), 7u);
        }
    EXPECT_EQ(kept, (std::vector<int>{1, 2, 3, 4}));
    TOstrelData single(1, 0, 0);
    stairs.shapeVoxel(single, SShapeBox{}, CIVector3(0, 0, 0), SShapeOrientation{0, 0}, 0, false);
    EXPECT_EQ(single.getType(), 1u);
}

TEST_F(ShapeGenerators, CylinderCornersAndSections)
{
    // Width and height 4, column 1, row 1: all four corners inside.
    const uint32_t word = 4 | 4 << 4 | 1 << 12 | 1 << 16;
    CCylinderGenerator plain(controller.get(), false), inverted(controller.get(), true);
    EXPECT_EQ(computeCylinderCorners(word, false).mask, 15);
    TOstrelData a = shapedCell(word, 2), b = shapedCell(word, 3);
    EXPECT_EQ(plain.normalizeShape(a, true), kShapeFull);
    EXPECT_EQ(inverted.normalizeShape(b, true), kShapeEmpty);
    // A word made by the tool: mode 3 when the flags differ.
    TOstrelData c(1, 0, 0);
    plain.shapeVoxel(c, SShapeBox{0, 0, 0, 4, 4, 1}, CIVector3(0, 0, 0), SShapeOrientation{0, 0}, 0, true);
    EXPECT_EQ(getShapeMode(c), 3u);

    // The saddle mask 9: two corner triangles, each with its two caps and
    // three walls.
    SCylinderCorners saddle;
    saddle.c00 = 1.5f;
    saddle.c10 = 0.5f;
    saddle.c01 = 0.5f;
    saddle.c11 = 1.5f;
    saddle.mask = 9;
    qel_refptr<CCSGCombiner> combiner = new CCSGCombiner();
    TOstrelShapePaintContext context;
    context.controller = controller.get();
    context.material = 1;
    plain.paintSection(context, *combiner, saddle, 0);
    const auto polygons = output(*combiner);
    ASSERT_EQ(polygons.size(), 10u);
    int triangles = 0, quads = 0;
    for (const auto& p : polygons)
        (p.count == 3 ? triangles : quads) += 1;
    EXPECT_EQ(triangles, 4);
    EXPECT_EQ(quads, 6);
}

TEST_F(ShapeGenerators, AxisOneReversesEveryPolygon)
{
    CRampGenerator ramp(controller.get());
    const auto flat = paint(ramp, rampWord(2, 1, 1, 0, 0));
    const auto mirrored = paint(ramp, rampWord(2, 1, 1, 0, 1));
    ASSERT_EQ(flat.size(), mirrored.size());
    ASSERT_FALSE(flat.empty());
    for (size_t k = 0; k < flat.size(); ++k) {
        ASSERT_EQ(flat[k].count, mirrored[k].count);
        const int n = flat[k].count;
        for (int i = 0; i < n; ++i) {
            // Axis 1 places (x, y, z) at (x, z, y), and the order runs back.
            const COstrelPaintVertex& f = flat[k].vertex[i];
            const COstrelPaintVertex& m = mirrored[k].vertex[n - 1 - i];
            EXPECT_EQ(CIVector3(m.x, m.y, m.z), CIVector3(f.x, f.z, f.y)) << k << " " << i;
        }
        // Both keep the normal pointing into the solid below the slope.
        EXPECT_NEAR(mirrored[k].faceNormal().length(), 1.0f, 1e-5f);
    }
}

TEST_F(ShapeGenerators, DegeneratePolygonsAndWordsWithoutAShape)
{
    CRampGenerator ramp(controller.get());
    qel_refptr<CCSGCombiner> combiner = new CCSGCombiner();
    TOstrelShapePaintContext context;
    context.controller = controller.get();
    COstrelPaintPolygon dot;
    dot.count = 4;
    for (int i = 0; i < 4; ++i)
        dot.vertex[i].x = 100;
    ramp.submitPolygon(context, SShapeOrientation{0, 0}, *combiner, dot, false);
    EXPECT_EQ(combiner->getPolygonCount(), 0);

    // Run or rise 0, axis 3, a cylinder radius of 0 after the insets: a plain
    // full cube (its faces drawn by the mesher), one log line per generator.
    testsupport::LogCapture log;
    CCylinderGenerator cylinder(controller.get(), false);
    struct Row {
        CBaseOstrelGenerator* generator;
        uint32_t word;
        uint32_t mode;
    };
    const Row rows[] = {
        {&ramp, rampWord(0, 2, 0, 0), 1},
        {&ramp, rampWord(2, 0, 0, 0), 1},
        {&ramp, rampWord(2, 2, 1, 0, 3, 0), 1},
        {&cylinder, 1 | 1 << 4 | 2u << 26, 2}, // x radius 0.5 - 0.5
        {&cylinder, 4 | 4 << 4 | 3u << 24, 2},
    };
    for (const Row& r : rows) {
        TOstrelData cell = shapedCell(r.word, r.mode);
        EXPECT_EQ(r.generator->getCoveredFaces(r.word), 63) << r.word;
        EXPECT_TRUE(paint(*r.generator, r.word).empty()) << r.word;
        EXPECT_EQ(r.generator->normalizeShape(cell, true), kShapeFull) << r.word;
        EXPECT_EQ(getShapeMode(cell), 0u);
        EXPECT_EQ(cell.getType(), 1u);
    }
    EXPECT_EQ(log.countContaining("describes no shape"), 2);
}
