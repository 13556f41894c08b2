// Voxel stream benchmarks, each against a reference in the same run:
//   segment bytes      a surface-like octree (height field, caves, water) of
//                      edge 128 written as the segment file holds it (octree
//                      section through zlib) against a plain column format
//                      of the same cells: per (x, z) column, runs along y of
//                      (uint16 length, three words), through zlib (default
//                      level); both are read back and must give the cells
//   sub-tree packing   compress and expand of one sub-tree of edge 32 against
//                      the plain column format of its cells, packed and
//                      unpacked (zlib both ways, runs decoded)
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster); the size benchmark also ours_bytes, ref_bytes and
// size_ratio = ref_bytes / ours_bytes (above 1: ours is smaller).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "voxel/CompressedNode.h"
#include "voxel/OctreeNode.h"
#include "voxel/OctreeStream.h"

namespace {

const TOstrelData kAir(0, 0, 0);
const TOstrelData kStone(3, 1, 0);
const TOstrelData kWater(5, 0x1000, 15);

// Ground below a rolling height field, a few spherical caves, water up to
// level 40 where the ground lies lower.
TOstrelData terrain(int x, int y, int z)
{
    const double h = 44.0 + 10.0 * std::sin(x * 0.07) * std::cos(z * 0.05) + 4.0 * std::sin((x + 2 * z) * 0.21);
    if (y < h) {
        const int cx = (x % 48) - 24, cy = y - 20, cz = (z % 40) - 20;
        if (cx * cx + cy * cy + cz * cz < 64)
            return kAir;
        return (x * 31 + y * 7 + z * 13) % 97 == 0 ? TOstrelData(12, 4, 0) : kStone;
    }
    return y < 40 ? kWater : kAir;
}

// The smallest tree for the cells of a cube: single leaves where uniform,
// full leaves at edge 8, inner nodes above.
qel_refptr<COzeOctreeNode> build(int x0, int y0, int z0, int edge)
{
    const TOstrelData first = terrain(x0, y0, z0);
    bool uniform = true;
    for (int z = z0; z < z0 + edge && uniform; ++z)
        for (int x = x0; x < x0 + edge && uniform; ++x)
            for (int y = y0; y < y0 + edge; ++y)
                if (!(terrain(x, y, z) == first)) {
                    uniform = false;
                    break;
                }
    if (uniform) {
        qel_refptr<COzeSingleNode> leaf(new COzeSingleNode(edge, nullptr));
        leaf->m_value = first;
        leaf->m_originX = x0;
        leaf->m_originY = y0;
        leaf->m_originZ = z0;
        return leaf;
    }
    if (edge == 8) {
        qel_refptr<COzeFullNode> leaf(new COzeFullNode(8));
        leaf->m_originX = x0;
        leaf->m_originY = y0;
        leaf->m_originZ = z0;
        leaf->m_property = new CSysIProperty();
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    leaf->setVoxel(CIVector3(x, y, z), terrain(x0 + x, y0 + y, z0 + z));
        leaf->m_code.flush();
        return leaf;
    }
    qel_refptr<COzeInnerNode> inner(new COzeInnerNode());
    const int h = edge / 2;
    for (int i = 0; i < 8; ++i)
        inner->setChild(i, build(x0 + (i & 1) * h, y0 + ((i >> 1) & 1) * h, z0 + ((i >> 2) & 1) * h, h).get());
    return inner;
}

std::vector<TOstrelData> dense(int x0, int y0, int z0, int edge)
{
    std::vector<TOstrelData> cells;
    cells.reserve(size_t(edge) * edge * edge);
    for (int z = z0; z < z0 + edge; ++z)
        for (int x = x0; x < x0 + edge; ++x)
            for (int y = y0; y < y0 + edge; ++y)
                cells.push_back(terrain(x, y, z));
    return cells;
}

// The plain column format: per (x, z) column, in the order the cells vector
// lays them out (z outer, x inner, y fastest), its runs along y.
void columnRuns(const std::vector<TOstrelData>& cells, int edge, std::vector<uint8_t>& runs)
{
    runs.clear();
    for (size_t c = 0; c < cells.size(); c += size_t(edge)) {
        int y = 0;
        while (y < edge) {
            int n = 1;
            while (y + n < edge && cells[c + size_t(y + n)] == cells[c + size_t(y)])
                ++n;
            uint8_t run[14];
            const uint16_t length = uint16_t(n);
            std::memcpy(run, &length, 2);
            std::memcpy(run + 2, cells[c + size_t(y)].m_data, 12);
            runs.insert(runs.end(), run, run + 14);
            y += n;
        }
    }
}

int packColumns(const std::vector<TOstrelData>& cells, int edge, std::vector<uint8_t>& runs,
                std::vector<uint8_t>& packed)
{
    columnRuns(cells, edge, runs);
    packed.resize(compressBound(uLong(runs.size())) + 4);
    const uint32_t rawBytes = uint32_t(runs.size());
    std::memcpy(packed.data(), &rawBytes, 4);
    uLongf n = uLongf(packed.size() - 4);
    compress(packed.data() + 4, &n, runs.data(), uLong(runs.size()));
    return int(n) + 4;
}

void unpackColumns(const std::vector<uint8_t>& packed, int bytes, std::vector<uint8_t>& runs,
                   std::vector<TOstrelData>& cells)
{
    uint32_t rawBytes = 0;
    std::memcpy(&rawBytes, packed.data(), 4);
    runs.resize(rawBytes);
    uLongf n = rawBytes;
    uncompress(runs.data(), &n, packed.data() + 4, uLong(bytes - 4));
    size_t at = 0;
    for (size_t r = 0; r + 14 <= n; r += 14) {
        uint16_t length;
        TOstrelData value;
        std::memcpy(&length, runs.data() + r, 2);
        std::memcpy(value.m_data, runs.data() + r + 2, 12);
        for (int k = 0; k < length && at < cells.size(); ++k)
            cells[at++] = value;
    }
}

// The cell at (x, y, z) of a tree whose top covers box.
TOstrelData cellOf(COzeOctreeNode* node, CIntBox box, int x, int y, int z)
{
    while (node && node->m_kind == COzeOctreeNode::KindInner) {
        const int child = childIndexOf(CIVector3(x, y, z), box.center());
        const int h = box.width() / 2;
        box.m_min = CIVector3(box.m_min.x + (child & 1) * h, box.m_min.y + ((child >> 1) & 1) * h,
                              box.m_min.z + ((child >> 2) & 1) * h);
        box.m_max = box.m_min.add(CIVector3(h, h, h));
        node = static_cast<COzeInnerNode*>(node)->m_children[child].get();
    }
    if (!node)
        return TOstrelData(0xFFFFFFFFu, 0, 0);
    if (node->m_kind == COzeOctreeNode::KindSingle)
        return static_cast<COzeSingleNode*>(node)->m_value;
    if (node->m_kind == COzeOctreeNode::KindFull)
        return static_cast<COzeFullNode*>(node)->readCell(CIVector3(x, y, z).sub(box.m_min));
    return TOstrelData(0xFFFFFFFEu, 0, 0);
}

void BM_SegmentBytesVsColumnRunsZlib(benchmark::State& state)
{
    rememberMainThread();
    QuietLog quiet;
    const int edge = 128;
    qel_refptr<COzeOctreeNode> top = build(0, 0, 0, edge);
    const std::vector<TOstrelData> cells = dense(0, 0, 0, edge);
    std::vector<uint8_t> runs, packed;
    PairTimer t;
    int ours = 0, ref = 0;
    qel_refptr<CMemoryStream> target;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            target = new CMemoryStream(true, 4096);
            qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target.get());
            writeOctreeSection(zip.get(), top.get());
            zip->endDeflate();
            ours = target->getLength();
        });
        t.ref += PairTimer::time([&] { ref = packColumns(cells, edge, runs, packed); });
    }
    t.report(state, double(cells.size()));
    state.counters["ours_bytes"] = ours;
    state.counters["ref_bytes"] = ref;
    state.counters["size_ratio"] = ours > 0 ? double(ref) / ours : 0;
    // Both forms read back to the same cells.
    std::vector<TOstrelData> back(cells.size());
    unpackColumns(packed, ref, runs, back);
    target->seek(0, 0);
    qel_refptr<CZipMemoryStream> unzip = CZipMemoryStream::createInflateStream(target.get());
    qel_refptr<COzeOctreeNode> read =
        readOctreeSection(unzip.get(), 0, kOctreeStreamVersion, CIntBox(0, 0, 0, edge, edge, edge), nullptr);
    bool same = back == cells && read;
    for (size_t i = 0; i < cells.size() && same; i += 7) {
        const int z = int(i / (size_t(edge) * edge)), x = int(i / size_t(edge) % size_t(edge)), y = int(i % size_t(edge));
        same = cellOf(read.get(), CIntBox(0, 0, 0, edge, edge, edge), x, y, z) == cells[i];
    }
    if (!same)
        state.SkipWithError("a stream does not read back to the cells");
}
BENCHMARK(BM_SegmentBytesVsColumnRunsZlib)->Unit(benchmark::kMillisecond);

// A root of one big segment of edge 64 whose child 0 is the sub-tree.
class BenchRoot : public COzeRootNodeBase {
public:
    COzeOctreeNode* getSegmentOctree(const CIVector2& index) const override
    {
        return index.x == 0 && index.y == 0 ? m_top.get() : nullptr;
    }
    int getDepth() const override { return 6; }
    CIVector3 getSegmentEdge() const override { return CIVector3(64, 64, 64); }
    CIntBox getRootBox() const override { return CIntBox(0, 0, 0, 64, 64, 64); }
    qel_refptr<COzeInnerNode> m_top;
};

void BM_SubtreeCompressExpandVsColumnRunsZlib(benchmark::State& state)
{
    rememberMainThread();
    QuietLog quiet;
    BenchRoot root;
    root.m_top = new COzeInnerNode();
    // The sub-tree at (0, 32, 0) holds the surface.
    const CIVector3 origin(0, 32, 0);
    qel_refptr<COzeOctreeNode> sub = build(origin.x, origin.y, origin.z, 32);
    if (sub->m_kind != COzeOctreeNode::KindInner) {
        state.SkipWithError("the sub-tree is uniform");
        return;
    }
    root.m_top->setChild(2, sub.get());
    for (int i = 0; i < 8; ++i)
        if (i != 2)
            root.m_top->setChild(i, build((i & 1) * 32, ((i >> 1) & 1) * 32, ((i >> 2) & 1) * 32, 32).get());
    auto* inner = static_cast<COzeInnerNode*>(sub.get());
    qel_refptr<COzeOctreeCompressed> companion(
        COzeOctreeCompressed::createCompanion(root.getExpandedSubtrees(), inner, origin));
    sub = nullptr;
    const std::vector<TOstrelData> cells = dense(origin.x, origin.y, origin.z, 32);
    std::vector<uint8_t> runs, packed;
    std::vector<TOstrelData> back(cells.size());
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            companion->invalidate(); // packing from the tree, not the kept bytes
            companion->compress();
            benchmark::DoNotOptimize(companion->expand());
        });
        t.ref += PairTimer::time([&] {
            const int n = packColumns(cells, 32, runs, packed);
            unpackColumns(packed, n, runs, back);
            benchmark::DoNotOptimize(back.data());
        });
    }
    t.report(state, 1);
    bool same = back == cells;
    COzeOctreeNode* expanded = companion->expand();
    for (size_t i = 0; i < cells.size() && same; ++i) {
        const int z = int(i / 1024), x = int(i / 32 % 32), y = int(i % 32);
        same = cellOf(expanded, CIntBox(origin, origin.add(CIVector3(32, 32, 32))), origin.x + x, origin.y + y,
                      origin.z + z) == cells[i];
    }
    if (!same)
        state.SkipWithError("a packed form does not give back the cells");
    root.getExpandedSubtrees()->unlinkAll();
}
BENCHMARK(BM_SubtreeCompressExpandVsColumnRunsZlib)->Unit(benchmark::kMicrosecond);

} // namespace
