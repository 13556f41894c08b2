// A remote command text read once into its commands. Each command names a
// target entity, one of its remote events, the arguments and a delay:
//   target.event                       (last command only: no arguments)
//   target.event(args) [+ delay]       args: one or more blank-separated
//                                      strings ("...") or numbers
// Commands are joined by '|'. A text that does not parse has no commands.
#pragma once

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "event/ForeignParams.h"
#include "text/QelString.h"

namespace QelGame {

class BaseDeliverParam;

class ParsedCommand : public CQelOB {
public:
    ParsedCommand() : m_params(new CRemoteEventContainer()) {}

    double getDelay() const { return m_delay; }
    void setDelay(double delay) { m_delay = delay; }
    const CQelString& getEntityName() const { return m_entityName; }
    void setEntityName(const CQelString& name) { m_entityName = name; }
    const CQelString& getEventName() const { return m_eventName; }
    void setEventName(const CQelString& name) { m_eventName = name; }
    // Shared by every event sent for the command, queued ones included.
    qel_refptr<CRemoteEventContainer> getParams() const { return m_params; }
    // Takes a reference.
    void addParam(BaseDeliverParam* param) { m_params->addParam(param); }

private:
    double m_delay = 0;
    CQelString m_entityName;
    CQelString m_eventName;
    qel_refptr<CRemoteEventContainer> m_params;
};

// Counted, so that a send under way keeps the commands it walks while the
// text is replaced.
class ParsedEventData : public ReferenceQelOB {
public:
    explicit ParsedEventData(const CQelString& text);

    bool hasError() const { return m_error; }
    int getCommandCount() const { return static_cast<int>(m_commands.size()); }
    // 0 <= index < getCommandCount (a limit the caller keeps).
    ParsedCommand* getCommand(int index) const { return m_commands[static_cast<size_t>(index)].get(); }

private:
    bool parse(const CQelString& text);

    std::vector<std::unique_ptr<ParsedCommand>> m_commands;
    bool m_error = false;
};

} // namespace QelGame
