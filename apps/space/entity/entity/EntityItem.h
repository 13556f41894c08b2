// A reference from an entity's instance data to another entity: the entity
// a HUD slot shows, the enemy a monster watches, the owner of a projectile.
// Each data block holds the entity (with one reference, or null) and its
// entity code, so that a reference is saved as the code and found again
// after loading: a block that holds only a code resolves it through the
// server's code map on first use, and keeps trying until the entity is
// there. An owning item saves and loads the entity itself with its holder;
// a non-owning one only the code.
#pragma once

#include "entity/Entity.h"
#include "io/ReferenceItem.h"

namespace QelGame {

class CEntityItem : public qel_reference_item::Base<Entity> {
    using Base = qel_reference_item::Base<Entity>;

public:
    CEntityItem(const CQelString& name, int32_t tag, bool owning) : Base(name, tag), m_owning(owning) {}

    // Both fields zero.
    void create(CNode* node) override;
    // Drops the held reference, then zeroes both fields.
    void destroy(CNode* node) override;
    // The entity pointer and the 16-byte code.
    int getSize() override { return static_cast<int>(sizeof(Entity*) + sizeof(SCode)); }
    // The code under the item's name; an owning item adds an empty child
    // "<name>_node" and the entity under "<name>entity" (in full where the
    // document meets it first, else as a reference).
    void xwriteItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override;
    // Drops the held entity and reads the code, resolved on first use. An
    // owning item reads its entity from "<name>entity" and takes its code
    // (zero when none was read); one written there as a reference to an
    // entity stored elsewhere is found by its code.
    void xreadItem(CNode* node, CXNode* xnode, CWriteReadInterface* context) override;

    // The entity, resolved from the code when needed; null when there is
    // none (yet). A block made before the item was added holds none.
    Entity* getEntity(CNode* node);
    // The same entity changes nothing, and null on a block that holds only a
    // code keeps the code. Otherwise the new entity takes a reference, the
    // old one loses its own, and the code becomes the new entity's (zero
    // for null).
    void setEntity(CNode* node, Entity* entity);
    // The stored code (the entity's when it was set).
    SCode getCode(CNode* node);
    bool isOwning() const { return m_owning; }

private:
    // Plain pointer access would bypass the code.
    using Base::get;
    using Base::set;
    bool fits(CNode* node);
    SCode loadCode(CNode* node);
    void storeCode(CNode* node, const SCode& code);

    bool m_owning;
};

} // namespace QelGame
