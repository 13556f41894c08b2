// Vertex collections and the geometry budget, each against a reference in the
// same run (ratio = reference / ours, above 1: ours is faster):
// - setIndicesPaged of 4 M indices into a blaster's client-memory copy:
//   32-bit against memcpy of the same bytes from one contiguous array, 16-bit
//   against std::transform narrowing the same values;
// - the 3-influence skinning filter run vertex by vertex through a filter
//   blaster's chain, against a flat loop over vertex structs that poses the
//   same vertices with the same arithmetic;
// - a frame's trim with 10,000 resident deferred blasters and nothing to
//   evict, against the same check on an std::list kept in use order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <vector>

#include "BenchSupport.h"
#include "canvas/RecordingCanvas.h"
#include "engine/DeferredVertexBlaster.h"
#include "engine/VertexCollection.h"
#include "shader/BoneBlock.h"
#include "shader/forward/SkinFilters.h"
#include "shader/forward/VertexFilter.h"
#include "vertex/VertexDescription.h"

namespace {

// Just over four million: 16 MiB of 32-bit indices, 8 MiB of 16-bit ones.
constexpr int kIndices = 4 * 1024 * 1024;

// Callers pass the byte size of one vertex, which has to agree with the structs whose memory they
// hand over: 52 for SkinVertex, 32 for OutVertex. The single element is declared the same way for
// every stride.
qel_refptr<CQelVertexDescription> plainDescription(int stride)
{
    qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(stride, 1);
    d->setElement(0, 0, 0, 3, 0);
    d->finish();
    return d;
}

// Arguments: index type (1 16-bit, 2 32-bit).
void BM_SetIndicesPaged(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    PagedIndexArray paged;
    paged.setSize(kIndices);
    std::vector<uint32_t> flat(kIndices);
    // Both arrays get the same values. The largest, 12,582,910, fits an int, but many exceed 16
    // bits, so the 16-bit run also checks the narrowing: i = 21845 gives 65536, which must be
    // stored as 0.
    for (int i = 0; i < kIndices; ++i)
        flat[size_t(i)] = paged[i] = uint32_t(i * 3 + 1);
    qel_refptr<CQelVertexDescription> d = plainDescription(12);
    // Only the indices are of interest, so a single vertex is enough.
    qel_refptr<VertexBlaster> blaster = new VertexBlaster(kIndices, 1, type, d.get(), nullptr, nullptr, true);
    // Sized for the wider type; the 16-bit run fills and compares only the first half.
    std::vector<uint8_t> target(size_t(kIndices) * 4);
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { blaster->setIndicesPaged(0, kIndices, paged); });
        timer.ref += PairTimer::time([&] {
            if (type == kIndexType32)
                std::memcpy(target.data(), flat.data(), size_t(kIndices) * 4);
            else
                std::transform(flat.begin(), flat.end(), reinterpret_cast<uint16_t*>(target.data()),
                               [](uint32_t v) { return static_cast<uint16_t>(v); });
        });
        benchmark::DoNotOptimize(blaster->getCpuIndexData());
        benchmark::DoNotOptimize(target.data());
    }
    // The stored values must match the reference's.
    const uint8_t* stored = blaster->getCpuIndexData();
    // The length follows the index type, because in the 16-bit run the second half of target is
    // never written.
    if (std::memcmp(stored, target.data(), size_t(kIndices) * size_t(indexSizeOfType(type))) != 0)
        state.SkipWithError("the paged upload differs from the reference");
    timer.report(state, kIndices);
}
BENCHMARK(BM_SetIndicesPaged)->Arg(kIndexType32)->Arg(kIndexType16)->Unit(benchmark::kMillisecond);

// The weighted skinning filter with a fixed pose.
class WeightedFilter : public frVertexFilter {
public:
    // The pose is borrowed, not copied, so it must outlive the filter.
    explicit WeightedFilter(const SBoneBlock* pose) : m_pose(pose) {}
    void filterVertices(const void* input, void* output) override
    {
        forwardskin::filterWeighted(m_pose, 3, input, output);
    }
    int getInputVertexSize() const override { return forwardskin::kWeightedInputSize; }
    int getOutputVertexSize() const override { return forwardskin::kOutputSize; }

private:
    const SBoneBlock* m_pose;
};

// The blaster is given an array of these as raw memory, so field order and size are part of the
// contract with the filter. Bone numbers are stored as floats. There is no weight for bone0: it
// gets what the other two leave of 1.
struct SkinVertex {
    float position[3], normal[3], uv[2];
    float bone0, weight1, bone1, weight2, bone2;
};
// Thirteen floats without padding; the input description below is made with the same 52.
static_assert(sizeof(SkinVertex) == 52);

// Eight floats, which lets the final check walk both outputs as plain float arrays.
struct OutVertex {
    float position[3], normal[3], uv[2];
};

// Rotates v by the quaternion q without building a matrix: t = 2 (q.xyz x v), then out = v + q.w t
// + q.xyz x t. This holds only for a q of unit length. For example q = (0, 1, 0, 0), a half turn
// about y, takes (1, 0, 0) to (-1, 0, 0).
inline void rotateBy(const CVector4& q, const float* v, float* out)
{
    const float tx = 2.0f * (q.y * v[2] - q.z * v[1]);
    const float ty = 2.0f * (q.z * v[0] - q.x * v[2]);
    const float tz = 2.0f * (q.x * v[1] - q.y * v[0]);
    out[0] = v[0] + q.w * tx + (q.y * tz - q.z * ty);
    out[1] = v[1] + q.w * ty + (q.z * tx - q.x * tz);
    out[2] = v[2] + q.w * tz + (q.x * ty - q.y * tx);
}

// The flat loop: the same posing, without checks or calls per vertex.
void referenceSkin(const SBoneBlock& pose, const std::vector<SkinVertex>& in, std::vector<OutVertex>& out)
{
    // out must already hold at least as many vertices as in, since nothing here resizes it. Bone
    // numbers are used as indices unchecked.
    for (size_t i = 0; i < in.size(); ++i) {
        const SkinVertex& v = in[i];
        const float w[3] = {1.0f - v.weight1 - v.weight2, v.weight1, v.weight2};
        const int b[3] = {int(v.bone0), int(v.bone1), int(v.bone2)};
        float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            float q[3], r[3];
            rotateBy(pose.rotations[b[k]], v.position, q);
            rotateBy(pose.rotations[b[k]], v.normal, r);
            // The bone's offset is added after the rotation, and to positions only; a normal is a
            // direction and is just rotated.
            p[0] += w[k] * (q[0] + pose.positions[b[k]].x);
            p[1] += w[k] * (q[1] + pose.positions[b[k]].y);
            p[2] += w[k] * (q[2] + pose.positions[b[k]].z);
            n[0] += w[k] * r[0];
            n[1] += w[k] * r[1];
            n[2] += w[k] * r[2];
        }
        // A blend of unit normals that point different ways is shorter than 1, so it is scaled
        // back. A sum close to zero is left as it is, which avoids dividing by zero.
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        OutVertex& o = out[i];
        for (int c = 0; c < 3; ++c) {
            o.position[c] = p[c];
            o.normal[c] = length >= 0.00001f ? n[c] / length : n[c];
        }
        o.uv[0] = v.uv[0];
        o.uv[1] = v.uv[1];
    }
}

void BM_WeightedSkinningFilter(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    SBoneBlock pose;
    pose.boneCount = 60;
    for (int b = 0; b < 60; ++b) {
        // This is half the angle turned: bone b rotates by 0.1 b radians about y. Sine and cosine
        // of one angle keep the quaternion at unit length, as rotateBy needs.
        const float angle = 0.05f * float(b);
        pose.rotations[b] = CVector4(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        pose.positions[b] = CVector3(float(b), 0.5f * float(b), -float(b));
    }
    std::vector<SkinVertex> vertices(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SkinVertex& v = vertices[size_t(i)];
        // The offsets 0, 7 and 19 modulo 60 give each vertex three different bones within the
        // pose: vertex 50 uses 50, 57 and 9. The weights come to 0.5, 0.25 and 0.25.
        v = SkinVertex{{float(i % 97), float(i % 31), float(i % 13)}, {0.0f, 0.6f, 0.8f}, {0.25f, 0.75f},
                       float(i % 60), 0.25f, float((i + 7) % 60), 0.25f, float((i + 19) % 60)};
    }
    qel_refptr<CQelVertexDescription> input = plainDescription(52);
    qel_refptr<CQelVertexDescription> output = plainDescription(32);
    qel_refptr<VertexCommands> commands = new VertexCommands(0);
    qel_refptr<testsupport::RecordingCanvas> canvas = new testsupport::RecordingCanvas();
    qel_refptr<VertexFilterBlaster> blaster = new VertexFilterBlaster(0, count, kIndexType32, 1, input.get(),
                                                                      output.get(), commands.get(), canvas.get());
    blaster->setVertices(0, count, vertices.data());
    WeightedFilter filter(&pose);
    blaster->setFilter(0, &filter);
    std::vector<OutVertex> reference(static_cast<size_t>(count));
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { blaster->draw(0, 0.0); });
        timer.ref += PairTimer::time([&] { referenceSkin(pose, vertices, reference); });
        // Cleared outside both timed parts, so that what the canvas records neither piles up over
        // the iterations nor counts for either side.
        canvas->clearJournal();
        benchmark::DoNotOptimize(reference.data());
    }
    float worst = 0.0f;
    const float* ours = reinterpret_cast<const float*>(blaster->getOutputVertices());
    const float* ref = reinterpret_cast<const float*>(reference.data());
    // Eight floats per vertex: position, normal and uv.
    for (size_t i = 0; i < size_t(count) * 8; ++i)
        worst = std::max(worst, std::fabs(ours[i] - ref[i]));
    // The two sides may round differently, so the comparison allows a small absolute difference
    // instead of asking for equal bits.
    if (worst > 1e-3f)
        state.SkipWithError("the filtered vertices differ from the reference");
    timer.report(state, count);
}
BENCHMARK(BM_WeightedSkinningFilter)->Arg(100000)->Unit(benchmark::kMillisecond);

// One object serves all the blasters of the trim benchmark. It stands for geometry of a given
// size: rebuild makes a part with no indices and as many 32-byte vertices as fill that size, so 27
// MiB becomes 884,736 vertices.
class NoGeometry : public DeferredVertexBlaster_Callback {
public:
    explicit NoGeometry(int64_t bytes) : m_bytes(bytes), m_description(plainDescription(32)) {}
    CQelString describe() override { return CQelString(u"bench"); }
    void rebuild(DeferredVertexBlaster*, DeferredVertexBlasterParts& parts) override
    {
        parts.push_back(
            new VertexBlaster(0, int(m_bytes / 32), kIndexType32, m_description.get(), nullptr, nullptr, false));
    }

private:
    int64_t m_bytes;
    qel_refptr<CQelVertexDescription> m_description;
};

struct ListEntry {
    double lastUse;
    int64_t bytes;
};

void BM_TrimWithNothingToEvict(benchmark::State& state)
{
    constexpr int kBlasters = 10000;
    QuietLog quiet;
    // Over budget, everything in use.
    qel_refptr<NoGeometry> each = new NoGeometry(27 * 1024 * 1024);
    std::vector<qel_refptr<DeferredVertexBlaster>> blasters;
    std::list<ListEntry> reference;
    // Needs 64 bits: 10,000 entries of 27 MiB come to about 283 billion bytes.
    int64_t referenceTotal = 0;
    for (int i = 0; i < kBlasters; ++i) {
        blasters.push_back(new DeferredVertexBlaster(CBox(), each.get()));
        blasters.back()->touch(0, 100.0);
        // Newest at the front, so the back is always the entry unused for longest.
        reference.push_front(ListEntry{100.0, 27 * 1024 * 1024});
        referenceTotal += 27 * 1024 * 1024;
    }
    DeferredVertexBlaster_Controller& controller = DeferredVertexBlaster_Controller::instance();
    PairTimer timer;
    // One second after the last use of every blaster.
    double time = 101.0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { controller.trim(time); });
        timer.ref += PairTimer::time([&] {
            while (referenceTotal >= kDeferredGeometryBudget && !reference.empty()) {
                // The list is in use order, so if the back entry has not been idle long enough, no
                // other has either. Here that ends the loop at its first entry, and the reference
                // costs one look per frame.
                if (!(time - reference.back().lastUse > kDeferredIdleSeconds))
                    break;
                referenceTotal -= reference.back().bytes;
                reference.pop_back();
            }
        });
        benchmark::DoNotOptimize(referenceTotal);
        // Time moves on as between frames, but so slowly that a million iterations add only one
        // second of idle time; larger steps could carry the blasters past the idle limit in a long
        // run.
        time += 1e-6;
    }
    // The count is the controller's own, so it matches only if all 10,000 are still there and no
    // deferred blaster from elsewhere is counted with them.
    if (controller.getCount() != kBlasters)
        state.SkipWithError("trimming evicted geometry in use");
    timer.report(state, 1);
}
BENCHMARK(BM_TrimWithNothingToEvict);

} // namespace
