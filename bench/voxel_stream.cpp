// Voxel stream benchmarks, each against a reference in the same run:
//   segment bytes      a surface-like octree (height field, caves, water) of
//                      edge 128 written as the segment file holds it (octree
//                      section through zlib) against zlib (default level) of
//                      the same cells stored densely, 12 bytes each
//   sub-tree packing   compress and expand of one sub-tree of edge 32 against
//                      zlib compress and uncompress of its dense cells
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster); the size benchmark also ours_bytes, ref_bytes and
// size_ratio = ref_bytes / ours_bytes (above 1: ours is smaller).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <cmath>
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

int deflatedSection(COzeOctreeNode* top)
{
    qel_refptr<CMemoryStream> target(new CMemoryStream(true, 4096));
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target.get());
    writeOctreeSection(zip.get(), top);
    zip->endDeflate();
    return target->getLength();
}

int zlibDense(const std::vector<TOstrelData>& cells, std::vector<uint8_t>& packed)
{
    const uLong bytes = uLong(cells.size() * sizeof(TOstrelData));
    packed.resize(compressBound(bytes));
    uLongf n = uLongf(packed.size());
    compress(packed.data(), &n, reinterpret_cast<const Bytef*>(cells.data()), bytes);
    return int(n);
}

void BM_SegmentBytesVsDenseZlib(benchmark::State& state)
{
    rememberMainThread();
    QuietLog quiet;
    const int edge = 128;
    qel_refptr<COzeOctreeNode> top = build(0, 0, 0, edge);
    const std::vector<TOstrelData> cells = dense(0, 0, 0, edge);
    std::vector<uint8_t> packed;
    PairTimer t;
    int ours = 0, ref = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] { ours = deflatedSection(top.get()); });
        t.ref += PairTimer::time([&] { ref = zlibDense(cells, packed); });
    }
    t.report(state, double(cells.size()));
    state.counters["ours_bytes"] = ours;
    state.counters["ref_bytes"] = ref;
    state.counters["size_ratio"] = ours > 0 ? double(ref) / ours : 0;
}
BENCHMARK(BM_SegmentBytesVsDenseZlib)->Unit(benchmark::kMillisecond);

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

void BM_SubtreeCompressExpandVsZlib(benchmark::State& state)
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
    std::vector<uint8_t> packed;
    std::vector<TOstrelData> back(cells.size());
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            companion->invalidate(); // packing from the tree, not the kept bytes
            companion->compress();
            benchmark::DoNotOptimize(companion->expand());
        });
        t.ref += PairTimer::time([&] {
            const int n = zlibDense(cells, packed);
            uLongf size = uLongf(back.size() * sizeof(TOstrelData));
            uncompress(reinterpret_cast<Bytef*>(back.data()), &size, packed.data(), uLong(n));
            benchmark::DoNotOptimize(back.data());
        });
    }
    t.report(state, 1);
    root.getExpandedSubtrees()->unlinkAll();
}
BENCHMARK(BM_SubtreeCompressExpandVsZlib)->Unit(benchmark::kMicrosecond);

} // namespace
