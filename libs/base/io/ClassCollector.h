// CClassCollector: records the objects of an object graph once each, by
// address and by object code, when the graph is archived or duplicated.
#pragma once

#include <unordered_map>
#include <vector>

#include "core/QelOB.h"

class CClassCollector : public ReferenceQelOB {
public:
    // Records the object; a second call for the same object changes nothing.
    void collect(CQelOB* object);
    bool contains(CQelOB* object) const { return m_byAddress.count(object) != 0; }
    // The collected object with the code, or null.
    CQelOB* findByCode(const SCode& code) const;
    int getCount() const { return static_cast<int>(m_objects.size()); }
    CQelOB* get(int index) const { return m_objects[static_cast<size_t>(index)]; }

private:
    struct CodeHash {
        size_t operator()(const SCode& c) const;
    };
    std::vector<CQelOB*> m_objects;
    std::unordered_map<CQelOB*, int> m_byAddress;
    std::unordered_map<SCode, int, CodeHash> m_byCode;
};
