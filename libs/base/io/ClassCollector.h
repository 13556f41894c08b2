// CClassCollector: records the objects of an object graph once each, by
// address and by object code, when the graph is archived or duplicated.
// CQelOB::deleteMe hands an object to a collector given as its argument;
// owners pass the collector on, so one call gathers an owned sub-graph.
#pragma once

#include <unordered_map>
#include <vector>

#include "core/QelOB.h"

class CClassCollector : public ReferenceQelOB {
public:
    // Records the object with its object code; a second call for the same
    // object changes nothing. When two objects give the same code, the first
    // one keeps it.
    void collect(CQelOB* object);
    bool containsObject(CQelOB* object) const { return m_byAddress.count(object) != 0; }
    bool contains(CQelOB* object) const { return containsObject(object); }
    bool containsCode(const SCode& code) const { return m_byCode.count(code) != 0; }
    // The collected object with the code, or null.
    CQelOB* findObject(const SCode& code) const;
    CQelOB* findByCode(const SCode& code) const { return findObject(code); }
    // The code the object was collected under (all-zero when not collected).
    SCode getCode(CQelOB* object) const;
    int getCount() const { return static_cast<int>(m_objects.size()); }
    // In the order of collection.
    CQelOB* get(int index) const { return m_objects[static_cast<size_t>(index)]; }

    // Free for the owner's use; 0 at construction.
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }

private:
    struct CodeHash {
        size_t operator()(const SCode& c) const;
    };
    std::vector<CQelOB*> m_objects;
    std::unordered_map<CQelOB*, SCode> m_byAddress;
    std::unordered_map<SCode, CQelOB*, CodeHash> m_byCode;
    int m_tag = 0;
};
