// The slot of a key in the current pass, for bookkeeping that runs once per
// pass (the mesher's materials): per key the pass stamp under which it was
// last seen and its slot, and a dense list of (key, data) pairs. A new pass
// only advances the stamp (an unsigned counter that wraps past 0, the stamp
// of keys never seen); the per-key records are never cleared, and the dense
// list is filled again from its start.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Key, class Data, class Hash = std::hash<Key>>
class CPassSlots {
public:
    // The key's slot in this pass; a key not seen in it yet takes the next
    // slot, with its pair (key, data) appended.
    int slotOf(const Key& key, const Data& data)
    {
        SEntry& e = m_entries[key];
        if (e.stamp == m_stamp)
            return e.slot;
        e.stamp = m_stamp;
        e.slot = m_count;
        if (size_t(m_count) < m_pairs.size())
            m_pairs[size_t(m_count)] = {key, data};
        else
            m_pairs.emplace_back(key, data);
        return m_count++;
    }
    void newPass()
    {
        if (++m_stamp == 0)
            m_stamp = 1;
        m_count = 0;
    }
    int count() const { return m_count; }
    const std::pair<Key, Data>& pairAt(int slot) const { return m_pairs[size_t(slot)]; }
    uint32_t stamp() const { return m_stamp; }
    void setStamp(uint32_t stamp) { m_stamp = stamp != 0 ? stamp : 1; }

private:
    struct SEntry {
        uint32_t stamp = 0;
        int slot = 0;
    };
    std::unordered_map<Key, SEntry, Hash> m_entries;
    std::vector<std::pair<Key, Data>> m_pairs;
    int m_count = 0;
    uint32_t m_stamp = 1;
};
