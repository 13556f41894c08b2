// Descriptions that may not hold their own ancestors (mods and files build
// them): the walk that tells whether one lies below another, and the list
// adapter through which the archive fills their lists.
#pragma once

#include <unordered_set>
#include <vector>

#include "undo/ReferenceAdapter.h"

// True when candidate is from or lies below it; below(node, out) appends the
// descriptions directly below a node. Shared sub-trees are walked once.
template <class T, class Below>
bool descriptionReaches(const T* from, const T* candidate, Below&& below)
{
    if (!candidate)
        return false;
    std::unordered_set<const T*> seen;
    std::vector<const T*> pending{from};
    while (!pending.empty()) {
        const T* node = pending.back();
        pending.pop_back();
        if (node == candidate)
            return true;
        if (!seen.insert(node).second)
            continue;
        below(node, pending);
    }
    return false;
}

// The archive's adapter of such a list: an entry (an object read in place or
// a link resolved later) that would make the owner its own descendant is
// stored as null, and refused() hears of it. Owner answers wouldCycle(T*).

template <class T, class Owner = T>
class CRefusingListAdapter : public CListReferenceAdapter<T> {
public:
    CRefusingListAdapter(Owner* owner, CReferenceList<T>* list) : CListReferenceAdapter<T>(list), m_owner(owner) {}

    void set(int index, ReferenceQelOB* object) override { CListReferenceAdapter<T>::set(index, accepted(object)); }
    void add(ReferenceQelOB* object) override { CListReferenceAdapter<T>::add(accepted(object)); }
    void insert(int index, ReferenceQelOB* object) override
    {
        CListReferenceAdapter<T>::insert(index, accepted(object));
    }

protected:
    virtual void refused(T* /*element*/) {}

private:
    ReferenceQelOB* accepted(ReferenceQelOB* object)
    {
        auto* element = dynamic_cast<T*>(object);
        if (element && m_owner->wouldCycle(element)) {
            refused(element);
            return nullptr;
        }
        return object;
    }

    Owner* m_owner;
};
