/*
 * Runs the state machines of entities. The state modules belong to the entity class and are
 * shared, so a machine keeps the index of its current child in the entity's node. A machine hands
 * think, events and notify ids down to its current child, while a parallel state passes notify ids
 * to all its child states. Change actions and notify table entries cause transitions, which end in
 * setCurrentChild of the parent machine: exit event, new index, enter event.
 */
#include "ai/StateMachine.h"

#include <algorithm>
#include <string>

#include "ai/AIBody.h"
#include "ai/ChangeActions.h"
#include "ai/StateMachineEvents.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

EntityInterface* asInterface(Entity* entity)
{
    return interfaceOf(entity);
}

// An entity without an interface gets no event.
void fire(EventSource* source, Entity* entity)
{
    if (EntityInterface* target = asInterface(entity))
        source->sendEvents(target);
}

// Life-cycle codes of an entity's entry into the world and its leaving.
constexpr int codeLoaded = 5;
// Codes 6 and 7 drive a root StateMachineModul and a root ParallelStateModul whose isParallel is
// true; 8 and 9 drive one where it is false.
constexpr int codeEnterBefore = 6;
constexpr int codeLeaveAfter = 7;
constexpr int codeEnterAfter = 8;
constexpr int codeLeaveBefore = 9;

} // namespace

// ------------------------------------------------------------ BaseStateMachine

BaseStateMachine::BaseStateMachine(EntityClass* owner)
    : EntityModulContainer(owner), m_enterEvent(new EventSource(owner, this)),
      m_exitEvent(new EventSource(owner, this)), m_notifyEvent(new EventSourceNP<int>(owner, this))
{
}

BaseStateMachine::~BaseStateMachine()
{
    m_notifyTable.clear();
    m_notifyCallers.clear();
    m_changeActions.clear();
}

void BaseStateMachine::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addEvent(u"EnterEvent", m_enterEvent, {});
    op->addEvent(u"ExitEvent", m_exitEvent, {});
    op->addEvent(u"NotifyEvent", m_notifyEvent, {u"param0"});
    op->addListProperty(u"ChangeAction", new CUniversalListReferenceAccess<ConditionsChangeAction>(&m_changeActions),
                        SCode(ConditionsChangeAction::classNumber), {}, op->getEntity());
}

// The id -1 stands for a think pass, as opposed to a notify. A plain state does not call the
// container's think here.
void BaseStateMachine::think(EntityInterface* entity, double /*seconds*/)
{
    runChangeActions(entity, -1);
}

void BaseStateMachine::addChangeAction(ConditionsChangeAction* action)
{
    m_changeActions.pushBack(action);
}

void BaseStateMachine::registerModul(EntityModul* modul)
{
    EntityModulContainer::registerModul(modul);
    // A new child may be a state, so the lists built by renewStateChildren no longer match the
    // children.
    m_stateListStale = true;
}

void BaseStateMachine::doRegisterModul(CQelOB* parent)
{
    EntityModulContainer::doRegisterModul(parent);
    // isCurrentState caches what its parent is; registering under a parent makes that answer out
    // of date.
    m_parentKind = ParentKind::unknown;
    m_parentState = nullptr;
}

// Climbs towards the root: a state in machine B inside machine A is current only if B's index
// names the state and A's index names B. The kind of parent is found by casts once and then
// remembered, because this is asked very often.
bool BaseStateMachine::isCurrentState(Entity* entity)
{
    if (m_parentKind == ParentKind::unknown) {
        EntityModul* parent = getEntityParent();
        // The machine is tested first, since it is a BaseStateMachine too and would also pass the
        // second cast.
        if (auto* machine = dynamic_cast<StateMachineModul*>(parent)) {
            m_parentKind = ParentKind::machine;
            m_parentState = machine;
        } else if (auto* state = dynamic_cast<BaseStateMachine*>(parent)) {
            m_parentKind = ParentKind::state;
            m_parentState = state;
        } else {
            m_parentKind = ParentKind::other;
        }
    }
    if (m_parentKind == ParentKind::machine) {
        auto* machine = static_cast<StateMachineModul*>(m_parentState);
        const int current = machine->getCurrentChildIndex(entity);
        // Current in its machine, and the machine active itself: a state
        // inside a machine that is not current is not active.
        return machine->stateByIndex(current) == this && machine->isCurrentState(entity);
    }
    // A parent state that is no machine selects no child, so its children are active whenever it
    // is.
    if (m_parentKind == ParentKind::state)
        return m_parentState->isCurrentState(entity);
    return true;
}

// Each call makes and registers a new source, but the table entry of an id keeps its first one,
// which is what handleNotifyEntry fires.
EventSource* BaseStateMachine::addNotifyEvent(int id)
{
    auto* source = new EventSource(getEntityClass(), nullptr);
    qel_refptr<BaseStateMachine_BaseNotifyCaller> caller(new BaseStateMachine_BaseNotifyCaller(source, id));
    m_notifyCallers.pushBack(caller.get());
    registerModul(source);
    // Use the reference before anything else is added: an insertion into the sorted table can move
    // the entries.
    NotifyEntry& entry = notifyEntry(id);
    if (!entry.output)
        entry.output = source;
    return source;
}

void BaseStateMachine::addTransition(int id, int stateIndex)
{
    NotifyEntry& entry = notifyEntry(id);
    // The first transition for an id stays; later ones for the same id are ignored.
    if (!entry.transition)
        entry.transition = qel_refptr<BaseAIChangeAction>(new AIChangeAction(id, stateIndex));
}

// The first entry of the sorted table whose id is not below id.
template <class Table>
inline auto lowerNotify(Table& table, int id)
{
    return std::lower_bound(table.begin(), table.end(), id,
                            [](const auto& entry, int key) { return entry.id < key; });
}

inline BaseStateMachine::NotifyEntry* BaseStateMachine::findNotify(int id)
{
    // A lower bound without branches on the order of the ids: which entry a
    // notify meets depends on the id, and every state of the active tree is
    // asked, so compare branches would be mispredicted at every other state.
    // Only the test for the id itself branches (rarely true).
    NotifyEntry* base = m_notifyTable.data();
    size_t n = m_notifyTable.size();
    if (n == 0)
        return nullptr;
    // With the ids 2, 5, 9, 12 and a search for 9, the first step compares 9 and stays at 2, the
    // second compares 5 and moves there; the step forward after the loop then finds 9.
    while (n > 1) {
        const size_t half = n / 2;
        base = base[half].id < id ? base + half : base;
        n -= half;
    }
    // base is the lower bound or the entry before it.
    if (base->id == id)
        return base;
    ++base;
    return base != m_notifyTable.data() + m_notifyTable.size() && base->id == id ? base : nullptr;
}

BaseStateMachine::NotifyEntry& BaseStateMachine::notifyEntry(int id)
{
    // Inserting at the lower bound keeps the table sorted and each id unique, which findNotify
    // relies on. A new entry has neither transition nor output until the caller sets one.
    auto it = lowerNotify(m_notifyTable, id);
    if (it == m_notifyTable.end() || it->id != id)
        it = m_notifyTable.insert(it, NotifyEntry{id, nullptr, nullptr});
    return *it;
}

void BaseStateMachine::sendEnterEvent(Entity* entity)
{
    fire(m_enterEvent, entity);
}

void BaseStateMachine::sendExitEvent(Entity* entity)
{
    fire(m_exitEvent, entity);
}

void BaseStateMachine::changeToNewParentState(Entity* entity, int index)
{
    // Only a machine has a current child, so under any other parent the request does nothing.
    if (auto* machine = dynamic_cast<StateMachineModul*>(getEntityParent()))
        machine->setCurrentChild(entity, index);
}

int BaseStateMachine::getIndexInParent(EntityModul* modul)
{
    auto* parent = dynamic_cast<EntityModulContainer*>(getEntityParent());
    return parent ? parent->getIndexOfModul(modul) : -1;
}

[[gnu::always_inline]] inline void BaseStateMachine::handleOwnNotify(Entity* entity, int id)
{
    // A state that handles no id searches nothing.
    if (!m_notifyTable.empty()) {
        // handleNotifyEntry runs the change actions itself; returning here keeps them from running
        // twice.
        if (NotifyEntry* entry = findNotify(id))
            return handleNotifyEntry(entry, entity, id);
    }
    if (m_changeActions.getCount() != 0)
        runChangeActions(entity, id);
}

// The notify of a tree runs through these four for every state it asks.
// Each starts on a cache line of its own: where the linker happened to put
// them moved the cost of a notify by a fifth with the same instructions.
[[gnu::aligned(64)]] void BaseStateMachine::notify(Entity* entity, int id)
{
    handleOwnNotify(entity, id);
}

// Handles the id for this state alone, whereas notify is overridden by machines and parallel
// states to ask their children too.
[[gnu::aligned(64)]] void BaseStateMachine::handleNotify(Entity* entity, int id)
{
    handleOwnNotify(entity, id);
}

// The order is transition, output event, change actions, so receivers of the output already find
// the new state current if the transition switched.
[[gnu::noinline]] void BaseStateMachine::handleNotifyEntry(NotifyEntry* entry, Entity* entity, int id)
{
    if (entry->transition) {
        // Holds the action while it runs, since executing it may change the table that refers to
        // it.
        qel_refptr<BaseAIChangeAction> action = entry->transition;
        action->execute(this, entity);
        // The transition may have added outputs: search again.
        entry = findNotify(id);
    }
    if (entry && entry->output)
        fire(entry->output, entity);
    if (m_changeActions.getCount() != 0)
        runChangeActions(entity, id);
}

namespace {
// What a refused notify's log line names; out of the way of the notify.
[[gnu::noinline, gnu::cold]] std::string refusedNotifyText(BaseStateMachine* state, int id)
{
    return "notify " + std::to_string(id) + " to " + toUtf8(state->getName());
}
} // namespace

void BaseStateMachine::trigger_notifyEvent(Entity* entity, int id)
{
    // State handlers can trigger further notifies, so the depth is guarded and a refused notify is
    // dropped. Passing a function leaves the making of the text to the guard instead of building a
    // string for every notify.
    EventNesting nesting([this, id] { return refusedNotifyText(this, id); });
    if (nesting.entered())
        notify(entity, id);
}

CAIControllerClass* BaseStateMachine::getAIController(Entity* entity) { return aiBodyOf(entity); }

// Each part is optional: a null source, a notify id of -1 or a next index of -1 skips its step.
// The switch comes last, so nextIndex is applied after any transition the notify has caused.
void BaseStateMachine::finishState(Entity* entity, EventSource* source, int notifyId, int nextIndex)
{
    if (source)
        fire(source, entity);
    if (notifyId != -1)
        getRootStateMachine()->trigger_notifyEvent(entity, notifyId);
    if (nextIndex != -1)
        changeToNewParentState(entity, nextIndex);
}

// The cached index is trusted only while the parent still has the wanted state there. If 2 is
// cached but the state now sits at 3, the comparison fails, the search finds 3 and stores it. An
// action without a next state gives noState, which makes runChangeActions skip it.
int BaseStateMachine::selectChild(ConditionsChangeAction* action)
{
    auto* parent = dynamic_cast<EntityModulContainer*>(getEntityParent());
    BaseStateMachine* next = action->getNextState();
    const int cached = action->getCachedIndex();
    if (parent && next && cached >= 0 && cached < parent->getModulCount() && parent->getModul(cached) == next)
        return cached;
    if (!next)
        return noState;
    const int index = parent ? parent->getIndexOfModul(next) : -1;
    action->setCachedIndex(index);
    return index;
}

// Climbs as long as the parent is a state itself; the topmost one answers.
BaseStateMachine* BaseStateMachine::getRootStateMachine()
{
    if (auto* parent = dynamic_cast<BaseStateMachine*>(getEntityParent()))
        return parent->getRootStateMachine();
    return this;
}

void BaseStateMachine::blendStep(Entity* entity, ConditionsChangeAction* action)
{
    auto* machine = dynamic_cast<StateMachineModul*>(getEntityParent());
    // Without a parent machine, a trace index or a net entity there is no animation to blend, and
    // the step is skipped.
    const int trace = machine ? machine->getBlendTraceIndex() : -1;
    NetEntity* net = trace != -1 && entity ? entity->getEntity() : nullptr;
    if (net)
        net->animation_setNewBlendingTime(trace, action->getTransitionTimeValue(entity));
}

void BaseStateMachine::enterOrLeaveAsRoot(EntityInterface* entity, int code, int enterCode, int leaveCode)
{
    // Only the root reacts to the life-cycle codes; states below it get their enter and exit
    // events from their parents and would otherwise be told twice.
    if (getRootStateMachine() != this || !isCurrentState(entity))
        return;
    // A loaded entity continues in its saved states, so no enter event is sent for it; leaving has
    // no such exception.
    if (code == enterCode && !entity->isLoaded())
        sendEnterEvent(entity);
    else if (code == leaveCode)
        sendExitEvent(entity);
}

void BaseStateMachine::runChangeActions(Entity* entity, int id)
{
    // The length is read anew at every step, and the pass goes on after a
    // transition: the last action that holds decides.
    for (int i = 0; i < m_changeActions.getCount(); ++i) {
        // Held for the whole step, because the events of a transition may change the list. If two
        // actions hold, with targets 1 and 2, both switches are made with their events and 2
        // remains.
        qel_refptr<ConditionsChangeAction> action = m_changeActions.get(i);
        if (!action || !action->check(entity, id))
            continue;
        const int target = selectChild(action.get());
        if (target == noState)
            continue;
        // A think pass switches first and then sets the blending time. A notify sets it first, so
        // the exit and enter events of the switch already run with the new time.
        if (id == -1) {
            onLeave(entity, action.get());
            changeToNewParentState(entity, target);
            blendStep(entity, action.get());
        } else {
            blendStep(entity, action.get());
            onLeave(entity, action.get());
            changeToNewParentState(entity, target);
        }
    }
}

// ------------------------------------------------------------ StateMachineModul

void StateMachineModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseStateMachine::describeProperties(op, flags);
    op->setParent(u"BaseStateMachine");
    op->addPointerProperty(u"StartState", new CUniversalPointerSourceAccessTemplate<BaseStateMachine>(&m_startState),
                           u"BaseStateMachine");
    op->addPointerProperty(u"DieState", new CUniversalPointerSourceAccessTemplate<BaseStateMachine>(&m_dieState),
                           u"BaseStateMachine");
    op->addProperty(u"ResetOnEnter", new CUniversalVarAccessTemplate<bool>(&m_resetOnEnter), boolToString(false));
}

BaseStateMachine* StateMachineModul::stateAt(int index)
{
    return stateByIndex(index);
}

bool StateMachineModul::isValidChildIndex(int index)
{
    // -1 is allowed and means that no child is current.
    return index == -1 || stateAt(index) != nullptr;
}

// Without a usable StartState the first child that is a state is taken: for an event source
// followed by two states that is index 1. A machine without states gives -1.
int StateMachineModul::getStartIndex()
{
    if (m_startState) {
        const int index = getIndexOfModul(m_startState);
        if (index != -1)
            return index;
    }
    for (int i = 0; i < getModulCount(); ++i)
        if (stateAt(i))
            return i;
    return -1;
}

int StateMachineModul::getDieIndex()
{
    return m_dieState ? getIndexOfModul(m_dieState) : -1;
}

int StateMachineModul::getCurrentChildIndex(Entity* entity)
{
    // Read in place: this is asked at every notify, and at every think of
    // each state below the machine.
    CNode* node = entity ? entity->getNode() : nullptr;
    // The raw read below is valid only if the node holds this machine's item; otherwise the
    // machine counts as having no current child.
    if (!nodeHoldsItem(node, m_currentChildItem))
        return -1;
    return qel_node_detail::ItemTraits<int>::load(node->getData() + m_currentChildItem->getPosition());
}

BaseStateMachine* StateMachineModul::getCurrentChild(Entity* entity)
{
    return stateAt(getCurrentChildIndex(entity));
}

// Writes the index without any event; callers that need exit and enter go through setCurrentChild.
void StateMachineModul::storeIndex(Entity* entity, int index)
{
    property_detail::writeItem(entity, m_currentChildItem, index);
}

void StateMachineModul::setCurrentChild(Entity* entity, int index)
{
    if (!isValidChildIndex(index)) {
        qelLogLine("State machine " + toUtf8(getName()) + ": child " + std::to_string(index) +
                   " is no state, not switched");
        return;
    }
    const int current = getCurrentChildIndex(entity);
    // Switching to the current child is no restart: it sends neither exit nor enter.
    if (index == current)
        return;
    // An inactive machine only remembers the child. Its enter event follows when the machine
    // itself is entered, through sendEnterEvent.
    if (!isCurrentState(entity)) {
        storeIndex(entity, index);
        return;
    }
    // Exit and enter handlers may switch states again; when the nesting guard refuses, the index
    // stays as it was.
    EventNesting nesting([&] { return "state change of " + toUtf8(getName()); });
    if (!nesting.entered())
        return;
    // Exit is sent before the index is stored and enter after it, so handlers of both find their
    // own state current.
    if (BaseStateMachine* old = stateAt(current))
        old->sendExitEvent(entity);
    storeIndex(entity, index);
    if (BaseStateMachine* next = stateAt(index))
        next->sendEnterEvent(entity);
}

void StateMachineModul::think(EntityInterface* entity, double seconds)
{
    if (!entity || entity->getEntityState() != esWorld)
        return;
    // The child thinks before the machine's own change actions, so transitions inside the child
    // come before one that leaves this machine.
    if (BaseStateMachine* child = getCurrentChild(entity))
        child->think(entity, seconds);
    runChangeActions(entity, -1);
}

void StateMachineModul::receiveEvent(EntityInterface* target, Entity* sender, Event* event)
{
    // Only the current child hears the event; the other states of the machine do not.
    if (BaseStateMachine* child = getCurrentChild(target))
        child->receiveEvent(target, sender, event);
}

void StateMachineModul::doRegister(CNodeDescription* stateDescription)
{
    BaseStateMachine::doRegister(stateDescription);
    // The default is fixed at registration, so StartState and the child states must be in place by
    // then. New entities get this index without an enter event.
    property_detail::addDefaultItem(stateDescription, m_currentChildItem, getName() + u"CurrentChild", getStartIndex());
}

void StateMachineModul::afterLoad(EntityInterface* entity)
{
    BaseStateMachine::afterLoad(entity);
    checkLoadedIndex(entity);
}

// A saved index can stop fitting when the class changes: index 4 saved with five children is no
// state once there are three. The start index is -1 or a state, so a second check after the repair
// changes nothing.
void StateMachineModul::checkLoadedIndex(Entity* entity)
{
    const int loaded = getCurrentChildIndex(entity);
    if (isValidChildIndex(loaded))
        return;
    qelLogLine("State machine " + toUtf8(getName()) + ": saved child " + std::to_string(loaded) +
               " is no state, back to the start state");
    storeIndex(entity, getStartIndex());
}

void StateMachineModul::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    BaseStateMachine::notifyAll(entity, code, argument);
    // Loading only checks the index; it is neither entering nor leaving the world.
    if (code == codeLoaded) {
        checkLoadedIndex(entity);
        return;
    }
    enterOrLeaveAsRoot(entity, code, codeEnterBefore, codeLeaveAfter);
}

void StateMachineModul::sendEnterEvent(Entity* entity)
{
    // The machine's own event comes first, then its child's. The reset must lie before the child
    // is looked up, or the old child would be entered; without ResetOnEnter the machine resumes
    // with the child it last had.
    BaseStateMachine::sendEnterEvent(entity);
    if (m_resetOnEnter)
        storeIndex(entity, getStartIndex());
    if (BaseStateMachine* child = getCurrentChild(entity))
        child->sendEnterEvent(entity);
}

void StateMachineModul::sendExitEvent(Entity* entity)
{
    // The reverse of entering: the inner state leaves before the machine around it.
    if (BaseStateMachine* child = getCurrentChild(entity))
        child->sendExitEvent(entity);
    BaseStateMachine::sendExitEvent(entity);
}

[[gnu::aligned(64)]] void StateMachineModul::notify(Entity* entity, int id)
{
    handleOwnNotify(entity, id);
    // Looked up after the machine's own handling, so a switch made there sends the id to the new
    // child.
    if (BaseStateMachine* child = getCurrentChild(entity))
        child->notify(entity, id);
    if (id != dieNotifyId)
        return;
    // The die state is taken after the current child has handled the id, so nested machines move
    // to their own die states before the outer one switches. Without a DieState the machine stays
    // where it is.
    const int die = getDieIndex();
    if (die != -1 && getCurrentChildIndex(entity) != die)
        setCurrentChild(entity, die);
}

// ------------------------------------------------------------ ParallelStateModul

void BaseStateMachine::renewStateChildren()
{
    // Builds two views of the children, so that walks and lookups need no casts. For an event
    // source followed by states A and B, m_stateList is A, B and m_stateByIndex is null, A, B,
    // which keeps the positions of the module list.
    const int count = getModulCount();
    m_stateList.clear();
    m_stateByIndex.assign(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
        if (auto* state = dynamic_cast<BaseStateMachine*>(getModul(i))) {
            m_stateList.push_back(state);
            m_stateByIndex[static_cast<size_t>(i)] = state;
        }
    m_stateListStale = false;
}

template <class F>
void ParallelStateModul::forEachState(F f)
{
    // Children added during the walk (they are only ever added, behind the
    // others) are met as before: the list is renewed after an addition.
    for (size_t k = 0;; ++k) {
        // Fetched again at every step: a renewal clears and refills the vector, so an iterator
        // held across the call could become invalid.
        const std::vector<BaseStateMachine*>& states = stateChildren();
        if (k >= states.size())
            break;
        f(states[k]);
    }
}

void ParallelStateModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseStateMachine::describeProperties(op, flags);
    op->setParent(u"BaseStateMachine");
}

void ParallelStateModul::think(EntityInterface* entity, double seconds)
{
    // Unlike in a machine, the state's own change actions run before the children think.
    runChangeActions(entity, -1);
    EntityModulContainer::think(entity, seconds);
}

void ParallelStateModul::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    BaseStateMachine::notifyAll(entity, code, argument);
    const bool parallel = isParallel();
    // The two modes differ in when the root is told: a parallel one enters on 6 and leaves on 7,
    // the other enters on 8 and leaves on 9.
    const int enterCode = parallel ? codeEnterBefore : codeEnterAfter;
    const int leaveCode = parallel ? codeLeaveAfter : codeLeaveBefore;
    enterOrLeaveAsRoot(entity, code, enterCode, leaveCode);
}

void ParallelStateModul::sendEnterEvent(Entity* entity)
{
    forEachState([&](BaseStateMachine* state) { state->sendEnterEvent(entity); });
}

void ParallelStateModul::sendExitEvent(Entity* entity)
{
    // Children leave in the same order in which they were entered, not in reverse.
    forEachState([&](BaseStateMachine* state) { state->sendExitEvent(entity); });
}

[[gnu::aligned(64)]] void ParallelStateModul::notify(Entity* entity, int id)
{
    // All children are asked before the state itself, so a transition out of this state comes
    // after each child has handled the id.
    forEachState([&](BaseStateMachine* state) { state->notify(entity, id); });
    handleOwnNotify(entity, id);
}

// ------------------------------------------------------------ events

void Event_BaseStateMachine_changeToNewParentState::call(BaseStateMachine& state, EntityInterface* entity,
                                                          Entity* /*sender*/)
{
    state.changeToNewParentState(entity, v);
}

void Event_BaseStateMachine_trigger_notifyEvent::call(BaseStateMachine& state, EntityInterface* entity,
                                                       Entity* /*sender*/)
{
    // Goes through trigger_notifyEvent rather than notify, so notifies arriving as events count
    // towards the nesting guard as well.
    state.trigger_notifyEvent(entity, v);
}

} // namespace QelGame
