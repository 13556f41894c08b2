#include "viewer/CheckHash.h"

CCheckHash::CCheckHash(int slotCount) : m_slots(static_cast<size_t>(slotCount > 0 ? slotCount : 1)) {}

int64_t CCheckHash::magnitude(const void* p)
{
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    const int32_t folded = static_cast<int32_t>(static_cast<uint32_t>(bits ^ (bits >> 32)));
    const int64_t v = folded;
    return v < 0 ? -v : v;
}

// The magnitude is below 2^32 and never negative: 32-bit division and
// shifts give what the 64-bit arithmetic gives, sooner.
int CCheckHash::firstSlot(const void* p) const
{
    return static_cast<int>(static_cast<uint32_t>(magnitude(p)) % static_cast<uint32_t>(m_slots.size()));
}

int CCheckHash::secondSlot(const void* p) const
{
    const uint64_t n = m_slots.size();
    return static_cast<int>((n * ((static_cast<uint64_t>(magnitude(p)) * 375) & 1023)) >> 10);
}

bool CCheckHash::contains(const void* p) const
{
    const Slot& first = m_slots[static_cast<size_t>(firstSlot(p))];
    if (first.pass != m_pass)
        return false;
    if (first.pointer == p)
        return true;
    const Slot& second = m_slots[static_cast<size_t>(secondSlot(p))];
    if (second.pass != m_pass)
        return false;
    if (second.pointer == p)
        return true;
    return m_overflow.count(p) != 0;
}

void CCheckHash::insert(const void* p)
{
    Slot& first = m_slots[static_cast<size_t>(firstSlot(p))];
    if (first.pass != m_pass) {
        first.pointer = p;
        first.pass = m_pass;
        return;
    }
    Slot& second = m_slots[static_cast<size_t>(secondSlot(p))];
    if (second.pass != m_pass) {
        second.pointer = p;
        second.pass = m_pass;
        return;
    }
    m_overflow.insert(p);
}

void CCheckHash::startPass()
{
    if (++m_pass == 0) {
        // After the pass number wrapped, old stamps could look current.
        for (Slot& s : m_slots)
            s = Slot();
        m_pass = 1;
    }
    m_overflow.clear();
}
