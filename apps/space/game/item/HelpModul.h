// Help for the player who owns or holds an entity: on show, a kind 2
// message with a help number and its text (the client shows it as a help
// panel), then a kind 3 message. Block items and hand tools show their help
// when taken into use; the player class shows help on pick-ups and when the
// inventory opens. The sources are set by the content and not held.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "text/QelString.h"

namespace QelGame {

class HelpModul : public EntityModulContainer {
public:
    // The message kinds of the two messages.
    static constexpr int kindHelpText = 2;
    static constexpr int kindAfterHelp = 3;
    // A help number that stands for no help text.
    static constexpr int noHelp = -1;

    explicit HelpModul(EntityClass* owner) : EntityModulContainer(owner) {}

    // The number of the help text; -1 sends no help text.
    void setHelpNumberSource(IValue<int>* source) { m_helpNumber = source; }
    IValue<int>* getHelpNumberSource() const { return m_helpNumber; }
    // The value of the kind 3 message; 0 suppresses it, -1 without a source.
    void setSecondValueSource(IValue<int>* source) { m_secondValue = source; }
    IValue<int>* getSecondValueSource() const { return m_secondValue; }
    // The help text; empty without a source.
    void setTextSource(IValue<CQelString>* source) { m_text = source; }
    IValue<CQelString>* getTextSource() const { return m_text; }

    // (number, 2, text) unless the number is -1, then (value, 3, "") unless
    // the value is 0; both go up the entity's holders to the first player.
    virtual void show(EntityInterface* entity);

private:
    IValue<int>* m_helpNumber = nullptr;
    IValue<int>* m_secondValue = nullptr;
    IValue<CQelString>* m_text = nullptr;
};

} // namespace QelGame
