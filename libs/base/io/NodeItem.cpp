/*
 * Lays out typed members in flat blocks and moves them to and from document nodes. A description
 * assigns each added item a position; a CNode then allocates a block of the description's size and
 * lets the items construct, archive and destroy their members in it. Table items hold a list of
 * further nodes laid out by a child description, so creation, archiving and destruction recurse
 * through nested tables. Items should be added before nodes are made, since a node keeps the size
 * and item count it started with.
 */
#include "io/NodeItem.h"

#include "io/XNode.h"

namespace {

const CQelString kTableChild(u"tablechild");

int roundUp(int value, int step)
{
    // Goes to the next multiple of step: 5 with step 4 gives (5 + 3) / 4 * 4 = 8, and 8 stays 8.
    if (step <= 1)
        return value;
    return (value + step - 1) / step * step;
}

} // namespace

// ------------------------------------------------------------------ CNodeItem

int CNodeItem::getChildCount(CNode* node)
{
    CCacheList* table = getTable(node);
    return table ? table->getCount() : 0;
}

CNode* CNodeItem::getChildNode(CNode* node, int index)
{
    CCacheList* table = getTable(node);
    if (!table || index < 0 || index >= table->getCount())
        return nullptr;
    return static_cast<CNode*>(table->get(index));
}

CNode* CNodeItem::addChildNode(CNode* node)
{
    CCacheList* table = getTable(node);
    CNodeDescription* rows = getChildDescription();
    if (!table || !rows)
        return nullptr;
    // The row's constructor already sets its members to their defaults. The table owns the row
    // from here on, so the caller must not delete the returned pointer.
    auto* child = new CNode(rows);
    table->add(child);
    return child;
}

void CNodeItem::removeChildNode(CNode* node, int index)
{
    CCacheList* table = getTable(node);
    if (table && index >= 0 && index < table->getCount())
        table->removeAt(index);
}

void CNodeItem::removeChild(CNode* node, CNode* child)
{
    if (CCacheList* table = getTable(node))
        table->remove(child);
}

// ----------------------------------------------------------- CNodeDescription

CNodeDescription::CNodeDescription() { m_items.m_owning = true; }

CNodeDescription::~CNodeDescription() = default;

CNodeItem* CNodeDescription::getItem(int index) const { return static_cast<CNodeItem*>(m_items.get(index)); }

CNodeItem* CNodeDescription::addItem(CNodeItem* item)
{
    if (!item)
        return nullptr;
    // A bool (size 1) added first sits at 0 and raises the data size to 4; a pointer with size and
    // alignment 8 added next goes to 8, leaving 4 bytes of padding, and the data size becomes 16.
    // Positions of earlier items never move, so existing nodes stay readable.
    const int position = roundUp(m_dataSize, item->getAlignment());
    item->setPosition(position);
    item->setParent(this);
    int size = item->getSize();
    if (size < 0)
        size = 0;
    m_dataSize = position + roundUp(size, 4);
    m_items.add(item);
    return item;
}

void CNodeDescription::create(CNode* node)
{
    // The count comes from the node, not from the description: an item added after the node was
    // made has a position beyond the node's block, and touching it would run past the allocation.
    // The other loops below follow the same rule.
    const int count = node->getItemCount();
    for (int i = 0; i < count; ++i)
        getItem(i)->create(node);
}

void CNodeDescription::destroy(CNode* node)
{
    const int count = node->getItemCount();
    for (int i = 0; i < count; ++i)
        getItem(i)->destroy(node);
}

void CNodeDescription::readItems(CNode* node, CXNode* xnode, CWriteReadInterface* context)
{
    const int count = node->getItemCount();
    for (int i = 0; i < count; ++i)
        getItem(i)->xreadItem(node, xnode, context);
}

void CNodeDescription::writeItems(CNode* node, CXNode* xnode, CWriteReadInterface* context)
{
    const int count = node->getItemCount();
    for (int i = 0; i < count; ++i)
        getItem(i)->xwriteItem(node, xnode, context);
}

// ---------------------------------------------------------------------- CNode

CNode::CNode(CNodeDescription* description) : m_description(description)
{
    m_size = description->getDataSize();
    m_itemCount = description->getItemCount();
    if (m_size > 0)
        m_data = new unsigned char[static_cast<size_t>(m_size)];
    // Runs last because the items write into the block and the loop asks the node for its item
    // count.
    description->create(this);
}

CNode::~CNode()
{
    // Members such as strings and tables hold memory of their own, so they are destroyed while the
    // block still exists. The node does not own its description, which must outlive it.
    m_description->destroy(this);
    delete[] m_data;
}

void CNode::xread(CXNode* node, CWriteReadInterface* info) { m_description->readItems(this, node, info); }

void CNode::xwrite(CXNode* node, CWriteReadInterface* info) { m_description->writeItems(this, node, info); }

// ----------------------------------------------------------------- CTableItem

CTableItem::CTableItem(const CQelString& name, int32_t tag)
    : CNodeItem(name, tag), m_childDescription(new CNodeDescription())
{
}

CTableItem::~CTableItem() { delete m_childDescription; }

CCacheList* CTableItem::getTable(CNode* node)
{
    CCacheList* table = nullptr;
    // The block stores just the pointer to the list, copied out bytewise; the list itself lives on
    // the heap.
    std::memcpy(&table, memberAddress(node), sizeof(table));
    return table;
}

void CTableItem::create(CNode* node)
{
    auto* table = new CCacheList();
    // An owning list deletes the rows it drops, which is how removing a row, clearing or
    // destroying the table frees the nodes.
    table->m_owning = true;
    table->m_growStep = 20;
    std::memcpy(memberAddress(node), &table, sizeof(table));
}

void CTableItem::destroy(CNode* node)
{
    CCacheList* table = getTable(node);
    // The slot is nulled before the list goes, so a lookup made while the rows are being destroyed
    // finds no table.
    std::memset(memberAddress(node), 0, sizeof(table));
    delete table;
}

void CTableItem::xwriteItem(CNode* node, CXNode* xnode, CWriteReadInterface* context)
{
    CXNode* sub = xnode->addNode(m_name);
    const int count = getChildCount(node);
    for (int i = 0; i < count; ++i) {
        CNode* row = getChildNode(node, i);
        CXNode* rowNode = sub->addNode(kTableChild);
        // The row's items write into its own sub-node, so equal item names in different rows do
        // not collide, and a table inside a row nests one level deeper.
        m_childDescription->writeItems(row, rowNode, context);
    }
}

void CTableItem::xreadItem(CNode* node, CXNode* xnode, CWriteReadInterface* context)
{
    CCacheList* table = getTable(node);
    if (!table)
        return;
    CXNode* sub = xnode->getNodeByName(m_name);
    // Cleared before the check for a missing sub-node, so old rows do not survive a read that
    // finds none.
    table->clear();
    if (!sub)
        return;
    const int count = sub->getChildCount();
    for (int i = 0; i < count; ++i) {
        CXNode* rowNode = sub->getChild(i);
        // The row is added even when the child node is null; it then keeps its defaults, and row i
        // still matches child i.
        CNode* row = addChildNode(node);
        if (rowNode && row)
            m_childDescription->readItems(row, rowNode, context);
    }
}

// -------------------------------------------------------------- flagged vectors

void splitFlaggedVector(const NetRotationInfo& rotation, CVector3& first, CVector3& second)
{
    first = CVector3(rotation.values[0], rotation.values[1], rotation.values[2]);
    // Values (0.1, 0.2, 0.3, 0.9) with type 1 become (0.1, 0.2, 0.3) and (0.9, 1, 0). Any non-zero
    // type is stored as 1, so joining yields only 0 or 1.
    second = CVector3(rotation.values[3], rotation.rotationType != 0 ? 1.0f : 0.0f, 0.0f);
}

NetRotationInfo joinFlaggedVector(const CVector3& first, const CVector3& second)
{
    NetRotationInfo rotation;
    rotation.values[0] = first.x;
    rotation.values[1] = first.y;
    rotation.values[2] = first.z;
    rotation.values[3] = second.x;
    rotation.rotationType = second.y > 0.5f ? 1 : 0;
    return rotation;
}

void writeFlaggedVector(const NetRotationInfo& rotation, CNode* node, CDefaultItem<CVector3>* first,
                        CDefaultItem<CVector3>* second)
{
    CVector3 a, b;
    splitFlaggedVector(rotation, a, b);
    // Both items must belong to the description the node was made from, because their positions
    // are applied directly to its block.
    first->set(node, a);
    second->set(node, b);
}

NetRotationInfo readFlaggedVector(CNode* node, CDefaultItem<CVector3>* first, CDefaultItem<CVector3>* second)
{
    return joinFlaggedVector(first->get(node), second->get(node));
}
