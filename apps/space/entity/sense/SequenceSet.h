// Counted items kept in ascending creation sequence, in a flat array: a new
// item has the highest sequence so far, so adding it appends. walk visits the
// items present when it starts, in order, and skips those removed meanwhile,
// so the visitor may add and remove items as it likes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"

namespace QelGraph {

template <class T>
class SequenceSet {
public:
    bool empty() const { return m_entries.empty(); }
    int size() const { return static_cast<int>(m_entries.size()); }
    // The item with the lowest sequence; the set must not be empty.
    T* first() const { return m_entries.front().item.get(); }
    uint64_t firstSequence() const { return m_entries.front().sequence; }
    bool contains(uint64_t sequence) const
    {
        const size_t at = lowerBound(sequence);
        return at < m_entries.size() && m_entries[at].sequence == sequence;
    }
    // An item with a sequence that is present already is not added.
    void insert(uint64_t sequence, T* item)
    {
        ++m_changes;
        if (m_entries.empty() || m_entries.back().sequence < sequence) {
            m_entries.push_back({sequence, item});
            return;
        }
        const size_t at = lowerBound(sequence);
        if (at < m_entries.size() && m_entries[at].sequence == sequence)
            return;
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{sequence, item});
    }
    void erase(uint64_t sequence)
    {
        const size_t at = lowerBound(sequence);
        if (at == m_entries.size() || m_entries[at].sequence != sequence)
            return;
        ++m_changes;
        // The item may go with its last reference: out of the array first.
        qel_refptr<T> leaving = std::move(m_entries[at].item);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void clear()
    {
        ++m_changes;
        std::vector<Entry> leaving;
        leaving.swap(m_entries);
    }
    std::vector<T*> list() const
    {
        std::vector<T*> out;
        out.reserve(m_entries.size());
        for (const Entry& e : m_entries)
            out.push_back(e.item.get());
        return out;
    }
    // Calls f(T*) for each item in order; f must leave the set alone.
    template <class F>
    void forEach(F f) const
    {
        for (const Entry& e : m_entries)
            f(e.item.get());
    }
    // Calls f(T*) for each item, each held while f runs. The set must
    // outlive the walk.
    template <class F>
    void walk(F f)
    {
        if (m_entries.empty())
            return;
        const uint64_t last = m_entries.back().sequence;
        size_t at = 0;
        while (at < m_entries.size() && m_entries[at].sequence <= last) {
            const uint64_t sequence = m_entries[at].sequence;
            const uint32_t changes = m_changes;
            qel_refptr<T> held = m_entries[at].item;
            f(held.get());
            at = changes == m_changes ? at + 1 : lowerBound(sequence + 1);
        }
    }

private:
    struct Entry {
        uint64_t sequence;
        qel_refptr<T> item;
    };
    size_t lowerBound(uint64_t sequence) const
    {
        return static_cast<size_t>(
            std::lower_bound(m_entries.begin(), m_entries.end(), sequence,
                             [](const Entry& e, uint64_t s) { return e.sequence < s; }) -
            m_entries.begin());
    }

    std::vector<Entry> m_entries;
    uint32_t m_changes = 0;
};

} // namespace QelGraph
