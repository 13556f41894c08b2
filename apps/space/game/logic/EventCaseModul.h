// Two small logic modules that route an incoming event to one of several
// outputs: EventCaseModul by a case number (its case input's value for the
// entity, or a number given), with a default case for the numbers without an
// output of their own; EventIf by a boolean condition. Both are built by
// content code; neither is registered for creation by name.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

namespace QelGame {

class EventSource;

class EventCaseModul : public EntityModulContainer {
public:
    // No case number normally has an output under it.
    static constexpr int32_t initialDefaultCase = -100000;

    explicit EventCaseModul(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"EventCaseModul"); }

    // A new output, held as a child; the number is mapped to it unless it
    // has an output already (then the new one is still returned and kept).
    virtual EventSource* addCase(int32_t number);
    // One new output for every number of the list that has none yet.
    virtual EventSource* addCases(const std::vector<int32_t>& numbers);
    // Null when the number has no output.
    virtual EventSource* findCase(int32_t number);
    // activateID with the case input's value (0 without an input).
    virtual void activate(EntityInterface* entity);
    // The number's output, else the default case's, sends its events for
    // the entity; nothing when neither has one.
    virtual void activateID(EntityInterface* entity, int32_t number);

    IValue<int>* getCaseInput() const { return m_caseInput; }
    void setCaseInput(IValue<int>* input) { m_caseInput = input; }
    int32_t getCaseValue(Entity* entity) { return m_caseInput ? m_caseInput->getValue(entity) : 0; }
    int32_t getDefaultCase() const { return m_defaultCase; }
    void setDefaultCase(int32_t number) { m_defaultCase = number; }

private:
    EventSource* newOutput();

    IValue<int>* m_caseInput = nullptr; // not held
    int32_t m_defaultCase = initialDefaultCase;
    std::map<int32_t, EventSource*> m_cases; // children: the container holds them
};

class EventIf : public EntityModulContainer {
public:
    // Makes the two outputs as children.
    explicit EventIf(EntityClass* owner);

    // The module base's name.
    CQelString getClassName() override { return CQelString(u"EntityModul"); }

    virtual EventSource* getThenSource() { return m_then; }
    virtual EventSource* getElseSource() { return m_else; }
    virtual void setCondition(IValue<bool>* condition) { m_condition = condition; }
    virtual IValue<bool>* getCondition() { return m_condition; }
    // The then-output without a condition or when it holds for the entity,
    // else the else-output, sends its events.
    virtual void activate(EntityInterface* entity);

    // The condition's value for the entity; false without a condition.
    bool evaluateCondition(Entity* entity) { return m_condition && m_condition->getValue(entity); }

private:
    EventSource* m_then;
    EventSource* m_else;
    IValue<bool>* m_condition = nullptr; // not held
};

} // namespace QelGame
