#include "compiler/QelList.h"

#include <cmath>

#include "io/Stream.h"

CQelList::~CQelList() { clear(); }

void CQelList::release(CQelOB* item)
{
    if (!item)
        return;
    if (m_disposer)
        m_disposer->dispose(item);
    else
        delete item;
}

void CQelList::link(Node* node, Node* before)
{
    if (!before) {
        node->prev = m_last;
        node->next = nullptr;
        if (m_last)
            m_last->next = node;
        else
            m_first = node;
        m_last = node;
    } else {
        node->next = before;
        node->prev = before->prev;
        if (before->prev)
            before->prev->next = node;
        else
            m_first = node;
        before->prev = node;
    }
    ++m_count;
}

void CQelList::unlink(Node* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        m_first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_last = node->prev;
    --m_count;
}

void CQelList::add(CQelOB* item, int32_t key)
{
    Node* node = new Node;
    node->item = item;
    node->key = key;
    Node* before = nullptr;
    if (m_sorted && m_count != 1) {
        for (Node* n = m_first; n; n = n->next)
            if (!(n->key < key)) {
                before = n;
                break;
            }
    } else if (m_sorted && m_count == 1 && key < m_first->key) {
        before = m_first;
    }
    link(node, before);
}

void CQelList::addAll(const CQelList& other)
{
    for (Node* n = other.m_first; n; n = n->next)
        add(n->item, n->key);
}

void CQelList::remove(CQelOB* item)
{
    if (Node* n = findNode(item))
        removeNode(n);
}

void CQelList::removeNode(Node* node)
{
    if (!node)
        return;
    unlink(node);
    if (m_owning)
        release(node->item);
    delete node;
}

int CQelList::indexOf(CQelOB* item) const
{
    int i = 0;
    for (Node* n = m_first; n; n = n->next, ++i)
        if (n->item == item)
            return i;
    return -1;
}

CQelList::Node* CQelList::findNode(CQelOB* item) const
{
    for (Node* n = m_first; n; n = n->next)
        if (n->item == item)
            return n;
    return nullptr;
}

CQelOB* CQelList::itemAt(int index) const
{
    Node* n = nodeAt(index);
    return n ? n->item : nullptr;
}

CQelList::Node* CQelList::nodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    Node* n = m_first;
    for (int i = 0; n && i < index; ++i)
        n = n->next;
    return n;
}

void CQelList::forEach(ForEachFn fn, void* argument)
{
    for (Node* n = m_first; n;) {
        Node* next = n->next;
        if (!fn(n, argument))
            return;
        n = next;
    }
}

void CQelList::swapNodes(Node* a, Node* b)
{
    if (!a || !b || a == b)
        return;
    // Exchanging the payloads exchanges the places of the two entries and
    // keeps first and last right.
    std::swap(a->item, b->item);
    std::swap(a->key, b->key);
}

bool CQelList::findBracket(double x, CQelOB** lower, CQelOB** upper) const
{
    for (Node* n = m_first; n; n = n->next) {
        if (!(static_cast<double>(n->key) < x)) {
            if (n->prev) {
                *lower = n->prev->item;
                *upper = n->item;
            } else {
                *lower = n->item;
                *upper = n->next ? n->next->item : nullptr;
            }
            return true;
        }
    }
    *lower = *upper = nullptr;
    return false;
}

CQelOB* CQelList::findNear(double x) const
{
    for (Node* n = m_first; n; n = n->next)
        if (std::fabs(static_cast<double>(n->key) - x) < 0.05)
            return n->item;
    return nullptr;
}

void CQelList::reset()
{
    for (Node* n = m_first; n;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
}

void CQelList::clear()
{
    while (m_first)
        removeNode(m_first);
}

int CQelList::write(CStream* stream, int flags, int version)
{
    stream->writeInt(m_count);
    for (Node* n = m_first; n; n = n->next)
        if (n->item)
            n->item->write(stream, flags, version);
    return 0;
}

int CQelList::read(CStream* stream, int flags, int version)
{
    reset();
    int32_t count = 0;
    stream->readInt(&count);
    return count > 0 ? 1001 : 0;
}
