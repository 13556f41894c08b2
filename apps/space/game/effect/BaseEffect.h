// The base of an entity class's effect modules (particles, decals): the
// description of a client-side visual effect (a material or a sprite made
// from bitmaps, a lifetime, instance parameters), the sources of the
// attached instance's position and direction, and two per-entity items that
// keep the attached instance. The effect itself is made once by the first
// precache (each subclass says how) and shown per entity: an attached
// instance switched on and off (enable, disable), or one-shot instances at a
// position (activate, activateDirection).
//
// Only an instance of a negative lifetime lasts until it is destroyed; any
// other ends by itself and the client frees it then. So the module keeps an
// attached instance only for a negative lifetime: with a lifetime of 0 or
// more, enable shows one self-ending instance on the entity and leaves the
// entity's effect off.
#pragma once

#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

template <class T>
class CDefaultItem;

namespace QelGame {

template <class T>
class IValue;
class NetEffect;
class NetEffectInstance;
struct NetParticleMaterial;

// What the effect creation of the client side is given, in this order: the
// material file (precached by name) or, when a sprite bitmap is named, the
// sprite values the client builds a material from.
struct BaseEffectDescription {
    CQelString materialName = CQelString(u"sprite\\glow.qelmat");
    CQelString spriteBitmap;
    CQelString spriteBitmap2;
    int32_t spriteBitmapMode = 1;
    bool spriteBlend = false;
    int32_t spriteValueA = 0;
    float spriteAlpha = 0.5f;
    int32_t spriteValueB = 0;
    float spriteBrightness = 1.0f;
};

// The four values every instance of the effect gets.
struct BaseEffectInstanceParameters {
    float sizeX = -1.0f;
    float sizeY = -1.0f;
    float floatValue = 0;
    int32_t intValue = 0;
};

class BaseEffect : public EntityModulContainer {
public:
    explicit BaseEffect(EntityClass* owner) : EntityModulContainer(owner) {}
    // Destroys the effect when one was made.
    ~BaseEffect() override;

    CQelString getClassName() override { return CQelString(u"BaseEffect"); }
    // The children's items, then "<name>ActiveEffect" and "<name>EnabledEffect".
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's; an entity saved with its effect on gets a new
    // attached instance.
    void afterLoad(EntityInterface* entity) override;
    // The children's; then enable when the effect starts enabled.
    void createEntity(EntityInterface* entity) override;
    // disable; then the children's.
    void destroyEntity(EntityInterface* entity) override;
    // The children's; the material by name; the effect is made when there is
    // none yet and named by the module's unique name.
    void precache() override;
    // Makes the effect through the net system and stores it (setEffect);
    // nothing in the base.
    virtual void createEffect() {}
    virtual void getEffectDescription(BaseEffectDescription& record);
    virtual void getInstanceParameters(Entity* entity, BaseEffectInstanceParameters& out);
    // The client's material of the effect description.
    void getMaterial(NetParticleMaterial& out);

    // Shows the attached instance for the entity, once (see above).
    virtual void enable(EntityInterface* entity);
    // Destroys the attached instance; nothing when the effect is off.
    virtual void disable(EntityInterface* entity);
    // activateDirection towards (0, 0, 1).
    virtual void activate(EntityInterface* entity, const CVector3& position);
    // A one-shot instance, neither attached nor kept, for an entity in the
    // world, in use or equipped; nothing in any other state.
    virtual void activateDirection(EntityInterface* entity, const CVector3& position, const CVector3& direction);

    void setPositionSource(IValue<CVector3>* source) { m_position = source; }
    IValue<CVector3>* getPositionSource() const { return m_position; }
    void setDirectionSource(IValue<CVector3>* source) { m_direction = source; }
    IValue<CVector3>* getDirectionSource() const { return m_direction; }
    void setStartEnabled(bool enabled) { m_startEnabled = enabled; }
    bool getStartEnabled() const { return m_startEnabled; }
    // (0, 0, 0) without a source.
    CVector3 getEffectPosition(Entity* entity);
    // (1, 0, 0) without a source.
    CVector3 getEffectDirection(Entity* entity);

    // The entity's two items, read and written as they are; null and false
    // for a block laid out without them.
    NetEffectInstance* getActiveEffect(Entity* entity);
    void setActiveEffect(Entity* entity, NetEffectInstance* instance);
    bool isEffectEnabled(Entity* entity);
    void setEffectEnabled(Entity* entity, bool enabled);

    NetEffect* getEffect() const { return m_effect; }
    // The effect's settings, set by the content builders.
    BaseEffectDescription description;
    // Seconds; negative: instances never run out.
    double lifetime = 5.0;

protected:
    // Called by createEffect; the module destroys it (and one it replaces).
    void setEffect(NetEffect* effect);

private:
    // Shows an instance of the effect with the entity's instance parameters;
    // the instance the net system hands back, null when it hands back none
    // or there is no effect or net system.
    NetEffectInstance* showInstance(EntityInterface* entity, const CVector3& position, const CVector3& direction);

    NetEffect* m_effect = nullptr;
    CDefaultItem<void*>* m_activeEffect = nullptr; // owned by the state description
    CDefaultItem<bool>* m_enabledEffect = nullptr;
    IValue<CVector3>* m_position = nullptr;
    IValue<CVector3>* m_direction = nullptr;
    bool m_startEnabled = false;
};

} // namespace QelGame
