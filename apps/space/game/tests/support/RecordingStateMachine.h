// A state machine that writes every notify id it is handed to a shared log
// as "<tag>:<id>" (and the entity told), for tests of what reaches a
// monster's state machines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ai/StateMachine.h"

namespace gametest {

struct NotifyLog {
    std::vector<std::string> calls;
    std::vector<QelGame::Entity*> entities;
    void clear()
    {
        calls.clear();
        entities.clear();
    }
};

class RecordingStateMachine : public QelGame::BaseStateMachine {
public:
    RecordingStateMachine(QelGame::EntityClass* owner, NotifyLog* log, std::string tag)
        : BaseStateMachine(owner), m_log(log), m_tag(std::move(tag))
    {
    }
    void trigger_notifyEvent(QelGame::Entity* entity, int id) override
    {
        m_log->calls.push_back(m_tag + ":" + std::to_string(id));
        m_log->entities.push_back(entity);
    }

private:
    NotifyLog* m_log;
    std::string m_tag;
};

} // namespace gametest
