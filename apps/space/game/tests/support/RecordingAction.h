// An action module that writes every hook it receives into a shared log
// ("<module>:<hook> <label>", the label being the instance's "label" item)
// and lets a test decide its priority, its end answer and what its start
// does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "action/ActionManager.h"
#include "io/NodeItem.h"

namespace gametest {

// Every hook ends in note(), which joins the hook name and the instance's label and appends them
// to a log the test owns, so the log must outlive the module. The label lives in the instance's
// node and is reached through labelItem, so registerInstanceItems has to run before the first hook
// or label call. Two callbacks, when set, steer the run: endAnswer decides what onEnd returns and
// whenStarted runs inside onStart.
class RecordingAction : public QelGame::ActionModul {
public:
    RecordingAction(QelGame::EntityClass* owner, std::vector<std::string>* log, int priority)
        : ActionModul(owner), log(log), priority(priority)
    {
    }

    void registerInstanceItems(CNodeDescription* description) override
    {
        // The cast is unchecked, so addItem has to hand back an item of this exact type. labelOf
        // and setLabel use the pointer without a null test.
        labelItem = static_cast<CDefaultItem<int>*>(description->addItem(new CDefaultItem<int>(u"label", 0, 0)));
    }
    int labelOf(QelGame::ActionInstance* instance) { return labelItem->get(instance->getNode()); }
    void setLabel(QelGame::ActionInstance* instance, int label) { labelItem->set(instance->getNode(), label); }

    void onAttach(CQelOB*, QelGame::Entity*, QelGame::ActionInstance* i) override { note("attach", i); }
    void onDetach(CQelOB*, QelGame::Entity*, QelGame::ActionInstance* i) override { note("detach", i); }
    void onStart(CQelOB*, QelGame::Entity*, QelGame::ActionInstance* i) override
    {
        // Noted before the callback runs, so whatever whenStarted causes to be logged comes after
        // this "start" entry.
        note("start", i);
        if (whenStarted)
            whenStarted(i);
    }
    bool onEnd(CQelOB*, QelGame::Entity*, QelGame::ActionInstance* i) override
    {
        note("end", i);
        // Without an endAnswer every end is accepted.
        return endAnswer ? endAnswer(i) : true;
    }
    void onPreempt(CQelOB*, QelGame::Entity*, QelGame::ActionInstance* i, int p) override
    {
        // The number follows the hook name without a space: p = 3 on an instance labelled 7 gives
        // "preempt3 7".
        note("preempt" + std::to_string(p), i);
    }
    void onThink(CQelOB*, QelGame::Entity*, QelGame::ActionInstance* i, double) override { note("think", i); }
    void onTimer(CQelOB*, QelGame::Entity*, QelGame::ActionInstance* i, int code) override
    {
        note("timer" + std::to_string(code), i);
    }
    bool needsThink() override { return thinks; }
    int getPriority() override { return priority; }

    std::vector<std::string>* log;
    int priority;
    bool thinks = false;
    std::function<bool(QelGame::ActionInstance*)> endAnswer;
    std::function<void(QelGame::ActionInstance*)> whenStarted;
    CDefaultItem<int>* labelItem = nullptr;

private:
    void note(const std::string& hook, QelGame::ActionInstance* i)
    {
        log->push_back(hook + " " + std::to_string(labelOf(i)));
    }
};

} // namespace gametest
