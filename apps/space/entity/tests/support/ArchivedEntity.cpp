/*
 * Writes the base record first, then the entity code and the label, and reads in the same order;
 * of these two fields only the label is read back by this class itself.
 */
#include "support/ArchivedEntity.h"

#include "io/ClassRegistry.h"
#include "io/TypedArchive.h"

namespace entitytest {

void ArchivedEntity::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityInterface::xwrite(node, info);
    xwriteCode(getEntityCode(), node, info, CQelString(u"code"));
    xwriteString(label, node, info, CQelString(u"label"));
}

void ArchivedEntity::xread(CXNode* node, CWriteReadInterface* info)
{
    EntityInterface::xread(node, info);
    xreadString(label, node, info, CQelString(u"label"), CQelString());
}

QEL_REGISTER_CLASS(ArchivedEntity, SCode(ArchivedEntity::classNumber));

} // namespace entitytest
