// The movement module of sensor volumes (hurting areas, trigger zones): the
// entity's world object becomes a sensor that reports to the entity's
// SensorNetModul, which keeps the entities inside. Each report goes to the
// receiver module registered for the entity's class description; a receiver
// registered for a description also serves every description below it.
#pragma once

#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "movement/BaseMovementModul.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EntityEnumerator;
class GameClassDescription;
class SensorNetModul;
class SensorReceiverModul;

class SensorMovementModul : public BaseMovementModul {
public:
    static constexpr int classNumber = 4567555;
    // The client's empty movement, set when the sensor leaves the world.
    static constexpr int moveTypeEmpty = 14;

    explicit SensorMovementModul(EntityClass* owner) : BaseMovementModul(owner) {}
    // Sensors of entities still in the world go with their references.
    ~SensorMovementModul() override;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SensorMovementModul"); }
    CQelString getCategory() override { return CQelString(u"Physic/Movement"); }

    // True when a receiver is registered for the entity's class description.
    virtual bool wantEntity(EntityInterface* sensor, Entity* entity);
    // The entity's receiver is told the entity entered, respectively left.
    virtual void enterObject(EntityInterface* sensor, Entity* entity);
    virtual void exitObject(EntityInterface* sensor, Entity* entity);
    // Appends the entities inside that belong to the receiver, in set order.
    virtual void getObjects(EntityInterface* sensor, SensorReceiverModul* receiver, std::vector<Entity*>& list);
    // Hands them to the enumerator while it answers true; false when it
    // stopped. True for a sensor that is not in the world.
    virtual bool enumObjects(EntityInterface* sensor, SensorReceiverModul* receiver, EntityEnumerator* enumerator);

    // The receiver gets this module; the description and every description
    // below it, depth first and to any depth, are locked and map to the
    // receiver unless they map to one already (the first registration
    // wins). A description met twice on the walk (a cycle) is walked once.
    void addReceiver(GameClassDescription* description, SensorReceiverModul* receiver);
    // Null when none is registered for the description (or it is null).
    SensorReceiverModul* getReceiver(GameClassDescription* description) const;
    // The receiver of the entity's class description; null without one.
    SensorReceiverModul* getReceiverOf(Entity* entity) const;
    // Changes whenever the receiver map does.
    unsigned getReceiverStamp() const { return m_receiverStamp; }

    // The entity's sensor callback; null while it is not in the world.
    SensorNetModul* getSensorNetModul(EntityInterface* entity);

    // The container's items, then "<name>_sensor" (the callback; never
    // written to archives, null after a read).
    void doRegister(CNodeDescription* stateDescription) override;
    // The container's, a new callback into "<name>_sensor", the world object
    // becomes a sensor reporting to it, then a loaded entity's stored
    // movement.
    void createEntity(EntityInterface* entity) override;
    // Move type 14 on the world object (the client stops reporting), the
    // think references the receivers still hold through the callback given
    // back, the callback deleted (the entities inside get no exit), then the
    // container's.
    void destroyEntity(EntityInterface* entity) override;
    // An entity destroyed while in the world ends its sensor the same way.
    void destroy(EntityInterface* entity) override;

private:
    struct Receiver {
        qel_refptr<GameClassDescription> description; // kept while mapped
        SensorReceiverModul* receiver;                // not held
    };
    void endSensor(EntityInterface* entity);

    std::map<GameClassDescription*, Receiver> m_receivers; // by identity
    unsigned m_receiverStamp = 0;
    CDefaultItem<void*>* m_sensorItem = nullptr; // owned by the state description
    // The callbacks alive, so none outlives the module.
    std::vector<SensorNetModul*> m_sensors;
};

} // namespace QelGame
