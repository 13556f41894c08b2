// CUpdateSystem: the change tracker of one shader interface. Property indices
// are pushed as their copies change; each index is listed at most once per
// cycle; the owner drains the list (getCount, get) and ends the cycle with
// update. markAll stands for "everything changed": getCount is then 1 and get
// answers -1 until update.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"

class CUpdateSystem : public ReferenceQelOB {
public:
    explicit CUpdateSystem(int capacity = 256);

    // Lists the index unless it is already listed in this cycle. An index
    // outside 0..capacity-1 is not listed. Answers the index.
    int push(int index);
    void markAll() { m_markAll = true; }
    int getCount() const;
    // -1 after markAll; otherwise the i-th listed index (-1 out of range).
    int get(int i) const;
    // Ends the cycle: mark-all off, list empty, cycle number + 1.
    void update();

    int getCapacity() const { return static_cast<int>(m_stamps.size()); }
    uint32_t getCycle() const { return m_cycle; }
    bool isMarkedAll() const { return m_markAll; }

private:
    std::vector<int32_t> m_list;
    int m_count = 0;
    std::vector<uint32_t> m_stamps;
    uint32_t m_cycle = 1;
    bool m_markAll = false;
};
