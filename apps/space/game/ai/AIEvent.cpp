/*
 * Registers the event class and ties its two values to property descriptions and archives under
 * the same key names.
 */
#include "ai/AIEvent.h"

#include "io/ClassRegistry.h"
#include "io/TypedArchive.h"
#include "io/ValueText.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

QEL_REGISTER_CLASS(CAIEvent, SCode(CAIEvent::classNumber));

void CAIEvent::describeProperties(CEntityModulDescOperator* op, int /*flags*/)
{
    op->setParent(u"ReferenceADR");
    // The accessor points into this very event, so it can be used only while the event lives.
    op->addProperty(u"Position", new CUniversalVarAccessTemplate<CVector3>(&m_position),
                    vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"Strength", new CUniversalVarAccessTemplate<float>(&m_strength), floatToString(1.0f));
}

void CAIEvent::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xread(node, info);
    xreadVector3(m_position, node, info, CQelString(u"Position"), CVector3(0, 0, 0));
    // The default 1 also stands in describeProperties and in the member initializer, so the three
    // have to change together.
    xreadFloat(m_strength, node, info, CQelString(u"Strength"), 1.0f);
}

void CAIEvent::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xwrite(node, info);
    xwriteVector3(m_position, node, info, CQelString(u"Position"));
    xwriteFloat(m_strength, node, info, CQelString(u"Strength"));
}

} // namespace QelGame
