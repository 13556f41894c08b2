// The client's callback of one sensor entity in the world: it takes the
// enter and exit reports of the sensor volume, keeps the entities inside and
// tells the sensor movement module, which hands each report to the receiver
// of the entity's class. Only entity instances are wanted; reports of other
// world objects change nothing.
//
// The set holds a counted reference to each entity inside, so an entity
// destroyed while inside stays valid until it leaves the set. The think
// references that receivers take while a report is handled are counted, so
// that the movement module can give back what is still held when the sensor
// leaves the world (no exit is reported then).
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "server/NetInterfaces.h"

namespace QelGame {

class Entity;
class EntityEnumerator;
class EntityInterface;
class GameClassDescription;
class SensorMovementModul;
class SensorReceiverModul;

class SensorNetModul : public NetSensorModul {
public:
    // Neither the module nor the sensor entity is held.
    SensorNetModul(SensorMovementModul* modul, EntityInterface* sensor) : m_modul(modul), m_sensor(sensor) {}
    // Empties the set; no handler is called.
    ~SensorNetModul() override = default;
    SensorNetModul(const SensorNetModul&) = delete;
    SensorNetModul& operator=(const SensorNetModul&) = delete;

    // False unless the object's user data is an entity instance that the
    // module wants for the sensor.
    bool wantEntity(NetEntity* object) override;
    // For an entity instance: into the set, then the module's enter.
    void enterObject(NetEntity* object) override;
    // For an entity instance: the module's exit, then out of the set.
    void exitObject(NetEntity* object) override;
    void objectInEntity(NetEntity* /*object*/) override {}

    // The entities inside whose class the module hands to the receiver, in
    // set order, while the enumerator answers true; false when it stopped.
    // The enumerator may make entities leave (or enter) meanwhile: the walk
    // goes on after the last entity it handed on. A sensor that ends
    // meanwhile stops the walk (false).
    bool enumObjects(SensorReceiverModul* receiver, EntityEnumerator* enumerator);

    EntityInterface* getSensor() const { return m_sensor; }
    int getInsideCount() const { return static_cast<int>(m_inside.size()); }
    bool isInside(Entity* entity) const;
    // The think references the receivers took on the sensor entity in enter
    // reports less those they gave back in exit reports (never below 0).
    int getHeldThinks() const { return m_heldThinks; }
    // The sensor leaves the world: the references are given back (decThink
    // on the sensor entity) and the callback goes, at once or, when the
    // sensor ends while the callback hands a report or an entity on, as soon
    // as that call returns. The owner lets go of it before.
    static void end(SensorNetModul* sensor);

private:
    struct Inside {
        qel_refptr<Entity> entity;
        // The receiver last found for the entity, valid while the entity's
        // class description and the module's receiver map stay as they were.
        GameClassDescription* description = nullptr;
        SensorReceiverModul* receiver = nullptr;
        unsigned receiverStamp = 0;
    };
    // The entity instance a world object stands for; null for any other.
    static Entity* instanceOf(NetEntity* object);
    SensorReceiverModul* receiverOf(Inside& inside);
    // Runs the report and adds what it did to the sensor's think count.
    template <class F>
    void countingThinks(F report);
    // Adds what the sensor's think count changed by since m_countFrom.
    void countHeldThinks();
    // Around every call out of the callback; leave() answers false when the
    // sensor ended meanwhile (the callback is then gone).
    void enter() { ++m_depth; }
    bool leave();

    SensorMovementModul* m_modul;
    EntityInterface* m_sensor;
    // The first entry whose entity is not below the given one.
    std::vector<Inside>::iterator findFrom(Entity* entity);

    std::vector<Inside> m_inside; // by identity, kept sorted
    int m_heldThinks = 0;
    int m_depth = 0;      // calls out of the callback running
    bool m_ended = false; // the sensor ended during one of them
    bool m_counting = false;
    int m_countFrom = 0; // the think count when the running report began
};

} // namespace QelGame
