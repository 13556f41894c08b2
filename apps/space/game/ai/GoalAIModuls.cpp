/*
 * Describes goal trees as modules of an entity class and turns them into runtime goals for single
 * entities. The modules hold settings shared by the entities of the class, while the running tree
 * sits in a container item in each entity's node. Registration must add that item before a
 * container can be stored; afterwards getContainer builds the tree on first use and think drives
 * it. Composite modules offer their entries by index, and the runtime goals read conditions and
 * priorities through those entries when they choose what to start.
 */
#include "ai/GoalAIModuls.h"

#include "ai/GoalAI.h"
#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "io/ClassRegistry.h"
#include "io/ReferenceItem.h"
#include "io/ValueText.h"
#include "movement/ModulInputs.h"
#include "property/ItemAccess.h"
#include "steering/BaseAIMovementModul.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"
#include "text/StringList.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(GoalAIContainerModul, SCode(GoalAIContainerModul::classNumber), rowGoalAIContainerModul);
QEL_REGISTER_MODUL_CLASS(GoalAI_MovementModul, SCode(GoalAI_MovementModul::classNumber), rowGoalAI_MovementModul);
QEL_REGISTER_CLASS(GoalAI_SubGoal, SCode(GoalAI_SubGoal::classNumber));
QEL_REGISTER_MODUL_CLASS(GoalAI_SelectorModul, SCode(GoalAI_SelectorModul::classNumber), rowGoalAI_SelectorModul);
QEL_REGISTER_MODUL_CLASS(GoalAI_SequenceModul, SCode(GoalAI_SequenceModul::classNumber), rowGoalAI_SequenceModul);
QEL_REGISTER_MODUL_CLASS(GoalAI_PriorityModul, SCode(GoalAI_PriorityModul::classNumber), rowGoalAI_PriorityModul);
QEL_REGISTER_MODUL_CLASS(GoalAI_AIControllerModul, SCode(GoalAI_AIControllerModul::classNumber),
                         rowGoalAI_AIControllerModul);

// The per-entity container: a run-time reference that is never saved and
// is dropped when a saved state is read. When the entity's data goes, the
// tree first gives back what it holds in that data.
class GoalAIContainerItem : public CReferenceItemNoSave<GoalAI_Container> {
public:
    using CReferenceItemNoSave<GoalAI_Container>::CReferenceItemNoSave;
    void destroy(CNode* node) override
    {
        // Has to come before the base destroy: active movement leaves lower their steering counts
        // through the entity, which entityGone then makes them forget. Reading the item directly
        // also avoids building a container just to tear it down.
        if (GoalAI_Container* container = get(node))
            container->entityGone();
        CReferenceItemNoSave<GoalAI_Container>::destroy(node);
    }
};

// ---------------------------------------------------------------- entries

void GoalAI_SubGoal::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    op->addPointerProperty(u"Goal", new CUniversalPointerSourceAccessTemplate<GoalAIModul>(&m_goal), u"GoalAIModul");
    // The defaults described here, true and 1, match what getConditionValue and getPriorityValue
    // return when no input is set.
    describeInput(op, u"Condition", &m_condition, boolToString(true));
    describeInput(op, u"Priority", &m_priority, floatToString(1.0f));
}

bool GoalAI_SubGoal::getConditionValue(Entity* entity) const
{
    // Without an input the entry is always eligible, so a plain sequence needs no conditions.
    return m_condition ? m_condition->getValue(entity) : true;
}

float GoalAI_SubGoal::getPriorityValue(Entity* entity) const
{
    // Without an input the factor is 1, and the score in a priority selection is the goal module's
    // own weight.
    return m_priority ? m_priority->getValue(entity) : 1.0f;
}

void GoalAI_SubGoal::setConditionValue(Entity* entity, bool value)
{
    writeInstanceValue(m_condition, entity, value);
}

void GoalAI_SubGoal::setPriorityValue(Entity* entity, float value)
{
    writeInstanceValue(m_priority, entity, value);
}

// ------------------------------------------------------------ entry lists

GoalAI_SubGoalListModul::~GoalAI_SubGoalListModul()
{
    m_entries.clear();
}

void GoalAI_SubGoalListModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    GoalAIModul::describeProperties(op, flags);
    op->setParent(u"GoalAIModul");
    // The property is called Goal although it holds the whole list; its elements are
    // GoalAI_SubGoal entries, each with a Goal pointer of its own.
    op->addListProperty(u"Goal", new CUniversalListReferenceAccess<GoalAI_SubGoal>(&m_entries),
                        SCode(GoalAI_SubGoal::classNumber), {}, op->getEntity());
}

// Gives null for an index outside the list, and the runtime goals test for null before they use an
// entry.
GoalAI_SubGoal* GoalAI_SubGoalListModul::getEntry(int index) const
{
    return index >= 0 && index < m_entries.getCount() ? m_entries.get(index) : nullptr;
}

void GoalAI_SubGoalListModul::addEntry(GoalAI_SubGoal* entry)
{
    m_entries.pushBack(entry);
}

// An index equal to the count appends: with three entries, 3 is accepted, while 4 or a negative
// index leaves the list unchanged. Running sequences and selectors keep only an index into this
// list, so inserting or removing entries shifts which one they start next.
void GoalAI_SubGoalListModul::insertEntry(int index, GoalAI_SubGoal* entry)
{
    if (index >= 0 && index <= m_entries.getCount())
        m_entries.insertAt(index, entry);
}

void GoalAI_SubGoalListModul::clearEntries()
{
    m_entries.clear();
}

void GoalAI_SubGoalListModul::removeEntryAt(int index)
{
    if (index >= 0 && index < m_entries.getCount())
        m_entries.removeAt(index);
}

void GoalAI_SubGoalListModul::removeEntry(GoalAI_SubGoal* entry)
{
    // Relies on removeEntryAt ignoring an index outside the list, so no separate check for a
    // missing entry is made here.
    removeEntryAt(indexOfEntry(entry));
}

int GoalAI_SubGoalListModul::indexOfEntry(GoalAI_SubGoal* entry) const
{
    return m_entries.indexOf(entry);
}

GoalAI* GoalAI_SelectorModul::createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    // The goal keeps this module as a plain pointer and later casts it back to
    // GoalAI_SubGoalListModul, so the module must outlive the goals it creates. The same holds for
    // the sequence below.
    return new GoalAI_Selector(entity, parent, owner, this, container);
}

GoalAI* GoalAI_SequenceModul::createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return new GoalAI_Sequence(entity, parent, owner, this, container);
}

void GoalAI_PriorityModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    GoalAI_SubGoalListModul::describeProperties(op, flags);
    op->addProperty(u"Repeat", new CUniversalVarAccessTemplate<bool>(&m_repeat), boolToString(true));
    // Read by GoalAI_Priority::process only while Repeat is set; without Repeat, the passing of
    // time never triggers a new selection.
    op->addProperty(u"UpdateInterval", new CUniversalVarAccessTemplate<float>(&m_updateInterval),
                    floatToString(defaultUpdateInterval));
}

GoalAI* GoalAI_PriorityModul::createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return new GoalAI_Priority(entity, parent, owner, this, container);
}

// ------------------------------------------------------------------ leaves

void GoalAI_AIControllerModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    GoalAIModul::describeProperties(op, flags);
    op->setParent(u"GoalAIModul");
}

GoalAI* GoalAI_AIControllerModul::createGoal(Entity* entity, GoalAI* parent, Entity* owner,
                                             GoalAI_Container* container)
{
    // The goal takes no settings from this module; it uses it to reach the game class, and through
    // that the AI controller.
    return new GoalAI_AIController(entity, parent, owner, this, container);
}

void GoalAI_MovementModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    GoalAIModul::describeProperties(op, flags);
    op->setParent(u"GoalAIModul");
    op->addPointerProperty(u"MovementModul", new CUniversalPointerSourceAccessTemplate<BaseAIMovementModul>(&m_movement),
                           u"BaseAIMovementModul");
}

// Makes this module known to its steering behaviour at registration. With no MovementModul set
// there is nothing to inform, and the runtime leaf then changes no count either.
void GoalAI_MovementModul::doRegister(CNodeDescription* stateDescription)
{
    GoalAIModul::doRegister(stateDescription);
    if (m_movement)
        m_movement->addGoalController(this);
}

GoalAI* GoalAI_MovementModul::createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return new GoalAI_Movement(entity, parent, owner, this, container);
}

// --------------------------------------------------------------- container

void GoalAIContainerModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addPointerProperty(u"Root", new CUniversalPointerSourceAccessTemplate<GoalAIModul>(&m_root), u"GoalAIModul");
}

void GoalAIContainerModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // Without a state description there is nowhere to put the item, and a repeated registration
    // keeps the item from the first one.
    if (!stateDescription || m_containerItem)
        return;
    // The item's name derives from the module's, so a module named Brain stores its tree under
    // BrainContainer. Modules of one class therefore need different names to keep their items
    // apart.
    m_containerItem = static_cast<GoalAIContainerItem*>(
        stateDescription->addItem(new GoalAIContainerItem(getName() + u"Container", 0)));
}

void GoalAIContainerModul::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    // The container stays alive through its think, whatever the tree does.
    qel_refptr<GoalAI_Container> container(getContainer(entity));
    if (container)
        container->think(seconds);
}

void GoalAIContainerModul::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    EntityModulContainer::notifyAll(entity, code, argument);
    // The result can be dropped, because getContainer stores a newly built container in the
    // entity's node.
    if (code == 8)
        getContainer(entity);
}

// Looks up without building: null means that the entity has no item for this module or that no
// tree was made yet.
GoalAI_Container* GoalAIContainerModul::findContainer(Entity* entity)
{
    return property_detail::holds(entity, m_containerItem) ? m_containerItem->get(entity->getNode()) : nullptr;
}

void GoalAIContainerModul::setContainer(Entity* entity, GoalAI_Container* container)
{
    if (property_detail::holds(entity, m_containerItem))
        m_containerItem->set(entity->getNode(), container);
}

// Returns the entity's container, building it on first use; null only when the entity does not
// hold this module's item. The pointer is not counted for the caller, so think takes a reference
// of its own.
GoalAI_Container* GoalAIContainerModul::getContainer(Entity* entity)
{
    if (!property_detail::holds(entity, m_containerItem))
        return nullptr;
    GoalAI_Container* container = m_containerItem->get(entity->getNode());
    if (!container) {
        // A new container starts without a holder. This reference keeps it alive until the item
        // has stored it, and after the block the returned pointer relies on the item's reference.
        qel_refptr<GoalAI_Container> made(new GoalAI_Container(entity, this));
        m_containerItem->set(entity->getNode(), made.get());
        container = made.get();
    }
    return container;
}

CQelString GoalAIContainerModul::getDebugHTML(Entity* entity)
{
    CStringList lines;
    // Asking for the dump builds a missing container as well, so the text shows a tree even before
    // the first think.
    if (GoalAI_Container* container = getContainer(entity))
        container->writeDebugHTML(lines);
    return lines.getText();
}

} // namespace QelGame
