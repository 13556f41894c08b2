// An AND gate over up to 32 numbered boolean inputs kept per entity: bit k
// of the entity's "<name>currentstate" is input k. Every set or swap that
// leaves the counted inputs all true fires the output for the entity, also
// again while they stay true. Input indices are taken modulo 32.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class AndModul : public EntityModulContainer {
public:
    static constexpr int defaultInputCount = 2;

    // The output is made for the owner as a child.
    explicit AndModul(EntityClass* owner);

    // The children's items, then "<name>currentstate" (all inputs false).
    void doRegister(CNodeDescription* stateDescription) override;

    // A set to true of an input that is already true changes nothing and
    // fires nothing; any other set stores and runs the all-true check.
    virtual void set(EntityInterface* entity, int index, bool value);
    virtual void setTrue(EntityInterface* entity, int index) { set(entity, index, true); }
    virtual void setFalse(EntityInterface* entity, int index) { set(entity, index, false); }
    // Inverts the input, stores and runs the all-true check.
    virtual void swap(EntityInterface* entity, int index);

    bool isInputSet(Entity* entity, int index);
    // set; false only when value is true and the input already was.
    bool setInput(EntityInterface* entity, int index, bool value);
    // The all-true check: with a count source answering 0 or less it fires
    // at once; otherwise when inputs 0 .. count - 1 are all true (a count
    // above 32 counts as 32). Answers whether it fired.
    bool checkAll(EntityInterface* entity);

    EventSource* getOutput() const { return m_output; }
    // The number of counted inputs; 2 without a source.
    IValue<int>* getInputCount() const { return m_inputCount; }
    void setInputCount(IValue<int>* source) { m_inputCount = source; }
    int getInputCountValue(Entity* entity) const
    {
        return m_inputCount ? m_inputCount->getValue(entity) : defaultInputCount;
    }

    static int bitOf(int index) { return static_cast<int>(static_cast<unsigned>(index) & 31u); }

private:
    int state(Entity* entity);
    void store(Entity* entity, int state);

    CDefaultItem<int>* m_state = nullptr; // owned by the state description
    EventSource* m_output;                 // a child: the container holds it
    IValue<int>* m_inputCount = nullptr;   // not held
};

} // namespace QelGame
