// The AI event hub of a monster, kept in its game entity's "defaultaisensor"
// slot. Each send operation writes the data of one kind of event into the
// entity's sensor items ("<name>Position", "<name>Direction",
// "<name>Strength", "<name>Type", "<name>Entity") and then notifies the
// state machines with the event's id. The items keep the data of the last
// event that wrote them; an event writes only its own items. A type map and
// a damage map turn typed positions and hits into further notify ids.
#pragma once

#include <map>

#include "ai/AIEventSender.h"
#include "math/Vector.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CEntityItem;

class DefaultAISensor : public BaseAIEventSender {
public:
    // The ids the sensor sends of its own accord.
    enum NotifyId {
        niKilled = 1003,
        niEnemyFound = 1004,
        niEnemyLost = 1005,
        niHurt = 1008,
    };

    explicit DefaultAISensor(EntityClass* owner) : BaseAIEventSender(owner) {}
    ~DefaultAISensor() override;

    CQelString getClassName() override { return CQelString(u"DefaultAISensor"); }
    // The container's registration, then the five items once.
    void doRegister(CNodeDescription* stateDescription) override;

    // ---- send operations (items written, then the notify id)
    void send1000(Entity* entity, const CVector3& position, const CVector3& direction, Entity* other);
    void send1001(Entity* entity);
    void send1002(Entity* entity);
    // Position, Direction, Entity := attacker, Type := damage type; the
    // damage map's id for the type when it has one, then 1008.
    void sendHurt(Entity* entity, const CVector3& position, const CVector3& direction, int damageType,
                  Entity* attacker);
    // Position := point, Direction := the unit vector from the entity
    // (where its movement reports it) to the point, left undivided when
    // shorter than 0.00001, Type := type; then only the type map's id for
    // the type, when it has one.
    void sendTypedPosition(Entity* entity, int type, float unused, const CVector3& point);
    void sendEnemyFound(Entity* entity, const CVector3& position, Entity* other);
    void sendEnemyLost(Entity* entity, const CVector3& position, Entity* other);
    void send1009(Entity* entity, const CVector3& position, Entity* other);
    void send1010(Entity* entity, const CVector3& position, Entity* other);
    void send1011(Entity* entity, const CVector3& position, Entity* other);
    // Position, Entity; the given id.
    void sendPositionEvent(Entity* entity, int id, const CVector3& position, Entity* other);
    // Direction, Strength; the given id.
    void sendDirectionEvent(Entity* entity, int id, float strength, const CVector3& direction);

    // A type keeps its first mapping.
    void addTypeNotify(int type, int id) { m_typeNotify.emplace(type, id); }
    void addDamageNotify(int damageType, int id) { m_damageNotify.emplace(damageType, id); }
    const std::map<int, int>& getTypeNotify() const { return m_typeNotify; }
    const std::map<int, int>& getDamageNotify() const { return m_damageNotify; }

    // ---- the entity's items (a block without room for them reads zero and
    // keeps nothing)
    CVector3 getEventPosition(Entity* entity);
    CVector3 getEventDirection(Entity* entity);
    float getEventStrength(Entity* entity);
    int getEventType(Entity* entity);
    Entity* getEventEntity(Entity* entity);
    void setEventPosition(Entity* entity, const CVector3& position);
    void setEventDirection(Entity* entity, const CVector3& direction);
    void setEventStrength(Entity* entity, float strength);
    void setEventType(Entity* entity, int type);
    void setEventEntity(Entity* entity, Entity* other);

private:
    CDefaultItem<CVector3>* m_position = nullptr; // owned by the state description
    CDefaultItem<CVector3>* m_direction = nullptr;
    CDefaultItem<float>* m_strength = nullptr;
    CDefaultItem<int>* m_type = nullptr;
    CEntityItem* m_entity = nullptr;
    std::map<int, int> m_typeNotify;
    std::map<int, int> m_damageNotify;
};

} // namespace QelGame
