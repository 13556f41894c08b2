/*
 * Keeps a counted entity pointer and, directly behind it, that entity's code in one stretch of a
 * data block, and moves both through the archive. Reads, sets and archive calls check fits first;
 * create and destroy do not, so they need a block with room. setEntity changes pointer and code
 * together, getEntity fills an empty pointer from the code, and the archive's adapter works
 * through these two.
 */
#include "entity/EntityItem.h"

#include <cstring>

#include "core/Log.h"
#include "event/EventCompanions.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "io/XNode.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {
// The entity member of one block as the archive's reference member.
class EntityItemAdapter : public CBaseReferenceAdapter {
public:
    EntityItemAdapter(CEntityItem* item, CNode* node) : m_item(item), m_node(node) {}
    ReferenceQelOB* get() override { return m_item->getEntity(m_node); }
    void set(ReferenceQelOB* object) override
    {
        auto* entity = dynamic_cast<Entity*>(object);
        if (object && !entity)
            qelLogLine("entity reference: an object of class " + toUtf8(object->getClassName()) +
                       " is no entity, dropped");
        // A rejected object arrives here as null, since the failed cast gives null, so an entity
        // held before is released.
        m_item->setEntity(m_node, entity);
    }

private:
    CEntityItem* m_item;
    CNode* m_node;
};
} // namespace

bool CEntityItem::fits(CNode* node)
{
    // With 8-byte pointers the item takes 24 bytes: at position 40 it needs a block of at least
    // 64.
    return node && getPosition() + getSize() <= node->getSize();
}

SCode CEntityItem::loadCode(CNode* node)
{
    SCode code;
    std::memcpy(static_cast<void*>(&code), static_cast<unsigned char*>(memberAddress(node)) + sizeof(Entity*),
                sizeof(code));
    return code;
}

void CEntityItem::storeCode(CNode* node, const SCode& code)
{
    std::memcpy(static_cast<unsigned char*>(memberAddress(node)) + sizeof(Entity*), static_cast<const void*>(&code),
                sizeof(code));
}

void CEntityItem::create(CNode* node)
{
    store(node, nullptr);
    storeCode(node, SCode());
}

void CEntityItem::destroy(CNode* node)
{
    Base::destroy(node);
    storeCode(node, SCode());
}

SCode CEntityItem::getCode(CNode* node)
{
    return fits(node) ? loadCode(node) : SCode();
}

Entity* CEntityItem::getEntity(CNode* node)
{
    if (!fits(node))
        return nullptr;
    if (Entity* entity = load(node))
        return entity;
    const SCode code = loadCode(node);
    ServerCore* server = ServerCore::getInstance();
    if (code.isNull() || !server)
        return nullptr;
    Entity* found = server->getEntityCodeManager()->findEntity(code);
    if (found) {
        // The block owns one reference, taken here because store is given the bare pointer;
        // setEntity or destroy gives it back.
        found->incRef();
        store(node, found);
    }
    return found;
}

void CEntityItem::setEntity(CNode* node, Entity* entity)
{
    if (!fits(node) || load(node) == entity)
        return;
    storeCode(node, entity ? entity->getEntityCode() : SCode());
    Base::set(node, entity);
}

void CEntityItem::xwriteItem(CNode* node, CXNode* xnode, CWriteReadInterface* context)
{
    if (!fits(node))
        return;
    Entity* entity = load(node);
    // The held entity's present code wins over the stored one; a block not yet resolved writes its
    // stored code, so saving does not lose the link.
    xwriteCode(entity ? entity->getEntityCode() : loadCode(node), xnode, context, m_name);
    if (!m_owning)
        return;
    xnode->addNode(m_name + u"_node");
    xwriteReferenceAdapter(new EntityItemAdapter(this, node), xnode, context, m_name + u"entity");
}

void CEntityItem::xreadItem(CNode* node, CXNode* xnode, CWriteReadInterface* context)
{
    if (!fits(node))
        return;
    setEntity(node, nullptr);
    SCode code;
    xreadCode(code, xnode, context, m_name, SCode());
    storeCode(node, code);
    if (!m_owning)
        return;
    CXNode* sub = xnode->getNodeByName(m_name + u"entity");
    bool reference = false;
    const SCode object = storedObjectCode(sub, &reference);
    // A reference waits for its entity by code; no link into this block is
    // left behind for the end of the read.
    if (reference)
        return;
    if (!object.isNull())
        xreadReferenceInto(new EntityItemAdapter(this, node), sub, context);
    // The adapter's set has already stored the code of an entity that was read. Without one the
    // code just read is cleared, or getEntity would later look up an entity that was not loaded
    // with its owner.
    if (!load(node))
        storeCode(node, SCode());
}

} // namespace QelGame
