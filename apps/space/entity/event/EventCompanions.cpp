/*
 * Archives an event's entity argument as a sub-node holding a reference flag and the entity's
 * code, never the entity itself. Writing uses the code the parameter keeps, and reading puts only
 * a code back into it.
 */
#include "event/EventCompanions.h"

#include "io/XNode.h"

namespace QelGame {

SCode storedObjectCode(CXNode* sub, bool* isReference)
{
    SCode code;
    bool reference = false;
    if (sub) {
        code = sub->getPropCode(CQelString(u"qelreserved_objectcode"), SCode());
        reference = sub->getPropBool(CQelString(u"qelreserved_isreference"), false);
    }
    // A flag without a code does not count as a reference, as there is nothing to look up.
    if (isReference)
        *isReference = reference && !code.isNull();
    return code;
}

void xwriteEntityReference(const EventEntityParam& member, CXNode* node, CWriteReadInterface* context,
                           const CQelString& key)
{
    CXNode* sub = node->getNodeOrCreate(key);
    const SCode& code = member.getCode();
    xwriteBool(!code.isNull(), sub, context, CQelString(u"qelreserved_isreference"));
    xwriteCode(code, sub, context, CQelString(u"qelreserved_objectcode"));
}

void xreadEntityReference(EventEntityParam& member, CXNode* node, CWriteReadInterface* /*context*/,
                          const CQelString& key)
{
    bool reference = false;
    CXNode* sub = node->getNodeByName(key);
    SCode code = storedObjectCode(sub, &reference);
    // A whole entity written here is not made again: its own record
    // elsewhere is the entity, found by the code it carries.
    if (!code.isNull() && !reference)
        code = sub->getPropCode(CQelString(u"code"), SCode());
    member.setCode(code);
}

} // namespace QelGame
