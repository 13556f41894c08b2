/*
 * Answers list queries and runs commands by index for several kinds of terminal. One kind keeps
 * its own commands and fires an event source for the chosen one; the others store no commands and
 * pass the call on, to joined terminals, to another entity's terminal or to a relay's target.
 * Forwarding can be nested, and a forwarder may change the index or the entity on the way, while
 * the sender stays the same. An index that finds no command ends in a log line and an empty
 * result.
 */
#include "terminal/CommandTerminalModul.h"

#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "terminal/TerminalSupport.h"

namespace QelGame {

using terminal_detail::ForwardGuard;
using terminal_detail::logIndex;

// ---- EventCommandTerminalModul

int EventCommandTerminalModul::getCommandCount(Entity* /*entity*/) { return static_cast<int>(m_commands.size()); }

// Tests against m_commands only, yet executeCommand relies on it to index m_sources. That holds
// because addCommand is the one place that grows either list, and it grows both.
bool EventCommandTerminalModul::inRange(int index, const char* operation) const
{
    if (index >= 0 && index < static_cast<int>(m_commands.size()))
        return true;
    logIndex("EventCommandTerminalModul", operation, index, static_cast<int>(m_commands.size()));
    return false;
}

CQelString EventCommandTerminalModul::getCommandName(Entity* /*entity*/, int index)
{
    return inRange(index, "getCommandName") ? m_commands[static_cast<size_t>(index)].first : CQelString();
}

void* EventCommandTerminalModul::getCommandData(Entity* /*entity*/, int index)
{
    return inRange(index, "getCommandData") ? m_commands[static_cast<size_t>(index)].second : nullptr;
}

void EventCommandTerminalModul::executeCommand(EntityInterface* entity, Entity* sender, int index)
{
    if (inRange(index, "executeCommand"))
        m_sources[static_cast<size_t>(index)]->fire(entity, sender);
}

EventCommandTerminalModul::CommandSource* EventCommandTerminalModul::addCommand(const CQelString& name, void* data)
{
    // Created with this terminal as parent, which keeps it alive; m_sources stores a plain pointer
    // for lookup by index.
    auto* source = new CommandSource(getEntityClass(), this);
    m_sources.push_back(source);
    m_commands.emplace_back(name, data);
    return source;
}

void EventCommandTerminalModul::addAbortCommand() { addCommand(CQelString(u"Abort"), nullptr); }

EventCommandTerminalModul::CommandSource* EventCommandTerminalModul::getCommandSource(int index) const
{
    // Unlike the command queries, an index outside the list is not logged here.
    return index >= 0 && index < static_cast<int>(m_sources.size()) ? m_sources[static_cast<size_t>(index)]
                                                                      : nullptr;
}

// ---- CombinedTerminalModul

int CombinedTerminalModul::getCommandCount(Entity* entity)
{
    int sum = 0;
    for (CommandTerminalModul* terminal : m_terminals)
        sum += terminal->getCommandCount(entity);
    return sum;
}

// With joined counts 2, 0 and 3, index 3 fails 3 < 2, then 1 < 0, then passes 1 < 3, so the third
// terminal gets local index 1. The counts are asked anew on each call, so an index is valid only
// as long as no joined terminal's count changes for the entity.
CommandTerminalModul* CombinedTerminalModul::find(Entity* entity, int index, int& local, const char* operation)
{
    int sum = 0;
    if (index >= 0) {
        for (CommandTerminalModul* terminal : m_terminals) {
            const int count = terminal->getCommandCount(entity);
            // The difference cannot be negative: it starts at index, and a terminal is passed over
            // only when the difference is at least its count.
            if (index - sum < count) {
                local = index - sum;
                return terminal;
            }
            sum += count;
        }
    }
    // For a negative index the loop did not run and sum is still 0, so the total is counted here
    // for the log.
    logIndex("CombinedTerminalModul", operation, index, index >= 0 ? sum : getCommandCount(entity));
    return nullptr;
}

CQelString CombinedTerminalModul::getCommandName(Entity* entity, int index)
{
    int local = 0;
    CommandTerminalModul* terminal = find(entity, index, local, "getCommandName");
    return terminal ? terminal->getCommandName(entity, local) : CQelString();
}

void* CombinedTerminalModul::getCommandData(Entity* entity, int index)
{
    int local = 0;
    CommandTerminalModul* terminal = find(entity, index, local, "getCommandData");
    return terminal ? terminal->getCommandData(entity, local) : nullptr;
}

void CombinedTerminalModul::executeCommand(EntityInterface* entity, Entity* sender, int index)
{
    int local = 0;
    if (CommandTerminalModul* terminal = find(entity, index, local, "executeCommand"))
        terminal->executeCommand(entity, sender, local);
}

CommandTerminalModul* CombinedTerminalModul::addTerminal(CommandTerminalModul* terminal)
{
    // Null is never stored, so the loops over m_terminals call through the pointers untested.
    if (terminal)
        m_terminals.push_back(terminal);
    return terminal;
}

// ---- ForeignCommandTerminalModul

void ForeignCommandTerminalModul::doRegister(CNodeDescription* stateDescription)
{
    CommandTerminalModul::doRegister(stateDescription);
    m_foreign.add(stateDescription, getName());
}

void ForeignCommandTerminalModul::setForeignEntity(Entity* entity, Entity* foreign)
{
    m_foreign.set(entity, foreign);
}

Entity* ForeignCommandTerminalModul::getForeignEntity(Entity* entity)
{
    return m_foreign.get(entity);
}

CommandTerminalModul* ForeignCommandTerminalModul::foreignTerminal(Entity* foreign)
{
    GameEntity* cls = terminal_detail::gameClassOf(foreign);
    return cls ? cls->getCommandTerminalModul() : nullptr;
}

int ForeignCommandTerminalModul::getCommandCount(Entity* entity)
{
    Entity* foreign = getForeignEntity(entity);
    CommandTerminalModul* terminal = foreignTerminal(foreign);
    // The terminal reached may itself be a foreign one and forward again, so two entities that
    // name each other could call back and forth without end. The guard is a local, so it stays in
    // place during the nested call.
    ForwardGuard guard("ForeignCommandTerminalModul");
    return terminal && guard.passable() ? terminal->getCommandCount(foreign) : 0;
}

CQelString ForeignCommandTerminalModul::getCommandName(Entity* entity, int index)
{
    Entity* foreign = getForeignEntity(entity);
    CommandTerminalModul* terminal = foreignTerminal(foreign);
    ForwardGuard guard("ForeignCommandTerminalModul");
    if (terminal && guard.passable())
        return terminal->getCommandName(foreign, index);
    // Reached only when nothing was forwarded, hence the count of 0. A forwarded index is left to
    // the foreign terminal to check.
    logIndex("ForeignCommandTerminalModul", "getCommandName", index, 0);
    return CQelString();
}

void* ForeignCommandTerminalModul::getCommandData(Entity* entity, int index)
{
    Entity* foreign = getForeignEntity(entity);
    CommandTerminalModul* terminal = foreignTerminal(foreign);
    ForwardGuard guard("ForeignCommandTerminalModul");
    if (terminal && guard.passable())
        return terminal->getCommandData(foreign, index);
    logIndex("ForeignCommandTerminalModul", "getCommandData", index, 0);
    return nullptr;
}

void ForeignCommandTerminalModul::executeCommand(EntityInterface* entity, Entity* sender, int index)
{
    // Held across the call: clearing the item may drop the last reference.
    qel_refptr<Entity> foreign(getForeignEntity(entity));
    CommandTerminalModul* terminal = foreignTerminal(foreign.get());
    // Cleared after the lookup, which needs the item, and before the command runs, so a foreign
    // entity that the command itself sets is not wiped afterwards. The item is cleared even when
    // the command cannot be run.
    setForeignEntity(entity, nullptr);
    // The item stores a plain Entity, but the command needs the interface as its owner. The cast
    // gives null for no entity as well, and the test below covers both cases.
    auto* target = dynamic_cast<EntityInterface*>(foreign.get());
    ForwardGuard guard("ForeignCommandTerminalModul");
    if (terminal && target && guard.passable())
        terminal->executeCommand(target, sender, index);
    else
        logIndex("ForeignCommandTerminalModul", "executeCommand", index, 0);
}

// ---- ListRelayTerminalModul

int ListRelayTerminalModul::getItemCount(Entity* entity)
{
    return m_terminal ? m_terminal->getCommandCount(entity) : 0;
}

CQelString ListRelayTerminalModul::getItemText(Entity* entity, int index)
{
    if (m_terminal)
        return m_terminal->getCommandName(entity, index);
    terminal_detail::logIndex("ListRelayTerminalModul", "getItemText", index, 0);
    return CQelString();
}

void ListRelayTerminalModul::activateItem(EntityInterface* entity, int index)
{
    // The entity goes in twice, as owner and as sender. When the target is a foreign terminal, the
    // owner is replaced by the foreign entity, and the sender still tells who chose.
    if (m_terminal)
        m_terminal->executeCommand(entity, entity, index);
    else
        terminal_detail::logIndex("ListRelayTerminalModul", "activateItem", index, 0);
}

} // namespace QelGame
