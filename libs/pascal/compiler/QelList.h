// CQelList: a doubly linked list of CQelOB items with int keys, used by the
// syntax tree for operand and identifier lists. The list owns its nodes; it
// owns (releases) its items when the owning flag is set. Releasing hands the
// item to the disposer when one is set, else deletes it.
#pragma once

#include <cstdint>

#include "core/QelOB.h"

class CStream;

// Receives the items a list releases (when set as the list's disposer).
class CQelListDisposer : public CQelOB {
public:
    virtual void dispose(CQelOB* item) = 0;
};

class CQelList : public CQelOB {
public:
    struct Node {
        CQelOB* item = nullptr;
        int32_t key = 0;
        Node* next = nullptr;
        Node* prev = nullptr;
    };
    using ForEachFn = bool (*)(Node* node, void* argument);

    CQelList(bool owning = false, bool sorted = false) : m_sorted(sorted), m_owning(owning) {}
    ~CQelList() override;
    CQelList(const CQelList&) = delete;
    CQelList& operator=(const CQelList&) = delete;

    void setDisposer(CQelListDisposer* disposer) { m_disposer = disposer; }
    void setOwning(bool owning) { m_owning = owning; }
    void setSorted(bool sorted) { m_sorted = sorted; }
    bool isOwning() const { return m_owning; }
    bool isSorted() const { return m_sorted; }

    // Appends (sorted: before the first node whose key is not less; with
    // exactly one node present an equal key goes after it).
    void add(CQelOB* item, int32_t key = 0);
    void addAll(const CQelList& other);
    // Unlinks the first node holding the item and releases the item when
    // owning; an item the list does not hold changes nothing.
    void remove(CQelOB* item);
    void removeNode(Node* node);
    int indexOf(CQelOB* item) const;
    Node* findNode(CQelOB* item) const;
    CQelOB* itemAt(int index) const;
    Node* nodeAt(int index) const;
    void forEach(ForEachFn fn, void* argument);
    void swapNodes(Node* a, Node* b);
    // The items of the first node whose key is not below x and of its
    // predecessor (the node and its successor when it is the first; the
    // second item is null when there is none).
    bool findBracket(double x, CQelOB** lower, CQelOB** upper) const;
    // The item of the first node whose key lies strictly within 0.05 of x.
    CQelOB* findNear(double x) const;
    // Forgets all nodes without releasing their items.
    void reset();
    // Releases all nodes (and the items when owning).
    void clear();

    int getCount() const { return m_count; }
    Node* first() const { return m_first; }
    Node* last() const { return m_last; }

    // The count as int32, then each item writes itself.
    int write(CStream* stream, int flags, int version) override;
    // Forgets the nodes; a stored count above 0 cannot be read back: 1001.
    int read(CStream* stream, int flags, int version) override;

private:
    void release(CQelOB* item);
    void link(Node* node, Node* before);
    void unlink(Node* node);

    CQelListDisposer* m_disposer = nullptr;
    bool m_sorted;
    bool m_owning;
    int32_t m_count = 0;
    Node* m_first = nullptr;
    Node* m_last = nullptr;
};
