// The branch of the module graph: triggered for an entity, it reads its
// "Condition" for that entity once and fires "TrueEvent" or "FalseEvent".
// Without a Condition it takes TrueEvent.
#pragma once

#include "movement/ModulInputs.h"
#include "modul/EntityModulContainer.h"

namespace QelGame {

class EventSource;

class IfModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 8493822;

    // The two event outputs are its children.
    explicit IfModul(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"IfModul"); }
    CQelString getCategory() override { return CQelString(u"Logic/Bool"); }
    // "Condition" (default true), "TrueEvent", "FalseEvent", the method
    // "trigger".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    virtual void trigger(EntityInterface* entity);

    EventSource* getTrueEvent() const { return m_trueEvent; }
    void setTrueEvent(EventSource* source) { m_trueEvent = source; }
    EventSource* getFalseEvent() const { return m_falseEvent; }
    void setFalseEvent(EventSource* source) { m_falseEvent = source; }

    ORB_MODUL_INPUT(bool, Condition, true)

private:
    EventSource* m_trueEvent;  // children, held by the child list
    EventSource* m_falseEvent;
};

} // namespace QelGame
