// The source of a command row whose command is an object: executing it emits
// signalCommand with that object, so that the caller of the creator's
// addCommand connects its handler there.
#pragma once

#include <sigc++/signal.h>

#include "core/RefPtr.h"
#include "gui-description/DataSource.h"

class CCommandClassSource : public CCommandSource {
public:
    // Keeps the command object (may be null) alive until the source goes.
    explicit CCommandClassSource(ReferenceQelOB* command, CUndoDocument* undoDocument = nullptr,
                                 CQelOB* owner = nullptr)
        : CCommandSource(undoDocument, owner), m_command(command)
    {
    }

    CQelString getClassName() override { return u"CCommandClassSource"; }

    sigc::signal<void, ReferenceQelOB*> signalCommand;

    // A handler may release the source: a counted source and its command
    // object stay alive until every handler has run.
    void execute() override
    {
        qel_refptr<ReferenceQelOB> keepAlive(getRefCount() > 0 ? this : nullptr);
        signalCommand.emit(m_command.get());
    }

    ReferenceQelOB* getCommand() const { return m_command.get(); }

private:
    qel_refptr<ReferenceQelOB> m_command;
};
