/*
 * Gives each entity of a class its AI state and keeps the settings those entities share. The goal
 * modules, friend and enemy rules and sense unit are members of the controller, while the data
 * object, the access object, the goal state and the enemy distance sit in items of the entity's
 * node that doRegister adds. getData and getEntityAccess create their objects on first use, and
 * the lifecycle hooks call them so that the objects exist and are bound to their entity.
 * createEntity and destroyEntity form a pair that adds and removes the sense listener.
 */
#include "ai/AIController.h"

#include <cstring>

#include "ai/AIControllerClass.h"
#include "ai/AIControllerData.h"
#include "ai/FriendEnemyRules.h"
#include "ai/GoalAIModul.h"
#include "class/ModulTable.h"
#include "core/Exception.h"
#include "entity/Entity.h"
#include "io/ReferenceItem.h"
#include "io/ValueText.h"
#include "property/ItemAccess.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(AIController, SCode(AIController::classNumber), rowAIController);

// One pointer per entity to its access object, which the item owns: it is
// never written, and the object goes when the instance data goes or a saved
// state is read into it.
class AIController::AccessItem final : public CNodeItem {
public:
    explicit AccessItem(const CQelString& name) : CNodeItem(name, 0) {}
    int getSize() override { return static_cast<int>(sizeof(CAIControllerClass*)); }
    int getAlignment() override { return static_cast<int>(alignof(CAIControllerClass*)); }
    // Node memory has to start as null, since getEntityAccess takes null to mean that no object
    // exists yet and release deletes what it finds.
    void create(CNode* node) override { store(node, nullptr); }
    void destroy(CNode* node) override { release(node); }
    // A pointer has no meaning in a saved state, so nothing is read here and xwriteItem writes
    // nothing; the two must stay matched. Dropping the old object makes the next getEntityAccess
    // build a new one.
    void xreadItem(CNode* node, CXNode*, CWriteReadInterface*) override { release(node); }
    void xwriteItem(CNode*, CXNode*, CWriteReadInterface*) override {}

    CAIControllerClass* get(CNode* node)
    {
        CAIControllerClass* access = nullptr;
        // The slot is raw bytes inside the node, so the pointer is copied in and out rather than
        // accessed through a cast.
        std::memcpy(&access, memberAddress(node), sizeof(access));
        return access;
    }
    void store(CNode* node, CAIControllerClass* access) { std::memcpy(memberAddress(node), &access, sizeof(access)); }
    void release(CNode* node)
    {
        CAIControllerClass* access = get(node);
        // The slot is cleared before the delete, so code reached from the destructor finds null
        // instead of a dying object. A second release then deletes null, which does nothing.
        store(node, nullptr);
        delete access;
    }
};

namespace {

// The position in this table is the kind used by getGoalModul and setGoalModul: Attack is 0 and
// Dead is 9. Reordering the names would attach each property to another slot.
const char16_t* const kGoalModulNames[AIController::goalModulKindCount] = {
    u"Attack", u"Idle", u"StressIdle", u"Flee", u"Eat", u"WalkToPosition", u"TalkToNPC", u"TalkToPlayer",
    u"Guard", u"Dead"};
// Indexed by the kind that the rule methods take: 0 is CombatTeam, 1 Friend, 2 Enemy.
const char16_t* const kRuleListNames[AIController::ruleListKindCount] = {u"CombatTeam", u"Friend", u"Enemy"};

// limit is the first index refused and count is the size put in the exception. They differ for
// insertion, where the position just past the end is allowed.
void checkIndex(int index, int limit, int count)
{
    if (index < 0 || index >= limit)
        throw CQelRangeException(index, count);
}

} // namespace

AIController::AIController(EntityClass* owner) : EntityModulContainer(owner) {}

AIController::~AIController() = default;

void AIController::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addPointerProperty(u"SenseUnit", new CUniversalPointerSourceAccessTemplate<DefaultSenseReceiverUnit>(&m_senseUnit),
                           u"DefaultSenseReceiverUnit");
    // Each name is tied to the address of its own slot in m_goalModuls, so name table and array
    // must share one order and size.
    for (int kind = 0; kind < goalModulKindCount; ++kind)
        op->addPointerProperty(kGoalModulNames[kind],
                               new CUniversalPointerSourceAccessTemplate<GoalAIModul>(&m_goalModuls[kind]),
                               u"GoalAIModul");
    op->addProperty(u"GroupBehaviour", new CUniversalVarAccessTemplate<bool>(&m_groupBehaviour), boolToString(false));
    for (int kind = 0; kind < ruleListKindCount; ++kind)
        op->addListProperty(kRuleListNames[kind],
                            new CUniversalListReferenceAccess<CBaseAIFriendEnemyDetection>(&m_rules[kind]),
                            SCode(CBaseAIFriendEnemyDetection::classNumber),
                            {SCode(CFriendEnemyClass::classNumber), SCode(CFriendEnemyEntity::classNumber)},
                            op->getEntity());
    op->addSource(u"GoalState", new CUniversalIVarSourceAccessTemplate<CQelString>(&m_goalStateSource));
    op->addSource(u"MinEnemyDistance", new CUniversalIVarSourceAccessTemplate<float>(&m_minEnemyDistanceSource));
    op->addSource(u"EnemyPosition", new CUniversalIVarSourceAccessTemplate<CVector3>(&m_enemyPositionSource));
    op->addSource(u"FleePosition", new CUniversalIVarSourceAccessTemplate<CVector3>(&m_fleePositionSource));
    op->addSource(u"GuardPosition", new CUniversalIVarSourceAccessTemplate<CVector3>(&m_guardPositionSource));
    // The default texts are made from the class's constants, so changing a constant changes the
    // described default with it.
    describeInput(op, u"IncreaseHungerPerGameHour", &m_IncreaseHungerPerGameHour,
                  floatToString(defaultIncreaseHungerPerGameHour));
    describeInput(op, u"DecreaseHungerPerGameHour", &m_DecreaseHungerPerGameHour,
                  floatToString(defaultDecreaseHungerPerGameHour));
    describeInput(op, u"FleeTimeOut", &m_FleeTimeOut, floatToString(defaultFleeTimeOut));
    describeInput(op, u"AttackTimeOut", &m_AttackTimeOut, floatToString(defaultAttackTimeOut));
}

void AIController::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // m_dataItem doubles as the mark that registration is done: a second call still reaches the
    // base class but adds none of these items again.
    if (!stateDescription || m_dataItem)
        return;
    // The item names start with the module's name, which keeps them apart from those of a
    // differently named controller in the same description.
    m_accessItem = static_cast<AccessItem*>(stateDescription->addItem(new AccessItem(getName() + u"AIControllerClass")));
    m_dataItem = static_cast<CReferenceItemSubSystem<CAIControllerData>*>(
        stateDescription->addItem(new CReferenceItemSubSystem<CAIControllerData>(getName() + u"AIControllerData", 0)));
    property_detail::addDefaultItem(stateDescription, m_goalStateItem, getName() + u"GoalState", CQelString());
    property_detail::addDefaultItem(stateDescription, m_minEnemyDistanceItem, getName() + u"MinEnemyDistance", 0.0f);
}

// ------------------------------------------------------------ per entity

CAIControllerData* AIController::getData(Entity* entity)
{
    // Null if the entity does not hold the item, for example before doRegister has run; callers
    // have to check for it.
    if (!property_detail::holds(entity, m_dataItem))
        return nullptr;
    CAIControllerData* data = m_dataItem->get(entity->getNode());
    if (!data) {
        qel_refptr<CAIControllerData> made(new CAIControllerData());
        // made gives up its reference at the end of this block, so the data lives on through the
        // item's reference.
        m_dataItem->set(entity->getNode(), made.get());
        data = made.get();
    }
    // Set on every call, not just after creation, so an object that got into the node another way
    // is bound as well. This is why some hooks call getData and ignore its result.
    data->setEntity(entity);
    data->setController(this);
    return data;
}

CAIControllerClass* AIController::getEntityAccess(Entity* entity)
{
    if (!property_detail::holds(entity, m_accessItem))
        return nullptr;
    CAIControllerClass* access = m_accessItem->get(entity->getNode());
    if (!access) {
        auto* owner = dynamic_cast<EntityInterface*>(entity);
        // Nothing is stored in this case, so a later call tries again.
        if (!owner)
            return nullptr;
        access = new CAIControllerClass(this, owner);
        m_accessItem->store(entity->getNode(), access);
    }
    return access;
}

// Pointers obtained earlier from getEntityAccess dangle after this; a later getEntityAccess
// creates a new object.
void AIController::releaseEntityAccess(Entity* entity)
{
    if (property_detail::holds(entity, m_accessItem))
        m_accessItem->release(entity->getNode());
}

// ---------------------------------------------------------------- hooks

void AIController::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    if (CAIControllerData* data = getData(entity))
        data->think(seconds);
}

void AIController::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
    getData(entity);
}

void AIController::init(EntityInterface* entity)
{
    EntityModulContainer::init(entity);
    getData(entity);
}

void AIController::destroy(EntityInterface* entity)
{
    EntityModulContainer::destroy(entity);
    getData(entity);
}

void AIController::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    getData(entity);
}

void AIController::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    getEntityAccess(entity);
    CAIControllerData* data = getData(entity);
    // destroyEntity has to find the same sense unit and the same data object to take this listener
    // off again.
    if (m_senseUnit && data)
        m_senseUnit->addListener(entity, data->getSenseListener());
}

void AIController::destroyEntity(EntityInterface* entity)
{
    EntityModulContainer::destroyEntity(entity);
    // Should something ask for the access object after this, the new one is deleted with the node
    // by AccessItem::destroy.
    releaseEntityAccess(entity);
    CAIControllerData* data = getData(entity);
    if (m_senseUnit && data)
        m_senseUnit->removeListener(entity, data->getSenseListener());
}

// -------------------------------------------------------- plain members

GoalAIModul* AIController::getGoalModul(int kind) const
{
    // An unknown kind gives null here and is ignored by setGoalModul, whereas the rule methods
    // throw for one.
    return kind >= 0 && kind < goalModulKindCount ? m_goalModuls[kind] : nullptr;
}

void AIController::setGoalModul(int kind, GoalAIModul* modul)
{
    if (kind >= 0 && kind < goalModulKindCount)
        m_goalModuls[kind] = modul;
}

AIController::RuleList& AIController::getRuleList(int kind)
{
    // The other rule methods reach their list through this call, so a bad kind throws
    // CQelRangeException before any list is touched.
    checkIndex(kind, ruleListKindCount, ruleListKindCount);
    return m_rules[kind];
}

int AIController::getRuleCount(int kind)
{
    return getRuleList(kind).getCount();
}

CBaseAIFriendEnemyDetection* AIController::getRule(int kind, int index)
{
    RuleList& list = getRuleList(kind);
    checkIndex(index, list.getCount(), list.getCount());
    return list.get(index);
}

void AIController::addRule(int kind, CBaseAIFriendEnemyDetection* rule)
{
    getRuleList(kind).pushBack(rule);
}

void AIController::insertRule(int kind, int index, CBaseAIFriendEnemyDetection* rule)
{
    RuleList& list = getRuleList(kind);
    // With three rules, index 3 appends and index 4 throws, reporting a count of 3.
    checkIndex(index, list.getCount() + 1, list.getCount());
    list.insertAt(index, rule);
}

void AIController::clearRules(int kind)
{
    getRuleList(kind).clear();
}

void AIController::removeRuleAt(int kind, int index)
{
    RuleList& list = getRuleList(kind);
    checkIndex(index, list.getCount(), list.getCount());
    list.removeAt(index);
}

void AIController::removeRule(int kind, CBaseAIFriendEnemyDetection* rule)
{
    getRuleList(kind).removeValue(rule);
}

int AIController::indexOfRule(int kind, CBaseAIFriendEnemyDetection* rule)
{
    return getRuleList(kind).indexOf(rule);
}

// ------------------------------------------------------ per-entity values

CQelString AIController::getGoalState(Entity* entity)
{
    // The state is kept in the entity's node because the controller is shared by the entities of
    // its class; it starts as an empty string.
    return readItem(entity, m_goalStateItem);
}

void AIController::setGoalState(Entity* entity, const CQelString& state)
{
    writeItem(entity, m_goalStateItem, state);
}

float AIController::getMinEnemyDistance(Entity* entity)
{
    return readItem(entity, m_minEnemyDistanceItem);
}

void AIController::setMinEnemyDistance(Entity* entity, float distance)
{
    writeItem(entity, m_minEnemyDistanceItem, distance);
}

CVector3 AIController::getEnemyPosition(Entity* entity)
{
    getData(entity);
    return CVector3(0, 0, 0);
}

CVector3 AIController::getFleePosition(Entity* entity)
{
    getData(entity);
    return CVector3(0, 0, 0);
}

CVector3 AIController::getGuardPosition(Entity* entity)
{
    getData(entity);
    return CVector3(0, 0, 0);
}

} // namespace QelGame
