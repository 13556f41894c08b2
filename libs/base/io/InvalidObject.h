// CInvalidObject: a node of the dependency graph of cached resources. An
// owner (a resource reference, the animation property collector) holds one
// node and links it to the nodes of what it is built from (its sources).
// Invalidating a node invalidates every node built from it (its dependents);
// a node that loses its last dependent invalidates itself unless its keep
// mark is set. Sources are held by reference, dependents are not.
//
// No locks: one graph is used from one thread.
#pragma once

#include <set>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"

class CInvalidObject : public ReferenceQelOB {
public:
    // The label is the owner's class name (or "NULL: " without an owner),
    // then ": ", then the text, e.g. "CPropertyCollector: Main".
    CInvalidObject(const CQelString& text, CQelOB* owner);
    // Detaches from and releases its sources.
    ~CInvalidObject() override;
    CInvalidObject(const CInvalidObject&) = delete;
    CInvalidObject& operator=(const CInvalidObject&) = delete;

    virtual void setOwner(CQelOB* owner) { m_owner = owner; }
    // A node is among the dependents at most once.
    virtual void addDependent(CInvalidObject* node);
    // Removes the node (absent is allowed); a node left without dependents
    // invalidates itself unless keep is set.
    virtual void removeDependent(CInvalidObject* node);
    // Marks this node invalid, detaches it from its sources and invalidates
    // every dependent.
    virtual void invalidate();
    // Removes this node from the dependents of every source, then releases
    // the sources.
    virtual void releaseSources();
    virtual void revalidate() { m_invalid = false; }
    // The position of the node among the sources; a new source gains one
    // reference and learns this node as a dependent.
    virtual int addSource(CInvalidObject* node);
    virtual int getSourceCount() { return static_cast<int>(m_sources.size()); }
    virtual int getDependentCount() { return static_cast<int>(m_dependents.size()); }

    // Names the graph's owners use.
    void set(CQelOB* owner) { setOwner(owner); }
    int add(CInvalidObject* node) { return addSource(node); }

    bool isInvalid() const { return m_invalid; }
    bool getKeep() const { return m_keep; }
    void setKeep(bool keep) { m_keep = keep; }
    const CQelString& getLabel() const { return m_label; }
    CQelOB* getOwner() const { return m_owner; }
    CInvalidObject* getSource(int index) const { return m_sources[static_cast<size_t>(index)]; }
    bool hasDependent(CInvalidObject* node) const { return m_dependents.count(node) != 0; }

private:
    // Keeps this node alive while one of its own operations runs: a release
    // made by a dependent during the operation may drop the last reference,
    // and the node must not be freed before the operation has finished.
    class SelfHold {
    public:
        explicit SelfHold(CInvalidObject* node);
        ~SelfHold();

    private:
        CInvalidObject* m_node;
        bool m_wasHeld;
    };

    static constexpr size_t kGrowBy = 20;

    std::vector<CInvalidObject*> m_sources; // one reference each
    std::set<CInvalidObject*> m_dependents; // not held
    bool m_invalid = false;
    bool m_keep = false;
    CQelString m_label;
    CQelOB* m_owner;
};
