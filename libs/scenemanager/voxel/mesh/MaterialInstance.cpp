/*
 * Keeps a mesh pool of compressed vertices and triangle indices and decodes it into drawing
 * buffers on demand. Vertices and triangles are allocated and recycled until createSceneMesh wraps
 * the pool in a deferred mesh, whose callback later calls fillVertexBlaster. Between uses a worker
 * thread may zip the arrays away; the shared store's mutex and flags settle who may touch them.
 * Writing calls go through prepareForWrite first, and readyToRead brings the arrays back for
 * reading. Static sets of pools and two counters serve the sweeps that limit memory.
 */
#include "voxel/mesh/MaterialInstance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "core/Log.h"
#include "io/ZipBlock.h"
#include "system/JobQueue.h"
#include "system/ByteTally.h"
#include "engine/VertexCollection.h"
#include "port/SystemPort.h"
#include "shader/forward/SceneShader.h"
#include "builder/VertexGrow.h"
#include "text/TextConvert.h"
#include "vertex/VertexDescription.h"
#include "voxel/BlockText.h"
#include "voxel/mesh/Painter.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

const char* const kSurfaceTypeNames[kSurfaceTypeCount] = {
    "QEL_MAT_DEFAULT",  "QEL_MAT_STONE",          "QEL_MAT_IRON",           "QEL_MAT_WOOD",
    "QEL_MAT_WOODNATURAL", "QEL_MAT_ICE",         "QEL_MAT_SNOW",           "QEL_MAT_GRASS",
    "QEL_MAT_DIRT",     "QEL_MAT_MONSTER",        "QEL_MAT_ELECTRONIC",     "QEL_MAT_GLASS",
    "QEL_MAT_SAND",     "QEL_MAT_LAVA",           "QEL_MAT_LEAF",           "QEL_MAT_LEAFFOREST",
    "QEL_MAT_FLOWER",   "QEL_MAT_WATERLOWERHALF", "QEL_MAT_WATERUPPERHALF", "QEL_MAT_WATERUNDER",
    "QEL_MAT_CONCRETE", "QEL_MAT_AIR"};

const char* const kEnvironmentNames[kEnvironmentCount] = {
    "QEL_ENVIRONMENT_GRASSLAND", "QEL_ENVIRONMENT_BUNKER",     "QEL_ENVIRONMENT_DUNGEON",
    "QEL_ENVIRONMENT_MOUNTAIN",  "QEL_ENVIRONMENT_FOREST",     "QEL_ENVIRONMENT_DESERT",
    "QEL_ENVIRONMENT_DUNGEON_ICE", "QEL_ENVIRONMENT_TUNDRA",   "QEL_ENVIRONMENT_SWAPLAND",
    "QEL_ENVIRONMENT_RAIN",      "QEL_ENVIRONMENT_STORM",      "QEL_ENVIRONMENT_THUNDERSTORM",
    "QEL_ENVIRONMENT_SANDSTORM", "QEL_ENVIRONMENT_SNOWFALL",   "QEL_ENVIRONMENT_UNDERWATER",
    "QEL_ENVIRONMENT_BEACH",     "QEL_ENVIRONMENT_FIRE"};

const char* const kDashes = "----------------------";

// The shared decode buffer of fillVertexBlaster (main thread only).
std::vector<uint8_t>& scratchBuffer()
{
    // Kept for the life of the process, so ordinary rebuilds allocate nothing. Two rebuilds at
    // once would overwrite each other's vertices.
    static std::vector<uint8_t> buffer(CGlobalMaterialInstance::kScratchBytes);
    return buffer;
}

// decodeUnitByte for every byte.
const float* unitByteTable()
{
    // Entry 0 is -1 and entry 255 is 1, but no entry is exactly 0: 127 gives about -0.0039 and 128
    // about 0.0039.
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = float(b) / 255.0f * 2.0f - 1.0f;
        return t;
    }();
    return table.data();
}

// Truncates towards zero within [lo, hi]. The negated test also sends NaN to lo. Both ends are
// handled before the cast because converting a float that does not fit an int is undefined. For hi
// = 2147483647, float(hi) rounds up to 2^31, so whatever passes the second test still fits.
int32_t clampToInt(float v, int32_t lo, int32_t hi)
{
    if (!(v >= float(lo)))
        return lo;
    if (v >= float(hi))
        return hi;
    return int32_t(v);
}

} // namespace

uint8_t encodeUnitByte(float c)
{
    // Maps [-1, 1] onto 0..255 by truncation: -1 gives 0, 0 gives 127 (from 127.5) and 1 gives
    // 255. Values outside are clamped to the ends.
    return uint8_t(clampToInt((c * 0.5f + 0.5f) * 255.0f, 0, 255));
}

float decodeUnitByte(uint8_t b)
{
    return unitByteTable()[b];
}

// Fixed point in steps of 1/16384 with an offset of a half: 0 is stored as 8192 and 1 as 24576.
// Sixteen bits cover -2.5 to just under 1.5; beyond that the value comes back moved by a multiple
// of 4, so 1.5 decodes as -2.5, the same place in a repeating texture.
int16_t encodeTexCoord(float t)
{
    // Truncated to an integer, then kept modulo 2^16.
    const int32_t i = clampToInt((t + 0.5f) * 16384.0f, -2147483647, 2147483647);
    return int16_t(uint16_t(uint32_t(i) & 0xFFFFu));
}

float decodeTexCoord(int16_t t)
{
    return float(t) * (1.0f / 16384.0f) - 0.5f;
}

// Keeps 4 bits of red, 5 of green and 4 of blue, in bits 0-3, 4-8 and 9-12; alpha is dropped.
// White, 0xFFFFFFFF, becomes 0x1FFF.
uint16_t encodeVertexColour(uint32_t rgba)
{
    const uint32_t r = rgba & 0xFFu, g = (rgba >> 8) & 0xFFu, b = (rgba >> 16) & 0xFFu;
    return uint16_t((r >> 4) | ((g >> 3) << 4) | ((b >> 4) << 9));
}

// The lost low bits come back as zero and alpha as 255, so a stored white, 0x1FFF, decodes to
// 0xFFF0F8F0, slightly darker than it went in.
uint32_t decodeVertexColour(uint16_t c)
{
    const uint32_t r = (c & 0xFu) << 4, g = ((c >> 4) & 0x1Fu) << 3, b = ((c >> 9) & 0xFu) << 4;
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}

const char* surfaceTypeName(int index)
{
    return index >= 0 && index < kSurfaceTypeCount ? kSurfaceTypeNames[index] : "";
}

const char* environmentName(int index)
{
    return index >= 0 && index < kEnvironmentCount ? kEnvironmentNames[index] : "";
}

void dumpSurfaceTypeCounts(const int32_t counts[kSurfaceTypeCount])
{
    qelLogLine(kDashes);
    for (int i = 0; i < 21; ++i)
        qelLogLine(std::string(kSurfaceTypeNames[i]) + ": " + std::to_string(counts[i]));
    qelLogLine(kDashes);
}

void dumpEnvironmentWeights(const float weights[kEnvironmentCount])
{
    static const int kOrder[kEnvironmentCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 15};
    qelLogLine(kDashes);
    for (int i : kOrder) {
        char text[64];
        std::snprintf(text, sizeof(text), "%g", double(weights[i]));
        qelLogLine(std::string(kEnvironmentNames[i]) + ": " + text);
    }
    qelLogLine(kDashes);
}

// ---------------------------------------------------------------------------

CQelString CGlobalMaterialInstance_DeferredVertexBlaster_Callback::describe()
{
    // The pool's destructor detaches this callback, which is reference-counted and may live on, so
    // m_pool is tested here and in rebuild.
    return m_pool ? m_pool->describe() : CQelString(u"CGlobalMaterialInstance()");
}

void CGlobalMaterialInstance_DeferredVertexBlaster_Callback::rebuild(DeferredVertexBlaster*,
                                                                     DeferredVertexBlasterParts& parts)
{
    if (m_pool)
        m_pool->fillVertexBlaster(0, parts);
}

CGlobalMaterialInstance_Container_Callback::CGlobalMaterialInstance_Container_Callback(CGlobalMaterialInstance* pool)
    : m_pool(pool)
{
}

CGlobalMaterialInstance_Container_Callback::~CGlobalMaterialInstance_Container_Callback() = default;

CQelString CGlobalMaterialInstance_Container_Callback::describe()
{
    return m_pool->describe();
}

void CGlobalMaterialInstance_Container_Callback::rebuild(DeferredVertexBlaster*, DeferredVertexBlasterParts& parts)
{
    // When the packed block cannot be unpacked, fillVertexBlaster adds nothing to parts; the
    // caller gets no other sign of it here.
    m_pool->fillVertexBlaster(0, parts);
}

bool CGlobalMaterialInstance_Container_Callback::isSourceReady() { return m_pool->canBuildNow(); }

bool CGlobalMaterialInstance_Container_Callback::canRebuildAtOnce() { return m_pool->canBuildAtOnce(); }

void CGlobalMaterialInstance_Container_Callback::wantSource(bool wanted) { m_pool->wantArrays(wanted); }

void CGlobalMaterialInstance_Container_Callback::geometryDropped() { m_pool->buildAtOnceAfterDrop(); }

// ---------------------------------------------------------------------------

CQelVertexDescription* CGlobalMaterialInstance::defaultVertexDescription()
{
    // The static reference keeps the layout alive, so the raw pointer handed out stays valid. The
    // stride adds up from 3 + 2 + 3 + 4 floats, 48 bytes, and 4 bytes of colour.
    static qel_refptr<CQelVertexDescription> layout = [] {
        qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(52, 5);
        d->push(0, 3, 0);
        d->push(5, 2, 0);
        d->push(1, 3, 0);
        d->push(6, 4, 0);
        d->push(2, 4, 1);
        d->finish();
        return d;
    }();
    return layout.get();
}

CGlobalMaterialInstance::CGlobalMaterialInstance(COstrelController* controller, SGlobalMaterial* global,
                                                 scenemanager::SceneManager* scene, const CVector3& origin,
                                                 CStdOstrelPainter* painter)
    : m_typeCounts(kSurfaceTypeCount), m_globalMaterial(global), m_scene(scene), m_origin(origin),
      m_painter(painter), m_controller(controller)
{
    for (int i = 0; i < kSurfaceTypeCount; ++i)
        m_typeCounts[i] = 0;
    m_blasterCallback = new CGlobalMaterialInstance_DeferredVertexBlaster_Callback(this);
    if (global)
        m_material = global->renderMaterial;
    scenemanager::Shader* shader = m_material ? m_material->getShader() : nullptr;
    // A missing material, a missing shader and a shader without a description all end at the
    // built-in layout, so fillVertexBlaster can use the description without a test.
    m_vertexDescription = shader && shader->getVertexDescription() ? shader->getVertexDescription()
                                                                   : defaultVertexDescription();
}

namespace {

CByteTally& poolTally()
{
    static CByteTally tally;
    return tally;
}

// The packed block: the vertex records, then the indices, each copied page
// by page.
template <typename Paged>
uint8_t* copyOut(uint8_t* out, const Paged& array, int count)
{
    using T = std::remove_reference_t<decltype(array[0])>;
    // Elements lie side by side only within a page, so each copy starts at a page's first element
    // and stops at its end. With pages of 1024, for instance, 2500 elements would go in copies of
    // 1024, 1024 and 452.
    for (int first = 0; first < count; first += Paged::kPageSize) {
        const int n = std::min(int(Paged::kPageSize), count - first);
        std::memcpy(out, &array[first], size_t(n) * sizeof(T));
        out += size_t(n) * sizeof(T);
    }
    return out;
}

template <typename Paged>
const uint8_t* copyIn(const uint8_t* in, Paged& array, int count)
{
    using T = std::remove_reference_t<decltype(array[0])>;
    // Sized before the copying, so the pages exist when they are written. The array ends with
    // exactly count elements and no spare room.
    array.setSize(count);
    for (int first = 0; first < count; first += Paged::kPageSize) {
        const int n = std::min(int(Paged::kPageSize), count - first);
        std::memcpy(&array[first], in, size_t(n) * sizeof(T));
        in += size_t(n) * sizeof(T);
    }
    return in;
}

// What one pool's vertices and indices take unpacked.
struct SPoolShape {
    int vertexCount = 0;
    int indexCount = 0;
    bool shortIndices = true;
    // The unpacked length is worked out from the counts, not stored with the block. Counts and
    // index width must therefore be those the arrays had when they were packed.
    size_t rawBytes() const
    {
        return size_t(vertexCount) * sizeof(SGlobalCompressedVertex) +
               size_t(indexCount) * (shortIndices ? sizeof(uint16_t) : sizeof(uint32_t));
    }
};

std::vector<uint8_t> packArrays(const SPoolArrays& a, const SPoolShape& shape)
{
    const size_t raw = shape.rawBytes();
    // An empty result means failure to the caller. The upper limit keeps the later casts of the
    // length to 32 bits exact.
    if (raw == 0 || raw > size_t(UINT32_MAX) / 2)
        return {};
    std::vector<uint8_t> plain(raw);
    uint8_t* out = copyOut(plain.data(), a.vertices, shape.vertexCount);
    if (shape.shortIndices)
        copyOut(out, a.shortIndexPages, shape.indexCount);
    else
        copyOut(out, a.indices, shape.indexCount);
    std::vector<uint8_t> packed(zipCompressBound(uint32_t(raw)));
    uint64_t length = packed.size();
    if (zipCompress(packed.data(), &length, plain.data(), uint32_t(raw), 1) != 0)
        return {};
    packed.resize(size_t(length));
    // The buffer was sized for the worst case. Giving the rest back matters because the memory
    // tally counts the vector's capacity, not its size.
    packed.shrink_to_fit();
    return packed;
}

std::unique_ptr<SPoolArrays> unpackArrays(const std::vector<uint8_t>& packed, const SPoolShape& shape)
{
    const size_t raw = shape.rawBytes();
    std::vector<uint8_t> plain(raw);
    uint64_t length = raw;
    // Any other length would put the boundary between vertices and indices in the wrong place, so
    // it counts as a failure just like an unzip error.
    if (packed.empty() || zipUncompress(plain.data(), &length, packed.data(), uint32_t(packed.size())) != 0 ||
        length != raw)
        return nullptr;
    auto a = std::make_unique<SPoolArrays>();
    const uint8_t* in = copyIn(plain.data(), a->vertices, shape.vertexCount);
    if (shape.shortIndices)
        copyIn(in, a->shortIndexPages, shape.indexCount);
    else
        copyIn(in, a->indices, shape.indexCount);
    return a;
}

std::atomic<bool>& jobsHeld()
{
    static std::atomic<bool> held{false};
    return held;
}

// Packs a final pool's arrays, or unpacks them, on the pools' worker; the
// result goes into the store under its lock.
class CPoolStoreJob : public CBaseJob {
public:
    // Holding the store by shared pointer lets the pool be destroyed while the job waits or runs.
    // The shape is a copy, so the worker never reads the pool's own counters.
    CPoolStoreJob(std::shared_ptr<SPoolStore> store, const SPoolShape& shape, bool unpack, uint64_t ticket)
        : m_store(std::move(store)), m_shape(shape), m_unpack(unpack), m_ticket(ticket)
    {
    }
    bool isReady() override { return !jobsHeld().load(); }
    void executeJob(int, int) override
    {
        {
            std::lock_guard<std::mutex> hold(m_store->lock);
            // Both postStoreJob and prepareForWrite raise the ticket, so only the job posted last
            // can match. A job called off leaves busy and running alone: by now they may describe
            // a newer job.
            if (m_store->ticket != m_ticket) { // called off while it waited
                m_store.reset();
                setFinished();
                return;
            }
            // Set in the same locked section as the ticket test, so prepareForWrite finds either a
            // job it can still call off or one it has to wait for.
            m_store->running = true;
        }
        if (m_unpack)
            unpack();
        else
            pack();
        // A store whose pool has gone ends here, not when the finished job
        // is next looked at.
        m_store.reset();
        setFinished();
    }

private:
    void pack()
    {
        // Nobody changes or frees the arrays while this job runs.
        std::vector<uint8_t> packed = packArrays(*m_store->arrays, m_shape);
        // Declared outside the locked scope, so the arrays are freed after the lock is released
        // and the main thread does not wait for that.
        std::unique_ptr<SPoolArrays> given;
        {
            std::lock_guard<std::mutex> hold(m_store->lock);
            // The arrays stay where they are, and failed keeps later calls from posting another
            // pack for the same pool.
            if (packed.empty()) {
                m_store->failed = true;
            } else {
                m_store->packed = std::move(packed);
                // The arrays go when nobody wants them, or when a final pool has been built or
                // evicted. An editable pool that became wanted during the packing keeps them, with
                // the packed copy beside them.
                if (!m_store->wanted || (!m_store->editable && (m_store->built || m_store->evicted))) {
                    given = std::move(m_store->arrays);
                    m_store->hasArrays = false;
                }
            }
            m_store->busy = m_store->running = false;
            m_store->count();
        }
    }
    void unpack()
    {
        // The packed block stays as it is while a job runs.
        std::unique_ptr<SPoolArrays> fresh = unpackArrays(m_store->packed, m_shape);
        std::unique_ptr<SPoolArrays> given;
        std::lock_guard<std::mutex> hold(m_store->lock);
        // If neither the failure nor one of the two cases below applies, the fresh copy is simply
        // dropped: for example, nobody wants the arrays any more, or readyToRead has already
        // unpacked them itself.
        if (!fresh) {
            m_store->failed = true;
        } else if (!m_store->arrays && m_store->wanted) {
            m_store->arrays = std::move(fresh);
            m_store->hasArrays = true;
            // These arrays have not been put into buffers yet, so the pool can count as waiting
            // for its build again.
            m_store->built = false;
            m_store->count();
        } else if (m_store->arrays && m_store->built && !m_store->editable) {
            // Built meanwhile from arrays unpacked at once: the buffers hold
            // them now, and the packed block stays for the next build.
            given = std::move(m_store->arrays);
            m_store->hasArrays = false;
            m_store->count();
        }
        // Cleared under the lock as the last step: with busy false, other code may replace or free
        // the arrays and the packed block.
        m_store->busy = m_store->running = false;
    }

    std::shared_ptr<SPoolStore> m_store;
    SPoolShape m_shape;
    bool m_unpack;
    uint64_t m_ticket;
};

// The pools' worker thread (main thread).
CSingleJobWorker& poolWorker()
{
    // What the jobs use is made first, so it outlives the worker's thread.
    jobsHeld();
    poolTally();
    static CSingleJobWorker worker;
    return worker;
}

} // namespace

// Runs when the last holder lets go, be it the pool or a job, so the bytes stay in the tally for
// as long as they exist.
SPoolStore::~SPoolStore() { poolTally().take(counted); }

namespace {

// The pools made final and not yet gone (main thread).
std::unordered_set<CGlobalMaterialInstance*>& finalPools()
{
    static std::unordered_set<CGlobalMaterialInstance*> pools;
    return pools;
}

// A rising number, not a time. The store with the lowest waitingOrder has waited longest and is
// the first that keepWaitingArraysWithin gives up.
uint64_t& waitingClock()
{
    static uint64_t clock = 0;
    return clock;
}

// The normal-mode pools whose mesh is made and not yet gone (main thread).
std::unordered_set<CGlobalMaterialInstance*>& editablePools()
{
    static std::unordered_set<CGlobalMaterialInstance*> pools;
    return pools;
}

// The calls of packEditablePoolsAway so far (main thread).
uint64_t& sweepClock()
{
    static uint64_t clock = 0;
    return clock;
}

// A store whose arrays wait for their level's first build (lock held).
bool waitsForBuild(const SPoolStore& st) { return st.arrays && st.wanted && !st.built && !st.evicted; }

} // namespace

// Call it with the store's lock held, after every change to arrays or packed; otherwise the tally
// drifts from what is held. The size of the arrays is remembered while they exist, so that it can
// still be reported once they are packed away.
void SPoolStore::count()
{
    if (arrays)
        arrayBytesWhenHeld = arrays->getAllocatedBytes();
    poolTally().change(counted, (arrays ? arrays->getAllocatedBytes() : 0) + int64_t(packed.capacity()));
}

// Both sets hold raw pointers, so the pool has to leave them before its memory goes. No job is
// waited for, since a job has its own reference to the store and reads nothing from the pool.
CGlobalMaterialInstance::~CGlobalMaterialInstance()
{
    poolTally().take(m_countedBytes);
    finalPools().erase(this);
    editablePools().erase(this);
    m_blasterCallback->detach();
}

int64_t CGlobalMaterialInstance::getAllocatedBytes() const
{
    const int64_t own = m_triangleMaterials.getAllocatedBytes() + m_vertexRefCounts.getAllocatedBytes();
    std::lock_guard<std::mutex> hold(m_store->lock);
    return own + (m_store->arrays ? m_store->arrays->getAllocatedBytes() : 0) + int64_t(m_store->packed.capacity());
}

int64_t CGlobalMaterialInstance::getPackedBytes() const
{
    std::lock_guard<std::mutex> hold(m_store->lock);
    return int64_t(m_store->packed.capacity());
}

// Ready means arrays at hand, or an evicted pool that is wanted and has a sound packed block,
// which fillVertexBlaster unpacks itself. While an unpacking asked for by wantArrays is under way
// the answer is no, because wantArrays cleared evicted: the build then waits for the worker and
// does not repeat its work on the main thread.
bool CGlobalMaterialInstance::canBuildNow() const
{
    if (hasArrays())
        return true;
    std::lock_guard<std::mutex> hold(m_store->lock);
    const SPoolStore& st = *m_store;
    return st.evicted && st.wanted && !st.packed.empty() && !st.failed;
}

// Wider than canBuildNow: a sound packed block is enough, whether or not the pool is wanted or
// evicted. The price is an unpacking within the build itself.
bool CGlobalMaterialInstance::canBuildAtOnce() const
{
    if (hasArrays())
        return true;
    std::lock_guard<std::mutex> hold(m_store->lock);
    return !m_store->packed.empty() && !m_store->failed;
}

// Marking the store evicted lets canBuildNow accept the packed block as soon as the pool is
// wanted, without a trip through the worker.
void CGlobalMaterialInstance::buildAtOnceAfterDrop()
{
    if (!m_containerMode)
        return;
    std::lock_guard<std::mutex> hold(m_store->lock);
    // Arrays at hand, or a pack that gives them up at its end: either way
    // the next build finds them, or unpacks them.
    if (!m_store->failed)
        m_store->evicted = true;
}

int64_t CGlobalMaterialInstance::getArrayBytes() const
{
    std::lock_guard<std::mutex> hold(m_store->lock);
    return m_store->arrays ? m_store->arrays->getAllocatedBytes() : 0;
}

int64_t CGlobalMaterialInstance::liveBytes() { return poolTally().bytes(); }

int64_t CGlobalMaterialInstance::waitingArrayBytes()
{
    int64_t bytes = 0;
    for (CGlobalMaterialInstance* pool : finalPools()) {
        std::lock_guard<std::mutex> hold(pool->m_store->lock);
        if (waitsForBuild(*pool->m_store))
            bytes += pool->m_store->arrays->getAllocatedBytes();
    }
    return bytes;
}

// Adds up the arrays of final pools that wait for their first build and, when they exceed room,
// gives up the longest-waiting ones until the rest fits. A negative room only measures. Returns
// the bytes still counted as waiting. Example: three pools of 4 MB and a room of 6 MB lose the two
// oldest, taking the total from 12 to 8 to 4.
int64_t CGlobalMaterialInstance::keepWaitingArraysWithin(int64_t room)
{
    struct Waiting {
        uint64_t order;
        int64_t bytes;
        CGlobalMaterialInstance* pool;
    };
    std::vector<Waiting> waiting;
    int64_t total = 0;
    for (CGlobalMaterialInstance* pool : finalPools()) {
        std::lock_guard<std::mutex> hold(pool->m_store->lock);
        const SPoolStore& st = *pool->m_store;
        if (!waitsForBuild(st))
            continue;
        waiting.push_back({st.waitingOrder, st.arrays->getAllocatedBytes(), pool});
        total += waiting.back().bytes;
    }
    if (room < 0 || total <= room)
        return total;
    // Oldest first: the pools that became wanted most recently keep their arrays.
    std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) { return a.order < b.order; });
    for (const Waiting& w : waiting) {
        if (total <= room)
            break;
        std::unique_ptr<SPoolArrays> given;
        bool post = false;
        {
            std::lock_guard<std::mutex> hold(w.pool->m_store->lock);
            SPoolStore& st = *w.pool->m_store;
            // A pool whose packing failed keeps its arrays: they are all it has.
            if (st.failed)
                continue;
            // From here waitsForBuild no longer counts this pool. Its bytes come off the total
            // below even if a pack job still holds the arrays, which then go when that job ends.
            st.evicted = true;
            // With a packed block at hand the arrays can go at once. Without one they must be
            // packed first, and a job already under way sees evicted at its end.
            if (!st.packed.empty() && !st.busy) {
                given = std::move(st.arrays);
                st.hasArrays = false;
                st.count();
            } else if (!st.busy) {
                st.busy = post = true;
            }
        }
        if (post)
            w.pool->postStoreJob(false);
        total -= w.bytes;
    }
    return total;
}

// Takes the store's lock itself, so a caller must not hold it: std::mutex cannot be locked twice
// by one thread.
void CGlobalMaterialInstance::countMemory()
{
    poolTally().change(m_countedBytes, m_triangleMaterials.getAllocatedBytes() + m_vertexRefCounts.getAllocatedBytes());
    std::lock_guard<std::mutex> hold(m_store->lock);
    m_store->count();
}

// The caller has set busy under the lock and released it again, as the lock is taken here. Raising
// the ticket turns any older job still in the queue into one that is called off.
void CGlobalMaterialInstance::postStoreJob(bool unpack)
{
    // From now on reads and writes must check the store, because the job may take the arrays away
    // at any moment.
    m_mayBePacked = true;
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> hold(m_store->lock);
        ticket = ++m_store->ticket;
    }
    poolWorker().post(
        new CPoolStoreJob(m_store, SPoolShape{m_vertexCount, m_indexCount, m_shortIndices}, unpack, ticket));
}

// Records whether a final pool's level needs its arrays, and starts the matching work: an
// unpacking when they are wanted but gone, an immediate release when they are unwanted and a
// packed copy exists, or a packing when there is no copy yet. Pools in normal mode are left to
// packEditablePoolsAway.
void CGlobalMaterialInstance::wantArrays(bool wanted)
{
    if (!m_containerMode)
        return;
    std::unique_ptr<SPoolArrays> given;
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(m_store->lock);
        SPoolStore& st = *m_store;
        st.wanted = wanted;
        // The job under way reads wanted when it ends, so recording the new value is enough.
        if (st.busy)
            return;
        if (wanted && !st.arrays && !st.packed.empty() && !st.failed) {
            st.busy = post = true;
            st.evicted = false;
            st.waitingOrder = ++waitingClock();
        } else if (!wanted && st.arrays && !st.packed.empty()) {
            given = std::move(st.arrays);
            st.hasArrays = false;
            st.count();
        } else if (!wanted && st.arrays && !st.failed) {
            st.busy = post = true;
        }
    }
    // A posted unpacking has no arrays and a posted packing has them, so hasArrays tells the two
    // cases apart.
    if (post)
        postStoreJob(!m_store->hasArrays);
}

void CGlobalMaterialInstance::holdBackgroundWork(bool held)
{
    jobsHeld() = held;
    if (!held && poolWorker().isStarted()) // wakes the worker, which looks at the held jobs again
        poolWorker().post(new CBaseJob());
}

void CGlobalMaterialInstance::finishBackgroundWork()
{
    poolWorker().waitForAll();
}

// The caller holds the store's lock. The packed block is kept, so a final pool can drop the arrays
// again after its build without a second packing. On failure the store is unchanged, and the
// caller decides whether to mark it failed.
bool CGlobalMaterialInstance::unpackNow()
{
    std::unique_ptr<SPoolArrays> fresh =
        unpackArrays(m_store->packed, SPoolShape{m_vertexCount, m_indexCount, m_shortIndices});
    if (!fresh) {
        qelLogLine("CGlobalMaterialInstance: the packed pool " + toUtf8(describe()) + " did not unpack; it draws nothing");
        return false;
    }
    m_store->arrays = std::move(fresh);
    m_store->hasArrays = true;
    m_store->built = false;
    m_store->evicted = false;
    m_store->count();
    return true;
}

// Makes sure the arrays can be read and returns false if they cannot be recovered. Unpacking
// happens on the calling thread with the lock held, so the worker cannot change the store in
// between.
bool CGlobalMaterialInstance::readyToRead() const
{
    // Marks the pool as in use, which keeps packEditablePoolsAway from sending it off for the next
    // idleSweeps sweeps.
    m_lastRead = sweepClock();
    // While no job has been posted since the last write or mesh creation the arrays cannot have
    // gone, so the usual read takes no lock.
    if (!m_mayBePacked)
        return true;
    auto* self = const_cast<CGlobalMaterialInstance*>(this);
    std::unique_lock<std::mutex> lk(m_store->lock);
    // Wanted, a pack still running keeps the arrays it reads.
    if (!m_containerMode)
        m_store->wanted = true;
    if (m_store->arrays)
        return true;
    // At once, without waiting for an unpacking queued behind other jobs
    // (it only reads the packed block, as this does, and then finds the
    // arrays here).
    if (m_store->failed)
        return false;
    if (!self->unpackNow()) {
        m_store->failed = true;
        return false;
    }
    return true;
}

// Brings the pool into a state where it can be changed: no job reading it, arrays present and no
// packed copy. The writing methods call it whenever m_mayBePacked is set, and it clears that flag
// at the end, so a run of writes pays for it once.
void CGlobalMaterialInstance::prepareForWrite()
{
    if (!m_mayBePacked)
        return;
    std::unique_lock<std::mutex> lk(m_store->lock);
    SPoolStore& st = *m_store;
    // A job still waiting in the queue is called off; one that has begun
    // is waited for (it reads the arrays or the packed block).
    if (st.busy && !st.running) {
        // The queued job finds another ticket when its turn comes and drops out, so there is no
        // need to wait for it.
        ++st.ticket;
        st.busy = false;
    }
    settleStore(lk);
    st.wanted = true;
    if (!st.arrays && !unpackNow()) {
        // Nothing to go back to: blank arrays of the pool's shape (every
        // triangle degenerate, so it draws and collides with nothing), so
        // the writes that follow stay within them.
        const SPoolShape shape{m_vertexCount, m_indexCount, m_shortIndices};
        std::vector<uint8_t> zeros(shape.rawBytes());
        auto blank = std::make_unique<SPoolArrays>();
        const uint8_t* in = copyIn(zeros.data(), blank->vertices, m_vertexCount);
        if (m_shortIndices)
            copyIn(in, blank->shortIndexPages, m_indexCount);
        else
            copyIn(in, blank->indices, m_indexCount);
        st.arrays = std::move(blank);
        st.hasArrays = true;
        st.failed = true;
    }
    // The coming write would make the packed copy stale. Assigning a new vector also frees the
    // memory, which clear() would keep.
    st.packed = std::vector<uint8_t>();
    st.count();
    m_mayBePacked = false;
}

// One sweep over the normal-mode pools. Those far from all the given points and unread for a while
// are packed away; those that come within radius again are unpacked ahead of need. Returns how
// many were sent away, including those whose packing has only been queued.
int CGlobalMaterialInstance::packEditablePoolsAway(const std::vector<CVector3>& keepNear, float radius,
                                                   int idleSweeps)
{
    const uint64_t now = ++sweepClock();
    const float reach = radius * radius;
    int sent = 0;
    for (CGlobalMaterialInstance* pool : editablePools()) {
        // Nothing is packed while the painter is bound, and an empty pool has nothing to give up.
        if (pool->m_containerMode || pool->m_indexCount == 0 || (pool->m_painter && pool->m_painter->isBound()))
            continue;
        bool near = false;
        for (const CVector3& p : keepNear) {
            // Distance from the point to the box along one axis, 0 between its sides: for a box
            // from 0 to 64, x = 70 gives 6 and x = 30 gives 0. The sum of squares is compared with
            // the squared radius, which saves the root.
            const float dx = std::max({pool->m_boxMin.x - p.x, 0.0f, p.x - pool->m_boxMax.x});
            const float dy = std::max({pool->m_boxMin.y - p.y, 0.0f, p.y - pool->m_boxMax.y});
            const float dz = std::max({pool->m_boxMin.z - p.z, 0.0f, p.z - pool->m_boxMax.z});
            if (dx * dx + dy * dy + dz * dz <= reach) {
                near = true;
                break;
            }
        }
        // With idleSweeps 3, a pool last read just before sweep 10 has m_lastRead 9 and may go at
        // sweep 12, since 12 - 9 = 3. A negative idleSweeps counts as 0.
        const bool away = !near && now - pool->m_lastRead >= uint64_t(std::max(idleSweeps, 0));
        std::unique_ptr<SPoolArrays> given;
        bool post = false;
        bool unpack = false;
        {
            std::lock_guard<std::mutex> hold(pool->m_store->lock);
            SPoolStore& st = *pool->m_store;
            // A busy store is left for the next sweep, and a failed one keeps whatever arrays it
            // has.
            if (st.busy || st.failed)
                continue;
            if (!st.arrays) {
                // A player came within reach: back ahead on the worker, before
                // the build or the player's own body asks for it.
                if (near && !st.packed.empty()) {
                    // Without wanted set, the job would throw its result away at the end.
                    st.wanted = true;
                    st.busy = post = unpack = true;
                }
            } else if (!away) {
                // Read again or within reach: the copy beside the arrays goes.
                if (!st.packed.empty()) {
                    st.packed = std::vector<uint8_t>();
                    st.count();
                    pool->m_mayBePacked = false;
                }
            } else {
                // The pack job looks at wanted when it finishes. If readyToRead sets it back
                // before then, the arrays stay.
                st.wanted = false;
                if (!st.packed.empty()) {
                    given = std::move(st.arrays);
                    st.hasArrays = false;
                    st.count();
                } else {
                    st.busy = post = true;
                }
                ++sent;
            }
        }
        // Posted after the lock is released, because postStoreJob takes the same lock.
        if (post)
            pool->postStoreJob(unpack);
    }
    return sent;
}

int64_t CGlobalMaterialInstance::editableArrayBytes()
{
    int64_t bytes = 0;
    for (CGlobalMaterialInstance* pool : editablePools())
        bytes += pool->getArrayBytes();
    return bytes;
}

int64_t CGlobalMaterialInstance::editablePackedBytes()
{
    int64_t bytes = 0;
    for (CGlobalMaterialInstance* pool : editablePools())
        bytes += pool->getPackedBytes();
    return bytes;
}

// The size the packed pools' arrays had when last held. Set against editablePackedBytes, it shows
// what the packing saves.
int64_t CGlobalMaterialInstance::editablePackedArrayBytes()
{
    int64_t bytes = 0;
    for (CGlobalMaterialInstance* pool : editablePools()) {
        std::lock_guard<std::mutex> hold(pool->m_store->lock);
        if (!pool->m_store->arrays)
            bytes += pool->m_store->arrayBytesWhenHeld;
    }
    return bytes;
}

int CGlobalMaterialInstance::editablePoolCount() { return int(editablePools().size()); }

int CGlobalMaterialInstance::editablePackedCount()
{
    int count = 0;
    for (CGlobalMaterialInstance* pool : editablePools())
        if (!pool->hasArrays())
            ++count;
    return count;
}

// Waits until no job is queued or running for this store. The lock is given up in each round, as
// the job needs it to clear busy, and it is held again on return, so the caller can go on without
// a gap.
void CGlobalMaterialInstance::settleStore(std::unique_lock<std::mutex>& lk)
{
    while (m_store->busy) {
        lk.unlock();
        std::this_thread::yield();
        lk.lock();
    }
}

// Returns a slot whose contents are undefined until writeVertex fills it. Freed slots come first;
// their reference count is already 0, so they need no preparation.
int CGlobalMaterialInstance::allocVertex()
{
    if (m_mayBePacked)
        prepareForWrite();
    if (!m_freeVertices.isEmpty()) {
        const int slot = int(m_freeVertices.top());
        m_freeVertices.pop();
        return slot;
    }
    // Storage grows in steps of kStorageStep, so most calls only move the counter. The spare room
    // is cut off by trimArrays.
    if (m_slotCount >= arrays().vertices.getSize())
        arrays().vertices.setSize(arrays().vertices.getSize() + kStorageStep);
    ++m_slotCount;
    if (!m_containerMode) {
        if (m_refCountSize >= m_vertexRefCounts.getSize())
            m_vertexRefCounts.setSize(m_vertexRefCounts.getSize() + kStorageStep);
        m_vertexRefCounts[m_refCountSize++] = 0;
    }
    // Slot 65535 is the last that fits a short index. With 65536 vertices present the slot handed
    // out next is 65536, so the indices are widened before it can be used.
    if (m_shortIndices && m_vertexCount > 0xFFFF)
        widenIndices();
    return m_vertexCount++;
}

// Stores the position as an offset from the pool's origin in whole steps of 1/1024, cut off and
// not rounded: an offset of 10.0005 is 10240.512 steps and is stored as 10240. Sixteen bits reach
// just under 64 units.
void CGlobalMaterialInstance::writeVertex(int slot, const CVector3& world, const CVector3& normal, float u, float v,
                                          const CVector3& tangent, float handedness, uint32_t colour)
{
    if (m_mayBePacked)
        prepareForWrite();
    SGlobalCompressedVertex& r = arrays().vertices[slot];
    const float local[3] = {(world.x - m_origin.x) * 1024.0f, (world.y - m_origin.y) * 1024.0f,
                            (world.z - m_origin.z) * 1024.0f};
    bool clamped = false;
    for (int a = 0; a < 3; ++a) {
        const int32_t p = clampToInt(local[a], 0, 65535);
        // Compared with the truncated value, so losing the fraction does not count as clamping; an
        // offset between -1 and 0 steps becomes 0 and passes too. NaN never compares equal and is
        // therefore counted as clamped.
        if (float(p) != std::trunc(local[a]))
            clamped = true;
        r.position[a] = uint16_t(p);
    }
    // Only the first clamped vertex of a pool is logged; the counter goes on.
    if (clamped && m_clampedVertices++ == 0)
        qelLogLine("CGlobalMaterialInstance: a vertex at (" + std::to_string(world.x) + ", " +
                   std::to_string(world.y) + ", " + std::to_string(world.z) +
                   ") lies outside the 64 units of its pool and was clamped");
    r.normal[0] = encodeUnitByte(normal.x);
    r.normal[1] = encodeUnitByte(normal.y);
    r.normal[2] = encodeUnitByte(normal.z);
    r.texture[0] = encodeTexCoord(u);
    r.texture[1] = encodeTexCoord(v);
    r.tangent[0] = encodeUnitByte(tangent.x);
    r.tangent[1] = encodeUnitByte(tangent.y);
    r.tangent[2] = encodeUnitByte(tangent.z);
    r.tangent[3] = encodeUnitByte(handedness);
    r.colour = encodeVertexColour(colour);
}

// Undoes the packing of writeVertex up to the fraction cut off there. The arrays must be present,
// since nothing here brings them back.
CVector3 CGlobalMaterialInstance::vertexPosition(int slot) const
{
    const SGlobalCompressedVertex& r = arrays().vertices[slot];
    return CVector3(float(r.position[0]) / 1024.0f + m_origin.x, float(r.position[1]) / 1024.0f + m_origin.y,
                    float(r.position[2]) / 1024.0f + m_origin.z);
}

CVector3 CGlobalMaterialInstance::vertexNormal(int slot) const
{
    const SGlobalCompressedVertex& r = arrays().vertices[slot];
    return CVector3(decodeUnitByte(r.normal[0]), decodeUnitByte(r.normal[1]), decodeUnitByte(r.normal[2]));
}

// Falls back to type 0 without a controller or for a type out of range, so the result can index
// m_typeCounts without a test. addTriangle and deleteIndices both use it, which keeps the counts
// balanced.
int CGlobalMaterialInstance::surfaceTypeOf(int blockMaterial) const
{
    if (!m_controller)
        return 0;
    const int type = m_controller->getTables()->getMaterialInfo(blockMaterial)->surfaceType;
    return type >= 0 && type < kSurfaceTypeCount ? type : 0;
}

// Returns the position of the triangle's first index, always a multiple of 3, which is also what
// deleteIndices expects as first. A deleted triangle's place is filled before the index list
// grows.
int CGlobalMaterialInstance::addTriangle(int i0, int i1, int i2, int blockMaterial)
{
    if (m_mayBePacked)
        prepareForWrite();
    if (!m_containerMode) {
        // Counted once per corner, so a slot named twice by one triangle is counted twice;
        // deleteIndices takes it back in the same way.
        for (int i : {i0, i1, i2}) {
            unsigned char& c = m_vertexRefCounts[i];
            if (c < 255) // saturates; a saturated slot is never freed
                ++c;
        }
    }
    int first;
    if (!m_freeTriangles.isEmpty()) {
        first = int(m_freeTriangles.top());
        m_freeTriangles.pop();
        m_triangleMaterials[first / 3] = SGlobal_TriData(blockMaterial);
    } else {
        first = m_indexCount;
        if (m_shortIndices) {
            if (m_indexCount + 3 > arrays().shortIndexPages.getSize())
                arrays().shortIndexPages.setSize(arrays().shortIndexPages.getSize() + kStorageStep);
        } else if (m_indexCount + 3 > arrays().indices.getSize()) {
            arrays().indices.setSize(arrays().indices.getSize() + kStorageStep);
        }
        m_indexCount += 3;
        const int t = first / 3;
        if (t >= m_triangleMaterials.getSize()) // a final pool keeps none
            m_triangleMaterials.setSize(std::max(t + 1, m_triangleMaterials.getSize() + kStorageStep));
        m_triangleMaterials[t] = SGlobal_TriData(blockMaterial);
    }
    setIndex(first, uint32_t(i0));
    setIndex(first + 1, uint32_t(i1));
    setIndex(first + 2, uint32_t(i2));
    ++m_typeCounts[surfaceTypeOf(blockMaterial)];
    return first;
}

// Deletes the triangles in the index range [first, end), where first must be a multiple of 3: 6
// and 12 delete triangles 2 and 3. The index list does not shrink; each place stays as a triangle
// without area until addTriangle fills it again.
void CGlobalMaterialInstance::deleteIndices(int first, int end)
{
    if (m_containerMode) {
        qelLogLine("CGlobalMaterialInstance::deleteIndices: the pool is final (container mode)");
        return;
    }
    if (m_mayBePacked)
        prepareForWrite();
    // Clamped to the used indices, so a range that is too long or empty does no harm.
    first = std::max(first, 0);
    end = std::min(end, m_indexCount);
    for (int a = first; a < end; a += 3) {
        if (m_triangleMaterials[a / 3] == kFreeTriangle) {
            // Already deleted: its entries point at slot 0, which this
            // triangle no longer uses; the position stays in the heap once.
            for (int k = 0; k < 3; ++k)
                qelLogLine("Warnung: CGlobalMaterialInstance::deleteIndices: detected 0 reference count in "
                           "m_vertexdatarefcount");
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            // A slot whose count reaches 0 goes to the free list and may be handed out by the next
            // allocVertex. At 255 the true number of users is unknown, so the count is left alone.
            const int slot = int(getIndex(a + k));
            unsigned char& c = m_vertexRefCounts[slot];
            if (c == 0) {
                qelLogLine("Warnung: CGlobalMaterialInstance::deleteIndices: detected 0 reference count in "
                           "m_vertexdatarefcount");
            } else if (c < 255) {
                if (--c == 0)
                    m_freeVertices.push(uint32_t(slot));
            }
            // Three equal indices draw nothing. They also drop the old slots, which may soon hold
            // other vertices.
            setIndex(a + k, 0);
        }
        const int type = surfaceTypeOf(m_triangleMaterials[a / 3]);
        --m_typeCounts[type];
        // The marker lets a second delete of the same triangle be recognised, so its place is not
        // pushed onto the free list twice.
        m_triangleMaterials[a / 3] = kFreeTriangle;
        m_freeTriangles.push(uint32_t(a));
    }
}

// Copies the short indices into 32-bit pages before the short ones are emptied. The new array
// takes over the old one's full size, spare room included. Nothing here narrows the indices again.
void CGlobalMaterialInstance::widenIndices()
{
    arrays().indices.setSize(arrays().shortIndexPages.getSize());
    for (int i = 0; i < m_indexCount; ++i)
        arrays().indices[i] = arrays().shortIndexPages[i];
    arrays().shortIndexPages.setSize(0);
    m_shortIndices = false;
}

// Cuts the arrays to what is used. An editable pool keeps reference counts and triangle materials,
// as later changes need them; a final pool drops both, which is why deleteIndices refuses to work
// on it.
void CGlobalMaterialInstance::trimArrays()
{
    arrays().vertices.setSize(m_slotCount);
    if (m_shortIndices)
        arrays().shortIndexPages.setSize(m_indexCount);
    else
        arrays().indices.setSize(m_indexCount);
    if (!m_containerMode) {
        m_triangleMaterials.setSize(m_indexCount / 3);
        m_vertexRefCounts.setSize(m_refCountSize);
        return;
    }
    m_refCountSize = 0;
    m_vertexRefCounts.setSize(0);
    m_triangleMaterials.setSize(0);
}

// Settles and trims the pool, computes its box and wraps it in a mesh whose buffers are filled
// later through the callback. Returns null for a pool without indices, for arrays that cannot be
// unpacked and for a scene that is not a SystemPort. It may be called again on the same pool, also
// with the other mode.
scenemanager::TriMesh* CGlobalMaterialInstance::createSceneMesh(bool container)
{
    {
        // A pool made again: no job may still read it, and it is packed
        // again below once final.
        std::unique_lock<std::mutex> lk(m_store->lock);
        settleStore(lk);
        if (!m_store->arrays && !unpackNow())
            return nullptr;
        // The arrays may have changed since they were packed, so the old copy is discarded
        // together with the flags that describe it.
        m_store->packed = std::vector<uint8_t>();
        m_store->failed = false;
        m_store->built = false;
        m_store->wanted = true;
        m_store->evicted = false;
        m_store->editable = !container;
        m_store->waitingOrder = ++waitingClock();
    }
    m_mayBePacked = false;
    m_lastRead = sweepClock();
    m_containerMode = container;
    if (container)
        finalPools().insert(this);
    else
        finalPools().erase(this);
    // Taken out first and put back only once the pool is known to have triangles, so the sweeps
    // never see an empty pool as newly editable.
    editablePools().erase(this);
    if (m_indexCount == 0)
        return nullptr;
    if (!container)
        editablePools().insert(this);
    trimArrays();
    CVector3 lo(0, 0, 0), hi(0, 0, 0);
    // Freed slots still hold old positions, so the box can be larger than the live triangles need,
    // but not smaller.
    for (int i = 0; i < m_vertexCount; ++i) {
        const SGlobalCompressedVertex& r = arrays().vertices[i];
        for (int a = 0; a < 3; ++a) {
            const float p = float(r.position[a]) / 1024.0f;
            float& l = a == 0 ? lo.x : a == 1 ? lo.y : lo.z;
            float& h = a == 0 ? hi.x : a == 1 ? hi.y : hi.z;
            if (i == 0 || p < l)
                l = p;
            if (i == 0 || p > h)
                h = p;
        }
    }
    lo.addto(m_origin);
    hi.addto(m_origin);
    m_boxMin = lo;
    m_boxMax = hi;
    qel_refptr<DeferredVertexBlaster_Callback> callback;
    if (container) {
        callback = new CGlobalMaterialInstance_Container_Callback(this);
    } else {
        callback = m_blasterCallback;
    }
    // After trimming, so the tally records the reduced sizes.
    countMemory();
    auto* port = dynamic_cast<scenemanager::SystemPort*>(m_scene);
    if (!port)
        return nullptr;
    qel_refptr<VertexCollection> blaster = new DeferredVertexBlaster(CBox(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z),
                                                                     callback.get());
    std::vector<scenemanager::MeshPart> parts;
    parts.push_back(scenemanager::MeshPart{blaster, m_material, nullptr});
    return port->createTriMesh(CQelString(u"CUBES"), std::move(parts));
}

CQelString CGlobalMaterialInstance::describe()
{
    std::string text = "CGlobalMaterialInstance(";
    if (m_painter) {
        text += blockText(m_painter->getBlockCoord());
        text += ", ";
    }
    text += std::to_string(m_indexCount) + ", " + std::to_string(m_vertexCount) + ")";
    return fromUtf8(text);
}

// Builds the drawing buffers from the compressed arrays: makes the arrays available, converts the
// vertices to the shader's layout, copies the indices and adds the finished blaster to the list. A
// final pool then gives up its arrays, or has them packed first if there is no packed copy yet.
void CGlobalMaterialInstance::fillVertexBlaster(int, DeferredVertexBlasterParts& list)
{
    // Must come before the lock below, as it takes the same lock.
    countMemory();
    std::unique_ptr<SPoolArrays> given;
    std::unique_lock<std::mutex> lk(m_store->lock);
    SPoolStore& st = *m_store;
    // Drawn before its unpacking came (or with none asked for): at once.
    if (!st.arrays && !unpackNow())
        return;
    m_lastRead = sweepClock();
    CQelVertexDescription* layout = m_vertexDescription.get();
    const int stride = layout->getStride();
    const size_t bytes = size_t(m_vertexCount) * size_t(stride);
    std::vector<uint8_t> own;
    uint8_t* data;
    // Larger pools get a buffer of their own, so the shared one never has to grow.
    if (bytes <= size_t(kScratchBytes - 1)) {
        data = scratchBuffer().data();
    } else {
        own.resize(bytes);
        data = own.data();
    }
    // Bytes of elements this decoding does not write are zero (the compact
    // layout carries the normal in the secondary colour).
    const bool compact = isCompactLayout(*layout);
    int written = 0;
    // Adds up the bytes the chosen decoder will write per vertex. Only if they fall short of the
    // stride is the buffer cleared, since the shared one still holds the previous pool's data.
    for (int usage : {0, 5, compact ? 3 : 1, 6, 2})
        if (layout->hasUsage(usage))
            written += layout->getElement(layout->find(usage)).byteSize();
    if (written < stride)
        std::memset(data, 0, bytes);
    if (compact)
        writeCompactVertices(*layout, data);
    else
        decodeVertices(*layout, data);
    qel_refptr<VertexCommands> commands = new VertexCommands(1);
    commands->setCommand(0, 1, 0, 0, m_indexCount);
    scenemanager::Shader* shader = m_material ? m_material->getShader() : nullptr;
    qel_refptr<VertexBlaster> blaster =
        new VertexBlaster(m_indexCount, m_vertexCount, indexTypeForVertexCount(m_vertexCount), layout, commands.get(),
                          m_scene ? m_scene->getCanvas() : nullptr, shader && scenemanager::shaderKeepsCpuCopy(shader));
    // The compact buffer holds whole steps around the middle of the pool; the blaster gets the
    // offset and the scale that turn them back into world positions.
    if (compact)
        blaster->setPositionDecode(compactOrigin(), 1.0f / 1024.0f);
    if (m_shortIndices)
        blaster->setShortIndicesPaged(0, m_indexCount, arrays().shortIndexPages);
    else
        blaster->setIndicesPaged(0, m_indexCount, arrays().indices);
    blaster->setVertices(0, m_vertexCount, data);
    blaster->setIndexRanges(indexRanges());
    list.push_back(blaster);
    // The buffers hold it now: a packed pool gives its arrays up until its
    // level is wanted again (a pack job still reading them does it at its end).
    st.built = true;
    if (!m_containerMode || st.busy)
        return;
    if (!st.packed.empty()) {
        // Moved out here but freed at the end of the function, after the lock, because given is
        // declared before it.
        given = std::move(st.arrays);
        st.hasArrays = false;
        st.count();
    } else if (!st.failed) {
        // Busy is set before the lock is released, so nobody frees the arrays between here and the
        // start of the job.
        st.busy = true;
        lk.unlock();
        postStoreJob(false);
    }
}

// Splits the index list into runs of kRangeTriangles triangles, each with its own world box. With
// runs of 1000, for instance, 2500 triangles would give ranges starting at indices 0, 3000 and
// 6000, the last 1500 long.
std::vector<SIndexRange> CGlobalMaterialInstance::indexRanges() const
{
    // The mesher paints node by node, so triangles that follow each other lie
    // together: each run's box is a small part of the block's.
    std::vector<SIndexRange> ranges;
    const int triangles = m_indexCount / 3;
    // An empty list is returned when one run would hold everything, or when the index count is not
    // a multiple of 3.
    if (triangles * 3 != m_indexCount || triangles <= kRangeTriangles)
        return ranges;
    ranges.reserve(size_t((triangles + kRangeTriangles - 1) / kRangeTriangles));
    // The boxes hold the decoded positions with a margin for the rounding of
    // the decode on the way to the screen.
    constexpr float kScale = 1.0f / 1024.0f;
    constexpr float kMargin = 1.0f / 64.0f;
    for (int first = 0; first < triangles; first += kRangeTriangles) {
        const int end = std::min(triangles, first + kRangeTriangles);
        // Starts inside out, so the first corner sets both ends.
        uint16_t lo[3] = {0xFFFF, 0xFFFF, 0xFFFF}, hi[3] = {0, 0, 0};
        bool any = false;
        for (int t = first; t < end; ++t) {
            const uint32_t i0 = getIndex(t * 3), i1 = getIndex(t * 3 + 1), i2 = getIndex(t * 3 + 2);
            // A deleted triangle names slot 0 three times; a triangle with
            // two corners on one slot has no area: neither draws a pixel.
            if (i0 == i1 || i1 == i2 || i0 == i2)
                continue;
            any = true;
            for (const uint32_t slot : {i0, i1, i2}) {
                const uint16_t* p = arrays().vertices[int(slot)].position;
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
        }
        SIndexRange r;
        r.first = first * 3;
        r.count = (end - first) * 3;
        // A run without any drawable triangle gets a box of no size at the origin. It stays in the
        // list, so the ranges cover the index list without gaps.
        if (any)
            r.box = CBox(m_origin.x + float(lo[0]) * kScale - kMargin, m_origin.y + float(lo[1]) * kScale - kMargin,
                         m_origin.z + float(lo[2]) * kScale - kMargin, m_origin.x + float(hi[0]) * kScale + kMargin,
                         m_origin.y + float(hi[1]) * kScale + kMargin, m_origin.z + float(hi[2]) * kScale + kMargin);
        else
            r.box = CBox(m_origin.x, m_origin.y, m_origin.z, m_origin.x, m_origin.y, m_origin.z);
        ranges.push_back(r);
    }
    return ranges;
}

// A layout counts as compact when it has a position element made of shorts. The choice decides
// which writer runs and whether the blaster gets a position decode.
bool CGlobalMaterialInstance::isCompactLayout(const CQelVertexDescription& layout)
{
    const int position = layout.getPositionElement();
    return position >= 0 && layout.getElement(position).type == kVertexComponentShort;
}

// 32768 steps of 1/1024 are 32 units, added back here: offset 0 is written as -32768, which is
// -32, and ends at the pool's origin again.
CVector3 CGlobalMaterialInstance::compactOrigin() const
{
    // The stored offsets run 0..65535; the buffer holds them less 32768.
    return CVector3(m_origin.x + 32.0f, m_origin.y + 32.0f, m_origin.z + 32.0f);
}

// Writes the stored vertices almost unchanged into a layout of shorts and bytes, leaving the
// decoding to the drawing side. An element the layout lacks leaves its iterator empty and is
// skipped.
void CGlobalMaterialInstance::writeCompactVertices(const CQelVertexDescription& layout, uint8_t* data) const
{
    CStridedIterator<int16_t> pos, uv, tan;
    CStridedIterator<uint8_t> nrm;
    CStridedIterator<uint32_t> col;
    layout.getIterator(0, data, pos);
    layout.getIterator(5, data, uv);
    layout.getIterator(3, data, nrm);
    layout.getIterator(6, data, tan);
    layout.getIterator(2, data, col);
    const int positionCount = layout.getElement(layout.getPositionElement()).count;
    forEachVertex([&](int i, const SGlobalCompressedVertex& r) {
        if (!pos.isEmpty()) {
            int16_t* p = &pos[i];
            // Moves 0..65535 to -32768..32767, the range of a signed short.
            for (int a = 0; a < 3; ++a)
                p[a] = int16_t(int32_t(r.position[a]) - 32768);
            if (positionCount > 3)
                p[3] = 1; // w, for a draw without the decoding programs
        }
        if (!uv.isEmpty()) {
            int16_t* t = &uv[i];
            t[0] = r.texture[0];
            t[1] = r.texture[1];
        }
        // The three bytes are copied still encoded, as encodeUnitByte made them.
        if (!nrm.isEmpty())
            std::memcpy(&nrm[i], r.normal, 3);
        if (!tan.isEmpty()) {
            int16_t* t = &tan[i];
            // Two tangent bytes share one short, the first in the low half: 127 and 255 make
            // 65407, stored as 32639. The second short pairs z with the handedness.
            t[0] = int16_t(int32_t(r.tangent[0] | (r.tangent[1] << 8)) - 32768);
            t[1] = int16_t(int32_t(r.tangent[2] | (r.tangent[3] << 8)) - 32768);
        }
        if (!col.isEmpty()) {
            const uint32_t c = decodeVertexColour(r.colour);
            std::memcpy(&col[i], &c, 4);
        }
    });
}

// The counterpart for layouts with float elements: positions become world coordinates here, so no
// position decode is needed. As in the compact writer, missing elements are skipped.
void CGlobalMaterialInstance::decodeVertices(const CQelVertexDescription& layout, uint8_t* data) const
{
    CStridedIterator<float> pos, uv, nrm, tan;
    CStridedIterator<uint32_t> col;
    layout.getIterator(0, data, pos);
    layout.getIterator(5, data, uv);
    layout.getIterator(1, data, nrm);
    layout.getIterator(6, data, tan);
    layout.getIterator(2, data, col);
    // Fetched once outside the loop, so each normal and tangent component costs a look-up and not
    // a division.
    const float* unit = unitByteTable();
    const float texScale = 1.0f / 16384.0f;
    forEachVertex([&](int i, const SGlobalCompressedVertex& r) {
        if (!pos.isEmpty()) {
            float* p = &pos[i];
            p[0] = float(r.position[0]) * (1.0f / 1024.0f) + m_origin.x;
            p[1] = float(r.position[1]) * (1.0f / 1024.0f) + m_origin.y;
            p[2] = float(r.position[2]) * (1.0f / 1024.0f) + m_origin.z;
        }
        if (!uv.isEmpty()) {
            float* t = &uv[i];
            t[0] = float(r.texture[0]) * texScale - 0.5f;
            t[1] = float(r.texture[1]) * texScale - 0.5f;
        }
        if (!nrm.isEmpty()) {
            float* n = &nrm[i];
            n[0] = unit[r.normal[0]];
            n[1] = unit[r.normal[1]];
            n[2] = unit[r.normal[2]];
        }
        if (!tan.isEmpty()) {
            float* t = &tan[i];
            for (int a = 0; a < 4; ++a)
                t[a] = unit[r.tangent[a]];
        }
        if (!col.isEmpty()) {
            const uint32_t c = decodeVertexColour(r.colour);
            std::memcpy(&col[i], &c, 4);
        }
    });
}
