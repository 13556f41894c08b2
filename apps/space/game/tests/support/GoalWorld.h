// A world for the goal tree tests: the AI world's wolves carry a goal
// container module ("goals") whose modules are built in code with the
// helpers below; a seek behaviour ("seek") is there for movement leaves to
// drive. ScriptedGoalModul makes leaves whose outcome the test sets and
// that log what happens to them ("<name> activate", "<name> terminate",
// "<name> process", "<name> gone").
#pragma once

#include <string>
#include <vector>

#include "ai/GoalAI.h"
#include "ai/GoalAIModuls.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "steering/SeekBehaviours.h"
#include "support/AIWorld.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

namespace gametest {

class ScriptedGoalModul;

// Ends each process in its module's outcome (active: stays running).
class ScriptedGoal : public QelGame::GoalAI_Atomic {
public:
    ScriptedGoal(QelGame::Entity* entity, QelGame::GoalAI* parent, QelGame::Entity* owner,
                 ScriptedGoalModul* modul, QelGame::GoalAI_Container* container);
    ~ScriptedGoal() override;
    void activate() override;
    void process(double seconds) override;
    void terminate() override;
};

class ScriptedGoalModul : public QelGame::GoalAIModul {
public:
    ScriptedGoalModul(QelGame::EntityClass* owner, std::vector<std::string>* log)
        : GoalAIModul(owner), log(log)
    {
    }
    QelGame::GoalAI* createGoal(QelGame::Entity* entity, QelGame::GoalAI* parent, QelGame::Entity* owner,
                                QelGame::GoalAI_Container* container) override
    {
        ++made;
        return new ScriptedGoal(entity, parent, owner, this, container);
    }
    float getPriority(QelGame::Entity*, QelGame::Entity*) override { return priority; }
    void note(const char* what) { log->push_back(toUtf8(getName()) + " " + what); }

    std::vector<std::string>* log;
    QelGame::GoalState outcome = QelGame::gsActive;
    float priority = 1.0f;
    int made = 0;
};

// A goal module of kind T that notes the greatest depth of the goals it
// made (-1: none yet).
template <class T>
class DepthProbe : public T {
public:
    using T::T;
    QelGame::GoalAI* createGoal(QelGame::Entity* entity, QelGame::GoalAI* parent, QelGame::Entity* owner,
                                QelGame::GoalAI_Container* container) override
    {
        const int depth = parent ? parent->getDepth() + 1 : 0;
        deepest = depth > deepest ? depth : deepest;
        return T::createGoal(entity, parent, owner, container);
    }
    int deepest = -1;
};

inline ScriptedGoal::ScriptedGoal(QelGame::Entity* entity, QelGame::GoalAI* parent, QelGame::Entity* owner,
                                  ScriptedGoalModul* modul, QelGame::GoalAI_Container* container)
    : GoalAI_Atomic(entity, parent, owner, modul, container)
{
}
inline ScriptedGoal::~ScriptedGoal()
{
    static_cast<ScriptedGoalModul*>(getModul())->note("gone");
}
inline void ScriptedGoal::activate()
{
    static_cast<ScriptedGoalModul*>(getModul())->note("activate");
    GoalAI_Atomic::activate();
}
inline void ScriptedGoal::process(double seconds)
{
    GoalAI_Atomic::process(seconds);
    auto* modul = static_cast<ScriptedGoalModul*>(getModul());
    modul->note("process");
    setState(modul->outcome);
}
inline void ScriptedGoal::terminate()
{
    static_cast<ScriptedGoalModul*>(getModul())->note("terminate");
    GoalAI_Atomic::terminate();
}

// The log outlives the wolves, whose scripted leaves note their end.
struct GoalLogHolder {
    std::vector<std::string> log;
};

struct GoalWorld : GoalLogHolder, AIWorld {
    GoalWorld()
    {
        goals = new QelGame::GoalAIContainerModul(wolves);
        goals->setName(u"goals");
        wolves->registerModul(goals);
        seek = new QelGame::SeekModul(wolves);
        seek->setName(u"seek");
        wolves->registerModul(seek);
    }

    // A goal module of class T of the wolves under the name (registered
    // with the container, as the editor files it).
    template <class T>
    T* addGoal(const char* name)
    {
        auto* modul = new T(wolves);
        modul->setName(fromUtf8(name));
        goals->registerModul(modul);
        return modul;
    }
    ScriptedGoalModul* addScripted(const char* name)
    {
        auto* modul = new ScriptedGoalModul(wolves, &log);
        modul->setName(fromUtf8(name));
        goals->registerModul(modul);
        return modul;
    }
    QelGame::GoalAI_MovementModul* addMovement(const char* name, QelGame::BaseAIMovementModul* behaviour)
    {
        auto* modul = addGoal<QelGame::GoalAI_MovementModul>(name);
        modul->setMovementModul(behaviour);
        return modul;
    }
    // An entry of the list module for the goal module, with its optional
    // condition and priority sources.
    static QelGame::GoalAI_SubGoal* addEntry(QelGame::GoalAI_SubGoalListModul* list, QelGame::GoalAIModul* goal,
                                             QelGame::IValue<bool>* condition = nullptr,
                                             QelGame::IValue<float>* priority = nullptr)
    {
        auto* entry = new QelGame::GoalAI_SubGoal();
        entry->setGoal(goal);
        entry->setCondition(condition);
        entry->setPrioritySource(priority);
        list->addEntry(entry);
        return entry;
    }
    // The lines of the wolf's tree dump.
    std::vector<std::string> dump(QelGame::Entity* wolf)
    {
        CStringList lines;
        goals->getContainer(wolf)->writeDebugHTML(lines);
        std::vector<std::string> out;
        for (int i = 0; i < lines.size(); ++i)
            out.push_back(toUtf8(lines.get(i)));
        return out;
    }
    // The wolf's root goal (its tree built when missing).
    QelGame::GoalAI* rootOf(QelGame::Entity* wolf) { return goals->getContainer(wolf)->getRoot(); }
    // The entity leaves the world and goes (the fixture lets it go).
    void removeFromWorld(QelGame::EntityInstance* entity)
    {
        entity->setEntityState(QelGame::esNone);
        for (auto it = spawned.begin(); it != spawned.end(); ++it)
            if (it->get() == entity) {
                spawned.erase(it);
                return;
            }
    }
    // What the scripted leaves logged since the last call.
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    QelGame::GoalAIContainerModul* goals;
    QelGame::SeekModul* seek;
};

} // namespace gametest
