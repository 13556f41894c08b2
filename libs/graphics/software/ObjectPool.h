// A small pool of reusable counted objects, made on demand by a creator.
// The software canvases lent to bitmaps come from one such pool per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "system/Lock.h"

// Makes the pool's objects and is told about every object given back.
class CObjectCreator : public CQelOB {
public:
    // A new object (count 0) or null.
    virtual ReferenceQelOB* create() = 0;
    // Called with each object given back to the pool, before it is lent again.
    virtual void prepare(ReferenceQelOB* object) {}
};

class CObjectContainer : public CQelOB {
public:
    CObjectContainer() = default;
    // Drops the pool's references: objects nobody else holds are destroyed.
    // The creator is left alone.
    ~CObjectContainer() override;
    CObjectContainer(const CObjectContainer&) = delete;
    CObjectContainer& operator=(const CObjectContainer&) = delete;

    // The free object with the lowest address, or a new one from the creator
    // (null when it makes none). The pool keeps its own reference; the caller
    // gets none.
    virtual ReferenceQelOB* acquire();
    // Gives an acquired object back. An object this pool did not make is
    // refused with an assertion report and left alone; an object given back
    // twice is kept once.
    virtual void release(ReferenceQelOB* object);

    // Sets the creator (not owned; it must outlive the pool) and makes count
    // free objects at once.
    void prefill(int count, CObjectCreator* creator);

    bool isFree(ReferenceQelOB* object) const;
    bool isMember(ReferenceQelOB* object) const;
    int freeCount() const { return static_cast<int>(m_freeObjects.size()); }
    int totalCount() const { return static_cast<int>(m_allObjects.size()); }
    CObjectCreator* getCreator() const { return m_creator; }

protected:
    struct ByAddress {
        using is_transparent = void;
        static ReferenceQelOB* ptr(const qel_refptr<ReferenceQelOB>& r) { return r.get(); }
        static ReferenceQelOB* ptr(ReferenceQelOB* p) { return p; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return std::less<ReferenceQelOB*>()(ptr(a), ptr(b));
        }
    };
    using ObjectSet = std::set<qel_refptr<ReferenceQelOB>, ByAddress>;

    ObjectSet m_freeObjects;
    ObjectSet m_allObjects;
    CObjectCreator* m_creator = nullptr;
};

// The same pool with acquire and release under a critical section, for a
// pool shared by several threads.
class CObjectContainerThread : public CObjectContainer {
public:
    ReferenceQelOB* acquire() override;
    void release(ReferenceQelOB* object) override;

private:
    CCriticalSection m_section;
};

// Creates an empty pool, stores it in place (replacing what was there) and
// prefills it with count objects of the creator.
void createObjectContainer(std::unique_ptr<CObjectContainer>& place, int count, CObjectCreator* creator);
