// Described data blocks: a CNodeDescription lists named, typed items; a CNode
// is one flat block of bytes laid out by a description, each item owning the
// member at its position in the block. Entity modules declare their
// per-entity state this way and reach a member by the item they kept (node
// data + item position, no lookup by name). A node is archived as one object:
// every item writes its member as properties of the same document node.
//
// Layout: items are placed in the order of addition; an item's position is
// the data size at that moment rounded up to the item's alignment, and the
// data size grows by the item's size rounded up to a multiple of 4. Plain
// values (numbers, vectors, codes) align to 4 and are copied in and out, so
// they need no stricter alignment; members that hold pointers (strings,
// pointers, tables, reference items) take their real size and alignment.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "io/TypedArchive.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CNode;
class CNodeItem;
class CNodeDescription;
class CXNode;
class CWriteReadInterface;

class CNodeDescription : public CQelOB {
public:
    CNodeDescription();
    ~CNodeDescription() override;
    CNodeDescription(const CNodeDescription&) = delete;
    CNodeDescription& operator=(const CNodeDescription&) = delete;

    // Places the item and takes ownership of it; returns the same item.
    CNodeItem* addItem(CNodeItem* item);
    int getDataSize() const { return m_dataSize; }
    int getItemCount() const { return m_items.getCount(); }
    CNodeItem* getItem(int index) const;

    // Every item of the node's layout, in order.
    void create(CNode* node);
    void destroy(CNode* node);
    void readItems(CNode* node, CXNode* xnode, CWriteReadInterface* context);
    void writeItems(CNode* node, CXNode* xnode, CWriteReadInterface* context);

private:
    CCacheList m_items; // owning
    int32_t m_dataSize = 0;
};

class CNodeItem : public CQelOB {
public:
    CNodeItem(const CQelString& name, int32_t tag) : m_name(name), m_tag(tag) {}
    ~CNodeItem() override = default;
    CNodeItem(const CNodeItem&) = delete;
    CNodeItem& operator=(const CNodeItem&) = delete;

    virtual CQelString getName() { return m_name; }
    // Construct and destruct the member at node data + position.
    virtual void create(CNode* /*node*/) {}
    virtual void destroy(CNode* /*node*/) {}
    // Bytes of the member; a bare item takes none.
    virtual int getSize() { return 0; }
    virtual void setPosition(int position) { m_position = position; }
    virtual void setParent(CNodeDescription* parent) { m_parent = parent; }
    virtual CNodeDescription* getParent() { return m_parent; }
    virtual void xreadItem(CNode* /*node*/, CXNode* /*xnode*/, CWriteReadInterface* /*context*/) {}
    virtual void xwriteItem(CNode* /*node*/, CXNode* /*xnode*/, CWriteReadInterface* /*context*/) {}
    // The alignment the member needs in the block (a power of two).
    virtual int getAlignment() { return 4; }
    // The description of a table's rows; null for items that are no table.
    virtual CNodeDescription* getChildDescription() { return nullptr; }

    int getPosition() const { return m_position; }
    int32_t getTag() const { return m_tag; }

    // Rows of a table item in the node (an item that is no table has none).
    int getChildCount(CNode* node);
    // 0 <= index < getChildCount (a limit the caller keeps).
    CNode* getChildNode(CNode* node, int index);
    // A new row laid out by the child description, appended at the end.
    CNode* addChildNode(CNode* node);
    // Removes and deletes the row; later rows move down by one.
    void removeChildNode(CNode* node, int index);
    // Removes and deletes the first row that is child.
    void removeChild(CNode* node, CNode* child);

protected:
    // The member's address in the node's block.
    inline void* memberAddress(CNode* node);
    // The row list of a table member; null for items that are no table.
    virtual CCacheList* getTable(CNode* /*node*/) { return nullptr; }

    CQelString m_name;
    int32_t m_tag;
    int32_t m_position = 0;
    CNodeDescription* m_parent = nullptr;
};

class CNode : public CQelOB {
public:
    // Allocates the block and creates every member at its default.
    explicit CNode(CNodeDescription* description);
    // Destroys every member, then frees the block.
    ~CNode() override;
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    virtual CNodeDescription* getDescription() { return m_description; }

    unsigned char* getData() const { return m_data; }
    int getSize() const { return m_size; }
    // The items of the description when the node was made: items added
    // later have no room in this block and are left out of it.
    int getItemCount() const { return m_itemCount; }

private:
    unsigned char* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_itemCount = 0;
    CNodeDescription* m_description;
};

inline void* CNodeItem::memberAddress(CNode* node) { return node->getData() + m_position; }

// A member holding an ordered list of child nodes (rows), each laid out by
// the item's own child description. Archived as a sub-node named after the
// item with one "tablechild" node per row.
class CTableItem : public CNodeItem {
public:
    CTableItem(const CQelString& name, int32_t tag);
    ~CTableItem() override;

    void create(CNode* node) override;
    void destroy(CNode* node) override;
    int getSize() override { return static_cast<int>(sizeof(CCacheList*)); }
    // Reading replaces every row with one row per child of the sub-node, in
    // document order, whatever the children's names; a missing sub-node
    // reads as a table without rows.
    void xreadItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override;
    void xwriteItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override;
    int getAlignment() override { return static_cast<int>(alignof(CCacheList*)); }
    CNodeDescription* getChildDescription() override { return m_childDescription; }

protected:
    CCacheList* getTable(CNode* node) override;

private:
    CNodeDescription* m_childDescription; // owned
};

namespace qel_node_detail {

template <class T>
struct ItemTraits;

// Plain values: copied in and out of the block, aligned to 4.
template <class T>
struct PlainTraits {
    static constexpr int size = static_cast<int>(sizeof(T));
    static constexpr int alignment = 4;
    static T load(const void* at)
    {
        T v;
        std::memcpy(static_cast<void*>(&v), at, sizeof(T));
        return v;
    }
    static void store(void* at, const T& v) { std::memcpy(at, static_cast<const void*>(&v), sizeof(T)); }
    static void create(void* at, const T& def) { store(at, def); }
    static void destroy(void*) {}
};

// Plain values archived by one pair of typed archive functions.
template <class T, auto readValue, auto writeValue>
struct ArchivedTraits : PlainTraits<T> {
    static void read(void* at, CXNode* n, CWriteReadInterface* c, const CQelString& k, const T& def)
    {
        T v = def;
        readValue(v, n, c, k, def);
        PlainTraits<T>::store(at, v);
    }
    static void write(void* at, CXNode* n, CWriteReadInterface* c, const CQelString& k)
    {
        writeValue(PlainTraits<T>::load(at), n, c, k);
    }
};

template <>
struct ItemTraits<int> : ArchivedTraits<int, xreadInt, xwriteInt> {};
template <>
struct ItemTraits<float> : ArchivedTraits<float, xreadFloat, xwriteFloat> {};
template <>
struct ItemTraits<double> : ArchivedTraits<double, xreadDouble, xwriteDouble> {};
template <>
struct ItemTraits<bool> : ArchivedTraits<bool, xreadBool, xwriteBool> {};
// The 16-byte GUID record.
template <>
struct ItemTraits<SCode> : ArchivedTraits<SCode, xreadCode, xwriteCode> {};
template <>
struct ItemTraits<CVector3> : ArchivedTraits<CVector3, xreadVector3, xwriteVector3> {};
template <>
struct ItemTraits<CVector4> : ArchivedTraits<CVector4, xreadVector4, xwriteVector4> {};
template <>
struct ItemTraits<CIVector3> : ArchivedTraits<CIVector3, xreadIVector3, xwriteIVector3> {};
// 64-bit unsigned values: the name + "_A" (low half) and + "_B" (high half).
template <class U>
struct UInt64Traits : PlainTraits<U> {
    static void read(void* at, CXNode* n, CWriteReadInterface* c, const CQelString& k, const U& def)
    {
        uint64_t v = def;
        xreadUInt64(v, n, c, k, def);
        PlainTraits<U>::store(at, static_cast<U>(v));
    }
    static void write(void* at, CXNode* n, CWriteReadInterface* c, const CQelString& k)
    {
        xwriteUInt64(static_cast<uint64_t>(PlainTraits<U>::load(at)), n, c, k);
    }
};
template <>
struct ItemTraits<unsigned long long> : UInt64Traits<unsigned long long> {};
template <>
struct ItemTraits<unsigned long> : UInt64Traits<unsigned long> {};

// A run-time pointer: never written; null after every read.
template <>
struct ItemTraits<void*> : PlainTraits<void*> {
    static constexpr int alignment = static_cast<int>(alignof(void*));
    static void read(void* at, CXNode*, CWriteReadInterface*, const CQelString&, void* const&) { store(at, nullptr); }
    static void write(void*, CXNode*, CWriteReadInterface*, const CQelString&) {}
};

// A string object constructed in the block.
template <>
struct ItemTraits<CQelString> {
    static constexpr int size = static_cast<int>(sizeof(CQelString));
    static constexpr int alignment = static_cast<int>(alignof(CQelString));
    static CQelString& ref(void* at) { return *std::launder(static_cast<CQelString*>(at)); }
    static CQelString load(const void* at) { return ref(const_cast<void*>(at)); }
    static void store(void* at, const CQelString& v) { ref(at) = v; }
    static void create(void* at, const CQelString& def)
    {
        auto* s = new (at) CQelString();
        *s = def;
    }
    static void destroy(void* at) { ref(at).~CQelString(); }
    static void read(void* at, CXNode* n, CWriteReadInterface* c, const CQelString& k, const CQelString& def)
    {
        xreadString(ref(at), n, c, k, def);
    }
    static void write(void* at, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xwriteString(ref(at), n, c, k); }
};

} // namespace qel_node_detail

// A typed member with a default: new nodes start with it and reads fall back
// on it. T is CQelString, SCode (the GUID record), CVector3, CVector4,
// CIVector3, void*, bool, double, float, int or a 64-bit unsigned integer.
template <class T>
class CDefaultItem : public CNodeItem {
    using Traits = qel_node_detail::ItemTraits<T>;

public:
    CDefaultItem(const CQelString& name, int32_t tag, const T& def) : CNodeItem(name, tag), m_default(def) {}

    void create(CNode* node) override { Traits::create(memberAddress(node), m_default); }
    void destroy(CNode* node) override { Traits::destroy(memberAddress(node)); }
    // Final, so that reads and writes through a typed item know its size
    // without a virtual call.
    int getSize() final { return Traits::size; }
    int getAlignment() final { return Traits::alignment; }
    void xreadItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override
    {
        Traits::read(memberAddress(node), xnode, context, m_name, m_default);
    }
    void xwriteItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override
    {
        Traits::write(memberAddress(node), xnode, context, m_name);
    }

    T get(CNode* node) { return Traits::load(memberAddress(node)); }
    void set(CNode* node, const T& value) { Traits::store(memberAddress(node), value); }
    const T& getDefault() const { return m_default; }

private:
    T m_default;
};

// A rotation kept in two vector members: first = values 0..2, second =
// (value 3, 1 for a quaternion else 0, 0).
void splitFlaggedVector(const NetRotationInfo& rotation, CVector3& first, CVector3& second);
// Type 1 when second.y > 0.5, else 0.
NetRotationInfo joinFlaggedVector(const CVector3& first, const CVector3& second);
void writeFlaggedVector(const NetRotationInfo& rotation, CNode* node, CDefaultItem<CVector3>* first,
                        CDefaultItem<CVector3>* second);
NetRotationInfo readFlaggedVector(CNode* node, CDefaultItem<CVector3>* first, CDefaultItem<CVector3>* second);
