#include "voxel/storage/ColumnCopy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/Random.h"
#include "io/ZipBlock.h"

namespace {

constexpr int kEdge = CVoxelColumnRecord::kCellEdge;
constexpr size_t kCellCount = size_t(kEdge) * kEdge;
constexpr size_t kCellBytes = kCellCount * sizeof(TGenerationInfo);

// The bytes of a store as they are: packed in state 3, else the open block.
void takeBytes(const ZipArrayStore& store, const uint8_t* block, size_t blockBytes, std::vector<uint8_t>& out,
               int& state)
{
    state = store.getState();
    out.clear();
    if (state == ZipArrayStore::StateCompressed) {
        const Array<unsigned char>& packed = store.getCompressedBytes();
        out.assign(packed.getData(), packed.getData() + packed.size());
    } else if (block) {
        out.assign(block, block + blockBytes);
    }
}

// Exactly `bytes` bytes from the copy into out.
bool giveBytes(const std::vector<uint8_t>& in, int state, void* out, size_t bytes)
{
    if (bytes == 0)
        return true;
    if (state == ZipArrayStore::StateCompressed) {
        uint64_t length = bytes;
        return zipUncompress(out, &length, in.data(), uint32_t(in.size())) == 0 && length == bytes;
    }
    if (in.size() != bytes)
        return false;
    std::memcpy(out, in.data(), bytes);
    return true;
}

// The surface records of the packed grids unpacked last, shared by the jobs
// that read the same record (a block's generation reads nine, its
// neighbours' the same ones again; every far-view job reads its area's, and
// the next one after a few columns changed finds the others). Keyed by the packed bytes themselves: the
// same bytes always unpack to the same records, so an entry is never stale;
// a record that changed packs to other bytes and misses. Only grids that
// unpacked whole are kept: damaged bytes are unpacked (and fail) every time.
// Bounded: a full cache replaces an entry picked at random (a fixed
// sequence), which keeps part of a walk over more records than it holds (the
// placement's walks over the world), where dropping the least recently used
// would keep none. Within the streaming budget's room (the voxel controller's
// share for it) it grows no further: a new entry then replaces one, and the
// controller's trim before a job drops those used longest ago. A cache of the memory watch: the entries no job found or
// kept since its last step go (dropIdle), all of them when the caches are
// over their bounds (dropAll); what it holds is counted (bytes).
class CUnpackedGridCache {
public:
    using Cells = std::shared_ptr<const std::vector<TGenerationInfo>>;

    static CUnpackedGridCache& get()
    {
        static CUnpackedGridCache cache;
        return cache;
    }

    Cells find(const std::vector<uint8_t>& packed)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return findLocked(packed);
    }

    void keep(const std::vector<uint8_t>& packed, Cells cells)
    {
        std::vector<uint8_t> bytes(packed);
        std::lock_guard<std::mutex> guard(m_lock);
        // Another worker may have unpacked the same bytes meanwhile.
        if (findLocked(packed))
            return;
        Entry entry{std::move(bytes), std::move(cells), true, ++m_stamp};
        // Within the room the streaming budget leaves the cache it grows;
        // at it a new entry takes an old one's place, and with no room for
        // one entry nothing is kept.
        const int64_t room = m_room;
        const bool full = m_entries.size() >= kEntries || (room >= 0 && m_bytes + entry.bytes() > room);
        if (!full) {
            m_bytes += entry.bytes();
            m_entries.push_back(std::move(entry));
            return;
        }
        if (m_entries.empty() || (room >= 0 && entry.bytes() > room))
            return;
        Entry& replaced = m_entries[size_t(m_pick.next()) % m_entries.size()];
        m_bytes += entry.bytes() - replaced.bytes();
        replaced = std::move(entry);
    }

    void setRoom(int64_t bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_room = bytes;
    }

    // Drops the entries found or kept longest ago until the cache holds at
    // most `bytes`; the bytes freed.
    int64_t trim(int64_t bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bytes <= bytes)
            return 0;
        const int64_t before = m_bytes;
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.stamp > b.stamp; });
        while (!m_entries.empty() && m_bytes > bytes) {
            m_bytes -= m_entries.back().bytes();
            m_entries.pop_back();
        }
        return before - m_bytes;
    }

    int64_t bytes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bytes;
    }

    // Drops the entries not used since the last call (all with `all`); the
    // bytes freed.
    int64_t drop(bool all)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const int64_t before = m_bytes;
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&](Entry& entry) {
                                           if (all || !entry.used) {
                                               m_bytes -= entry.bytes();
                                               return true;
                                           }
                                           entry.used = false;
                                           return false;
                                       }),
                        m_entries.end());
        if (m_entries.empty())
            std::vector<Entry>().swap(m_entries);
        return before - m_bytes;
    }

private:
    Cells findLocked(const std::vector<uint8_t>& packed)
    {
        for (Entry& entry : m_entries)
            if (entry.packed.size() == packed.size() &&
                std::memcmp(entry.packed.data(), packed.data(), packed.size()) == 0) {
                entry.used = true;
                entry.stamp = ++m_stamp;
                return entry.cells;
            }
        return nullptr;
    }

    // 384 KiB of records each (48 MiB in all); twice the 64 records a
    // far-view job reads.
    static constexpr size_t kEntries = 128;
    struct Entry {
        std::vector<uint8_t> packed;
        Cells cells;
        bool used = false;
        // When a job last found or kept it.
        uint64_t stamp = 0;
        int64_t bytes() const { return int64_t(packed.capacity() + kCellBytes); }
    };
    std::mutex m_lock;
    std::vector<Entry> m_entries;
    int64_t m_bytes = 0;
    // What the cache may hold (-1: its entry count alone bounds it).
    int64_t m_room = -1;
    uint64_t m_stamp = 0;
    CQelRandom m_pick{1};
};

} // namespace

void SFarColumnCopy::copyCells(const ZipArray2D<TGenerationInfo>& grid)
{
    present = false;
    bytes.clear();
    if (grid.width() != kEdge || grid.height() != kEdge || grid.getLineLength() != kEdge)
        return;
    present = true;
    takeBytes(grid, reinterpret_cast<const uint8_t*>(grid.getData()), kCellBytes, bytes, state);
}

bool SFarColumnCopy::unpack(std::vector<TGenerationInfo>& cells) const
{
    CUnpackedGridCache& cache = CUnpackedGridCache::get();
    if (present && state == ZipArrayStore::StateCompressed)
        if (CUnpackedGridCache::Cells shared = cache.find(bytes)) {
            cells.assign(shared->begin(), shared->end());
            return true;
        }
    cells.assign(kCellCount, TGenerationInfo{});
    if (!present || (state != ZipArrayStore::StateCompressed && bytes.empty()))
        return true;
    if (!giveBytes(bytes, state, cells.data(), kCellBytes)) {
        cells.assign(kCellCount, TGenerationInfo{});
        return false;
    }
    if (state == ZipArrayStore::StateCompressed)
        cache.keep(bytes, std::make_shared<const std::vector<TGenerationInfo>>(cells));
    return true;
}

void SFarColumnCopy::releaseBytes()
{
    std::vector<uint8_t>().swap(bytes);
    std::vector<uint8_t>().swap(objectBytes);
}

int64_t unpackedColumnCacheBytes() { return CUnpackedGridCache::get().bytes(); }

int64_t dropIdleUnpackedColumns() { return CUnpackedGridCache::get().drop(false); }

int64_t dropUnpackedColumns() { return CUnpackedGridCache::get().drop(true); }

int64_t trimUnpackedColumns(int64_t bytes) { return CUnpackedGridCache::get().trim(std::max<int64_t>(bytes, 0)); }

void setUnpackedColumnCacheRoom(int64_t bytes) { CUnpackedGridCache::get().setRoom(bytes); }

void SFarColumnCopy::copyObjectBytes(const ZipArrayStore& list, int count, size_t recordSize, const uint8_t* block)
{
    objectCount = count > 0 ? count : 0;
    takeBytes(list, block, size_t(objectCount) * recordSize, objectBytes, objectState);
    if (objectState != ZipArrayStore::StateCompressed && !block)
        objectCount = 0;
}

bool SFarColumnCopy::unpackObjectBytes(void* out, size_t recordSize) const
{
    return giveBytes(objectBytes, objectState, out, size_t(objectCount) * recordSize);
}
