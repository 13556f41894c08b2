// CNodeList<T, Hook, Policy>: a doubly linked list whose links live inside the
// listed objects. A node carries a CNodeHook<T> member per list it can be in;
// the Hook template parameter names that member. A node is unhooked in O(1)
// and knows whether it is in a list.
//
// Policies:
//   NodePolicyCounted  the list holds one reference per node (ReferenceQelOB)
//   NodePolicyOwned    the list owns its nodes and deletes them on clear
//   NodePolicyNone     the list neither counts nor destroys
//
// Owners read first, last and count directly and walk the next links.
#pragma once

#include <cstdint>

template <class T>
struct CNodeHook {
    T* next = nullptr;
    T* previous = nullptr;
    bool inList = false;
};

struct NodePolicyNone {
    template <class T>
    static void acquire(T*)
    {
    }
    template <class T>
    static void release(T*)
    {
    }
    template <class T>
    static void dispose(T*)
    {
    }
};

struct NodePolicyCounted {
    template <class T>
    static void acquire(T* node)
    {
        node->incRef();
    }
    template <class T>
    static void release(T* node)
    {
        node->decRef();
    }
    template <class T>
    static void dispose(T* node)
    {
        node->decRef();
    }
};

// The list owns its nodes: remove hands the node back to the caller, clear
// destroys it.
struct NodePolicyOwned {
    template <class T>
    static void acquire(T*)
    {
    }
    template <class T>
    static void release(T*)
    {
    }
    template <class T>
    static void dispose(T* node)
    {
        delete node;
    }
};

template <class T, CNodeHook<T> T::*Hook, class Policy = NodePolicyNone>
class CNodeList {
public:
    T* first = nullptr;
    T* last = nullptr;
    int32_t count = 0;

    CNodeList() = default;
    CNodeList(const CNodeList&) = delete;
    CNodeList& operator=(const CNodeList&) = delete;
    // Moving takes the nodes over (the nodes' links stay valid).
    CNodeList(CNodeList&& o) noexcept : first(o.first), last(o.last), count(o.count)
    {
        o.first = o.last = nullptr;
        o.count = 0;
    }
    ~CNodeList() { clear(); }

    static CNodeHook<T>& hook(T* node) { return node->*Hook; }

    void pushBack(T* node)
    {
        CNodeHook<T>& h = node->*Hook;
        h.inList = true;
        if (last) {
            (last->*Hook).next = node;
            h.previous = last;
        } else {
            first = node;
        }
        last = node;
        ++count;
        Policy::acquire(node);
    }

    // Unhooks a node of this list. Counted nodes lose the list's reference;
    // owned nodes are handed back to the caller.
    void remove(T* node)
    {
        CNodeHook<T>& h = node->*Hook;
        if (node == first) {
            T* next = h.next;
            h.inList = false;
            h.next = nullptr;
            first = next;
            if (next)
                (next->*Hook).previous = nullptr;
            else
                last = nullptr;
        } else if (node == last) {
            T* previous = h.previous;
            h.inList = false;
            h.previous = nullptr;
            last = previous;
            if (previous)
                (previous->*Hook).next = nullptr;
            else
                first = nullptr;
        } else {
            (h.previous->*Hook).next = h.next;
            (h.next->*Hook).previous = h.previous;
            h.inList = false;
            h.next = nullptr;
            h.previous = nullptr;
        }
        --count;
        Policy::release(node);
    }

    // Unhooks every node; counted nodes are released, owned nodes destroyed.
    void clear()
    {
        T* node = first;
        first = last = nullptr;
        count = 0;
        while (node) {
            CNodeHook<T>& h = node->*Hook;
            T* next = h.next;
            h.next = nullptr;
            h.previous = nullptr;
            h.inList = false;
            Policy::dispose(node);
            node = next;
        }
    }
};
