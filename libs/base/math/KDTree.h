// A kd-tree over the elements of one container, each element known only
// through its axis-aligned box. An adapter (CKDElementAccess) collects the
// container's elements, gives an element's box, tests an element against a
// ray and keeps a per-element visit mark. One tree serves one query at a
// time, on one thread.
#pragma once

#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "math/RayHit.h"

class CKDTree;
class CStream;

// Axis codes: 0 splits on z, 1 on y, 2 on x; the coordinate compared against
// the split is component (2 - axis) of a point.
class CKDElement : public CQelOB {
public:
    virtual bool isLeaf() const = 0;
    virtual CKDElement* findLeaf(const CVector3& point) = 0;
    virtual int read(CKDTree* tree, CStream& stream, int flags, int version) = 0;
    virtual int write(CKDTree* tree, CStream& stream, int flags, int version) = 0;
    using CQelOB::read;
    using CQelOB::write;
};

class CKDNode : public CKDElement {
public:
    CKDNode(CKDElement* a, CKDElement* b, float split, int axis) : childA(a), childB(b), axis(axis), split(split) {}
    ~CKDNode() override;
    CKDNode(const CKDNode&) = delete;
    CKDNode& operator=(const CKDNode&) = delete;

    bool isLeaf() const override { return false; }
    CKDElement* findLeaf(const CVector3& point) override;
    int read(CKDTree* tree, CStream& stream, int flags, int version) override;
    int write(CKDTree* tree, CStream& stream, int flags, int version) override;

    CKDElement* childA; // below the split
    CKDElement* childB; // at or above the split
    int axis;
    float split;
};

class CKDLeaf : public CKDElement {
public:
    bool isLeaf() const override { return true; }
    CKDElement* findLeaf(const CVector3&) override { return this; }
    int read(CKDTree*, CStream&, int, int) override { return 0; }
    int write(CKDTree*, CStream&, int, int) override { return 0; }

    CCacheList list; // elements, not owned; an element may stand in several leaves
};

class CKDElementAccess : public CQelOB {
public:
    virtual void collectElements(CQelOB* container, CCacheList& out) = 0;
    virtual void collectInBox(const CCacheList& in, CCacheList& out, const CBox& box);
    // Inclusive on all three axes.
    virtual bool intersectsBox(CQelOB* element, const CBox& box);
    // Also asked for the container as a whole (the tree's bounds).
    virtual CBox getElementBox(CQelOB* element) = 0;
    // Tests one element, recording a nearer hit in the ray record.
    virtual void rayTestElement(CQelOB* element, SRayQuery& ray, CQelOB* container, int stamp) = 0;
    virtual int getStamp(CQelOB* element) = 0;
    virtual void setStamp(CQelOB* element, int stamp) = 0;
    // Hooks with no use in the tree itself.
    virtual void reserved1(CQelOB*, CQelOB*, int) {}
    virtual void reserved2(CQelOB*, CQelOB*, int) {}
};

class CKDTree : public ReferenceQelOB {
public:
    static constexpr int kStackSize = 32;

    // Takes ownership of the adapter; the container is not owned.
    CKDTree(CQelOB* container, CKDElementAccess* access);
    ~CKDTree() override;
    CKDTree(const CKDTree&) = delete;
    CKDTree& operator=(const CKDTree&) = delete;

    virtual CKDElement* createNode(CKDElement* a, CKDElement* b, float split, int axis);
    virtual CKDElement* createLeaf();
    virtual void build();
    virtual CBox getBounds() const { return m_bounds; }
    virtual void setBounds(const CBox& b) { m_bounds = b; }
    virtual void writeChild(CKDElement*, CStream&, int) {}
    virtual CKDElement* readChild(CStream&, int) { return nullptr; }
    virtual CKDElement* findLeaf(const CVector3& point);
    // Visits the leaves the ray passes, nearest first, until a hit lies before
    // the far side of a visited leaf.
    virtual void traceRay(SRayQuery& ray);
    // Appends every element that overlaps the box, each once.
    virtual void traverse(CCacheList& out, const CBox& box);
    virtual int countElements();

    CKDElement* getRoot() const { return m_root; }
    void setRoot(CKDElement* root);
    CKDElementAccess* getAccess() const { return m_access; }
    int read(CStream*, int, int) override { return 0; }
    int write(CStream*, int, int) override { return 0; }

private:
    struct StackEntry {
        CKDElement* element;
        float t0;
        float t1;
    };

    CKDElement* buildStep(const CBox& box, int depth, CCacheList& list, bool first);
    void traverseFrom(CKDElement* start, CCacheList& out, const CBox& box, StackEntry* stack);
    bool traceFrom(CKDElement* start, float t0, float t1, SRayQuery& ray, StackEntry* stack);

    CKDElementAccess* m_access;
    CBox m_bounds;
    CKDElement* m_root = nullptr;
    CQelOB* m_container;
    int m_stackPointer = 0;
    StackEntry m_stack[kStackSize];
    int m_stamp = 0;
};
