#include "event/EventCompanions.h"

#include "io/XNode.h"

namespace QelGame {

namespace {
const CQelString kIsReference(u"qelreserved_isreference");
const CQelString kObjectCode(u"qelreserved_objectcode");
const CQelString kEntityCode(u"code");
} // namespace

void xwriteEntityReference(const EventEntityParam& member, CXNode* node, CWriteReadInterface* context,
                           const CQelString& key)
{
    CXNode* sub = node->getNodeOrCreate(key);
    const SCode& code = member.getCode();
    xwriteBool(!code.isNull(), sub, context, kIsReference);
    xwriteCode(code, sub, context, kObjectCode);
}

void xreadEntityReference(EventEntityParam& member, CXNode* node, CWriteReadInterface* context,
                          const CQelString& key)
{
    SCode code;
    if (CXNode* sub = node->getNodeByName(key)) {
        xreadCode(code, sub, context, kObjectCode, SCode());
        bool reference = false;
        xreadBool(reference, sub, context, kIsReference, false);
        // A whole entity written here is not made again: its own record
        // elsewhere is the entity, found by the code it carries.
        if (!code.isNull() && !reference)
            xreadCode(code, sub, context, kEntityCode, SCode());
    }
    member.setCode(code);
}

} // namespace QelGame
