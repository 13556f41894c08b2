/*
 * Two kinds of records decide when a state gives way to another: one acts on the machine directly,
 * the other only answers whether its conditions hold. check passes the entity and the current
 * notify id to each active condition, which compares an input's value or the id with its own
 * setting. Inputs are read at that moment through the entity, so the records can be shared by all
 * entities of a class. The describeProperties methods bind the same fields by name, with their
 * default values as text.
 */
#include "ai/ChangeActions.h"

#include "ai/StateMachine.h"
#include "io/ValueText.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"

namespace QelGame {

namespace {

std::vector<EntityModulEnumValueDesc*> compareValues()
{
    return {new EntityModulEnumValueDesc(cmGreater, u"cmGreater"), new EntityModulEnumValueDesc(cmLess, u"cmLess")};
}

template <class T>
bool compares(T value, int compare, T limit)
{
    // Both comparisons are strict, so a value equal to the limit fails either way: 5 against 5 is
    // neither greater nor less. An unknown compare number lets the condition hold rather than
    // blocking the whole record.
    switch (compare) {
    case cmGreater:
        return value > limit;
    case cmLess:
        return value < limit;
    default:
        return true;
    }
}

// "Value", "Compare" and "Input" of a number condition, after its base.
template <class T>
void describeComparison(CEntityModulDescOperator* op, T* value, int* compare, IValue<T>** input,
                        const CQelString& zero)
{
    // The base description has run before this and set its own parent, so the parent is set again
    // here for the derived class. The zero text serves as the default of both the value and the
    // input.
    op->setParent(u"ActionCondition");
    op->addProperty(u"Value", new CUniversalVarAccessTemplate<T>(value), zero);
    op->addEnumProperty(u"Compare", new CUniversalVarAccessTemplate<int>(compare), intToString(cmGreater),
                        compareValues());
    op->addInput(u"Input", new CUniversalIVarAccessTemplate<T>(input, op->getEntity()), zero);
}

template <class T>
T inputValue(IValue<T>* input, Entity* entity)
{
    // A condition without an input is still evaluated, with false or 0. A float condition with
    // Value -1 and cmGreater then holds, because 0 is greater than -1.
    return input ? input->getValue(entity) : T{};
}

} // namespace

void AIChangeAction::execute(BaseStateMachine* machine, Entity* entity)
{
    // Without a machine nothing happens; the target index is passed on as it was given to the
    // constructor.
    if (machine)
        machine->changeToNewParentState(entity, m_targetIndex);
}

// ------------------------------------------------------------ conditions

void ActionCondition::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    op->addProperty(u"Active", new CUniversalVarAccessTemplate<bool>(&m_active), boolToString(true));
}

void ActionBoolCondition::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ActionCondition::describeProperties(op, flags);
    op->setParent(u"ActionCondition");
    op->addProperty(u"Value", new CUniversalVarAccessTemplate<bool>(&m_value), boolToString(true));
    op->addInput(u"Input", new CUniversalIVarAccessTemplate<bool>(&m_input, op->getEntity()), boolToString(false));
}

bool ActionBoolCondition::holds(Entity* entity, int /*id*/)
{
    // With no input connected this holds exactly when Value is false.
    return inputValue(m_input, entity) == m_value;
}

void ActionTriggerCondition::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ActionCondition::describeProperties(op, flags);
    op->setParent(u"ActionCondition");
    op->addProperty(u"AIEvent", new CUniversalVarAccessTemplate<int>(&m_aiEvent), intToString(0));
}

bool ActionTriggerCondition::holds(Entity* /*entity*/, int id)
{
    // The explicit test keeps -1, the id used during think, from matching even if AIEvent is set
    // to -1. One check carries a single id, so two active triggers with different events in the
    // same record cannot hold together.
    return id != -1 && id == m_aiEvent;
}

void ActionFloatCondition::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ActionCondition::describeProperties(op, flags);
    describeComparison(op, &m_value, &m_compare, &m_input, floatToString(0));
}

bool ActionFloatCondition::holds(Entity* entity, int /*id*/)
{
    return compares(inputValue(m_input, entity), m_compare, m_value);
}

void ActionIntCondition::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ActionCondition::describeProperties(op, flags);
    describeComparison(op, &m_value, &m_compare, &m_input, intToString(0));
}

bool ActionIntCondition::holds(Entity* entity, int /*id*/)
{
    return compares(inputValue(m_input, entity), m_compare, m_value);
}

// ------------------------------------------------------------ the record

void ConditionsChangeAction::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    op->addProperty(u"ExitTime", new CUniversalVarAccessTemplate<bool>(&m_exitTime), boolToString(true));
    op->addInput(u"TransitionTime", new CUniversalIVarAccessTemplate<float>(&m_transitionTime, op->getEntity()),
                 floatToString(defaultTransitionTime));
    op->addPointerProperty(u"NextState", new CUniversalPointerSourceAccessTemplate<BaseStateMachine>(&m_nextState),
                           u"BaseStateMachine");
    // The condition list names the four concrete classes next to the base code, so a new condition
    // class has to be added here as well to be listed.
    op->addListProperty(u"Condition", new CUniversalListReferenceAccess<ActionCondition>(&m_conditions),
                        SCode(ActionCondition::classNumber),
                        {SCode(ActionIntCondition::classNumber), SCode(ActionFloatCondition::classNumber),
                         SCode(ActionBoolCondition::classNumber), SCode(ActionTriggerCondition::classNumber)},
                        op->getEntity());
}

// Conditions are joined by "and", and the first active one that fails ends the check, so the
// inputs of later ones are not read. With one inactive and two active conditions, both active ones
// must hold.
bool ConditionsChangeAction::check(Entity* entity, int id)
{
    int active = 0;
    // The count is read anew at every step: an input may run module code.
    for (int i = 0; i < m_conditions.getCount(); ++i) {
        ActionCondition* condition = m_conditions.get(i);
        if (!condition || !condition->getActive())
            continue;
        ++active;
        if (!condition->holds(entity, id))
            return false;
    }
    // Counting the active conditions makes an empty list, or one with all conditions switched off,
    // answer false; otherwise such a record would hold at every check.
    return active > 0;
}

float ConditionsChangeAction::getTransitionTimeValue(Entity* entity) const
{
    // The fallback is the same constant that the description gives as its default, so the two must
    // stay tied. A connected input is returned as it is, including 0 or a negative time.
    return m_transitionTime ? m_transitionTime->getValue(entity) : defaultTransitionTime;
}

} // namespace QelGame
