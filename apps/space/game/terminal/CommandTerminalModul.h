// Command terminals: the short lists of named commands an entity offers the
// player (the bed's "Sleep till dawn", the detonator's countdown). The game
// entity class files its terminal into its command terminal slot; the
// player's command modifier stores the entity the player uses in the
// player's foreign terminal, and the command form's list box shows that
// entity's commands through a relay.
//
// The entity of every operation is the one that owns the terminal; the
// sender of executeCommand is the entity that chose the command (the
// player). Indices count from 0; an index outside the list answers the
// empty name or null data, runs nothing, and leaves a log line.
#pragma once

#include <utility>
#include <vector>

#include "event/EventSource.h"
#include "hud/IListBoxDataModel.h"
#include "modul/EntityModulContainer.h"
#include "terminal/TerminalSupport.h"

namespace QelGame {


class CommandTerminalModul : public EntityModulContainer {
public:
    explicit CommandTerminalModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"CommandTerminalModul"); }

    // The base offers nothing.
    virtual int getCommandCount(Entity* /*entity*/) { return 0; }
    virtual CQelString getCommandName(Entity* /*entity*/, int /*index*/) { return CQelString(); }
    // The data word stored with the command.
    virtual void* getCommandData(Entity* /*entity*/, int /*index*/) { return nullptr; }
    virtual void executeCommand(EntityInterface* /*entity*/, Entity* /*sender*/, int /*index*/) {}
};

// Commands that fire events: one output per command, whose "P1" carries the
// sender.
class EventCommandTerminalModul : public CommandTerminalModul {
public:
    using CommandSource = EventSource1P<Entity*>;

    explicit EventCommandTerminalModul(EntityClass* owner) : CommandTerminalModul(owner) {}
    CQelString getClassName() override { return CQelString(u"EventCommandTerminalModul"); }

    int getCommandCount(Entity* entity) override;
    CQelString getCommandName(Entity* entity, int index) override;
    void* getCommandData(Entity* entity, int index) override;
    // Fires the command's output for the entity with the sender as "P1".
    void executeCommand(EntityInterface* entity, Entity* sender, int index) override;

    // Appends the command (the name unchanged: translate it first where it
    // should be) and returns its output, a child of the terminal, to which
    // the caller attaches the command's events. Done while the class is
    // built.
    CommandSource* addCommand(const CQelString& name, void* data);
    // "Abort" (never translated) with an output without events: choosing it
    // only ends the choice.
    void addAbortCommand();
    // Null outside the list.
    CommandSource* getCommandSource(int index) const;

private:
    bool inRange(int index, const char* operation) const;

    std::vector<CommandSource*> m_sources; // children: the container holds them
    std::vector<std::pair<CQelString, void*>> m_commands;
};

// The commands of several terminals as one list, in the order the terminals
// were joined.
class CombinedTerminalModul : public CommandTerminalModul {
public:
    explicit CombinedTerminalModul(EntityClass* owner) : CommandTerminalModul(owner) {}
    CQelString getClassName() override { return CQelString(u"CombinedTerminalModul"); }

    // The sum of the joined terminals' counts.
    int getCommandCount(Entity* entity) override;
    // Index i goes to the first joined terminal whose count c satisfies
    // i - s < c, s being the sum of the counts before it, as index i - s.
    CQelString getCommandName(Entity* entity, int index) override;
    void* getCommandData(Entity* entity, int index) override;
    void executeCommand(EntityInterface* entity, Entity* sender, int index) override;

    // Not owned: the joined terminals are modules of the same class.
    CommandTerminalModul* addTerminal(CommandTerminalModul* terminal);
    int getTerminalCount() const { return static_cast<int>(m_terminals.size()); }

private:
    // The terminal that holds the entry and the entry's index there; null
    // (logged) when no terminal does.
    CommandTerminalModul* find(Entity* entity, int index, int& local, const char* operation);

    std::vector<CommandTerminalModul*> m_terminals;
};

// The terminal of another entity: the one the player uses. Per entity it
// keeps that entity ("<name>ForeignCommand") until one command is chosen.
class ForeignCommandTerminalModul : public CommandTerminalModul {
public:
    explicit ForeignCommandTerminalModul(EntityClass* owner) : CommandTerminalModul(owner) {}
    CQelString getClassName() override { return CQelString(u"ForeignCommandTerminalModul"); }

    // The children's items, then "<name>ForeignCommand".
    void doRegister(CNodeDescription* stateDescription) override;

    // The foreign entity's terminal's count for the foreign entity; 0
    // without a foreign entity or when its class has no terminal.
    int getCommandCount(Entity* entity) override;
    CQelString getCommandName(Entity* entity, int index) override;
    void* getCommandData(Entity* entity, int index) override;
    // Clears the foreign entity, then runs the command on it: one choice
    // ends the use.
    void executeCommand(EntityInterface* entity, Entity* sender, int index) override;

    void setForeignEntity(Entity* entity, Entity* foreign);
    Entity* getForeignEntity(Entity* entity);

private:
    // The foreign entity's terminal (null when there is none).
    CommandTerminalModul* foreignTerminal(Entity* foreign);

    terminal_detail::ForeignEntityItem m_foreign;
};

// A terminal as the content of a HUD list box: the entity owns the terminal
// and chooses from it itself.
class ListRelayTerminalModul : public EntityModulContainer, public IListBoxDataModel {
public:
    explicit ListRelayTerminalModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"ListRelayTerminalModul"); }

    // The target's count and names; none without a target.
    int getItemCount(Entity* entity) override;
    CQelString getItemText(Entity* entity, int index) override;
    // Selecting runs nothing.
    void selectItem(EntityInterface* /*entity*/, int /*index*/) override {}
    // The target's command index with the entity as owner and sender.
    void activateItem(EntityInterface* entity, int index) override;

    // Not owned.
    void setTerminal(CommandTerminalModul* terminal) { m_terminal = terminal; }
    CommandTerminalModul* getTerminal() const { return m_terminal; }
    IListBoxDataModel* getListBoxDataModel() { return this; }

private:
    CommandTerminalModul* m_terminal = nullptr;
};

} // namespace QelGame
