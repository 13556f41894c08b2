#include "event/EventCompanions.h"

#include "entity/EntityPointerArchive.h"
#include "io/XNode.h"

namespace QelGame {

void xwriteEntityReference(const EventEntityParam& member, CXNode* node, CWriteReadInterface* context,
                           const CQelString& key)
{
    xwriteEntityCode(member.getCode(), node, context, key);
}

void xreadEntityReference(EventEntityParam& member, CXNode* node, CWriteReadInterface* /*context*/,
                          const CQelString& key)
{
    member.setCode(storedObjectCode(node->getNodeByName(key)));
}

} // namespace QelGame
