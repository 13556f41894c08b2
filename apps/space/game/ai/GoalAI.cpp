/*
 * Runs a tree of goals for an entity: the container's think processes the root, and a composite
 * passes the call on to the goal at the front of its list. A process call first activates an
 * inactive goal, then takes over the state of its front child, then decides whether to start
 * another entry. Activation builds the child from its module, and the parent's list holds the
 * counted reference to it. Active movement leaves are mirrored in a per-entity count of their
 * steering behaviour, so state changes must go through setState. entityGone has to run while the
 * entity's data still exists, because it gives those counts back.
 */
#include "ai/GoalAI.h"

#include <string>

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/AIGoals.h"
#include "ai/GoalAIModul.h"
#include "ai/GoalAIModuls.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "steering/BaseAIMovementModul.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

namespace QelGame {

// ------------------------------------------------------------------ GoalAI

GoalAI::GoalAI(Entity* entity, GoalAI* parent, Entity* owner, GoalAIModul* modul, GoalAI_Container* container)
    : m_parent(parent), m_owner(owner), m_entity(entity), m_modul(modul), m_container(container),
      m_depth(parent ? parent->m_depth + 1 : 0)
{
}

GoalAI::~GoalAI() = default;

void GoalAI::activateIfInactive()
{
    if (m_state == gsInactive) {
        // Set before activate, so that an override which finds nothing to start can replace
        // gsActive with gsFailed or gsCompleted and have that state stand.
        setState(gsActive);
        activate();
    }
}

void GoalAI::reactivateIfFailed()
{
    if (m_state == gsFailed)
        activate();
}

void GoalAI::setState(GoalState state)
{
    m_state = state;
}

void GoalAI::activate()
{
    setState(gsActive);
}

void GoalAI::process(double seconds)
{
    activateIfInactive();
    onProcess(seconds);
}

void GoalAI::onProcess(double /*seconds*/) {}

void GoalAI::terminate()
{
    setState(gsInactive);
}

bool GoalAI::handleMessage(CQelOB* message)
{
    return handleOwnMessage(message);
}

bool GoalAI::handleOwnMessage(CQelOB* /*message*/)
{
    return false;
}

GoalState GoalAI::processSubgoals(double /*seconds*/)
{
    return gsFailed;
}

void GoalAI::addSubgoal(GoalAI* /*goal*/) {}

void GoalAI::removeAllSubgoals() {}

void GoalAI::writeDebugHTML(CStrings& list)
{
    list.add(u"<li>" + getClassName() + u"<br>");
    list.add(u"</li>");
}

void GoalAI::entityGone()
{
    // From here on GoalAI_Movement::count returns early for want of an entity, so later state
    // changes or destruction no longer touch the entity's data.
    m_entity = nullptr;
    m_owner = nullptr;
    m_container = nullptr;
}

bool GoalAI::mayHaveChildren()
{
    // With maxDepth 64, a goal at depth 63 may still build a child at depth 64, while a goal at
    // depth 64 is refused.
    if (m_depth < maxDepth)
        return true;
    if (!m_container || !m_container->depthReported()) {
        if (m_container)
            m_container->setDepthReported();
        const std::string name = m_modul ? toUtf8(m_modul->getName()) : std::string();
        qelLogLine("GoalAI: the goal tree is deeper than " + std::to_string(maxDepth) +
                   " levels below its root at the goal module \"" + name + "\"; its children are not built");
    }
    return false;
}

GoalAI* GoalAI::createChild(GoalAIModul* modul)
{
    if (!modul)
        return nullptr;
    // The new goal arrives with reference count 0 and belongs to nobody until addSubgoal takes the
    // list's reference. A null result may be passed on too, since addSubgoal ignores it.
    return modul->createGoal(m_entity, this, m_owner, m_container);
}

// --------------------------------------------------------- movement leaf

GoalAI_Movement::GoalAI_Movement(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_MovementModul* modul,
                                 GoalAI_Container* container)
    : GoalAI_Atomic(entity, parent, owner, modul, container)
{
}

GoalAI_Movement::~GoalAI_Movement()
{
    // Covers a leaf released without terminate, as when ~GoalAI_Group unlinks its children. After
    // entityGone the entity is null and count does nothing, so the step is not given back twice.
    if (getState() == gsActive)
        count(-1);
}

void GoalAI_Movement::count(int step)
{
    auto* modul = static_cast<GoalAI_MovementModul*>(getModul());
    BaseAIMovementModul* behaviour = modul ? modul->getMovementModul() : nullptr;
    Entity* entity = getEntity();
    if (!behaviour || !entity)
        return;
    const int value = behaviour->getGoalControl(entity) + step;
    behaviour->setGoalControl(entity, value < 0 ? 0 : value);
}

void GoalAI_Movement::setState(GoalState state)
{
    // Only a change into or out of gsActive counts. activateIfInactive sets gsActive and
    // GoalAI::activate sets it again, yet the count rises by one, because the second call finds
    // the old state already active.
    const GoalState old = getState();
    if (state == gsActive && old != gsActive)
        count(+1);
    else if (state != gsActive && old == gsActive)
        count(-1);
    GoalAI_Atomic::setState(state);
}

void GoalAI_Movement::entityGone()
{
    // Must precede the base call, which clears the entity that count needs. The state stays as it
    // is; the cleared entity is what stops a second decrement.
    if (getState() == gsActive)
        count(-1);
    GoalAI_Atomic::entityGone();
}

// ------------------------------------------------------------------- group

GoalAI_Group::~GoalAI_Group()
{
    while (m_front)
        popFront();
}

// Needs a non-empty list. The successor is read and the links are cleared before decRef, because
// releasing the list's reference may destroy the goal.
void GoalAI_Group::popFront()
{
    GoalAI* goal = m_front;
    m_front = goal->m_next;
    if (m_front)
        m_front->m_previous = nullptr;
    else
        m_back = nullptr;
    goal->m_next = goal->m_previous = nullptr;
    goal->m_inList = false;
    --m_count;
    goal->decRef();
}

// Appends at the back and takes a reference. The goal must not be in another list, since its only
// pair of links is overwritten here.
void GoalAI_Group::addSubgoal(GoalAI* goal)
{
    if (!goal)
        return;
    goal->incRef();
    goal->m_previous = m_back;
    goal->m_next = nullptr;
    if (m_back)
        m_back->m_next = goal;
    else
        m_front = goal;
    m_back = goal;
    goal->m_inList = true;
    ++m_count;
}

void GoalAI_Group::removeAllSubgoals()
{
    // All goals are terminated while the list is still whole, and only then released. Terminating
    // a composite child empties its own list in the same way, so active leaves further down give
    // back their counts.
    for (GoalAI* goal = m_front; goal; goal = goal->m_next)
        if (goal->getState() != gsInactive)
            goal->terminate();
    while (m_front)
        popFront();
}

void GoalAI_Group::terminate()
{
    setState(gsInactive);
    removeAllSubgoals();
}

bool GoalAI_Group::handleMessage(CQelOB* message)
{
    if (m_front && m_front->handleMessage(message))
        return true;
    return handleOwnMessage(message);
}

// Advances the front goal by one step and returns the state the composite should take. An empty
// list counts as completed. A goal that finished in an earlier call is removed first, and its
// successor is processed in the same call unless it is already marked failed.
GoalState GoalAI_Group::processSubgoals(double seconds)
{
    if (!m_front)
        return gsCompleted;
    if (m_front->getState() == gsCompleted || m_front->getState() == gsFailed) {
        m_front->terminate();
        popFront();
        if (!m_front)
            return gsCompleted;
        if (m_front->getState() == gsFailed)
            return gsActive;
    }
    // The front stays alive through its own process.
    qel_refptr<GoalAI> front(m_front);
    front->process(seconds);
    const GoalState state = front->getState();
    // With two goals listed, a completed front still yields gsActive, and the next call removes it
    // and moves on to the second. With a single goal its gsCompleted is returned directly.
    if (state == gsCompleted && m_count > 1)
        return gsActive;
    return state;
}

void GoalAI_Group::process(double seconds)
{
    activateIfInactive();
    setState(processSubgoals(seconds));
    onProcess(seconds);
    if (reactivatesOnFailure())
        reactivateIfFailed();
}

void GoalAI_Group::writeSubgoalsHTML(CStrings& list)
{
    list.add(u"<ul>");
    for (GoalAI* goal = m_front; goal; goal = goal->m_next)
        goal->writeDebugHTML(list);
    list.add(u"</ul>");
}

void GoalAI_Group::writeDebugHTML(CStrings& list)
{
    list.add(heading());
    writeSubgoalsHTML(list);
    list.add(u"</li>");
}

void GoalAI_Group::entityGone()
{
    // Children go first, then this goal. The list itself stays linked, and its references are
    // released when the group is destroyed or emptied.
    for (GoalAI* goal = m_front; goal; goal = goal->m_next)
        goal->entityGone();
    GoalAI::entityGone();
}

// ------------------------------------------------- sequence and selector

GoalAI_EntryWalk::GoalAI_EntryWalk(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_SubGoalListModul* modul,
                                   GoalAI_Container* container)
    : GoalAI_Group(entity, parent, owner, modul, container)
{
}

// Starts the entry at m_index. It is reached from activateIfInactive with gsActive, or from
// process with nextState(). terminate does not reset m_index, so a goal object activated again
// goes on with the following entry.
void GoalAI_EntryWalk::activate()
{
    removeAllSubgoals();
    if (getState() == stopState())
        return;
    auto* modul = static_cast<GoalAI_SubGoalListModul*>(getModul());
    // With two entries, the activations at index 0 and 1 look at an entry, and the third finds
    // index 2 and completes the walk.
    if (!modul || m_index >= modul->getEntryCount()) {
        setState(gsCompleted);
        return;
    }
    GoalAI_SubGoal* entry = modul->getEntry(m_index);
    // Advanced before the entry is checked, so an entry that is refused is not tried again by the
    // next activation.
    ++m_index;
    // mayHaveChildren comes last, so the depth refusal is logged only for an entry that would
    // otherwise have been built.
    if (entry && entry->getGoal() && entry->getConditionValue(getEntity()) && mayHaveChildren())
        addSubgoal(createChild(entry->getGoal()));
    else
        setState(gsFailed);
}

void GoalAI_EntryWalk::process(double seconds)
{
    activateIfInactive();
    setState(processSubgoals(seconds));
    onProcess(seconds);
    // The child started here gets its first process in the next call, as this call's
    // processSubgoals has already run.
    if (getState() == nextState())
        activate();
}

// ---------------------------------------------------------------- priority

GoalAI_Priority::GoalAI_Priority(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_PriorityModul* modul,
                                 GoalAI_Container* container)
    : GoalAI_Group(entity, parent, owner, modul, container)
{
}

GoalAI_PriorityModul* GoalAI_Priority::priorityModul() const
{
    return static_cast<GoalAI_PriorityModul*>(getModul());
}

// An entry's score is its module's weight times its own Priority: weights of 1 with priorities 2
// and 3 score 2 and 3, so index 1 wins. Entries without a goal or with a false condition are left
// out.
int GoalAI_Priority::selectSubGoal()
{
    GoalAI_PriorityModul* modul = priorityModul();
    if (!modul)
        return -1;
    int best = -1;
    float bestScore = 0;
    for (int i = 0; i < modul->getEntryCount(); ++i) {
        GoalAI_SubGoal* entry = modul->getEntry(i);
        if (!entry || !entry->getGoal() || !entry->getConditionValue(getEntity()))
            continue;
        const float score =
            entry->getGoal()->getPriority(getEntity(), getOwner()) * entry->getPriorityValue(getEntity());
        // The test for best < 0 admits the first eligible entry even at a score of zero or below;
        // the strict comparison keeps the earlier of equals.
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

void GoalAI_Priority::activate()
{
    // The old child goes before the selection, so conditions and priorities are read after it has
    // given back its steering. If the same entry wins again, its tree is still built anew.
    removeAllSubgoals();
    const int index = selectSubGoal();
    m_timer = 0;
    if (index < 0 || !mayHaveChildren()) {
        setState(gsFailed);
        return;
    }
    addSubgoal(createChild(priorityModul()->getEntry(index)->getGoal()));
}

void GoalAI_Priority::process(double seconds)
{
    activateIfInactive();
    setState(processSubgoals(seconds));
    onProcess(seconds);
    m_timer += seconds;
    GoalAI_PriorityModul* modul = priorityModul();
    if (!modul || !modul->getRepeat())
        return;
    const GoalState state = getState();
    // The interval must be exceeded, not just reached: with an interval of 1 and steps of 0.5, the
    // timer reads 0.5, 1 and 1.5, and the third call selects again.
    if (state == gsCompleted || state == gsFailed || m_timer > modul->getUpdateInterval())
        activate();
}

// ------------------------------------------------------ AI controller goal

CAIControllerData* GoalAI_AIController::controllerData()
{
    GoalAIModul* modul = getModul();
    GameEntity* game = modul ? asGameEntity(modul->getGameClass()) : nullptr;
    AIController* ai = game ? game->getAI() : nullptr;
    return ai && getEntity() ? ai->getData(getEntity()) : nullptr;
}

void GoalAI_AIController::activate()
{
    removeAllSubgoals();
    m_aiGoal = nullptr;
    CAIControllerData* data = controllerData();
    m_aiGoal = data ? data->getCurrentGoal() : nullptr;
    if (m_aiGoal && mayHaveChildren())
        addSubgoal(m_aiGoal->createGoalAI(getEntity(), 0, this, getOwner(), getContainer()));
    // Stays active even without a current goal. The empty list then reads as completed in process,
    // which activates again and so looks for a goal on each call.
    setState(gsActive);
}

void GoalAI_AIController::process(double seconds)
{
    activateIfInactive();
    CAIControllerData* data = controllerData();
    setState(processSubgoals(seconds));
    onProcess(seconds);
    const GoalState state = getState();
    if (state == gsCompleted || state == gsFailed) {
        // The outcome must be stored before activate, which replaces m_aiGoal with the
        // controller's current goal.
        if (m_aiGoal)
            m_aiGoal->setGoalState(state);
        // Compared after the tree has run, so a goal switched during this very step is noticed at
        // once. The goal left behind gets no outcome written.
        activate();
    } else if ((data ? data->getCurrentGoal() : nullptr) != m_aiGoal.get()) {
        activate();
    }
    // Hides the child's outcome from the parent, whose processSubgoals reads this state right
    // after the call.
    setState(gsActive);
}

void GoalAI_AIController::writeDebugHTML(CStrings& list)
{
    list.add(u"<li>GoalAI_AIController: <br>");
    if (CAIControllerData* data = controllerData())
        data->writeDebugHTML(list);
    list.add(u"</li>");
}

// --------------------------------------------------------------- container

GoalAI_Container::GoalAI_Container(Entity* entity, GoalAIContainerModul* modul) : m_entity(entity), m_modul(modul)
{
    // The entity is passed as its own owner. Goals are only constructed here; nothing is activated
    // before the first think.
    if (GoalAIModul* root = modul ? modul->getRoot() : nullptr)
        m_root = root->createGoal(entity, nullptr, entity, this);
}

GoalAI_Container::~GoalAI_Container() = default;

void GoalAI_Container::writeDebugHTML(CStrings& list)
{
    list.add(u"AIController:<br>");
    list.add(u"<ul>");
    if (m_root)
        m_root->writeDebugHTML(list);
    list.add(u"</ul>");
}

void GoalAI_Container::think(double seconds)
{
    // This extra reference keeps the tree alive if entityGone clears m_root while the root is
    // being processed.
    qel_refptr<GoalAI> root(m_root);
    if (!root)
        return;
    root->process(seconds);
    // Back at gsInactive, the root activates again on the next think. A completed root is not
    // reset.
    if (root->getState() == gsFailed)
        root->terminate();
}

void GoalAI_Container::entityGone()
{
    qel_refptr<GoalAI> root(m_root);
    // Cleared first, so getRoot and think find no tree while it is shutting down; the local
    // reference releases it at the end.
    m_root = nullptr;
    if (root)
        root->entityGone();
    m_entity = nullptr;
}

} // namespace QelGame
