// The hashed position lists of the voxel world's delayed work:
//   COstrelUpdateList<int, true>          positions with OR-ed flag bits
//   COstrelUpdateList<TOstrelData, false> pending single-voxel writes (a
//                                         later write of a position replaces
//                                         the value)
//   COstrelUpdateInfo                     two flag lists, current and other,
//                                         that change roles every slow step
//
// A list has a fixed item capacity and a fixed table of entries probed
// linearly from (x + 42 y + 235 z) mod size; an entry is used only while it
// carries the list's generation, so clear() empties the list at once.
// Positions with y outside 0 .. world height - 1 are never listed, and a
// full list takes nothing more (not even a merge into a listed position).
//
//   COstrelUpdateInfo info(controller);     // asks the world height
//   info.add(CIVector3(3, 4, 5), 1);
//   info.add(CIVector3(3, 4, 5), 4);        // one item, value 5
//   info.swap();                            // and the position is gone
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/storage/VoxelWorldSeams.h"

template <class T>
struct SOstrelUpdateInfo {
    int32_t x = 0, y = 0, z = 0;
    T value{};
};
static_assert(sizeof(SOstrelUpdateInfo<int>) == 16, "a flag item is 16 bytes");
static_assert(sizeof(SOstrelUpdateInfo<TOstrelData>) == 24, "a voxel item is 24 bytes");

struct SOstrelHashEntry {
    int32_t generation = 0;
    int32_t item = 0;
};

template <class T, bool Accumulate>
class COstrelUpdateList : public CVoxelUpdateList {
public:
    static constexpr int kDefaultCapacity = 65536;
    static constexpr int kDefaultHashSize = 82021;

    // The world (not counted) tells the height in voxels at each add. The
    // hash size is at least the capacity + 1, so a probe always ends.
    explicit COstrelUpdateList(const CVoxelWorldController* world, int capacity = kDefaultCapacity,
                               int hashSize = kDefaultHashSize)
        : m_world(world), m_capacity(capacity < 1 ? 1 : capacity)
    {
        m_items.reserve(size_t(m_capacity));
        m_hash.resize(size_t(hashSize > m_capacity ? hashSize : m_capacity + 1));
    }
    CQelString getClassName() override { return CQelString(u"COstrelUpdateList"); }

    // Adds the position, or merges the value into its item (OR for flags,
    // replace for voxels). False, and nothing changes, when the position is
    // refused (y outside the world) or the list is full.
    bool add(const CIVector3& p, const T& value)
    {
        if (!inWorld(p) || int(m_items.size()) >= m_capacity)
            return false;
        size_t slot = firstSlot(p);
        while (m_hash[slot].generation == m_generation) {
            SOstrelUpdateInfo<T>& item = m_items[size_t(m_hash[slot].item)];
            if (item.x == p.x && item.y == p.y && item.z == p.z) {
                if constexpr (Accumulate)
                    item.value = item.value | value;
                else
                    item.value = value;
                return true;
            }
            slot = slot + 1 == m_hash.size() ? 0 : slot + 1;
        }
        m_hash[slot].generation = m_generation;
        m_hash[slot].item = int32_t(m_items.size());
        m_items.push_back(SOstrelUpdateInfo<T>{p.x, p.y, p.z, value});
        return true;
    }

    // The item of the position, or null.
    const SOstrelUpdateInfo<T>* find(const CIVector3& p) const
    {
        if (!inWorld(p))
            return nullptr;
        size_t slot = firstSlot(p);
        while (m_hash[slot].generation == m_generation) {
            const SOstrelUpdateInfo<T>& item = m_items[size_t(m_hash[slot].item)];
            if (item.x == p.x && item.y == p.y && item.z == p.z)
                return &item;
            slot = slot + 1 == m_hash.size() ? 0 : slot + 1;
        }
        return nullptr;
    }
    bool contains(const CIVector3& p) const { return find(p) != nullptr; }

    // Count 0, generation + 1.
    void clear()
    {
        m_items.clear();
        ++m_generation;
        if (m_generation == 0x7FFFFFFF) {
            for (SOstrelHashEntry& e : m_hash)
                e = SOstrelHashEntry();
            m_generation = 1;
        }
    }

    int getCount() const { return int(m_items.size()); }
    int getCapacity() const { return m_capacity; }
    int getGeneration() const { return m_generation; }
    const SOstrelUpdateInfo<T>& getItem(int i) const { return m_items[size_t(i)]; }

    // --- as the update list of the box operations: every item is merged at
    // once, so nothing is pending; a node is wanted when an item lies in it.
    void flushPending() override {}
    bool wants(const CIntBox& node, int) const override
    {
        for (const SOstrelUpdateInfo<T>& i : m_items)
            if (node.contains(CIVector3(i.x, i.y, i.z)))
                return true;
        return false;
    }

private:
    bool inWorld(const CIVector3& p) const { return m_world && p.y >= 0 && p.y < m_world->getWorldVoxelHeight(); }
    size_t firstSlot(const CIVector3& p) const
    {
        const uint32_t h = uint32_t(p.x) + 42u * uint32_t(p.y) + 235u * uint32_t(p.z);
        return size_t(h % uint32_t(m_hash.size()));
    }

    const CVoxelWorldController* m_world;
    int m_capacity;
    std::vector<SOstrelUpdateInfo<T>> m_items;
    std::vector<SOstrelHashEntry> m_hash;
    int32_t m_generation = 1;
};

using COstrelFlagList = COstrelUpdateList<int, true>;
using COstrelVoxelWriteList = COstrelUpdateList<TOstrelData, false>;

class COstrelUpdateInfo : public ReferenceQelOB {
public:
    explicit COstrelUpdateInfo(const CVoxelWorldController* world, int capacity = COstrelFlagList::kDefaultCapacity,
                               int hashSize = COstrelFlagList::kDefaultHashSize)
        : m_current(new COstrelFlagList(world, capacity, hashSize)),
          m_other(new COstrelFlagList(world, capacity, hashSize))
    {
    }
    CQelString getClassName() override { return CQelString(u"COstrelUpdateInfo"); }

    // On the current list.
    bool add(const CIVector3& p, int flags) { return m_current->add(p, flags); }
    bool contains(const CIVector3& p) const { return m_current->contains(p); }
    // The lists change roles; the one that was current is emptied.
    void swap()
    {
        qel_refptr<COstrelFlagList> previous = m_current;
        m_current = m_other;
        m_other = previous;
        m_other->clear();
    }
    COstrelFlagList* getCurrent() const { return m_current.get(); }
    COstrelFlagList* getOther() const { return m_other.get(); }

private:
    qel_refptr<COstrelFlagList> m_current;
    qel_refptr<COstrelFlagList> m_other;
};
