// Command objects of the command rows, named user commands and the interface
// through which a group receives the messages its animations fire.
#pragma once

#include <sigc++/signal.h>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

// The base of the command objects handed to CGUICreator::addCommand. A dialog
// that runs the command calls execute on OK and cancel on Abort.
class CommandExecuteClass : public ReferenceADR {
public:
    virtual void cancel() {}
    virtual void execute() = 0;
};

// A named command with a target object; whoever runs it emits its signal.
class CUserCommand : public ReferenceQelOB {
public:
    explicit CUserCommand(const CQelString& name = CQelString()) : m_name(name) {}

    // Emitted with the command when it is run.
    sigc::signal<void, CUserCommand*> signalCommand;

    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    ReferenceQelOB* getTarget() const { return m_target.get(); }
    void setTarget(ReferenceQelOB* target) { m_target = target; }
    // Emits the signal.
    void run() { signalCommand.emit(this); }

private:
    CQelString m_name;
    qel_refptr<ReferenceQelOB> m_target;
};

class CGroup;

// A group's message callback: the group delivers (group, name, a, b), for
// example the commands a simple animation fires (command name, widget, sub id).
class CGroupMessageCallback : public ReferenceQelOB {
public:
    virtual void receiveGroupMessage(CGroup* group, const CQelString& name, int a, int b) = 0;
};
