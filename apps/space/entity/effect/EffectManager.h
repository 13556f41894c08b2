// The server's effect manager: every effect name gets a numeric id in the
// order of first use (from 1; "DEFAULT" is always 0 and never entered), and
// each effect id has a handler table naming the receiver module, and the
// entity it acts for, that an effect record of that id is handed to. Ids
// are never removed or reused.
//
// The handler table is QelGame::EventManager, the handlers of one effect; it
// has nothing to do with the process's listener registry CEventManager.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
class EntityClass;
class EntityModul;
class EffectOnceRay;
class ServerCore;
struct SEffectEvent;

// One handler: the kind, the handling entity, the receiver module (an
// EffectOnceRay for kind 1, an EffectOncePoint for kind 2) and the entity's
// class. The handler holds none of them: it keeps the entity's code, and a
// handler whose entity has gone (its code no longer names it) is dropped at
// dispatch.
struct EffectHandler {
    enum Kind : int32_t { khNone = 0, khRay = 1, khPoint = 2 };

    EffectHandler() = default;
    EffectHandler(int32_t kind, Entity* entity, EntityModul* modul);

    int32_t kind = khNone;
    Entity* entity = nullptr;
    EntityModul* modul = nullptr;
    EntityClass* entityClass = nullptr;
    SCode entityCode;
};

class EventManager : public CQelOB {
public:
    EventManager();
    ~EventManager() override;

    // The handler recorded for the target id, else the default handler.
    const EffectHandler& getHandler(int targetId) const;
    // Sets the default handler for target 0; any other target changes nothing.
    void setDefaultHandler(int targetId, const EffectHandler& handler);
    const EffectHandler& getDefaultHandler() const { return m_default; }

private:
    EffectHandler m_default;
    // Consulted by dispatch; registration never fills it.
    std::map<int32_t, EffectHandler> m_byTarget;
};

class EffectManager : public CQelOB {
public:
    explicit EffectManager(ServerCore* server);
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Whether the name has an id; false for "DEFAULT".
    bool existsEffect(const CQelString& name) const;
    // The name's id; a new name gets the next one.
    int getEffectId(const CQelString& name);
    // Both names get ids; for the target "DEFAULT" the effect's default
    // handler becomes the ray receiver of the entity. Other targets record
    // nothing.
    void registerHandler(const CQelString& effectName, const CQelString& targetName, Entity* entity,
                         EffectOnceRay* modul);
    // The same with a complete handler (the only way to a point receiver).
    void registerEntry(const CQelString& effectName, const CQelString& targetName, const EffectHandler& handler);
    // Hands the record to its handler. A record without a table, with a
    // handler of kind 0 or with one whose entity has gone is dropped
    // silently; one of a kind the handler does not take (a ray handler takes
    // ray records, a point handler point and ray records), and one whose
    // receiver is no module of its entity's class, is dropped with a log
    // line.
    void dispatchEffect(const SEffectEvent& record);
    // The table of the id, made and entered when there is none.
    EventManager* getHandlerTable(int effectId);
    // Null when the id has no table.
    EventManager* findHandlerTable(int effectId) const;
    // Every handler table goes; ids and names stay.
    void clear();

    ServerCore* getServer() const { return m_server; }
    int getNextEffectId() const { return m_nextId; }

private:
    // The name of the id for log lines (the number when it has none).
    std::string effectName(int effectId) const;
    void logDropped(const SEffectEvent& record, const char* handlerKind) const;
    bool handlerEntityLives(const EffectHandler& handler) const;

    int32_t m_nextId = 1;
    ServerCore* m_server;
    std::map<CQelString, int32_t> m_ids;
    std::map<int32_t, CQelString> m_names;
    std::map<int32_t, std::unique_ptr<EventManager>> m_tables;
};

} // namespace QelGame
