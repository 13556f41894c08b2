// A horizontal direction per entity: the map sets an angle in degrees for
// each placed entity (read under the property name), and other modules read
// the unit vector (cos, 0, sin) through the module's value source. Declares
// "float <name>=<default>;" in the class's editor text.
//
// Beside it the direction and sensor modules that have no behaviour beyond
// their bases: two that answer the zero vector, three sensors that are plain
// module containers.
#pragma once

#include "math/Vector.h"
#include "modul/Value.h"
#include "property/EntityProperty.h"
#include "property/PropertySlot.h"
#include "sense/EntitySensor.h"

namespace QelGame {

// Item "<name>_property" (float), starting at Default.
class DirProperty : public EntityProperty, public IValue<CVector3>, public PropertySlot<float> {
public:
    static constexpr int classNumber = 685433;

    explicit DirProperty(EntityClass* owner) : EntityProperty(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"DirProperty"); }
    CQelString getCategory() override { return CQelString(u"Data/Property"); }
    // "PropertyName", "Result", "Default".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; an entity placed from a map group takes the
    // group's float under the property name.
    void create(EntityInterface* entity) override;
    void registerProperty() override;
    // (cos a, 0, sin a) of the entity's angle, worked out in double.
    CVector3 getValue(Entity* entity) override;

    float getAngle(Entity* entity) { return readSlot(entity); }
    float getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(float degrees)
    {
        m_defaultValue = degrees;
        setDefault(degrees);
    }

private:
    float m_defaultValue = 0; // described; the slot takes it at registration
};

// A direction source and a factor that nothing reads; the zero vector.
class DirDisturbanceModul : public EntityModulContainer, public IValue<CVector3> {
public:
    explicit DirDisturbanceModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"EntityModul"); }
    CVector3 getValue(Entity* /*entity*/) override { return CVector3(0, 0, 0); }

    IValue<CVector3>* getDirection() const { return m_direction; }
    void setDirection(IValue<CVector3>* source) { m_direction = source; }
    float getFactor() const { return m_factor; }
    void setFactor(float factor) { m_factor = factor; }

private:
    IValue<CVector3>* m_direction = nullptr; // not owned
    float m_factor = 5.0f;
};

// A box around the entity that nothing reads; the zero vector.
class FreePositionAroundModul : public EntityModul, public IValue<CVector3> {
public:
    explicit FreePositionAroundModul(EntityClass* owner) : EntityModul(owner) {}
    CQelString getClassName() override { return CQelString(u"FreePositionAroundModul"); }
    CVector3 getValue(Entity* /*entity*/) override { return CVector3(0, 0, 0); }

    const CVector3& getBoxMin() const { return m_min; }
    const CVector3& getBoxMax() const { return m_max; }
    void setBox(const CVector3& min, const CVector3& max)
    {
        m_min = min;
        m_max = max;
    }

private:
    CVector3 m_min{-0.5f, -0.5f, -0.5f};
    CVector3 m_max{0.5f, 0.5f, 0.5f};
};

class DistanceSensor : public EntitySensor {
public:
    explicit DistanceSensor(EntityClass* owner) : EntitySensor(owner) {}
    CQelString getClassName() override { return CQelString(u"EntityModul"); }
};

class EarSensor : public EntitySensor {
public:
    explicit EarSensor(EntityClass* owner) : EntitySensor(owner) {}
    CQelString getClassName() override { return CQelString(u"EntityModul"); }
};

class TouchSensor : public EntitySensor {
public:
    explicit TouchSensor(EntityClass* owner) : EntitySensor(owner) {}
    CQelString getClassName() override { return CQelString(u"TouchSensor"); }
};

} // namespace QelGame
