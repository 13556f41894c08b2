// The sending half of remote events. Its command text is the property of
// the map entity named like the module (the property "activate" for a
// module named "activate"); it is parsed once per entity, and every send
// (the event Event_RemoteEventSender_sendEvent) sends each command to the
// remote event receiver of the entity named in it, at once or after the
// command's delay.
#pragma once

#include <vector>

#include "property/EntityProperty.h"

template <class T>
class CDefaultItem;
template <class T>
class CReferenceItemNoSave;

namespace QelGame {

class ParsedEventData;

class RemoteEventSender : public EntityProperty {
public:
    explicit RemoteEventSender(EntityClass* owner);
    ~RemoteEventSender() override;

    // The module base's class name.
    CQelString getClassName() override { return EntityModul::getClassName(); }

    // Sends the entity's commands. A text that does not parse sends
    // nothing; a command whose target is unknown or has no remote event
    // receiver is skipped. A send that comes back to the same entity while
    // the entity's commands are being sent (a command that triggers, with
    // no delay, a remote event connected to this send) is logged and not
    // made again.
    virtual void sendEvent(EntityInterface* entity);
    virtual CQelString getCommand(EntityInterface* entity);
    // The next send parses the new text.
    virtual void setCommand(EntityInterface* entity, const CQelString& text);
    // The entity's commands, parsed now when they were not yet.
    ParsedEventData* getParsedCommands(EntityInterface* entity);

    // The property's registration (the declaration), then the per-entity
    // slots "<name>_event" (the text) and "<name>_eventtemp" (the parsed
    // commands).
    void doRegister(CNodeDescription* stateDescription) override;
    // Declares "event <name>;" once in the class's editor declaration.
    void registerProperty() override;
    // An entity placed from a map takes its text from the map entity's
    // property named like the module.
    void create(EntityInterface* entity) override;
    // The parsed commands go.
    void destroy(EntityInterface* entity) override;

private:
    CDefaultItem<CQelString>* m_commandSlot = nullptr;
    CReferenceItemNoSave<ParsedEventData>* m_parsedSlot = nullptr;
    // The entities whose commands are being sent now.
    std::vector<Entity*> m_sending;
};

} // namespace QelGame
