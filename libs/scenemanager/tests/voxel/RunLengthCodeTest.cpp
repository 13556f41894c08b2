// Run-length coded voxel cells: the choice of axis order, the coded bytes,
// the array cache with its eviction and the checked stream form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "math/Box.h"
#include "voxel/RunLengthCode.h"

namespace {

// The cache controller and its lists are one instance shared by every test here, so a code left
// holding an array at the end of one test would be seen by the next.
class RunLengthCodeTest : public ::testing::Test {
protected:
    void SetUp() override { rememberMainThread(); }
};

// Distinct v give distinct cells, since the first word is v itself. No v gives three zero words: v
// = 0 yields (0, 1, 0xFFFFFFFF), so a written cell can't be mistaken for an untouched zero one.
TOstrelData cellOf(uint32_t v)
{
    return TOstrelData(v, v * 3u + 1u, ~v);
}

// Writes each cell through its own write pointer, so the values end up in the decoded array; the
// coded runs show them after a flush.
void fillBy(CRunLengthCode& code, const std::function<uint32_t(int, int, int)>& f)
{
    const int n = code.getEdge();
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                *code.getVoxelPtrForWrite(x, y, z) = cellOf(f(x, y, z));
}

// Reads through getVoxelPtr, which decodes a flushed code and so takes an array from the cache.
// The ASSERT leaves only this helper at the first wrong cell; the calling test goes on.
void expectCells(CRunLengthCode& code, const std::function<uint32_t(int, int, int)>& f)
{
    const int n = code.getEdge();
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                ASSERT_EQ(*code.getVoxelPtr(x, y, z), cellOf(f(x, y, z))) << x << "," << y << "," << z;
}

// Reads the coded runs, not the decoded array, so cells written since the last flush don't show. A
// length is the first two bytes of a 14-byte record, low byte first: 512 is stored as 0, 2.
std::vector<int> runLengths(const CRunLengthCode& code)
{
    std::vector<int> lengths;
    const uint8_t* bytes = code.getCoded()->getData();
    for (int at = 0; at < code.getCoded()->getLength(); at += kRunRecordBytes)
        lengths.push_back(bytes[at] | (bytes[at + 1] << 8));
    return lengths;
}

TEST_F(RunLengthCodeTest, FreshCodeIsOneRunOfZeroCellsAndStaysSoWhenFlushedUnchanged)
{
    CRunLengthCode code(8);
    EXPECT_EQ(code.getListIndex(), 1);
    EXPECT_EQ(code.getEdge(), 8);
    const TOstrelData* cells = code.getVoxelPtr(0, 0, 0);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(cells[i], TOstrelData()) << i;
    code.flush();
    EXPECT_EQ(code.getElement(), nullptr);
    // Order 6 shows that the flush did not code the cells anew: an encoding of uniform cells has
    // one run in every order and would take order 0.
    EXPECT_EQ(code.getAxisOrder(), 6);
    EXPECT_EQ(runLengths(code), std::vector<int>{512});
}

TEST_F(RunLengthCodeTest, RequestedEdgeOtherThanEightTakesTheSmallList)
{
    for (int edge : {4, 16, 2, 0}) {
        CRunLengthCode code(edge);
        EXPECT_EQ(code.getListIndex(), 0) << edge;
        EXPECT_EQ(code.getEdge(), 4) << edge;
        // The small list has edge 4, so a fresh code is one run of 4 * 4 * 4 = 64 cells, even
        // where 16 was asked for.
        EXPECT_EQ(runLengths(code), std::vector<int>{64});
        EXPECT_EQ(code.getDims(), CIVector3(4, 4, 4));
    }
}

// One pattern and what its encoding must give. Entry r of counts belongs to order 3 * r; runs
// holds the run lengths in the chosen order, which sum to 512.
struct OrderCase {
    const char* name;
    std::function<uint32_t(int, int, int)> value;
    std::vector<int> counts; // orders 0, 3, 6, 9, 12, 15
    int chosenOrder;
    std::vector<int> runs;
};

// The orders differ in which axis runs fastest: x in 0 and 3, y in 6 and 9, z in 12 and 15. Cells
// that depend on x alone change at each step of order 0 (512 runs), but order 9 walks y, then z,
// then x and changes only between x layers, giving 8 runs. Order 15 ties with 8, and the lower
// order wins. The odd cell (3, 4, 5) lies at place 3 + 8 * 4 + 64 * 5 = 355 of order 0, which
// gives runs of 355, 1 and 156.
TEST_F(RunLengthCodeTest, EncodingTakesTheFirstOrderWithFewestRuns)
{
    const std::vector<OrderCase> cases = {
        {"uniform", [](int, int, int) { return 5u; }, {1, 1, 1, 1, 1, 1}, 0, {512}},
        {"x only", [](int x, int, int) { return uint32_t(x); }, {512, 512, 64, 8, 64, 8}, 9, std::vector<int>(8, 64)},
        {"z only", [](int, int, int z) { return uint32_t(z); }, {8, 64, 8, 64, 512, 512}, 0, std::vector<int>(8, 64)},
        {"y only", [](int, int y, int) { return uint32_t(y); }, {64, 8, 512, 512, 8, 64}, 3, std::vector<int>(8, 64)},
        {"one odd cell",
         [](int x, int y, int z) { return x == 3 && y == 4 && z == 5 ? 9u : 1u; },
         {3, 3, 3, 3, 3, 3},
         0,
         {3 + 8 * 4 + 64 * 5, 1, 512 - (3 + 8 * 4 + 64 * 5) - 1}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRunLengthCode code(8);
        fillBy(code, c.value);
        std::vector<int> counts;
        // The counts are taken before the flush, while the cells written are still in the decoded
        // array and no order has been chosen for them.
        for (int order = 0; order <= 15; order += 3)
            counts.push_back(code.countRuns(order));
        EXPECT_EQ(counts, c.counts);
        code.flush();
        EXPECT_EQ(code.getAxisOrder(), c.chosenOrder);
        EXPECT_EQ(runLengths(code), c.runs);
        // Exactly runs x 14 bytes, in a stream sized for them.
        EXPECT_EQ(code.getCoded()->getLength(), int(c.runs.size()) * kRunRecordBytes);
        EXPECT_EQ(code.getCoded()->getCapacity(), code.getCoded()->getLength());
        // Single cells come straight from the runs, without decoding.
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    ASSERT_EQ(code.readCell(x, y, z), cellOf(c.value(x, y, z))) << x << "," << y << "," << z;
        // This must come before expectCells, which decodes: it proves that the 512 calls of
        // readCell took no array from the cache.
        EXPECT_EQ(code.getElement(), nullptr);
        expectCells(code, c.value);
    }
}

TEST_F(RunLengthCodeTest, AllOrdersCountedInOnePassMatchEachOrderWalked)
{
    // Random blocks of few values, stripes along each axis, the uniform
    // code, values apart only in their second or third word, and more
    // values than a leaf numbers in a byte: every order's count from the
    // one pass equals its walk, the code takes the first order of fewest
    // runs and reads back what was written.
    uint32_t s = 17;
    // The round number alone picks edge and pattern, and the seed is fixed, so a failing round can
    // be repeated. Every fifth round uses edge 4, the others edge 8.
    for (int round = 0; round < 48; ++round) {
        CRunLengthCode code(round % 5 == 4 ? 4 : 8);
        const int n = code.getEdge();
        std::vector<TOstrelData> written;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y) {
                    // The product wraps modulo 2^32, as unsigned arithmetic does. The cells are
                    // drawn from bit 16 upwards, because the low bits of such a generator repeat
                    // after short periods.
                    s = s * 214013u + 2531011u;
                    const int axis = round % 4 == 3 ? z : round % 4 == 2 ? y : x;
                    // Rounds 0 to 7 give stripes two cells thick along one axis, 8 to 11 are all
                    // zero, and later ones draw from 1 + round % 3 values: round 13 has two
                    // values, round 14 three, round 15 one.
                    const uint32_t v = round < 8 ? uint32_t(axis / 2) : round < 12 ? 0u : (s >> 16) % (1 + round % 3);
                    TOstrelData cell(v, 0, 0);
                    if (round >= 44) {
                        // The first word is 1 in every cell, so a comparison that stopped at the
                        // first word would see one single run here.
                        cell = TOstrelData(1, (s >> 16) & 1, (s >> 17) & 1);
                    } else if (round >= 40) {
                        cell = TOstrelData();
                        // Rounds 40 to 43 have edge 8 and give each cell its own number from 0 to
                        // 511, placed in word round % 3. No two neighbours are equal, so every
                        // order has 512 runs.
                        cell.m_data[round % 3] = uint32_t(x + n * y + n * n * z);
                    }
                    *code.getVoxelPtrForWrite(x, y, z) = cell;
                    written.push_back(cell);
                }
        int runs[6];
        code.countAllRuns(runs);
        int first = 0;
        for (int r = 0; r < 6; ++r) {
            EXPECT_EQ(runs[r], code.countRuns(3 * r)) << "round " << round << " order " << 3 * r;
            // The strict comparison keeps the lower order on a tie, which is the rule the encoder
            // is held to below.
            if (runs[r] < runs[first])
                first = r;
        }
        code.flush();
        EXPECT_EQ(code.getAxisOrder(), 3 * first) << "round " << round;
        EXPECT_EQ(code.getRunCount(), runs[first]) << "round " << round;
        // From the runs, then from the decoded array.
        for (int pass = 0; pass < 2; ++pass) {
            // The index starts afresh in both passes, and the loops must nest as they did when the
            // cells were written, since written holds them in that sequence. Pass 0 has to come
            // first: pass 1 decodes the code.
            size_t i = 0;
            for (int z = 0; z < n; ++z)
                for (int x = 0; x < n; ++x)
                    for (int y = 0; y < n; ++y)
                        ASSERT_EQ(pass == 0 ? code.readCell(x, y, z) : *code.getVoxelPtr(x, y, z), written[i++])
                            << "round " << round << " pass " << pass;
        }
        code.flush();
    }
}

// The used list is kept in order of use, with the latest at its end. Asking whether a code is
// uniform must not count as a use, or mere queries would change which array is evicted next.
TEST_F(RunLengthCodeTest, FillIsKeptAndIsUniformReadsWithoutMovingTheArray)
{
    CRunLengthCode a(4), b(4);
    a.fill(cellOf(7));
    EXPECT_TRUE(a.isUniform());
    *a.getVoxelPtrForWrite(1, 2, 3) = cellOf(8);
    // Touching b puts it behind a in the used list of edge 4, so any move of a by the calls below
    // would show at the end of that list.
    b.touch();
    CRunLengthCacheList* list = CRunLengthCacheController::instance()->getList(0);
    ASSERT_EQ(list->m_used.last, b.getElement());
    EXPECT_FALSE(a.isUniform());
    EXPECT_EQ(list->m_used.last, b.getElement());
    a.touch();
    EXPECT_EQ(list->m_used.last, a.getElement());
    a.flush();
    expectCells(a, [](int x, int y, int z) { return x == 1 && y == 2 && z == 3 ? 8u : 7u; });
}

// Works on the list of edge 8, which has 1000 arrays in all. Codes beyond that number must take
// over an array already in use, after its cells have been coded back into runs.
TEST_F(RunLengthCodeTest, FullCacheEvictsTheLeastRecentlyUsedArrayAndAllocatesNoneAfterwards)
{
    CRunLengthCacheList* list = CRunLengthCacheController::instance()->getList(1);
    ASSERT_EQ(list->m_free.count + list->m_used.count, 1000);
    // The addresses of all the arrays, gathered while they are free. Later each array in use is
    // looked up here, so a newly allocated one would be found out.
    std::set<const TOstrelData*> arrays;
    for (CCacheElement* e = list->m_free.first; e; e = e->m_next)
        arrays.insert(e->m_array.getData());
    // Holds only if no array of this list is in use at the start, so codes of earlier tests must
    // have given theirs back when they were destroyed.
    ASSERT_EQ(arrays.size(), 1000u);

    std::vector<std::unique_ptr<CRunLengthCode>> codes;
    // The fills take every array in turn, so the used list runs from codes[0] at its front to
    // codes[999] at its end.
    for (int i = 0; i < 1000; ++i) {
        codes.push_back(std::make_unique<CRunLengthCode>(8));
        codes.back()->fill(cellOf(uint32_t(i)));
    }
    EXPECT_EQ(list->m_free.count, 0);
    CCacheElement* oldest = codes[0]->getElement();
    ASSERT_EQ(list->m_used.first, oldest);

    CRunLengthCode extra(8);
    // With no free array left, decoding takes the one at the front of the used list. Code 0 had
    // cells that were only in that array, so they must be coded before it changes hands.
    extra.decode();
    EXPECT_EQ(extra.getElement(), oldest);
    EXPECT_EQ(codes[0]->getElement(), nullptr);
    EXPECT_EQ(runLengths(*codes[0]), std::vector<int>{512});
    EXPECT_TRUE(codes[1]->getElement());

    // Reading the evicted leaf again evicts the next oldest and finds its cells.
    EXPECT_EQ(*codes[0]->getVoxelPtr(2, 3, 4), cellOf(0));
    EXPECT_EQ(codes[1]->getElement(), nullptr);
    // Code 1 lost its array to code 0 just above, so this read decodes it again into the array of
    // the next oldest code, and its cells must have survived that too.
    EXPECT_EQ(*codes[1]->getVoxelPtr(7, 7, 7), cellOf(1));
    for (auto& code : codes) {
        if (code->getElement()) {
            EXPECT_EQ(arrays.count(code->getElement()->m_array.getData()), 1u);
        }
    }
    EXPECT_EQ(arrays.count(extra.getElement()->m_array.getData()), 1u);
    codes.clear();
    // Destroying the codes and flushing the extra one both hand arrays back. All 1000 must be free
    // again, or later tests would find the list short.
    extra.flush();
    EXPECT_EQ(list->m_free.count, 1000);
}

// Builds the stream form by hand: the list byte, the order byte, the size of the runs in bytes as
// four bytes, low byte first, then 14 bytes for each run. One run gives a size of 14 and 20 bytes
// in all. The countDelta falsifies the size without touching the runs.
std::vector<uint8_t> record(int list, int order, const std::vector<std::pair<int, uint32_t>>& runs, int countDelta = 0)
{
    std::vector<uint8_t> bytes = {uint8_t(list), uint8_t(order)};
    // May go negative: one run with a delta of -100 gives -86, which the cast below writes as the
    // bytes of 0xFFFFFFAA.
    const int count = int(runs.size()) * kRunRecordBytes + countDelta;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(count) >> (8 * i)));
    for (auto [length, value] : runs) {
        bytes.push_back(uint8_t(length));
        bytes.push_back(uint8_t(length >> 8));
        for (int w = 0; w < 3; ++w)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(cellOf(value).m_data[w] >> (8 * i)));
    }
    return bytes;
}

// Takes the bytes by value because the stream wants a pointer to non-const data. The copy lives
// until the read has returned.
int readInto(CRunLengthCode& code, std::vector<uint8_t> bytes)
{
    CMemoryStream stream(bytes.data(), int(bytes.size()), false);
    return code.read(&stream, 0, 0);
}

// Writing flushes the code first, so it holds no array afterwards. The same bytes must come out
// again after a read, which needs the axis order and the division into runs to be kept, and not
// just the cells.
TEST_F(RunLengthCodeTest, StreamFormRoundTripsByteExact)
{
    CRunLengthCode code(8);
    fillBy(code, [](int x, int y, int z) { return uint32_t((x * 7 + y * 3 + z) % 5); });
    CMemoryStream out;
    code.write(&out, 0, 0);
    EXPECT_EQ(code.getElement(), nullptr);
    const std::string first(reinterpret_cast<const char*>(out.getData()), size_t(out.getLength()));
    ASSERT_EQ(first.size(), 6u + size_t(code.getRunCount()) * kRunRecordBytes);

    CRunLengthCode back(4);
    // The write left the position at the end, so the stream is rewound before reading. The reading
    // code was made with edge 4 and must switch to 8 by the list byte.
    out.seek(0, 0);
    ASSERT_EQ(back.read(&out, 0, 0), 0);
    EXPECT_EQ(back.getEdge(), 8);
    expectCells(back, [](int x, int y, int z) { return uint32_t((x * 7 + y * 3 + z) % 5); });
    CMemoryStream again;
    back.write(&again, 0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.getData()), size_t(again.getLength())), first);

    CRunLengthCode small(4);
    // Order 15 walks z fastest, then y, then x, so the last 4 of the 64 places are x = 3, y = 3
    // with z from 0 to 3. That is why (3, 3, 3) falls in the second run and (0, 0, 0) in the
    // first.
    EXPECT_EQ(readInto(small, record(0, 15, {{60, 1}, {4, 2}})), 0);
    EXPECT_EQ(*small.getVoxelPtr(3, 3, 3), cellOf(2));
    EXPECT_EQ(*small.getVoxelPtr(0, 0, 0), cellOf(1));
}

TEST_F(RunLengthCodeTest, UniformityAndSetCellsWithoutADecodedArray)
{
    // Without a decoded array the runs answer: runs of one value split in
    // two are still uniform; no array is taken from the cache.
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint32_t>> runs;
        bool uniform;
    };
    for (const Case& c : {Case{"one run", {{512, 4}}, true}, Case{"one value in two runs", {{200, 4}, {312, 4}}, true},
                          Case{"two values", {{511, 4}, {1, 5}}, false}}) {
        SCOPED_TRACE(c.name);
        CRunLengthCode code(8);
        ASSERT_EQ(readInto(code, record(1, 9, c.runs)), 0);
        EXPECT_EQ(code.isUniform(), c.uniform);
        EXPECT_EQ(code.getElement(), nullptr);
    }
    // setCells codes at once without an array, or writes the decoded one.
    std::vector<TOstrelData> cells(512);
    for (int i = 0; i < 512; ++i)
        cells[size_t(i)] = cellOf(uint32_t(i % 3));
    CRunLengthCode direct(8), decoded(8);
    direct.setCells(cells.data());
    EXPECT_EQ(direct.getElement(), nullptr);
    // The touch gives this code a decoded array, so setCells takes its other path: it writes that
    // array, and the runs are made only by the flush.
    decoded.touch();
    decoded.setCells(cells.data());
    ASSERT_NE(decoded.getElement(), nullptr);
    decoded.flush();
    EXPECT_EQ(direct.getAxisOrder(), decoded.getAxisOrder());
    EXPECT_EQ(direct.getRunCount(), decoded.getRunCount());
    expectCells(direct, [](int x, int y, int z) { return uint32_t((y + x * 8 + z * 64) % 3); });

    // More values than a byte numbers (256, each in two cells along y): the
    // cells given are counted, not a decoded array the code does not have,
    // so the order of fewest runs is taken here too.
    auto many = [](int x, int y, int z) { return uint32_t(x + 8 * z + 64 * (y / 2)); };
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                cells[size_t(y + x * 8 + z * 64)] = cellOf(many(x, y, z));
    CRunLengthCode wide(8);
    wide.setCells(cells.data());
    EXPECT_EQ(wide.getElement(), nullptr);
    // Only the orders with y fastest join the two equal cells: 64 columns of 4 pairs give 256 runs
    // in orders 6 and 9, and the first of them is taken. The other four orders need 512 runs.
    EXPECT_EQ(wide.getAxisOrder(), 6);
    EXPECT_EQ(wide.getRunCount(), 256);
    expectCells(wide, many);
}

// The first order of fewest runs and its run records, by walking the cells
// in each order (index y + x * n + z * n * n).
std::pair<int, std::vector<uint8_t>> plainRuns(const std::vector<TOstrelData>& cells, int n)
{
    // Row r describes order 3 * r, fastest axis first, with 0 for x, 1 for y and 2 for z. Row 2,
    // {1, 0, 2}, is order 6, which is also the order of the cells in memory.
    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::pair<int, std::vector<uint8_t>> best(-1, {});
    for (int r = 0; r < 6; ++r) {
        std::vector<uint8_t> bytes;
        // Starting with length 0 and the first cell as the current value means the first step
        // always matches, so no empty run is put out.
        int length = 0;
        TOstrelData current = cells[0];
        auto put = [&] {
            bytes.push_back(uint8_t(length));
            bytes.push_back(uint8_t(length >> 8));
            for (int w = 0; w < 3; ++w)
                for (int i = 0; i < 4; ++i)
                    bytes.push_back(uint8_t(current.m_data[w] >> (8 * i)));
        };
        int c[3];
        // The loop counters are the coordinates themselves, picked through the axes row, so the
        // cell index below needs no case for each order.
        for (c[axes[r][2]] = 0; c[axes[r][2]] < n; ++c[axes[r][2]])
            for (c[axes[r][1]] = 0; c[axes[r][1]] < n; ++c[axes[r][1]])
                for (c[axes[r][0]] = 0; c[axes[r][0]] < n; ++c[axes[r][0]]) {
                    const TOstrelData& cell = cells[size_t(c[1] + c[0] * n + c[2] * n * n)];
                    if (cell == current) {
                        ++length;
                    } else {
                        put();
                        current = cell;
                        length = 1;
                    }
                }
        // The loops put out a run only when the value changes, so the last run is still open here.
        put();
        // Every record has the same size, so fewer bytes means fewer runs. A tie keeps the earlier
        // order.
        if (best.first < 0 || bytes.size() < best.second.size())
            best = {3 * r, bytes};
    }
    return best;
}

TEST_F(RunLengthCodeTest, BoxWrittenStraightIntoTheRunsEqualsWritingTheCells)
{
    // writeBoxCoded against the plain way (decode, write the cells by the
    // leaf's rules, encode): the same bytes, order and run index, for both
    // edges, both rules, boxes of every shape (whole, slabs, single cells)
    // over codes of few values, stripes, values apart in one word and more
    // values than a byte numbers (refused, the code as it was).
    uint32_t s = 99;
    auto next = [&](int n) {
        s = s * 214013u + 2531011u;
        return int((s >> 8) % uint32_t(n));
    };
    int refused = 0;
    int oldOrders[6] = {};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int edge = round % 7 == 6 ? 4 : 8;
        const bool type7 = round % 5 == 3;
        // Rounds 17, 57, 97 and so on draw from 100000 values. Not each of them must be refused:
        // round 97 has edge 4 and so at most 64 cells. That is why only the total of refusals is
        // checked at the end.
        const bool manyValues = round % 40 == 17;
        // The kinds mix in the first words 7 and 36, the two types that the writing rules look at,
        // and case 2 gives cells that share the first word and differ only in the others.
        auto value = [&](int kind) {
            if (manyValues)
                return TOstrelData(uint32_t(next(100000)), 0, 0);
            switch (kind % 4) {
            case 0: return TOstrelData(uint32_t(next(3) == 0 ? 7 : 3), 0, 0);
            case 1: return TOstrelData(uint32_t(next(2) ? 36 : 5), 0, 1);
            case 2: return TOstrelData(7, uint32_t(next(2)), uint32_t(next(2)));
            default: return TOstrelData(uint32_t(next(4)), 0, 0);
            }
        };
        std::vector<TOstrelData> old(size_t(edge * edge * edge));
        // Uniform, striped along x (coded in order 9) or in runs of a few
        // cells along the memory order.
        TOstrelData stripes[8];
        for (TOstrelData& cell : stripes)
            cell = value(round);
        for (size_t i = 0; i < old.size(); ++i)
            old[i] = round % 3 == 0   ? TOstrelData(7, 0, 0)
                     : round % 6 == 1 ? stripes[(int(i) / edge) % edge]
                                      : value(round + int(i) / (1 + round % 9));
        CRunLengthCode coded(edge), plain(edge);
        // Both codes start from the same cells and are flushed, so that the box is written into
        // coded runs with no array present.
        for (CRunLengthCode* c : {&coded, &plain}) {
            c->touch();
            c->setCells(old.data());
            c->flush();
        }
        ++oldOrders[coded.getAxisOrder() / 3];
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = round % 4 == 0 ? 0 : next(edge);
            // The upper end is exclusive and at least one above the lower: with edge 8 and lo = 5
            // it lies from 6 to 8. So a box is never empty and never leaves the leaf. Every fourth
            // round takes the whole leaf.
            hi[a] = round % 4 == 0 ? edge : lo[a] + 1 + next(edge - lo[a]);
        }
        const CIntBox box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        // The source has its own strides, unlike those of the leaf, and starts 2 cells in. The
        // farthest cell read is 2 + 7 * 99 + 7 * 11 + 7 = 779, within the 891 allocated.
        const int line = 11, slice = 11 * 9;
        std::vector<TOstrelData> source(size_t(slice * 9));
        for (TOstrelData& cell : source)
            cell = value(round + 1);
        const std::vector<uint8_t> before(coded.codedBytes(), coded.codedBytes() + coded.codedLength());
        const bool done = coded.writeBoxCoded(box, source.data() + 2, line, slice, type7);
        if (!manyValues) {
            EXPECT_TRUE(done);
        }
        refused += !done;
        plain.touch();
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y) {
                    const TOstrelData& from =
                        source[size_t(2 + (z - box.m_min.z) * slice + (x - box.m_min.x) * line + y - box.m_min.y)];
                    const TOstrelData current = *plain.getVoxelPtr(x, y, z);
                    // With type7 set, only cells now of type 7 are replaced, whatever the source
                    // holds. Otherwise every cell is replaced except where the source is of type
                    // 36.
                    if (type7 ? current.getType() == 7 : from.getType() != 36)
                        *plain.getVoxelPtrForWrite(x, y, z) = from;
                }
        // The cells as the plain walk codes them.
        std::vector<TOstrelData> cells(old.size());
        for (int z = 0; z < edge; ++z)
            for (int x = 0; x < edge; ++x)
                for (int y = 0; y < edge; ++y)
                    cells[size_t(y + x * edge + z * edge * edge)] = *plain.getVoxelPtr(x, y, z);
        const auto [order, runs] = plainRuns(cells, edge);
        std::set<std::vector<uint32_t>> values;
        for (const TOstrelData& cell : cells)
            values.insert({cell.m_data[0], cell.m_data[1], cell.m_data[2]});
        // Checked in one direction only: a result of more than 255 values must be refused, but a
        // refusal with fewer values in the result is allowed in the rounds of many values.
        if (values.size() > 255) {
            EXPECT_FALSE(done);
        }
        plain.flush();
        // The ordinary encoder is itself held to the separate walk of plainRuns before it serves
        // as the measure for writeBoxCoded.
        EXPECT_EQ(plain.getAxisOrder(), order);
        EXPECT_EQ(std::vector<uint8_t>(plain.codedBytes(), plain.codedBytes() + plain.codedLength()), runs);
        if (!done) {
            EXPECT_EQ(std::vector<uint8_t>(coded.codedBytes(), coded.codedBytes() + coded.codedLength()), before);
            continue;
        }
        EXPECT_EQ(coded.getElement(), nullptr);
        EXPECT_EQ(coded.getAxisOrder(), plain.getAxisOrder());
        ASSERT_EQ(std::vector<uint8_t>(coded.codedBytes(), coded.codedBytes() + coded.codedLength()),
                  std::vector<uint8_t>(plain.codedBytes(), plain.codedBytes() + plain.codedLength()));
        EXPECT_EQ(coded.getCoded()->getCapacity(), coded.getCoded()->getLength());
        // The run index against one made afresh from the runs.
        CMemoryStream form;
        plain.write(&form, 0, 0);
        form.seek(0, 0);
        CRunLengthCode read(8);
        ASSERT_EQ(read.read(&form, 0, 0), 0);
        uint16_t at[2][8], covered[2][8];
        coded.copyRunIndex(at[0], covered[0]);
        read.copyRunIndex(at[1], covered[1]);
        EXPECT_TRUE(std::equal(at[0], at[0] + 8, at[1]));
        EXPECT_TRUE(std::equal(covered[0], covered[0] + 8, covered[1]));
    }
    EXPECT_GT(refused, 0);
    // Codes of the orders that walk whole columns and of the others.
    EXPECT_GT(oldOrders[2], 0);
    EXPECT_GT(oldOrders[3], 0);
    EXPECT_GT(oldOrders[0] + oldOrders[1] + oldOrders[4] + oldOrders[5], 0);
}

// Each case breaks one rule of the stream form. The code under test has been filled but not
// flushed, so a refused read must leave its decoded array alone as well as its runs.
TEST_F(RunLengthCodeTest, MalformedStreamIsRefusedAndTheCodeKeepsItsCells)
{
    // Cuts three bytes off the value of the only run, so the size field promises 14 bytes and 11
    // are there.
    std::vector<uint8_t> truncated = record(1, 6, {{512, 1}});
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> tooMany = record(1, 6, std::vector<std::pair<int, uint32_t>>(513, {1, 1}));
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"header only", {1, 6}},
        {"list byte 2", record(2, 6, {{512, 1}})},
        {"list byte 255", record(255, 6, {{512, 1}})},
        {"order 4", record(1, 4, {{512, 1}})},
        {"order 18", record(1, 18, {{512, 1}})},
        {"count not whole runs", record(1, 6, {{512, 1}}, -1)},
        {"negative count", record(1, 6, {{512, 1}}, -100)},
        {"count beyond the bytes", truncated},
        {"more than 512 runs", tooMany},
        {"no runs", record(1, 6, {})},
        {"run of length 0", record(1, 6, {{0, 3}, {512, 1}})},
        {"runs short of the cells", record(1, 6, {{511, 1}})},
        {"runs beyond the cells", record(1, 6, {{512, 1}, {1, 2}})},
        {"big runs in the small list", record(0, 6, {{512, 1}})},
        {"length wraps past 65535", record(1, 6, {{65535, 1}, {65535, 2}, {1, 2}})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        CRunLengthCode code(8);
        code.fill(cellOf(42));
        EXPECT_EQ(readInto(code, bytes), kRunLengthMalformed);
        EXPECT_EQ(code.getEdge(), 8);
        EXPECT_TRUE(code.isUniform());
        EXPECT_EQ(*code.getVoxelPtr(5, 5, 5), cellOf(42));
    }

    // A count beyond 512 runs is refused as soon as it is read: nothing of
    // what it claims is read into memory.
    for (const uint32_t claim : {513u * kRunRecordBytes, 1u << 20, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
        SCOPED_TRACE(claim);
        std::vector<uint8_t> bytes = record(1, 6, {{512, 1}});
        for (int i = 0; i < 4; ++i)
            bytes[size_t(2 + i)] = uint8_t(claim >> (8 * i));
        // With 8192 bytes added, the 7182 claimed by the first case are really in the stream, so
        // the refusal must come from the limit on runs and not from running out of bytes.
        bytes.resize(bytes.size() + 8192, 0);
        CMemoryStream stream(bytes.data(), int(bytes.size()), false);
        CRunLengthCode code(8);
        EXPECT_EQ(code.read(&stream, 0, 0), kRunLengthMalformed);
        // List byte, order byte and four size bytes make 6, so the position shows that nothing
        // after the header was read.
        EXPECT_EQ(stream.getPosition(), 6);
    }
}

} // namespace

namespace {

TEST_F(RunLengthCodeTest, RunNumbersCoverTheCellsOfTheirRunsInEveryOrder)
{
    // Codes of several axis orders: each cell gets the number of the run
    // that decodeInto takes its value from.
    const std::vector<std::function<uint32_t(int, int, int)>> patterns = {
        [](int x, int, int) { return uint32_t(x / 3); },      [](int, int y, int) { return uint32_t(y / 3); },
        [](int, int, int z) { return uint32_t(z / 3); },      [](int x, int y, int) { return uint32_t((x + y) % 3); },
        [](int x, int y, int z) { return uint32_t((x ^ y ^ z) & 1); },
        [](int x, int y, int z) { return uint32_t(x * 7 + y * 3 + z) % 5; },
        // Columns of terrain: stone, a top layer, air above.
        [](int x, int y, int z) {
            const int top = (x * 3 + z * 5) % 7;
            return uint32_t(y < top ? 2 : y == top ? 3 : 0);
        },
        [](int x, int, int) { return uint32_t(x < 4 ? 1 : 2); },
        [](int x, int y, int z) { return uint32_t(y < 5 ? 1 : (x * 7 + z) % 11 + 2); },
        [](int x, int y, int) { return uint32_t(y < 4 ? 1 : x < 4 ? 2 : 3); },
        [](int x, int y, int) { return uint32_t(x < 4 ? 1 : y < 4 ? 2 : 3); },
    };
    std::set<int> orders;
    for (size_t i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<TOstrelData> cells(512);
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    cells[size_t(y + x * 8 + z * 64)] = cellOf(patterns[i](x, y, z));
        CRunLengthCode code(8);
        code.setCells(cells.data());
        orders.insert(code.getAxisOrder());
        // The table maps each run to its own index, so decodeRunNumbers writes plain run numbers
        // into the cells.
        std::vector<uint16_t> numbers(size_t(code.getRunCount()));
        for (size_t r = 0; r < numbers.size(); ++r)
            numbers[r] = uint16_t(r);
        // Filled with 0xFFFF, which is above any run number here, so a cell that decoding passed
        // over fails the range check below.
        std::vector<uint16_t> runOf(512, 0xFFFF);
        ASSERT_TRUE(code.decodeRunNumbers(numbers.data(), 0xFFFF, runOf.data()));
        std::vector<TOstrelData> decoded(512);
        code.decodeInto(decoded.data());
        const uint8_t* bytes = code.codedBytes();
        // Each cell's run from its place in the walk of the code's order.
        int steps[3];
        // The steps turn a cell into its place in the walk: x * steps[0] + y * steps[1] + z *
        // steps[2]. For order 0 they are 1, 8 and 64, for order 6 they are 8, 1 and 64.
        ASSERT_TRUE(code.placeSteps(steps));
        std::vector<uint16_t> runAtPlace;
        for (size_t r = 0; r < numbers.size(); ++r) {
            const uint8_t* run = bytes + r * kRunRecordBytes;
            // Repeats each run's number over its length, so the list can be indexed by place; the
            // size check after the loop keeps every such index in range.
            runAtPlace.insert(runAtPlace.end(), std::max<int>(1, run[0] | run[1] << 8), uint16_t(r));
        }
        ASSERT_EQ(runAtPlace.size(), 512u);
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    ASSERT_EQ(runOf[size_t(y + x * 8 + z * 64)],
                              runAtPlace[size_t(x * steps[0] + y * steps[1] + z * steps[2])])
                        << x << "," << y << "," << z;
        for (size_t c = 0; c < 512; ++c) {
            ASSERT_LT(runOf[c], numbers.size()) << c;
            const uint8_t* run = bytes + size_t(runOf[c]) * kRunRecordBytes;
            // The words follow the two length bytes, low byte first. The top byte is made unsigned
            // before its shift, because shifted as an int it could reach the sign bit.
            const TOstrelData value(uint32_t(run[2] | run[3] << 8 | run[4] << 16 | uint32_t(run[5]) << 24),
                                    uint32_t(run[6] | run[7] << 8 | run[8] << 16 | uint32_t(run[9]) << 24),
                                    uint32_t(run[10] | run[11] << 8 | run[12] << 16 | uint32_t(run[13]) << 24));
            ASSERT_EQ(value, decoded[c]) << c;
            ASSERT_EQ(value, cells[c]) << c;
        }
    }
    // Fails if a change of patterns or of the choice of order leaves one of the six orders
    // untried.
    EXPECT_EQ(orders, (std::set<int>{0, 3, 6, 9, 12, 15}));
}

} // namespace
