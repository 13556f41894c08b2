/*
 * Decides whether an entity class is named by a list of friend/enemy rules, and describes, loads
 * and saves those rules. Each rule type answers matches for itself, without regard to its Not
 * flag; matchesRules walks the list and applies Not to the first rule that matches. The derived
 * types extend the base's property description, reading and writing by calling it first and then
 * adding their one name field.
 */
#include "ai/FriendEnemyRules.h"

#include "ai/AIController.h"
#include "entity/ClassSystem.h"
#include "entity/EntityClass.h"
#include "io/ClassRegistry.h"
#include "io/TypedArchive.h"
#include "io/ValueText.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

// The numbers are the same constants that GetTypeCode returns, so registration and type code stay
// in step.
QEL_REGISTER_CLASS(CBaseAIFriendEnemyDetection, SCode(CBaseAIFriendEnemyDetection::classNumber));
QEL_REGISTER_CLASS(CFriendEnemyClass, SCode(CFriendEnemyClass::classNumber));
QEL_REGISTER_CLASS(CFriendEnemyEntity, SCode(CFriendEnemyEntity::classNumber));

void CBaseAIFriendEnemyDetection::describeProperties(CEntityModulDescOperator* op, int /*flags*/)
{
    op->setParent(u"ReferenceADR");
    // The defaults here, in xread and in the member initialisers agree (false, 1.0, 0.1). Change
    // them together, or a missing key would load a value other than the one described.
    op->addProperty(u"Not", new CUniversalVarAccessTemplate<bool>(&m_not), u"0");
    op->addProperty(u"Aggression", new CUniversalVarAccessTemplate<float>(&m_aggression), floatToString(1.0f));
    op->addProperty(u"Fear", new CUniversalVarAccessTemplate<float>(&m_fear), floatToString(0.1f));
}

void CBaseAIFriendEnemyDetection::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xread(node, info);
    xreadBool(m_not, node, info, CQelString(u"Not"), false);
    xreadFloat(m_aggression, node, info, CQelString(u"Aggression"), 1.0f);
    xreadFloat(m_fear, node, info, CQelString(u"Fear"), 0.1f);
}

void CBaseAIFriendEnemyDetection::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xwrite(node, info);
    // The key names must equal those in xread, or a saved rule would not find its values again.
    xwriteBool(m_not, node, info, CQelString(u"Not"));
    xwriteFloat(m_aggression, node, info, CQelString(u"Aggression"));
    xwriteFloat(m_fear, node, info, CQelString(u"Fear"));
}

// The neutral answer lets matchesRules pass over a plain base rule, whatever its Not says.
bool CBaseAIFriendEnemyDetection::matches(EntityClass* /*entityClass*/) { return false; }

void CFriendEnemyClass::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CBaseAIFriendEnemyDetection::describeProperties(op, flags);
    // Comes after the base call, which has just named ReferenceADR as the parent.
    op->setParent(u"CBaseAIFriendEnemyDetection");
    op->addProperty(u"ClassType", new CUniversalVarAccessTemplate<CQelString>(&m_classType), CQelString());
}

void CFriendEnemyClass::xread(CXNode* node, CWriteReadInterface* info)
{
    CBaseAIFriendEnemyDetection::xread(node, info);
    xreadString(m_classType, node, info, CQelString(u"ClassType"), CQelString());
}

void CFriendEnemyClass::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CBaseAIFriendEnemyDetection::xwrite(node, info);
    xwriteString(m_classType, node, info, CQelString(u"ClassType"));
}

bool CFriendEnemyClass::matches(EntityClass* entityClass)
{
    // A null class or one without a description matches no group.
    GameClassDescription* description = entityClass ? entityClass->getClassDescription() : nullptr;
    return description && description->matchesName(m_classType);
}

void CFriendEnemyEntity::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CBaseAIFriendEnemyDetection::describeProperties(op, flags);
    op->setParent(u"CBaseAIFriendEnemyDetection");
    op->addProperty(u"EntityClass", new CUniversalVarAccessTemplate<CQelString>(&m_entityClass), CQelString());
}

void CFriendEnemyEntity::xread(CXNode* node, CWriteReadInterface* info)
{
    CBaseAIFriendEnemyDetection::xread(node, info);
    xreadString(m_entityClass, node, info, CQelString(u"EntityClass"), CQelString());
}

void CFriendEnemyEntity::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CBaseAIFriendEnemyDetection::xwrite(node, info);
    xwriteString(m_entityClass, node, info, CQelString(u"EntityClass"));
}

bool CFriendEnemyEntity::matches(EntityClass* entityClass)
{
    // Compares the class's own name only; unlike the group rule, it does not look at ancestors.
    return entityClass && entityClass->getEntityName() == m_entityClass;
}

bool AIController::matchesRules(CBaseAIFriendEnemyDetection* const* rules, int count, EntityClass* entityClass)
{
    // A null list skips the loop and gives false, and null entries are passed over.
    for (int i = 0; rules && i < count; ++i) {
        CBaseAIFriendEnemyDetection* rule = rules[i];
        // The first match ends the walk, so order matters. With a Not rule for one class ahead of
        // a rule for its group, that class gives false and the rest of the group true; with the
        // group rule first, the class gives true as well.
        if (rule && rule->matches(entityClass))
            return !rule->getNot();
    }
    // No rule matched. A list holding only Not rules can therefore never give true.
    return false;
}

} // namespace QelGame
