/*
 * Stores a bare entity pointer as a sub-node with a reference flag and the entity's code, and
 * turns it back into a pointer. Reading goes by the code alone: first the server's map of live
 * entities, then a link that the read context resolves later through the adapter. The code here
 * takes no reference on the entity.
 */
#include "entity/EntityPointerArchive.h"

#include "core/Log.h"
#include "entity/Entity.h"
#include "io/ObjectArchive.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

const CQelString kObjectCode(u"qelreserved_objectcode");
const CQelString kIsReference(u"qelreserved_isreference");

// Takes what the link pass finds under the code, when it is an entity.
class EntityPointerAdapter : public CBaseReferenceAdapter {
public:
    explicit EntityPointerAdapter(Entity** target) : m_target(target) {}
    ReferenceQelOB* get() override { return *m_target; }
    void set(ReferenceQelOB* object) override
    {
        // Null passes quietly; the log line is for objects of another class.
        auto* entity = dynamic_cast<Entity*>(object);
        if (object && !entity)
            qelLogLine("archive: an object of class " + toUtf8(object->getClassName()) +
                       " where an entity was expected was dropped");
        *m_target = entity;
    }

private:
    Entity** m_target;
};

} // namespace

void xwriteEntityPointer(Entity* entity, CXNode* node, CWriteReadInterface* /*context*/, const CQelString& key)
{
    CXNode* sub = node->getNodeOrCreate(key);
    // Null is written too, as a false flag with a null code, which the reader takes as no entity.
    sub->setPropBool(kIsReference, entity != nullptr);
    sub->setPropCode(kObjectCode, entity ? entity->getEntityCode() : SCode());
}

void xreadEntityPointer(Entity** target, CXNode* node, CWriteReadInterface* context, const CQelString& key)
{
    *target = nullptr;
    CXNode* sub = node->getNodeByName(key);
    if (!sub)
        return;
    // A whole object written here by another writer is not made: only its
    // code counts.
    const SCode code = sub->getPropCode(kObjectCode, SCode());
    if (code.isNull())
        return;
    if (ServerCore* server = ServerCore::getInstance())
        if (Entity* live = server->getEntityCodeManager()->findEntity(code)) {
            *target = live;
            return;
        }
    // Links go to a CReadInfo; with another context, or none, the pointer stays null.
    if (auto* read = dynamic_cast<CReadInfo*>(context))
        read->addReferenceLink(new EntityPointerAdapter(target), code);
}

} // namespace QelGame
