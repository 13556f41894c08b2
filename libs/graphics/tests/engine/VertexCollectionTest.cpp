// Vertex collections: the index-width rule, index conversion and paged
// uploads, triangle counts, byte sizes, index checks, range refusals, the
// filter chain of the filter blaster, the index ranges a view leaves out, and
// a blaster drawn through the OpenGL canvas.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "engine/VertexCollection.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"
#include "gl/VBOBuffer.h"
#include "shader/forward/VertexFilter.h"
#include "vertex/VertexDescription.h"

using testsupport::GLTest;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

// Position (3 floats), colour (4 bytes): 16 bytes.
struct Vertex {
    float x, y, z;
    uint8_t r, g, b, a;
};

// Offsets and counts have to follow Vertex: three floats fill bytes 0 to 11, so the four colour
// bytes start at 12.
qel_refptr<CQelVertexDescription> positionColourDescription()
{
    qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(sizeof(Vertex), 2);
    d->setElement(0, 0, 0, 3, 0);
    d->setElement(1, 2, 12, 4, 1);
    d->finish();
    return d;
}

qel_refptr<CQelVertexDescription> strideDescription(int stride)
{
    qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(stride, 1);
    d->setElement(0, 0, 0, 3, 0);
    d->finish();
    return d;
}

// In the draws below, kind 1 counts first and count in indices and kind 0 in vertices.
qel_refptr<VertexCommands> oneCommand(int kind, int primitive, int first, int count)
{
    qel_refptr<VertexCommands> commands = new VertexCommands(1);
    commands->setCommand(0, kind, primitive, first, count);
    return commands;
}

TEST(VertexCollections, IndexWidthRuleAndCountsWithoutACanvas)
{
    // The change to 32 bits comes at 65530 vertices, a little below the 65536 that 16 bits could
    // number, so both sides of that edge are checked.
    EXPECT_EQ(indexTypeForVertexCount(65529), kIndexType16);
    EXPECT_EQ(indexTypeForVertexCount(65530), kIndexType32);
    EXPECT_EQ(indexTypeForVertexCount(70000), kIndexType32);
    EXPECT_EQ(indexTypeForVertexCount(0), kIndexType16);

    struct Case {
        int primitive, count, triangles;
    };
    qel_refptr<CQelVertexDescription> d = strideDescription(32);
    // Twelve indices make 12 / 3 = 4 triangles as primitive 0, 12 / 2 = 6 as primitive 4 and 12 -
    // 2 = 10 as primitives 1, 2, 3 and 5. With one index, count - 2 would be -1, and the answer
    // must be 0.
    for (const Case& c : {Case{4, 12, 6}, Case{0, 12, 4}, Case{2, 12, 10}, Case{5, 12, 10}, Case{1, 12, 10},
                          Case{3, 12, 10}, Case{6, 12, 0}, Case{2, 1, 0}}) {
        qel_refptr<VertexBlaster> blaster =
            new VertexBlaster(12, 12, kIndexType16, d.get(), oneCommand(1, c.primitive, 0, c.count).get(), nullptr, false);
        EXPECT_EQ(blaster->getTriangleCount(), c.triangles) << "primitive " << c.primitive << " count " << c.count;
    }
    qel_refptr<VertexBlaster> bare = new VertexBlaster(12, 12, kIndexType16, d.get(), nullptr, nullptr, false);
    EXPECT_EQ(bare->getTriangleCount(), 0);

    qel_refptr<VertexBlaster> sized = new VertexBlaster(600, 100, kIndexType16, d.get(), nullptr, nullptr, false);
    EXPECT_EQ(sized->getByteSize(), 4400);
    testsupport::LogCapture log;
    // 2^30 indices of 4 bytes are 2^32 bytes and 2^28 vertices of 32 bytes are 2^33, both beyond a
    // 32-bit size.
    qel_refptr<VertexBlaster> large = new VertexBlaster(1 << 30, 1 << 28, kIndexType32, d.get(), nullptr, nullptr, false);
    EXPECT_EQ(large->getByteSize(), 0); // more than one buffer holds: left empty
    EXPECT_EQ(large->getVertexCount(), 0);
    // 2^30 bytes of indices and 2^27 of vertices each still fit a buffer, so the sum is reported
    // in full.
    qel_refptr<VertexBlaster> big = new VertexBlaster(1 << 28, 1 << 22, kIndexType32, d.get(), nullptr, nullptr, false);
    EXPECT_EQ(big->getByteSize(), (int64_t(1) << 30) + (int64_t(1) << 27));
    EXPECT_EQ(sized->getIndexSize(), 2);

    const uint32_t indices[3] = {0, 5, 9};
    qel_refptr<VertexBlaster> ten = new VertexBlaster(3, 10, kIndexType16, d.get(), nullptr, nullptr, false);
    qel_refptr<VertexBlaster> nine = new VertexBlaster(3, 9, kIndexType16, d.get(), nullptr, nullptr, false);
    // Index 9 needs a tenth vertex. With a count of 0 no value is looked at, so the same array
    // passes for nine vertices too.
    EXPECT_TRUE(ten->checkIndices(indices, 3));
    EXPECT_FALSE(nine->checkIndices(indices, 3));
    EXPECT_TRUE(nine->checkIndices(indices, 0));

    qel_refptr<VertexCommands> commands = new VertexCommands(2);
    EXPECT_TRUE(commands->setCommand(1, 1, 0, 0, 3));
    EXPECT_FALSE(commands->setCommand(2, 1, 0, 0, 3));
    EXPECT_FALSE(commands->setCommand(-1, 1, 0, 0, 3));
    EXPECT_EQ(qel_refptr<VertexCommands>(new VertexCommands(0))->getCount(), 0);
}

TEST(VertexCollections, CpuCopiesHoldConvertedAndPagedIndices)
{
    qel_refptr<CQelVertexDescription> d = strideDescription(12);
    // 70000 is 0x11170. Sixteen bits keep 0x1170, stored low byte first as 70 11, eight bits keep
    // 0x70, and 32 bits keep the whole value as 70 11 01 00.
    const uint32_t values[3] = {0, 1, 70000};
    struct Case {
        int type;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {kIndexType16, {0, 0, 1, 0, 0x70, 0x11}},
        {kIndexType8, {0, 1, 0x70}},
        {kIndexType32, {0, 0, 0, 0, 1, 0, 0, 0, 0x70, 0x11, 1, 0}},
    };
    for (const Case& c : cases) {
        qel_refptr<VertexBlaster> blaster = new VertexBlaster(3, 3, c.type, d.get(), nullptr, nullptr, true);
        // Three vertices do not stop setIndices from taking 70000: this class cuts values to the
        // index width and leaves the check against the vertex count to checkIndices.
        ASSERT_TRUE(blaster->setIndices(0, 3, values));
        EXPECT_EQ(std::vector<uint8_t>(blaster->getCpuIndexData(), blaster->getCpuIndexData() + c.bytes.size()),
                  c.bytes)
            << "type " << c.type;
    }

    // Three full pages and five values of the fourth, at an offset.
    const int count = PagedIndexArray::kPageSize * 3 + 5;
    // The upload starts at index 2, so source pages and places in the blaster do not line up: the
    // first value of the second page lands at kPageSize + 2.
    PagedIndexArray paged;
    paged.setSize(count);
    for (int i = 0; i < count; ++i)
        paged[i] = uint32_t(i * 7 + 1);
    for (int type : {kIndexType32, kIndexType16}) {
        qel_refptr<VertexBlaster> blaster = new VertexBlaster(count + 2, 4, type, d.get(), nullptr, nullptr, true);
        ASSERT_TRUE(blaster->setIndicesPaged(2, count, paged));
        const uint8_t* bytes = blaster->getCpuIndexData();
        int wrong = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t v = 0;
            if (type == kIndexType32)
                std::memcpy(&v, bytes + size_t(i + 2) * 4, 4);
            else {
                uint16_t s = 0;
                std::memcpy(&s, bytes + size_t(i + 2) * 2, 2);
                v = s;
            }
            const uint32_t expected = type == kIndexType32 ? uint32_t(i * 7 + 1) : uint32_t(i * 7 + 1) & 0xffffu;
            wrong += v != expected;
        }
        EXPECT_EQ(wrong, 0) << "type " << type;
        // More values than the source holds, or past the end, are refused.
        EXPECT_FALSE(blaster->setIndicesPaged(0, count + 1, paged));
        // Each refusal tests one limit alone. Above, count + 1 values would fit the count + 2
        // slots but the source is one short; here the source is long enough, but 3 + count is one
        // more than the slots.
        EXPECT_FALSE(blaster->setIndicesPaged(3, count, paged));

        // A 16-bit source of the values that fit gives the same bytes.
        PagedShortIndexArray shortPaged;
        shortPaged.setSize(count);
        for (int i = 0; i < count; ++i)
            shortPaged[i] = uint16_t(paged[i]);
        qel_refptr<VertexBlaster> fromShort = new VertexBlaster(count + 2, 4, type, d.get(), nullptr, nullptr, true);
        ASSERT_TRUE(fromShort->setShortIndicesPaged(2, count, shortPaged));
        // The compared size takes in the two slots before the upload. No accepted call wrote them,
        // so the two copies have to start out alike there, and the refused uploads above must not
        // have touched them.
        const size_t size = size_t(count + 2) * size_t(blaster->getIndexSize());
        if (type == kIndexType16)
            EXPECT_EQ(std::memcmp(fromShort->getCpuIndexData(), bytes, size), 0);
        int wrongShort = 0;
        for (int i = 0; i < count; ++i) {
            // v has to be zero first, as a 16-bit index fills two of its four bytes. Those are the
            // low ones on a little-endian machine, which the expected values rely on.
            uint32_t v = 0;
            std::memcpy(&v, fromShort->getCpuIndexData() + size_t(i + 2) * size_t(blaster->getIndexSize()),
                        size_t(blaster->getIndexSize()));
            // The mask applies at 32 bits as well: widening cannot bring back what the 16-bit
            // source had already dropped, so a value such as 70001 would come out as 4465.
            wrongShort += v != (uint32_t(i * 7 + 1) & 0xffffu);
        }
        EXPECT_EQ(wrongShort, 0) << "type " << type;
        EXPECT_FALSE(fromShort->setShortIndicesPaged(0, count + 1, shortPaged));
    }
}

TEST(VertexCollections, UploadsOutsideTheCollectionAreRefused)
{
    qel_refptr<CQelVertexDescription> d = positionColourDescription();
    qel_refptr<VertexBlaster> blaster = new VertexBlaster(6, 4, kIndexType16, d.get(), nullptr, nullptr, true);
    const std::vector<Vertex> vertices(5, Vertex{1, 2, 3, 0, 0, 0, 0});
    const std::vector<uint32_t> indices(7, 1);
    struct Case {
        int first, count;
        bool vertexOk, indexOk;
    };
    // For vertices, 0 + 5 and 4 + 1 pass the end at 4, while both fit the six indices. 5 + 2 and 0
    // + 7 reach 7 and fail both. A negative first or count fails both as well, even -1 + 1, whose
    // end of 0 is within range.
    for (const Case& c : {Case{0, 4, true, true}, Case{3, 1, true, true}, Case{0, 5, false, true},
                          Case{4, 1, false, true}, Case{-1, 1, false, false}, Case{0, -1, false, false},
                          Case{5, 2, false, false}, Case{0, 7, false, false}}) {
        EXPECT_EQ(blaster->setVertices(c.first, c.count, vertices.data()), c.vertexOk) << c.first << "+" << c.count;
        EXPECT_EQ(blaster->setIndices(c.first, c.count, indices.data()), c.indexOk) << c.first << "+" << c.count;
    }
    EXPECT_FALSE(blaster->clearIndices(4, 3));
    EXPECT_TRUE(blaster->clearIndices(4, 2));
    // The box only grew from accepted uploads.
    CBox box;
    blaster->getBoundingBox(box);
    EXPECT_EQ(box.m_min.x, 1.0f);
    EXPECT_EQ(box.m_max.z, 3.0f);
}

// Four one-triangle ranges whose boxes do not follow x in order: a view
// draws only the ranges that reach it, those in a row as one draw; without a
// view, with the cutting off, or with ranges that do not cover the indices,
// the collection is drawn whole.
TEST(VertexCollections, AViewDrawsTheIndexRangesThatReachItInRunsAndOthersDrawWhole)
{
    testsupport::RecordingCanvas canvas;
    canvas.keepBuffers = true;
    qel_refptr<CQelVertexDescription> d = strideDescription(12);
    // Each box is half a unit wide and range i holds indices 3i to 3i + 2. Range 1, at x = 3, lies
    // in index order between those at 0 and 1, which is what splits a draw in two below.
    const float xs[4] = {0.0f, 3.0f, 1.0f, 2.0f};
    std::vector<SIndexRange> ranges;
    for (int i = 0; i < 4; ++i)
        ranges.push_back(SIndexRange{i * 3, 3, CBox(xs[i], 0.0f, 0.0f, xs[i] + 0.5f, 1.0f, 1.0f)});
    qel_refptr<VertexBlaster> blaster =
        new VertexBlaster(12, 12, kIndexType16, d.get(), oneCommand(1, 0, 0, 12).get(), &canvas, false);
    blaster->setIndexRanges(ranges);
    ASSERT_EQ(blaster->getIndexRanges().size(), 4u);

    struct Case {
        const char* what;
        std::vector<CVector4> planes; // x >= d as (1, 0, 0, d), x <= d as (-1, 0, 0, -d)
        std::vector<std::pair<int, int>> draws;
    };
    // Ranges 2 and 3, at 1 to 1.5 and 2 to 2.5, are neighbours in the indices and join into one
    // draw of 6. With x <= 1.6 range 1 drops out between 0 and 2, which leaves two draws of 3.
    // With x >= 0.4 range 0 stays, since its box reaches 0.5: a box partly inside is drawn.
    const std::vector<Case> cases = {
        {"no planes", {}, {{0, 12}}},
        {"x in [0.9, 2.6]: the last two", {CVector4(1, 0, 0, 0.9f), CVector4(-1, 0, 0, -2.6f)}, {{6, 6}}},
        {"x <= 1.6: the first and the third", {CVector4(-1, 0, 0, -1.6f)}, {{0, 3}, {6, 3}}},
        {"x >= 0.4: all but a touch of the first", {CVector4(1, 0, 0, 0.4f)}, {{0, 12}}},
        {"x >= 5: none", {CVector4(1, 0, 0, 5.0f)}, {}},
    };
    for (const Case& c : cases) {
        std::vector<CCullPlane> planes;
        for (const CVector4& p : c.planes)
            planes.emplace_back(p);
        const SIndexRangeCull cull{planes.data(), static_cast<int>(planes.size())};
        const int64_t leftOut = VertexCollection::getIndicesLeftOut();
        // The cull is set for the class and not for one blaster, and it points at locals. It has
        // to be cleared right after the draw, or later draws would read a cull that no longer
        // exists.
        VertexCollection::setIndexRangeCull(&cull);
        const size_t before = canvas.bufferDraws().size();
        blaster->draw(0, 0.0);
        VertexCollection::setIndexRangeCull(nullptr);
        std::vector<std::pair<int, int>> draws;
        for (size_t i = before; i < canvas.bufferDraws().size(); ++i)
            draws.emplace_back(canvas.bufferDraws()[i].first, canvas.bufferDraws()[i].count);
        EXPECT_EQ(draws, c.draws) << c.what;
        int drawn = 0;
        for (const auto& [first, count] : draws)
            drawn += count;
        // The counter is a running total, hence the difference. It counts indices, not ranges or
        // triangles: with x in [0.9, 2.6] it grows by 12 - 6 = 6.
        EXPECT_EQ(VertexCollection::getIndicesLeftOut() - leftOut, 12 - drawn) << c.what;
    }

    const auto drawsUnder = [&](VertexBlaster* b, const CVector4& plane) {
        const CCullPlane planes[1] = {CCullPlane(plane)};
        const SIndexRangeCull cull{planes, 1};
        VertexCollection::setIndexRangeCull(&cull);
        const size_t before = canvas.bufferDraws().size();
        b->draw(0, 0.0);
        VertexCollection::setIndexRangeCull(nullptr);
        std::vector<std::pair<int, int>> draws;
        for (size_t i = before; i < canvas.bufferDraws().size(); ++i)
            draws.emplace_back(canvas.bufferDraws()[i].first, canvas.bufferDraws()[i].count);
        return draws;
    };
    const std::vector<std::pair<int, int>> whole = {{0, 12}};
    // No box reaches x = 5, so a blaster that used its ranges would draw nothing under this plane.
    // Getting {0, 12} therefore proves that the ranges were not used.
    const CVector4 none(1, 0, 0, 5.0f);
    VertexCollection::setIndexRangeCutting(false);
    EXPECT_EQ(drawsUnder(blaster.get(), none), whole) << "cutting off";
    // The switch is static like the cull; left off, it would stay off for the collections drawn
    // after this.
    VertexCollection::setIndexRangeCutting(true);

    // Ranges with a gap, past the end, short of it, or not whole triangles
    // are not kept.
    for (const std::vector<SIndexRange>& bad :
         {std::vector<SIndexRange>{{0, 3, CBox()}, {6, 6, CBox()}}, std::vector<SIndexRange>{{0, 15, CBox()}},
          std::vector<SIndexRange>{{0, 9, CBox()}}, std::vector<SIndexRange>{{0, 4, CBox()}, {4, 8, CBox()}}}) {
        // Against 12 indices: the first list misses indices 3 to 5, 15 runs past the end, 9 stops
        // short, and 4 and 8 add up to 12 but are not multiples of three. One bad range is enough
        // to drop the whole list.
        qel_refptr<VertexBlaster> other =
            new VertexBlaster(12, 12, kIndexType16, d.get(), oneCommand(1, 0, 0, 12).get(), &canvas, false);
        other->setIndexRanges(bad);
        EXPECT_TRUE(other->getIndexRanges().empty());
        EXPECT_EQ(drawsUnder(other.get(), none), whole);
    }
    // Commands other than one triangle list over all indices draw as they are.
    qel_refptr<VertexBlaster> part =
        new VertexBlaster(12, 12, kIndexType16, d.get(), oneCommand(1, 0, 3, 9).get(), &canvas, false);
    part->setIndexRanges(ranges);
    EXPECT_EQ(drawsUnder(part.get(), none), (std::vector<std::pair<int, int>>{{3, 9}}));
}

// One-triangle ranges along x gathered into groups: at most eight ranges a
// group, at most kRangeGroupExtent across, a range of no size (nothing of it
// draws) joining whatever group is open. Every group's box holds its ranges'
// boxes, since the queries' verdict on it stands for every triangle in it.
// A hidden group is left out of the draws that hide its frame, and only of
// those.
TEST(VertexCollections, IndexRangesGroupInRowsWithinTheirExtentAndAHiddenGroupIsLeftOut)
{
    testsupport::RecordingCanvas canvas;
    canvas.keepBuffers = true;
    qel_refptr<CQelVertexDescription> d = strideDescription(12);
    const float xs[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 9.2f, 30, 30.5f, 39};
    std::vector<SIndexRange> ranges;
    for (int i = 0; i < 15; ++i)
        ranges.push_back(SIndexRange{i * 3, 3,
                                     xs[i] < 0 ? CBox(0, 0, 0, 0, 0, 0) : CBox(xs[i], 0, 0, xs[i] + 0.5f, 1, 1)});
    qel_refptr<VertexBlaster> blaster =
        new VertexBlaster(45, 45, kIndexType16, d.get(), oneCommand(1, 0, 0, 45).get(), &canvas, false);
    blaster->setIndexRanges(ranges);
    // A reference to the blaster's own groups, not a copy: a verdict written through it below is
    // what draw reads.
    std::vector<SIndexRangeGroup>& groups = blaster->getIndexRangeGroups();
    struct Expected {
        int first, count;
        float minX, maxX;
    };
    // The first group closes at eight ranges. The second takes 8, 9, the range of no size and 9.2,
    // and its box still starts at 8 and not at the empty box's 0. Adding 30 would stretch it to
    // 22.5 units, and 39 would stretch the third to 9.5, so each opens a new group.
    const Expected expected[] = {{0, 8, 0, 7.5f}, {8, 4, 8, 9.7f}, {12, 2, 30, 31}, {14, 1, 39, 39.5f}};
    ASSERT_EQ(groups.size(), std::size(expected));
    for (size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(groups[g].firstRange, expected[g].first);
        EXPECT_EQ(groups[g].rangeCount, expected[g].count);
        EXPECT_TRUE(groups[g].hasBox);
        EXPECT_EQ(groups[g].box.m_min.x, expected[g].minX);
        EXPECT_FLOAT_EQ(groups[g].box.m_max.x, expected[g].maxX);
        for (int r = groups[g].firstRange; r < groups[g].firstRange + groups[g].rangeCount; ++r) {
            const CBox& b = ranges[size_t(r)].box;
            // The range of no size is passed over, as its box at the origin lies outside the group
            // that holds it.
            if (xs[r] >= 0)
                EXPECT_TRUE(b.m_min.x >= groups[g].box.m_min.x && b.m_max.x <= groups[g].box.m_max.x &&
                            b.m_min.y >= groups[g].box.m_min.y && b.m_max.y <= groups[g].box.m_max.y)
                    << r;
        }
    }

    // The second group hidden in frame 5.
    groups[1].hiddenInFrame = 5;
    const CCullPlane planes[1] = {CCullPlane(CVector4(1, 0, 0, -100.0f))}; // x >= -100: every range
    const auto drawsHiding = [&](bool hiding, uint32_t frame) {
        SIndexRangeCull cull{planes, 1};
        cull.hiding = hiding;
        cull.hiddenFrame = frame;
        VertexCollection::setIndexRangeCull(&cull);
        const size_t before = canvas.bufferDraws().size();
        const int64_t hidden = VertexCollection::getIndicesHidden();
        blaster->draw(0, 0.0);
        VertexCollection::setIndexRangeCull(nullptr);
        std::vector<std::pair<int, int>> draws;
        for (size_t i = before; i < canvas.bufferDraws().size(); ++i)
            draws.emplace_back(canvas.bufferDraws()[i].first, canvas.bufferDraws()[i].count);
        // The growth of the hidden counter is added as a last pair, marked by a first of -1, so
        // one comparison checks both the draws and the count.
        draws.emplace_back(-1, int(VertexCollection::getIndicesHidden() - hidden));
        return draws;
    };
    using Draws = std::vector<std::pair<int, int>>;
    // Group 1 holds ranges 8 to 11, which are indices 24 to 35. Hidden, they leave 0 to 23 and 36
    // to 44: 24 + 9 drawn and 12 hidden make 45. In the next two calls the groups join into one
    // draw.
    EXPECT_EQ(drawsHiding(true, 5), (Draws{{0, 24}, {36, 9}, {-1, 12}}));
    EXPECT_EQ(drawsHiding(true, 6), (Draws{{0, 45}, {-1, 0}})) << "a verdict of another frame";
    EXPECT_EQ(drawsHiding(false, 5), (Draws{{0, 45}, {-1, 0}})) << "a pass that does not hide";

    // Ranges of no size alone make a group without a box; set anew, the
    // groups start without verdicts.
    qel_refptr<VertexBlaster> empty =
        new VertexBlaster(6, 6, kIndexType16, d.get(), oneCommand(1, 0, 0, 6).get(), &canvas, false);
    empty->setIndexRanges({SIndexRange{0, 3, CBox(0, 0, 0, 0, 0, 0)}, SIndexRange{3, 3, CBox(0, 0, 0, 0, 0, 0)}});
    ASSERT_EQ(empty->getIndexRangeGroups().size(), 1u);
    EXPECT_FALSE(empty->getIndexRangeGroups()[0].hasBox);
    blaster->setIndexRanges(ranges);
    // The groups are fetched anew, since setting the ranges rebuilt them. Nothing is left of the
    // verdict of frame 5 written above, and ~0u stands for no verdict.
    EXPECT_EQ(blaster->getIndexRangeGroups()[1].hiddenInFrame, ~0u);
}

// Adds a constant to x and writes 16 bytes (position + a marker).
class ShiftFilter : public frVertexFilter {
public:
    ShiftFilter(int in, float dx, float marker) : m_in(in), m_dx(dx), m_marker(marker) {}
    void filterVertices(const void* input, void* output) override
    {
        // The pointers are untyped, hence the memcpy. The position is copied out before anything
        // is written, so input and output may be the same vertex.
        float p[3];
        std::memcpy(p, input, sizeof p);
        p[0] += m_dx;
        std::memcpy(output, p, sizeof p);
        std::memcpy(static_cast<uint8_t*>(output) + 12, &m_marker, 4);
    }
    int getInputVertexSize() const override { return m_in; }
    int getOutputVertexSize() const override { return 16; }

private:
    int m_in;
    float m_dx, m_marker;
};

TEST(VertexCollections, FilterBlasterRunsTheChainAndRefusesForeignIndices)
{
    qel_refptr<CQelVertexDescription> input = strideDescription(12);
    qel_refptr<CQelVertexDescription> output = strideDescription(16);
    qel_refptr<testsupport::RecordingCanvas> canvas = new testsupport::RecordingCanvas();
    qel_refptr<VertexFilterBlaster> blaster = new VertexFilterBlaster(
        3, 3, kIndexType16, 2, input.get(), output.get(), oneCommand(1, 0, 0, 3).get(), canvas.get());
    const float source[9] = {0, 0, 0, 1, 5, -2, 2, 0, 4};
    ASSERT_TRUE(blaster->setVertices(0, 3, source));
    const uint32_t bad[3] = {0, 1, 3};
    const uint32_t good[3] = {0, 1, 2};
    // Index 3 has no vertex among three. This class checks the values as they are set, where
    // VertexBlaster accepts them and cuts them to its width.
    EXPECT_FALSE(blaster->setIndices(0, 3, bad));
    EXPECT_TRUE(blaster->setIndices(0, 3, good));

    ShiftFilter first(12, 10.0f, 1.0f), second(16, 100.0f, 2.0f);
    blaster->setFilter(0, &first);
    blaster->draw(0, 0.0); // filter 1 unset: nothing is filtered
    EXPECT_EQ(blaster->getOutputVertices()[12], 0);
    blaster->setFilter(1, &second);
    blaster->setFilter(2, &second); // outside: ignored
    blaster->draw(0, 0.0);
    float out[4];
    std::memcpy(out, blaster->getOutputVertices() + 16, sizeof out);
    EXPECT_EQ(out[0], 111.0f); // source 1 + 10 + 100
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[3], 2.0f); // the second filter's output

    CBox box(-1, -1, -1, 0, 0, 0);
    // The sources span x 0 to 2 and z -2 to 4. A maximum of 2 shows that the box leaves out the
    // filters' shift of 110, and the minimum of -1 comes from the box passed in.
    blaster->getBoundingBox(box); // extends by source positions, keeps the caller's
    EXPECT_EQ(box.m_min.x, -1.0f);
    EXPECT_EQ(box.m_max.x, 2.0f);
    EXPECT_EQ(box.m_min.z, -2.0f);
    EXPECT_EQ(box.m_max.z, 4.0f);
}

// ---------------------------------------------------------------------------

class GLVertexBlasters : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so without this
        // check the canvas would be made after a failed setup.
        if (HasFatalFailure())
            return;
        canvas = new CGLCanvas(nullptr);
        canvas->setCanvasSize(kGLTestWidth, kGLTestHeight, kGLTestWidth, kGLTestHeight);
        canvas->setDrawMode(4); // drawable pixels, origin top left
    }
    qel_refptr<CGLCanvas> canvas;
};

std::array<int, 3> pixelAt(int x, int y)
{
    // OpenGL counts rows from the bottom, so y = 0 at the top is read from row kGLTestHeight - 1.
    uint8_t p[4] = {};
    glReadPixels(x, kGLTestHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The green triangle (100, 100), (300, 100), (100, 300) on black: inside
// near its corner and its middle, outside past its long edge and before it.
void expectGreenTriangle()
{
    // The long edge runs where x + y = 400: 110 + 110 and 150 + 200 lie inside, 290 + 290 outside.
    // The points keep clear of the edges, so rounding there does not matter.
    EXPECT_EQ(pixelAt(110, 110), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixelAt(150, 200), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixelAt(290, 290), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixelAt(50, 50), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(GLVertexBlasters, SixteenBitIndicesKeepTheLowBitsInTheBufferObject)
{
    qel_refptr<CQelVertexDescription> d = positionColourDescription();
    qel_refptr<VertexBlaster> blaster = new VertexBlaster(3, 3, kIndexType16, d.get(), nullptr, canvas.get(), false);
    auto* buffer = dynamic_cast<CVBOIndexBuffer*>(blaster->getIndexBuffer());
    ASSERT_NE(buffer, nullptr);
    const uint32_t values[3] = {0, 1, 70000};
    ASSERT_TRUE(blaster->setIndices(0, 3, values));
    void* p = nullptr;
    // Three 16-bit indices are 6 bytes. They are copied out before unlock, after which the pointer
    // may no longer be used.
    buffer->lock(0, 6, &p, 4);
    ASSERT_NE(p, nullptr);
    uint16_t stored[3];
    std::memcpy(stored, p, sizeof stored);
    buffer->unlock();
    EXPECT_EQ(stored[0], 0);
    EXPECT_EQ(stored[1], 1);
    EXPECT_EQ(stored[2], 4464);
}

TEST_F(GLVertexBlasters, ATriangleCoversItsPixelsAndBadCommandsAreSkipped)
{
    qel_refptr<CQelVertexDescription> d = positionColourDescription();
    qel_refptr<VertexCommands> commands = new VertexCommands(3);
    // This command is drawn, and the next two fail by different limits: 2 + 3 = 5 is more than the
    // three indices, 2 + 5 = 7 more than the four vertices. They must not stop the good one.
    commands->setCommand(0, 1, 0, 0, 3);
    commands->setCommand(1, 1, 0, 2, 3); // past the indices
    commands->setCommand(2, 0, 0, 2, 5); // past the vertices
    qel_refptr<VertexBlaster> blaster = new VertexBlaster(3, 4, kIndexType16, d.get(), commands.get(), canvas.get(), false);
    // Two uploads of vertices: the second, partial one must keep the first.
    const Vertex vertices[4] = {{100, 100, 0, 0, 255, 0, 255}, {300, 100, 0, 0, 255, 0, 255},
                                {100, 300, 0, 0, 255, 0, 255}, {0, 0, 0, 0, 0, 0, 0}};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(blaster->setVertices(0, 2, vertices));
    ASSERT_TRUE(blaster->setVertices(2, 2, vertices + 2));
    ASSERT_TRUE(blaster->setIndices(0, 3, indices));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    testsupport::LogCapture log;
    blaster->draw(0, 0.0);
    blaster->draw(0, 0.0);
    expectNoGLError("draw");
    expectGreenTriangle();
    // Two bad commands in two draws are four skips, yet one line is logged, so a collection drawn
    // each frame does not fill the log.
    EXPECT_EQ(log.lines.size(), 1u); // one line for the collection
}


// 16-bit positions (w 1 for drawing without a program) before the colour
// bytes.
struct ShortVertex {
    int16_t x, y, z, spare;
    uint8_t r, g, b, a;
};

TEST_F(GLVertexBlasters, SixteenBitPositionsCoverTheFloatTrianglesPixelsAndHandTheirDecodeToEveryDraw)
{
    qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(sizeof(ShortVertex), 2);
    // push takes no offsets: the elements follow one another in the order they are pushed, 8 bytes
    // of shorts and then the colour, and so must match ShortVertex.
    d->push(0, 4, kVertexComponentShort);
    d->push(2, 4, kVertexComponentUnsignedByte);
    ASSERT_TRUE(d->finish());
    qel_refptr<VertexCommands> commands = new VertexCommands(1);
    commands->setCommand(0, 1, 0, 0, 3);
    qel_refptr<VertexBlaster> blaster = new VertexBlaster(3, 3, kIndexType16, d.get(), commands.get(), canvas.get(), false);
    blaster->setPositionDecode(CVector3(1.0f, 2.0f, -3.0f), 0.5f);
    const ShortVertex vertices[3] = {{100, 100, 0, 1, 0, 255, 0, 255},
                                     {300, 100, 0, 1, 0, 255, 0, 255},
                                     {100, 300, 0, 1, 0, 255, 0, 255}};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(blaster->setVertices(0, 3, vertices));
    ASSERT_TRUE(blaster->setIndices(0, 3, indices));
    CBox box;
    blaster->getBoundingBox(box);
    // A position decodes to offset + value * 0.5: x from 1 + 50 = 51 to 1 + 150 = 151, y up to 2 +
    // 150 = 152, z at -3 + 0. The box is in decoded units although the vertices are integers.
    EXPECT_EQ(box.m_min.x, 51.0f);
    EXPECT_EQ(box.m_max.x, 151.0f);
    EXPECT_EQ(box.m_max.y, 152.0f);
    EXPECT_EQ(box.m_min.z, -3.0f);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    blaster->draw(0, 0.0);
    expectNoGLError("draw");
    // Without a program the integers are the positions: the float test's pixels.
    expectGreenTriangle();
    // The decode is the current coordinate of its unit for the programs.
    glActiveTexture(GL_TEXTURE0 + kPositionDecodeUnit);
    float current[4] = {};
    // OpenGL answers this query for the active unit, so the decode's unit is selected first and
    // unit 0 is put back afterwards. The four values are the offset and then the scale.
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(current[0], 1.0f);
    EXPECT_EQ(current[1], 2.0f);
    EXPECT_EQ(current[2], -3.0f);
    EXPECT_EQ(current[3], 0.5f);
}

} // namespace
