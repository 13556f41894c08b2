// The damage of a hand tool or weapon: its base damage, raised by the
// strength or agility of the entity that holds it according to the damage
// type. The tool's effect sender reads it through the final damage source,
// which draws a new random share on every read.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

namespace QelGame {

class FirstPersonDamageCalculator : public EntityModulContainer {
public:
    explicit FirstPersonDamageCalculator(EntityClass* owner) : EntityModulContainer(owner), m_finalDamage(this) {}

    CQelString getClassName() override { return CQelString(u"FirstPersonDamageCalculator"); }

    // Without holder the base damage. Otherwise, with r drawn from 0 .. 1,
    // S and A the holder's "gameabilities_strength" and
    // "gameabilities_agility": type 0 base + r S; 1, 2 base + r S / 2;
    // 5, 6 base + r A; 7 base + (r + 0.5) A; 8 r base; 9 base + (0.2 r +
    // 0.8) S; every other type the base.
    virtual float computeDamage(EntityInterface* tool);

    float getBaseDamage() const { return m_baseDamage; }
    void setBaseDamage(const float& damage) { m_baseDamage = damage; }
    int getDamageType() const { return m_damageType; }
    void setDamageType(const int& type) { m_damageType = type; }

    class FinalDamageSource : public IValue<float> {
    public:
        explicit FinalDamageSource(FirstPersonDamageCalculator* calculator) : m_calculator(calculator) {}
        float getValue(Entity* context) override;

    private:
        FirstPersonDamageCalculator* m_calculator; // its owner
    };
    FinalDamageSource* getFinalDamageSource() { return &m_finalDamage; }

private:
    FinalDamageSource m_finalDamage;
    float m_baseDamage = 0;
    int m_damageType = 0;
};

} // namespace QelGame
