// The base of an entity class's effect modules (particles, decals): the
// description of a client-side visual effect (a material or a sprite made
// from bitmaps, a lifetime, instance parameters), the sources of the
// attached instance's position and direction, and two per-entity items that
// keep the attached instance. Showing the effect belongs to the client's
// effect objects; the subclasses make them.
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

    CQelString getClassName() override { return CQelString(u"BaseEffect"); }
    // The children's items, then "<name>ActiveEffect" and "<name>EnabledEffect".
    void doRegister(CNodeDescription* stateDescription) override;
    virtual void getEffectDescription(BaseEffectDescription& record);
    virtual void getInstanceParameters(Entity* entity, BaseEffectInstanceParameters& out);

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
    void* getActiveEffect(Entity* entity);
    void setActiveEffect(Entity* entity, void* instance);
    bool isEffectEnabled(Entity* entity);
    void setEffectEnabled(Entity* entity, bool enabled);

    NetEffect* getEffect() const { return m_effect; }
    // The effect's settings, set by the content builders.
    BaseEffectDescription description;
    // Seconds; negative: instances never run out.
    double lifetime = 5.0;

protected:
    NetEffect* m_effect = nullptr; // made by the subclasses

private:
    CDefaultItem<void*>* m_activeEffect = nullptr; // owned by the state description
    CDefaultItem<bool>* m_enabledEffect = nullptr;
    IValue<CVector3>* m_position = nullptr;
    IValue<CVector3>* m_direction = nullptr;
    bool m_startEnabled = false;
};

} // namespace QelGame
