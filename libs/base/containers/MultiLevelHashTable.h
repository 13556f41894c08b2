// CMultiLevelHashTable<CIntBox, T, IntDimensionalInterface, true, 6>: a
// hierarchical grid over integer boxes. Each element is registered with its
// box; a query box returns every element whose box overlaps it. Elements are
// sorted into one of six levels by their largest extent (level l has cells of
// base << l), so an element touches at most two cells per axis of its own
// level. Each level keeps two chained hashes of cell entries:
//   own hash    the cells of the elements of this level
//   cover hash  the cells of the elements of this level and every finer one
// A query at level Lq walks the cover hash of Lq (elements of levels <= Lq)
// and the own hashes of Lq and above (elements of coarser levels).
// Beside them a holder index per level (cell to the boxes of that level's
// elements in it, grown with the number of cells) answers which one box holds
// a voxel without walking the hash lists' shared buckets.
//
// Every axis of a box covers at least the cell of its minimum, so flat and
// empty boxes are kept and found like any other.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "containers/Array.h"
#include "containers/Hash.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"

// The dimension policy of the integer boxes: no fields, no operations.
class IntDimensionalInterface : public CQelOB {};

template <class Box, class T, class Dim, bool b, int Levels>
class CMultiLevelHashTable : public ReferenceQelOB {
public:
    using ListHash = CListHash<CIVector3, T, true, CCacheHash_CIVector3>;
    using Entry = typename ListHash::OneEntry;

    static constexpr int kLevels = Levels;
    static constexpr int kDefaultBuckets = 29;
    // The per-level bucket counts the owners pass.
    static constexpr int kOwnerBucketCounts[6] = {10000, 1000, 1000, 500, 500, 500};

    struct HashLevel {
        ListHash cover;
        ListHash own;
        HashLevel() : cover(kDefaultBuckets), own(kDefaultBuckets) {}
    };

    // Levels with 29 buckets per hash, or with the given per-level counts.
    explicit CMultiLevelHashTable(const int* bucketCounts = nullptr) : m_levels(Levels)
    {
        if (bucketCounts)
            for (int l = 0; l < Levels; ++l) {
                m_levels[l].cover.setBucketCount(bucketCounts[l]);
                m_levels[l].own.setBucketCount(bucketCounts[l]);
            }
    }
    CMultiLevelHashTable(const CMultiLevelHashTable&) = delete;
    CMultiLevelHashTable& operator=(const CMultiLevelHashTable&) = delete;

    ~CMultiLevelHashTable() override
    {
        for (auto& [element, record] : m_records)
            delete record;
        m_records.clear();
        // The buckets own the entries and delete them with the levels.
    }

    int getBaseCellSize() const { return m_base; }
    int getElementCount() const { return static_cast<int>(m_records.size()); }
    const HashLevel& getLevel(int l) const { return m_levels[l]; }
    bool contains(T element) const { return m_records.count(element) != 0; }

    // The level of a box: its largest extent q (in base cells) gives
    // floor(log2 q) + 1, at most Levels - 1; an extent below one base cell
    // gives level 0.
    int getLevel(const Box& box) const
    {
        int64_t extent = static_cast<int64_t>(box.m_max.y) - box.m_min.y;
        extent = std::max(extent, static_cast<int64_t>(box.m_max.z) - box.m_min.z);
        extent = std::max(extent, static_cast<int64_t>(box.m_max.x) - box.m_min.x);
        const int64_t q = extent / m_base;
        if (q < 1)
            return 0;
        int level = 1;
        for (int64_t v = q; v > 1; v >>= 1)
            ++level;
        return level > Levels - 1 ? Levels - 1 : level;
    }

    // Cells of a box at a cell size: first cells floor(min / c), end cells
    // (exclusive) ceil(max / c), and at least one cell per axis.
    static CIntBox cellRange(const Box& box, int64_t c)
    {
        CIntBox r;
        r.m_min = CIVector3(floorDiv(box.m_min.x, c), floorDiv(box.m_min.y, c), floorDiv(box.m_min.z, c));
        r.m_max = CIVector3(ceilDiv(box.m_max.x, c), ceilDiv(box.m_max.y, c), ceilDiv(box.m_max.z, c));
        if (r.m_max.x <= r.m_min.x)
            r.m_max.x = r.m_min.x + 1;
        if (r.m_max.y <= r.m_min.y)
            r.m_max.y = r.m_min.y + 1;
        if (r.m_max.z <= r.m_min.z)
            r.m_max.z = r.m_min.z + 1;
        return r;
    }

    void getLevelAndCellRange(const Box& box, int& level, CIntBox& cells) const
    {
        level = getLevel(box);
        cells = cellRange(box, cellSize(level));
    }

    // Registers an element that is not registered yet.
    void add(T element, const Box& box)
    {
        const int level = getLevel(box);
        Record* record = new Record;
        record->box = box;
        record->level = level;
        bool filed = false;
        try {
            filed = m_records.emplace(element, record).second;
            // The holder index follows the element's record.
            if (filed)
                addHolder(element, box, level);
        } catch (...) {
            if (filed) {
                m_records.erase(element);
                removeHolder(element, box, level);
            }
            delete record;
            throw;
        }
        if (!filed) {
            // Filed before: the first filing stands.
            delete record;
            return;
        }
        bool first = true;
        forEachCell(box, level, [&](const CIVector3& cell) {
            Entry* e = m_levels[level].own.add(cell, element);
            if (first)
                record->own = e;
            first = false;
        });
        for (int l = level; l < Levels; ++l) {
            first = true;
            forEachCell(box, l, [&](const CIVector3& cell) {
                Entry* e = m_levels[l].cover.add(cell, element);
                if (first)
                    record->cover[l] = e;
                first = false;
            });
        }
    }

    // Unregisters an element; one that is not registered changes nothing.
    void remove(T element)
    {
        auto it = m_records.find(element);
        if (it == m_records.end())
            return;
        Record* record = it->second;
        m_records.erase(it);
        const int level = record->level;
        removeHolder(element, record->box, level);
        removeEntries(m_levels[level].own, record->box, level, record->own, element);
        for (int l = level; l < Levels; ++l)
            removeEntries(m_levels[l].cover, record->box, l, record->cover[l], element);
        delete record;
    }

    // An element that moved: removed and added with its new box.
    void move(T element, const Box& box)
    {
        remove(element);
        add(element, box);
    }

    // Appends the elements of the cells the box touches, with repeats and
    // without the overlap test.
    void collectCandidates(const Box& box, std::vector<T>& out) const
    {
        const int lq = getLevel(box);
        forEachCell(box, lq, [&](const CIVector3& cell) { collectCell(m_levels[lq].cover, cell, out); });
        for (int l = lq; l < Levels; ++l)
            forEachCell(box, l, [&](const CIVector3& cell) { collectCell(m_levels[l].own, cell, out); });
    }

    // Appends each element whose box overlaps the query strictly on all three
    // axes (boxes that only touch do not overlap), once, in the order met.
    void collectInBox(const Box& box, std::vector<T>& out) const
    {
        if (m_records.empty())
            return;
        std::vector<T> candidates;
        collectCandidates(box, candidates);
        std::unordered_set<T> taken;
        for (T c : candidates) {
            const Box& e = m_records.find(c)->second->box;
            if (!(box.m_min.x < e.m_max.x && e.m_min.x < box.m_max.x && box.m_min.y < e.m_max.y &&
                  e.m_min.y < box.m_max.y && box.m_min.z < e.m_max.z && e.m_min.z < box.m_max.z))
                continue;
            if (!taken.insert(c).second)
                continue;
            out.push_back(c);
        }
    }

    // The one element whose box holds the voxel (min <= v < max on every
    // axis): true with *found set when exactly one box does, false (found
    // untouched) when none or several do. The answer is the one of a walk of
    // what collectInBox walks for the voxel's unit box; it comes from the
    // holder index (one probe per level that holds elements, a few boxes
    // each) and allocates nothing. bucketsVisited, when given, receives the
    // number of hashes that walk would consult (the cover hash of the unit
    // box's level and the own hashes from there up), or the number of probes
    // made when a second holder stopped the search early.
    bool findOnlyContaining(const CIVector3& voxel, T* found, int* bucketsVisited = nullptr) const
    {
        // The unit box's level, from a box at the origin (v + 1 may not exist).
        const int lq = getLevel(Box(CIVector3(0, 0, 0), CIVector3(1, 1, 1)));
        const Holder* one = nullptr;
        int probes = 0;
        for (int l = Levels - 1; l >= 0; --l) {
            const HolderLevel& index = m_holders[l];
            if (index.elements == 0)
                continue;
            ++probes;
            const int64_t c = cellSize(l);
            const CellSlot* slot =
                index.find(CIVector3(floorDiv(voxel.x, c), floorDiv(voxel.y, c), floorDiv(voxel.z, c)));
            if (!slot)
                continue;
            for (const Holder& h : slot->holders) {
                if (!(h.box.m_min.x <= voxel.x && voxel.x < h.box.m_max.x && h.box.m_min.y <= voxel.y &&
                      voxel.y < h.box.m_max.y && h.box.m_min.z <= voxel.z && voxel.z < h.box.m_max.z))
                    continue;
                if (one) {
                    if (bucketsVisited)
                        *bucketsVisited = probes;
                    return false;
                }
                one = &h;
            }
        }
        if (bucketsVisited)
            *bucketsVisited = 1 + Levels - lq;
        if (!one)
            return false;
        *found = one->value;
        return true;
    }

private:
    struct Record {
        Box box;
        int level = 0;
        Entry* own = nullptr;
        Entry* cover[Levels] = {};
    };

    // The holder index answers findOnlyContaining. Per level, an open
    // addressing table (linear probing, at most half full, grown as elements
    // come) from a cell of that level's size to the boxes of the level's
    // elements that overlap the cell, each stored with its element. Unlike
    // the hash lists, whose bucket counts are fixed, a cell's probe finds
    // only the elements of that very cell, however many boxes are filed.
    // Each element sits in the cells of its own level only, so a voxel meets
    // it at most once.
    struct Holder {
        Box box;
        T value;
    };
    struct CellSlot {
        CIVector3 key;
        bool used = false;
        std::vector<Holder> holders;
    };
    struct HolderLevel {
        std::vector<CellSlot> slots;
        size_t used = 0;
        size_t elements = 0;

        static size_t hashOf(const CIVector3& c)
        {
            uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(c.x)) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(static_cast<uint32_t>(c.y)) * 0xC2B2AE3D27D4EB4Full;
            h ^= static_cast<uint64_t>(static_cast<uint32_t>(c.z)) * 0x165667B19E3779F9ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
        const CellSlot* find(const CIVector3& key) const
        {
            if (slots.empty())
                return nullptr;
            const size_t mask = slots.size() - 1;
            for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
                const CellSlot& s = slots[i];
                if (!s.used)
                    return nullptr;
                if (s.key == key)
                    return &s;
            }
        }
        CellSlot* find(const CIVector3& key)
        {
            return const_cast<CellSlot*>(static_cast<const HolderLevel*>(this)->find(key));
        }
        // The cell's slot, taken when the cell has none yet.
        CellSlot& take(const CIVector3& key)
        {
            if (CellSlot* s = find(key))
                return *s;
            if ((used + 1) * 2 > slots.size())
                rehash();
            const size_t mask = slots.size() - 1;
            size_t i = hashOf(key) & mask;
            while (slots[i].used)
                i = (i + 1) & mask;
            slots[i].used = true;
            slots[i].key = key;
            ++used;
            return slots[i];
        }
        // A table four times the cells that hold boxes (cells emptied by
        // removals are dropped here).
        void rehash()
        {
            size_t live = 0;
            for (const CellSlot& s : slots)
                live += s.used && !s.holders.empty();
            size_t size = 16;
            while (size < 4 * (live + 1))
                size *= 2;
            std::vector<CellSlot> old(size);
            old.swap(slots);
            used = 0;
            const size_t mask = size - 1;
            for (CellSlot& s : old) {
                if (!s.used || s.holders.empty())
                    continue;
                size_t i = hashOf(s.key) & mask;
                while (slots[i].used)
                    i = (i + 1) & mask;
                slots[i].used = true;
                slots[i].key = s.key;
                slots[i].holders = std::move(s.holders);
                ++used;
            }
        }
    };

    void addHolder(T element, const Box& box, int level)
    {
        HolderLevel& index = m_holders[level];
        // Counted first: removeHolder undoes a filing that stopped half way.
        ++index.elements;
        forEachCell(box, level, [&](const CIVector3& cell) { index.take(cell).holders.push_back(Holder{box, element}); });
    }

    void removeHolder(T element, const Box& box, int level)
    {
        HolderLevel& index = m_holders[level];
        forEachCell(box, level, [&](const CIVector3& cell) {
            CellSlot* slot = index.find(cell);
            if (!slot)
                return;
            for (size_t i = 0; i < slot->holders.size(); ++i)
                if (slot->holders[i].value == element) {
                    slot->holders[i] = slot->holders.back();
                    slot->holders.pop_back();
                    break;
                }
        });
        --index.elements;
    }

    static int32_t floorDiv(int32_t v, int64_t c) { return ::floorDiv(v, c); }
    static int32_t ceilDiv(int32_t v, int64_t c) { return ::ceilDiv(v, c); }

    int64_t cellSize(int level) const { return static_cast<int64_t>(m_base) << level; }

    // Cells with z outermost, then x, then y innermost.
    template <class F>
    void forEachCell(const Box& box, int level, F&& f) const
    {
        const CIntBox r = cellRange(box, cellSize(level));
        for (int32_t z = r.m_min.z; z < r.m_max.z; ++z)
            for (int32_t x = r.m_min.x; x < r.m_max.x; ++x)
                for (int32_t y = r.m_min.y; y < r.m_max.y; ++y)
                    f(CIVector3(x, y, z));
    }

    static void collectCell(const ListHash& hash, const CIVector3& cell, std::vector<T>& out)
    {
        for (Entry* e = hash.bucket(hash.bucketIndex(cell)).first; e; e = e->hook.next)
            if (e->key == cell)
                out.push_back(e->value);
    }

    void removeEntries(ListHash& hash, const Box& box, int level, Entry* firstEntry, T element)
    {
        bool first = true;
        forEachCell(box, level, [&](const CIVector3& cell) {
            Entry* e = first ? firstEntry : hash.find(cell, element);
            first = false;
            if (e)
                hash.remove(e);
        });
    }

    Dim m_dimension;
    int32_t m_base = 1;
    Array<HashLevel> m_levels;
    std::map<T, Record*> m_records;
    HolderLevel m_holders[Levels];
};
