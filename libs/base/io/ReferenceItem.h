// Reference items: members of a described data block that hold one counted
// object of class T (one pointer in the block, holding one reference). The
// four kinds differ in what creating, destroying, writing and reading a node
// does with the object:
//   CReferenceItem<T>           owned sub-object, its keys stored inline
//                               among the block's other members;
//   CReferenceItemNull<T>       run-time reference, never saved, untouched
//                               by loading;
//   CReferenceItemNoSave<T>     run-time reference, never saved, dropped
//                               when a saved state is loaded;
//   CReferenceItemSubSystem<T>  owned sub-object saved as a self-contained
//                               object graph with its type code, so it may be
//                               of a class derived from T.
#pragma once

#include <cstring>
#include <type_traits>

#include "core/QelOB.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"

namespace qel_reference_item {

// Drops an object that was made for a member but is not kept: a counted
// object nobody holds is disposed, another one loses its reference.
void discard(CQelOB* object);

// The shared member access: one pointer to T at the item's position.
template <class T>
class Base : public CNodeItem {
    static_assert(std::is_base_of_v<ReferenceQelOB, T>, "reference items hold counted objects");

public:
    using CNodeItem::CNodeItem;

    int getSize() override { return static_cast<int>(sizeof(T*)); }
    int getAlignment() override { return static_cast<int>(alignof(T*)); }
    void destroy(CNode* node) override
    {
        T* object = load(node);
        store(node, nullptr);
        if (object)
            object->decRef();
    }

    // The member's object or null; adds no reference.
    T* get(CNode* node) { return load(node); }
    // Reference assignment: the held object leaves everything unchanged;
    // otherwise the new pointer is stored, then the old object is released
    // and the new one gains a reference.
    void set(CNode* node, T* object)
    {
        T* old = load(node);
        if (old == object)
            return;
        if (object)
            object->incRef();
        store(node, object);
        if (old)
            old->decRef();
    }

protected:
    T* load(CNode* node)
    {
        T* object = nullptr;
        std::memcpy(&object, memberAddress(node), sizeof(object));
        return object;
    }
    void store(CNode* node, T* object) { std::memcpy(memberAddress(node), &object, sizeof(object)); }
    void createOwned(CNode* node)
    {
        T* object = new T();
        object->incRef();
        store(node, object);
    }
};

} // namespace qel_reference_item

template <class T>
class CReferenceItem : public qel_reference_item::Base<T> {
public:
    using qel_reference_item::Base<T>::Base;

    void create(CNode* node) override { this->createOwned(node); }
    // The object's own keys go into the block's document node; they must not
    // clash with the names of the block's other items.
    void xwriteItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override
    {
        if (T* object = this->load(node))
            object->xwrite(xnode, context);
    }
    // The same instance refills itself.
    void xreadItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override
    {
        if (T* object = this->load(node))
            object->xread(xnode, context);
    }
};

template <class T>
class CReferenceItemNull : public qel_reference_item::Base<T> {
public:
    using qel_reference_item::Base<T>::Base;

    void create(CNode* node) override { this->store(node, nullptr); }
    void xwriteItem(CNode*, CXNode*, CWriteReadInterface*) override {}
    void xreadItem(CNode*, CXNode*, CWriteReadInterface*) override {}
};

template <class T>
class CReferenceItemNoSave : public qel_reference_item::Base<T> {
public:
    using qel_reference_item::Base<T>::Base;

    // The base's size, final here so that the room checks of run-time
    // records know it without a virtual call.
    int getSize() final { return qel_reference_item::Base<T>::getSize(); }
    void create(CNode* node) override { this->store(node, nullptr); }
    void xwriteItem(CNode*, CXNode*, CWriteReadInterface*) override {}
    // Whatever the run-time state held is dropped.
    void xreadItem(CNode* node, CXNode*, CWriteReadInterface*) override { this->set(node, nullptr); }
};

template <class T>
class CReferenceItemSubSystem : public qel_reference_item::Base<T> {
public:
    using qel_reference_item::Base<T>::Base;

    void create(CNode* node) override { this->createOwned(node); }
    // A write context of its own: the sub-object's graph is self-contained.
    void xwriteItem(CNode* node, CXNode* xnode, CWriteReadInterface*) override
    {
        if (T* object = this->load(node))
            saveObjectToNode(xnode, object);
    }
    // The object is created by the stored type code in a read context of its
    // own. Only a class derived from T replaces the member; an object of
    // another class (a damaged or foreign file) is dropped and the member
    // keeps its object, as it does when nothing could be read.
    void xreadItem(CNode* node, CXNode* xnode, CWriteReadInterface*) override
    {
        CQelOB* read = nullptr;
        if (loadObjectFromNode(xnode, nullptr, &read) != 0 || !read)
            return;
        T* typed = dynamic_cast<T*>(read);
        if (!typed) {
            qel_reference_item::discard(read);
            return;
        }
        this->set(node, typed);
    }
};
