// The set of properties a calculation has visited in its current pass: a
// fixed slot table probed at two places, each slot stamped with the pass that
// wrote it, and an ordered overflow set. Starting a pass only raises the pass
// number and empties the overflow set; slots of earlier passes count as
// empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class CCheckHash {
public:
    explicit CCheckHash(int slotCount = 29);

    bool contains(const void* p) const;
    void insert(const void* p);
    void startPass();

    int getSlotCount() const { return static_cast<int>(m_slots.size()); }
    uint32_t getPass() const { return m_pass; }
    int getOverflowCount() const { return static_cast<int>(m_overflow.size()); }
    // The two probe positions of a pointer.
    int firstSlot(const void* p) const;
    int secondSlot(const void* p) const;

private:
    struct Slot {
        const void* pointer = nullptr;
        uint32_t pass = 0;
    };
    // The pointer folded to 32 bits (low word xor high word), as a
    // non-negative magnitude.
    static int64_t magnitude(const void* p);

    std::vector<Slot> m_slots;
    std::set<const void*> m_overflow;
    uint32_t m_pass = 1;
};
