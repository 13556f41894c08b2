// Gives each entity of its class a dynamic light of the client world while
// the entity is in the world and its active source says so, and feeds the
// light's parameters from value sources (each optional, with the default
// given below). The handle lives in the item "<name>LightEntity", which is
// not archived: a restored entity gets its light when it enters the world.
// Every light is destroyed exactly once: when the entity leaves the world,
// when updateLight finds it inactive, or when the entity goes while it still
// has one. Built by content code; not registered for creation by name.
#pragma once

#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "text/QelString.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class NetLight;

// One input of the light: its source (not held) and the value for an
// entity, the default without a source.
template <class T>
struct LightInput {
    IValue<T>* source = nullptr;
    T value(Entity* entity, const T& defaultValue) const
    {
        return source ? source->getValue(entity) : defaultValue;
    }
};

// setXSource, getXSource and getXValue (entity) of one input.
#define QEL_LIGHT_INPUT(Name, Type, member, ...)                                   \
    void set##Name##Source(IValue<Type>* source) { member.source = source; }       \
    IValue<Type>* get##Name##Source() const { return member.source; }              \
    Type get##Name##Value(Entity* entity) const { return member.value(entity, Type(__VA_ARGS__)); }

class LightModul : public EntityModulContainer {
public:
    explicit LightModul(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"LightModul"); }
    // The children's items, then "<name>LightEntity".
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's; then createLight unless the active source says no.
    void createEntity(EntityInterface* entity) override;
    // destroyLight, then the children's.
    void destroyEntity(EntityInterface* entity) override;
    // destroyLight, then the children's: an entity that goes without
    // leaving the world leaves no light behind.
    void destroy(EntityInterface* entity) override;

    virtual bool hasLight(Entity* entity);
    // Creates, refreshes or destroys the light as the active value says.
    virtual void updateLight(EntityInterface* entity);
    // Pushes every parameter to the existing light.
    virtual void updateLightParameters(EntityInterface* entity);
    // Refreshes an existing light; else makes one at the position through
    // the entity's server's net system and attaches it to the entity's
    // world object when it has one.
    virtual void createLight(EntityInterface* entity);
    virtual void destroyLight(EntityInterface* entity);

    NetLight* getLightHandle(Entity* entity);
    void setLightHandle(Entity* entity, NetLight* light);

    QEL_LIGHT_INPUT(Active, bool, m_active, true)
    QEL_LIGHT_INPUT(Position, CVector3, m_position, 0, 0, 0)
    QEL_LIGHT_INPUT(MaxDistance, float, m_maxDistance, 4.0f)
    QEL_LIGHT_INPUT(Attenuation, CVector3, m_attenuation, 0, 0, 0.1f)
    QEL_LIGHT_INPUT(Ambient, CVector4, m_ambient, 0.1f, 0.1f, 0.1f, 1.0f)
    QEL_LIGHT_INPUT(Diffuse, CVector4, m_diffuse, 0.8f, 0.8f, 0.8f, 1.0f)
    QEL_LIGHT_INPUT(Factor, float, m_factor, 1.0f)
    QEL_LIGHT_INPUT(SpotDirection, CVector3, m_spotDirection, 0, 0, 1)
    QEL_LIGHT_INPUT(SpotCutoff, float, m_spotCutoff, 180.0f)
    QEL_LIGHT_INPUT(SpotExponent, float, m_spotExponent, 1.0f)
    QEL_LIGHT_INPUT(Appearance, CQelString, m_appearance, )
    QEL_LIGHT_INPUT(RandomAppearanceStart, bool, m_randomAppearanceStart, true)
    QEL_LIGHT_INPUT(AppearanceStep, float, m_appearanceStep, 0.2f)
    QEL_LIGHT_INPUT(FollowTransform, bool, m_followTransform, false)
    QEL_LIGHT_INPUT(LightGroup, bool, m_lightGroup, true)
    QEL_LIGHT_INPUT(Shadow, bool, m_shadow, false)

private:
    CDefaultItem<void*>* m_handle = nullptr; // owned by the state description
    LightInput<bool> m_active;
    LightInput<CVector3> m_position;
    LightInput<float> m_maxDistance;
    LightInput<CVector3> m_attenuation;
    LightInput<CVector4> m_ambient;
    LightInput<CVector4> m_diffuse;
    LightInput<float> m_factor;
    LightInput<CVector3> m_spotDirection;
    LightInput<float> m_spotCutoff;
    LightInput<float> m_spotExponent;
    LightInput<CQelString> m_appearance;
    LightInput<bool> m_randomAppearanceStart;
    LightInput<float> m_appearanceStep;
    LightInput<bool> m_followTransform;
    LightInput<bool> m_lightGroup;
    LightInput<bool> m_shadow;
};

#undef QEL_LIGHT_INPUT

} // namespace QelGame
